#!/usr/bin/python3
"""Another board's page: BBSTRO_CONTENT=DIR bash scripts/build-web.sh.

Run it with Debian's python after scripts/build-web.sh has run once:

    /usr/bin/python3 tests/web/board_page_test.py

It builds the example board's page (examples/boards/night-harbor) into
build-web/board-night-harbor/ and checks that

  our own page, build-web/bbstro.html, is left as it was;
  in each browser engine (Chromium, Firefox, WebKit: tools/browser/engines.py),
    the board's one-file page from file:// and its site/ from a local HTTP
    server, both with #autostart, carry the board's name (the first of its
    lines) in their title; the first mode 13h retrace past 100 equals, byte
    for byte, the PNG that the native board build's
    `bbstro-capture --frames N-N` writes of it, and differs from our own
    show's (so it is the board's picture, not ours); the sound runs, the
    policy is unbroken and nothing but the page's own files is asked for;
    two keys end the show with exit code 0;
  a bad board file (from the content checks' table: a picture narrower than
    the screen, a handle of seven characters, the board's picture given as
    its screen.ans) stops the build with a
    non-zero status and, as its last line, the content tool's one-line
    message naming the file, and writes no page; a file in the folder that
    is none of the board's is warned of once, before that line.

The native board build is the one ctest's OwnBoard test makes in
$BBSTRO_BUILD/tests/ownboard/night-harbor-build (BBSTRO_BUILD defaulting to
build); it is built the same way when it is missing.

Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
when a tool is missing (an engine that is missing: one line, the others run).
"""
import base64
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import BOARD, NATIVE, NATIVE_BOARD, RETRACE_HZ, ROOT, Server, build_native_board, fail, need_browser_tools, poll  # noqa: E402
from web_test import WEB  # noqa: E402


need_browser_tools()
import engines  # noqa: E402
from PIL import Image  # noqa: E402

work = tempfile.mkdtemp(prefix="bbstro-board-page-test-")


def build_page(board, out=None):
    env = dict(os.environ, BBSTRO_CONTENT=board)
    env.pop("BBSTRO_WEB_OUT", None)
    if out:
        env["BBSTRO_WEB_OUT"] = out
    return subprocess.run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def captured_frame(capture, n):
    out = tempfile.mkdtemp(dir=work)
    run = subprocess.run([capture, "--out", out, "--frames", "%d-%d" % (n, n), "--seconds", "%.3f" % (n / RETRACE_HZ + 1)],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode not in (0, 124):
        fail("%s exited %d: %s" % (capture, run.returncode, run.stdout.strip()))
    with open(os.path.join(out, "trace.jsonl")) as f:
        trace = json.loads(f.readlines()[n])
    image = Image.open(os.path.join(out, "frames", "%06d.png" % n))
    return trace["mode"], image.convert("RGBA").tobytes()


def good_board_page():
    ours = os.path.join(WEB, "bbstro.html")
    kept = os.path.join(work, "ours.html")
    if os.path.exists(ours):
        shutil.copyfile(ours, kept)
    run = build_page(BOARD)
    if run.returncode != 0:
        fail("BBSTRO_CONTENT=%s bash scripts/build-web.sh failed:\n%s" % (BOARD, (run.stdout + run.stderr)[-3000:]))
    page = os.path.join(WEB, "board-night-harbor", "bbstro.html")
    for f in (page,) + tuple(os.path.join(WEB, "board-night-harbor", "site", n)
                             for n in ("index.html", "index.js", "index.wasm")):
        if not os.path.isfile(f):
            fail("the board's build wrote no %s" % f)
    if os.path.exists(kept) and not filecmp.cmp(ours, kept, shallow=False):
        fail("the board's build overwrote our own page, build-web/bbstro.html")

    build_native_board()
    subprocess.run(["cmake", "--build", NATIVE, "-j8", "--target", "bbstro-capture"], check=True,
                   stdout=subprocess.DEVNULL)

    with open(os.path.join(BOARD, "lines.txt"), encoding="ascii") as f:
        name = f.readline().strip().strip('"').strip()
    server = Server(os.path.join(WEB, "board-night-harbor", "site"))
    try:
        with engines.Engines(work) as each:
            for engine in each.engines():
                for form, url, own in (("one file", "file://" + page + "#autostart", []),
                                       ("site", server.url("index.html#autostart"), ["index.js", "index.wasm"])):
                    board_page_in(engine, "%s, %s" % (engine.name, form), url, own, server if own else None, name)
    finally:
        server.stop()


def board_page_in(engine, where, url, own, server, name):
    browser = engine.browser()
    try:
        browser.open(url)
        reached, s = poll(lambda: browser.run("return {state: bbstro.state, retrace: bbstro.retrace, mode: bbstro.mode}"),
                          lambda s: s["mode"] == 19 and s["retrace"] is not None and s["retrace"] >= 100)
        if not reached:
            fail("%s: the board's page never showed a mode 13h retrace past 100 (last seen %s)" %
                 (where, json.dumps(s)))
        shot = browser.run("""
            return Promise.resolve(bbstro.snapshot()).then((s) => {
              let text = '';
              for (let i = 0; i < s.rgba.length; i += 0x8000)
                text += String.fromCharCode.apply(null, s.rgba.subarray(i, i + 0x8000));
              return {retrace: s.retrace, mode: s.mode, rgba: btoa(text)};
            });""")
        title = browser.run("return document.title")
        audio = wait_until(browser, "return bbstro.audio.state === 'running'", 5)
        violations = browser.violations()
        asked = browser.asked_for(server)
        browser.press("Space")
        wait_until(browser, "return bbstro.mode === 3", 10) or fail("%s: a key did not end the graphics show" % where)
        time.sleep(0.5)
        browser.press("Space")
        ended = wait_until(browser, "return bbstro.state === 'ended' ? {code: bbstro.exitCode} : null", 15)
    finally:
        browser.close()
    if name not in title:
        fail("%s: the board's page is titled %r, without the board's name %r" % (where, title, name))
    rgba = base64.b64decode(shot["rgba"])
    n = shot["retrace"]
    mode, board_rgba = captured_frame(os.path.join(NATIVE_BOARD, "bbstro-capture"), n)
    if shot["mode"] != 19 or mode != 19:
        fail("%s: retrace %d is mode %s in the page, %s in the board's capture" % (where, n, shot["mode"], mode))
    if rgba != board_rgba:
        fail("%s: the board's page at retrace %d differs from the native board build's capture" % (where, n))
    _, our_rgba = captured_frame(os.path.join(NATIVE, "bbstro-capture"), n)
    if rgba == our_rgba:
        fail("%s: the board's page at retrace %d shows our own picture, not the board's" % (where, n))
    if not audio:
        fail("%s: the board's page's AudioContext did not run within 5 s" % where)
    if violations:
        fail("%s: the board's page broke its Content-Security-Policy: %s" % (where, violations))
    if sorted(set(u.rsplit("/", 1)[-1] for u in asked)) != own:
        fail("%s: the board's page asked for %s, not just %s" % (where, asked, own))
    if ended != {"code": 0}:
        fail("%s: two keys did not end the board's show with exit code 0 (%r)" % (where, ended))
    print("%s: titled %r; retrace %d (mode 13h) equals the native board build's capture byte for byte "
          "and differs from our own show's; sound runs, policy held, asked for %s; keys end it with 0" %
          (where, title, n, own or "nothing"))


def wait_until(browser, script, seconds):
    """The script's value once it is true, None after that long."""
    reached, value = poll(lambda: browser.run(script), seconds=seconds)
    return value if reached else None


def bad_board_files():
    # One folder, reused, so that its web tree is built once and then only
    # its content commands run again.
    board = os.path.join(WEB, "test-boards", "bad-board")
    out = os.path.join(work, "bad-out")
    narrow = os.path.join(work, "narrow.png")
    Image.new("RGB", (319, 240), (40, 80, 120)).save(narrow)
    cases = [
        ("picture.png", narrow, None, "319 x 240 pixels, smaller than 320 x 200"),
        ("handle.txt", None, b"TiDE/iN\n", "7 characters, not 8"),
        ("screen.ans", os.path.join(BOARD, "picture.png"), None, "not an ANSI text file (it starts like a PNG picture)"),
    ]
    for name, source, data, fault in cases:
        shutil.rmtree(board, ignore_errors=True)
        shutil.copytree(BOARD, board)
        # A file that is none of the board's: warned of once by the build's
        # rule, before the refusal's line.
        stray = os.path.join(board, "notes.doc")
        with open(stray, "w") as f:
            f.write("not a board's file\n")
        target = os.path.join(board, name)
        if source:
            shutil.copyfile(source, target)
        else:
            with open(target, "wb") as f:
                f.write(data)
        shutil.rmtree(out, ignore_errors=True)
        run = build_page(board, out)
        lines = run.stderr.strip().splitlines()
        last = lines[-1] if lines else ""
        if run.returncode == 0:
            fail("a board with a bad %s built its page" % name)
        if not last.startswith("bbstro-content: " + target + ": ") or fault not in last:
            fail("a bad %s: the build's last line is %r, not the content tool's message naming the file (%s)" %
                 (name, last, fault))
        if os.path.exists(os.path.join(out, "bbstro.html")):
            fail("a bad %s: the build still wrote a page" % name)
        said = " ".join(run.stderr.split())
        if said.count("is none of") != 1 or ("BBSTRO_CONTENT: %s is none of picture.png screen.ans music.* lines.txt "
                                             "handle.txt: not used" % stray) not in said:
            fail("a bad %s with a stray file: not the one warning naming %s, but %r" % (name, stray, run.stderr))
        print("bad %s: refused with exit status %d: %s" % (name, run.returncode, last))
    shutil.rmtree(board, ignore_errors=True)


try:
    good_board_page()
    bad_board_files()
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
