#!/usr/bin/python3
"""The board maker, build-web/bbstro-maker.html, in each browser engine:
headless Chromium, Firefox ESR and WebKitGTK (tools/browser/engines.py).

Run it with Debian's python after scripts/build-web.sh has run once:

    /usr/bin/python3 tests/web/maker_test.py

From file:// (and, for the example board's files, build() and Save, also
served over HTTP on 127.0.0.1), in each engine, it checks that

  the maker loads nothing (no request, its Content-Security-Policy unbroken)
    and says on the page that nothing leaves the machine;
  the example board's five files (examples/boards/night-harbor) put into
    its inputs make a preview whose first mode 13h retrace past 100 equals,
    byte for byte, the PNG that the native board build's
    `bbstro-capture --frames N-N` writes of it;
  a key typed into the preview ends its graphics show, as in the advert
    page (not in headless Firefox, whose keys reach no frame); the preview starts at the text screen and at the closing when
    asked;
  build() gives, byte for byte, the page that
    `BBSTRO_CONTENT=examples/boards/night-harbor bash scripts/build-web.sh`
    builds, and that page, saved to a file and opened, shows the same
    frame; the Save button downloads the same text as night-harbor.html;
  every case of the board build's bad-file table (tests/ownboard:
    bad_board_content_tests with BBSTRO_BAD_CONTENT_OUT) is refused with
    the content tool's own line, beside its input and in #errors, while
    the preview goes on with ours standing in, and "Ours" clears it;
  a sparse file of a gigabyte is refused at once by its size; the example's
    module cut short and an ANSI screen of random bytes are judged as the
    content tool judges them; a picture of 49 million pixels is taken and
    previewed in bounded time;
  while that picture is judged the page stays responsive: no gap of more
    than a quarter of a second between its timer's callbacks nor between
    its animation frames, and the preview goes on presenting frames (the
    maker core judges in a worker); a picture given while an older one is
    still judged wins, the older one's answer never shown;
  lines holding markup (</title>, <script>, <img src=x>), dropped onto the
    page as a lines.txt, and a handle "<script>" typed into its field are
    text in the saved page: its title and prompt show them, no element of
    theirs is made and nothing of theirs runs.

The native board build is the one ctest's OwnBoard test makes in
$BBSTRO_BUILD/tests/ownboard/night-harbor-build (BBSTRO_BUILD defaulting to
build); it is built the same way when it is missing.

Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
with one line when a tool is missing (an engine that is missing: one line,
the others run).
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import BOARD, MAKER_WATCH_MAIN, NATIVE, NATIVE_BOARD, RETRACE_HZ, ROOT, build_native_board, fail, need_browser_tools, poll, run, Server  # noqa: E402
from web_test import WEB  # noqa: E402
MAKER = os.path.join(WEB, "bbstro-maker.html")
INPUTS = {"picture.png": "picture", "screen.ans": "screen", "music.hsc": "music", "lines.txt": "lines-file",
          "handle.txt": "handle-file"}
KIND = {"picture.png": 0, "screen.ans": 1, "music.hsc": 2, "lines.txt": 3, "handle.txt": 4}


need_browser_tools()
import engines  # noqa: E402
from PIL import Image  # noqa: E402

work = tempfile.mkdtemp(prefix="bbstro-maker-test-")


def prepare():
    """The maker and the board's page up to date, the native board tree built;
    returns the page the board build makes."""
    run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], what="scripts/build-web.sh")
    if not os.path.isfile(MAKER):
        fail("scripts/build-web.sh wrote no " + MAKER)
    out = os.path.join(work, "board-page")
    env = dict(os.environ, BBSTRO_CONTENT=BOARD, BBSTRO_WEB_OUT=out)
    run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], env=env,
        what="BBSTRO_CONTENT=%s bash scripts/build-web.sh" % BOARD)
    build_native_board()
    run(["cmake", "--build", NATIVE, "-j8", "--target", "bad_board_content_tests", "bbstro-content"],
        what="building the bad-file table")
    return os.path.join(out, "bbstro.html")


def captured_frame(capture, n):
    out = tempfile.mkdtemp(dir=work)
    done = subprocess.run([capture, "--out", out, "--frames", "%d-%d" % (n, n), "--seconds",
                           "%.3f" % (n / RETRACE_HZ + 1)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode not in (0, 124):
        fail("%s exited %d: %s" % (capture, done.returncode, done.stdout.strip()))
    return Image.open(os.path.join(out, "frames", "%06d.png" % n)).convert("RGBA").tobytes()


def bad_cases():
    """The bad-file table's cases: [(case, file, expected line)]."""
    out = os.path.join(work, "bad-files")
    env = dict(os.environ, BBSTRO_BAD_CONTENT_OUT=out)
    run([os.path.join(NATIVE, "tests", "ownboard", "bad_board_content_tests"), "--gtest_filter=Cases/*"], env=env,
        what="bad_board_content_tests")
    cases = []
    for case in sorted(os.listdir(out)):
        folder = os.path.join(out, case)
        names = [n for n in os.listdir(folder) if n != "line.txt"]
        with open(os.path.join(folder, "line.txt"), encoding="utf-8") as f:
            cases.append((case, os.path.join(folder, names[0]), f.read().rstrip("\n")))
    if len(cases) < 20:
        fail("the bad-file table gave only %d cases" % len(cases))
    return cases


def random_bytes(n):
    """n bytes of a fixed pseudo-random sequence (a linear congruential one)."""
    out, x = bytearray(n), 12345
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = x >> 16 & 0xFF
    return bytes(out)


def describe(name):
    return {"music.hsc": "the example's module cut short", "screen.ans": "an ANSI screen of random bytes"}[name]


def native_line(name, path):
    """The content tool's verdict on a board file: None when it takes it,
    else its line with the file's name in place of its path."""
    command = {"music.hsc": "board-module", "screen.ans": "board-screen"}[name]
    done = subprocess.run([os.path.join(NATIVE, "tools", "bbstro-content"), command, path,
                           os.path.join(work, "native-out.bin")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)
    if done.returncode == 0:
        return None
    prefix = "bbstro-content: " + path + ": "
    if not done.stderr.startswith(prefix):
        fail("bbstro-content %s: %r" % (command, done.stderr))
    return name + ": " + done.stderr[len(prefix):].rstrip("\n")


# Each page the maker test opens counts its alerts instead of showing them.
ALERTS = "window.alerts = 0; window.alert = () => { window.alerts++; };"


def wait_for(driver, script, what, seconds=20):
    reached, value = poll(lambda: driver.run(script), seconds=seconds, every=0.02)
    if not reached:
        fail("%s: not so after %d s" % (what, seconds))
    return value


def open_maker(driver, url=None):
    driver.open(url or "file://" + MAKER, before=ALERTS)
    wait_for(driver, "return window.bbstroMaker && bbstroMaker.ready", "the maker's tools loaded")


def give(driver, name, path):
    """Puts a file into the input for its name (as the sysop picks it)."""
    driver.upload("#" + INPUTS[name], path)


# (A promise where the page runs its show in a worker: the drivers await it.)
SNAPSHOT = """
    const b = arguments[0] ? bbstroMaker.preview : bbstro;
    return Promise.resolve(b.snapshot()).then((s) => {
      let text = '';
      for (let i = 0; i < s.rgba.length; i += 0x8000)
        text += String.fromCharCode.apply(null, s.rgba.subarray(i, i + 0x8000));
      return {retrace: s.retrace, mode: s.mode, rgba: btoa(text)};
    });"""


def frame_past_100(driver, in_maker, what):
    source = "bbstroMaker.preview" if in_maker else "bbstro"
    wait_for(driver, "const b = %s; return b && b.mode === 19 && b.retrace !== null && b.retrace >= 100" % source,
             what + ": a mode 13h retrace past 100")
    shot = driver.run(SNAPSHOT, in_maker)
    if shot["mode"] != 19:
        fail("%s: the snapshot is of mode %s" % (what, shot["mode"]))
    return shot["retrace"], base64.b64decode(shot["rgba"])


def check_sealed(driver, server=None):
    found = driver.run(
        "const m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]');"
        "return {policy: m ? m.content : null, text: document.body.innerText};")
    found["violations"], found["loaded"] = driver.violations(), driver.asked_for(server)
    policy = found["policy"] or ""
    if not policy.startswith("default-src 'none'") or "unsafe-inline" in policy or "connect-src 'none'" not in policy:
        fail("the maker's policy is %r" % policy)
    if found["violations"]:
        fail("the maker broke its Content-Security-Policy: %s" % found["violations"])
    if found["loaded"]:
        fail("the maker loaded %s" % found["loaded"])
    if "Nothing leaves this machine" not in found["text"]:
        fail("the maker does not say that nothing leaves the machine")


def good_board(driver, board_page, url=None, server=None):
    """The example board made in the maker opened from url (file:// by
    default; with server, the web_test.Server that serves it)."""
    open_maker(driver, url)
    for name in ("picture.png", "screen.ans", "music.hsc", "lines.txt", "handle.txt"):
        give(driver, name, os.path.join(BOARD, name))
    wait_for(driver, "return bbstroMaker.taken.every((t) => t !== null) && !bbstroMaker.pending && "
             "bbstroMaker.previewing", "all five files taken and previewed")
    errors = driver.run("return [bbstroMaker.errors, document.getElementById('errors').textContent]")
    if errors != [[], ""]:
        fail("the example board's files were refused: %r" % errors)
    n, preview = frame_past_100(driver, True, "the maker's preview")
    native = captured_frame(os.path.join(NATIVE_BOARD, "bbstro-capture"), n)
    if preview != native:
        fail("the preview at retrace %d differs from the native board build's capture" % n)
    ours = captured_frame(os.path.join(NATIVE, "bbstro-capture"), n)
    if preview == ours:
        fail("the preview at retrace %d shows our own picture, not the board's" % n)
    print("preview: retrace %d (mode 13h) equals the native board build's capture byte for byte" % n)

    # The preview plays its sound: in a frame the page keeps the schedule
    # form, its FM chip (the page's fm.wasm) rendering the show's writes on
    # the frame's main thread.
    wait_for(driver, "const a = bbstroMaker.preview.audio; return a.form === 'schedule' && a.state === 'running' && "
             "a.samples >= 49716", "a second of the preview's sound scheduled")
    audio = driver.run("const a = bbstroMaker.preview.audio; return {samples: a.samples, fault: a.fault}")
    if audio["fault"] is not None:
        fail("the preview's sound: %s" % audio["fault"])
    print("preview: its sound in the schedule form, %d samples scheduled" % audio["samples"])

    # The preview takes the advert page's keys: a key in it ends the
    # graphics show, and the text screen follows.
    # As the sysop does it: a click on the preview, then the key. (Headless
    # Firefox's window has no focus, and the keys puppeteer sends do not
    # reach a frame there, even one focused by script: not checked there.)
    if driver.name == "firefox":
        print("preview: a key in it not checked in headless Firefox (its keys do not reach a frame)")
    else:
        driver.click_element("#frame iframe")
        driver.press("Space")
        wait_for(driver, "const b = bbstroMaker.preview; return b.mode === 3 && "
                 "Promise.resolve(b.snapshot()).then((s) => s.width === 720)",
                 "the text screen after a key in the preview")
        print("preview: a key in it ends the graphics show, the text screen follows")

    # The phases, jumped to.
    for phase, mode in (("text", 3), ("closing", 3)):
        driver.run("return bbstroMaker.restart(arguments[0])", phase)
        wait_for(driver, "const b = bbstroMaker.preview; return b && b.retrace !== null", "the %s's first frame" % phase)
        s = driver.run("const b = bbstroMaker.preview;"
                       "return Promise.resolve(b.snapshot()).then((s) => [b.mode, s.width, b.console])")
        if s[0] != mode or s[1] != 720:
            fail("the preview started at the %s shows mode %s, %s wide" % (phase, s[0], s[1]))
    wait_for(driver, "const b = bbstroMaker.preview; return b.state === 'ended' && !bbstroMaker.previewing && "
             "b.console.replace(/[\\/\\u2502\\\\-]/g, '').includes('Coded By')",
             "the closing typed the credit line and ended", 30)
    print("preview: started at the text screen and at the closing (the credit line typed, the show ended)")

    # Save: the board build's page, byte for byte.
    text = driver.run("return bbstroMaker.build()")
    with open(board_page, encoding="utf-8", newline="") as f:
        built = f.read()
    if text != built:
        at = next((i for i, (a, b) in enumerate(zip(text, built)) if a != b), min(len(text), len(built)))
        fail("build()'s page (%d chars) differs from the board build's (%d chars) at %d: %r vs %r" %
             (len(text), len(built), at, text[at - 40:at + 40], built[at - 40:at + 40]))
    name = driver.run("return bbstroMaker.fileName()")
    if name != "night-harbor.html":
        fail("Save names the page %r" % name)
    downloads = driver.downloads
    shutil.rmtree(downloads)
    os.makedirs(downloads)
    driver.click_element("#save")
    # (WebKit puts it in a folder of its own under the one it is given.)
    found = lambda: [os.path.join(d, name) for d, _, files in os.walk(downloads) if name in files]
    deadline = time.monotonic() + 10
    while not found() and time.monotonic() < deadline:
        time.sleep(0.05)
    saved = (found() or [os.path.join(downloads, name)])[0]
    if not os.path.exists(saved):
        fail("Save downloaded no %s (found %s)" % (name, list(os.walk(downloads))))
    time.sleep(0.2)
    with open(saved, encoding="utf-8", newline="") as f:
        if f.read() != text:
            fail("the downloaded %s differs from build()'s page" % name)
    check_sealed(driver, server)
    print("save: build() equals the board build's page byte for byte (%d bytes); Save downloads it as %s" %
          (len(text.encode()), name))

    driver.open("file://" + saved + "#autostart", before=ALERTS)
    n, shown = frame_past_100(driver, False, "the saved page")
    if shown != captured_frame(os.path.join(NATIVE_BOARD, "bbstro-capture"), n):
        fail("the saved page at retrace %d differs from the native board build's capture" % n)
    print("saved page: retrace %d (mode 13h) equals the native board build's capture byte for byte" % n)


def bad_files(driver):
    open_maker(driver)
    for case, path, line in bad_cases():
        name = os.path.basename(path)
        give(driver, name, path)
        got = wait_for(driver, "return bbstroMaker.errors.length ? bbstroMaker.errors : null", case + " refused")
        beside = driver.run(
            "return document.querySelector('fieldset[data-kind=\"%d\"] .state').textContent" % KIND[name])
        shown = driver.run("return document.getElementById('errors').textContent")
        if got != [line] or beside != line or shown != line:
            fail("%s: the maker says %r (beside the input %r), the board build %r" % (case, got, beside, line))
        wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.previewing", case + ": the preview goes on")
        if driver.run("return bbstroMaker.taken[%d]" % KIND[name]) is not None:
            fail("%s: the refused file is kept" % case)
        driver.click_element("fieldset[data-kind=\"%d\"] button.clear" % KIND[name])
        wait_for(driver, "return bbstroMaker.errors.length === 0 && "
                 "document.getElementById('errors').textContent === ''", case + ": cleared by Ours")
    print("bad files: every case of the board build's table refused with its line")

    # A gigabyte, refused by its size before it is read.
    huge = os.path.join(driver.work, "huge", "picture.png")
    os.makedirs(os.path.dirname(huge))
    with open(huge, "wb") as f:
        f.truncate(1 << 30)
    t0 = time.monotonic()
    give(driver, "picture.png", huge)
    got = wait_for(driver, "return bbstroMaker.errors.length ? bbstroMaker.errors : null", "a gigabyte refused", 10)
    took = time.monotonic() - t0
    want = "picture.png: 1073741824 bytes, more than the 100000000 bytes a board's file may have"
    if got != [want]:
        fail("a gigabyte: the maker says %r, not %r" % (got, want))
    print("a file of a gigabyte: refused by its size in %.2f s" % took)
    driver.click_element("fieldset[data-kind=\"0\"] button.clear")

    # Files the table does not hold, judged as the content tool judges them:
    # the example's module cut short, an ANSI screen of random bytes, and a
    # picture of 49 million pixels (taken, in bounded time).
    odd = os.path.join(driver.work, "odd")
    os.makedirs(odd)
    with open(os.path.join(BOARD, "music.hsc"), "rb") as f:
        module = f.read()
    cases = [("music.hsc", module[:len(module) * 2 // 3]), ("screen.ans", random_bytes(100_000))]
    for name, data in cases:
        path = os.path.join(odd, name)
        with open(path, "wb") as f:
            f.write(data)
        line = native_line(name, path)
        t0 = time.monotonic()
        give(driver, name, path)
        wait_for(driver, "return !bbstroMaker.pending && (bbstroMaker.taken[%d] !== null || "
                 "bbstroMaker.errors.length > 0)" % KIND[name], name + " judged", 30)
        took = time.monotonic() - t0
        got = driver.run("return [bbstroMaker.taken[%d], bbstroMaker.errors]" % KIND[name])
        if got != ([name, []] if line is None else [None, [line]]):
            fail("%s (%s): the maker says %r, the content tool %r" % (name, describe(name), got, line))
        print("%s: %s in %.2f s, as the content tool has it (%s)" %
              (describe(name), "refused" if line else "taken", took, line or "taken"))
        driver.click_element("fieldset[data-kind=\"%d\"] button.clear" % KIND[name])
    big = os.path.join(odd, "picture.png")
    Image.linear_gradient("L").resize((7000, 7000)).convert("RGB").save(big)
    t0 = time.monotonic()
    give(driver, "picture.png", big)
    wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.taken[0] !== null && bbstroMaker.previewing",
             "a picture of 49 million pixels taken and previewed", 30)
    print("a picture of 7000 x 7000 pixels: taken and previewed in %.2f s" % (time.monotonic() - t0))




def judged_off_the_page(driver):
    open_maker(driver)
    wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.previewing && bbstroMaker.preview.retrace > 0",
             "the maker's first preview running")
    ours = driver.run("return bbstroMaker.build()")
    folder = os.path.join(driver.work, "judging")
    os.makedirs(folder)
    big = os.path.join(folder, "picture.png")
    Image.linear_gradient("L").resize((7000, 7000)).convert("RGB").save(big)

    driver.run(MAKER_WATCH_MAIN)
    give(driver, "picture.png", big)
    wait_for(driver, "return watchMain.judgedAt !== null", "the picture of 49 million pixels judged", 30)
    w = driver.run("return watchMain")
    judging = (w["judgedAt"] - w["startAt"]) / 1000
    retraces = w["to"] - w["from"]
    print("while a picture of 7000 x 7000 pixels was judged (%.2f s): longest gap %.0f ms between timer callbacks, "
          "%.0f ms between frames; %d frames, %d retraces of the preview" %
          (judging, w["longest"], w["longestFrame"], w["frames"], retraces))
    if w["longest"] > 250 or w["longestFrame"] > 250:
        fail("judging a picture held up the page's main thread: a gap of %.0f ms between timer callbacks, "
             "%.0f ms between frames" % (w["longest"], w["longestFrame"]))
    if retraces < 35 * judging:
        fail("the preview presented %d retraces in the %.2f s the picture was judged" % (retraces, judging))
    wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.previewing", "the picture previewed", 30)
    got = driver.run("return [bbstroMaker.taken[0], bbstroMaker.errors]")
    if got != ["picture.png", []]:
        fail("the picture of 49 million pixels: the maker says %r" % got)

    # A picture given while an older one is judged: the newer one's answer
    # stands, the older one's never shows. The newer is refused (too small),
    # so no page is made until Ours takes it out; then the page is ours.
    driver.click_element("fieldset[data-kind=\"0\"] button.clear")
    wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.taken[0] === null", "the picture cleared")
    older, newer = os.path.join(folder, "older.png"), os.path.join(folder, "newer.png")
    os.rename(big, older)
    Image.new("RGB", (32, 20)).save(newer)
    driver.run(MAKER_WATCH_MAIN)
    give(driver, "picture.png", older)
    give(driver, "picture.png", newer)
    wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.previewing && watchMain.judgedAt !== null",
             "the newer picture judged", 30)
    time.sleep(0.3)
    found = driver.run("return [bbstroMaker.taken[0], bbstroMaker.errors, watchMain.texts]")
    if found[0] is not None or len(found[1]) != 1 or not found[1][0].startswith("newer.png: ") or \
            any("older.png is in" in t for t in found[2]):
        fail("a newer picture given while an older one was judged: the maker says %r (its line showed %r)" %
             (found[:2], found[2]))
    built = driver.run("return bbstroMaker.build().then(() => 'built', (e) => 'refused: ' + e.message)")
    if not built.startswith("refused: ") or "newer.png" not in built:
        fail("build() with the newer picture refused: %r, not a refusal naming newer.png" % built)
    driver.click_element("fieldset[data-kind=\"0\"] button.clear")
    wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.taken[0] === null && bbstroMaker.errors.length === 0",
             "the refused picture taken out with Ours")
    if driver.run("return bbstroMaker.build()") != ours:
        fail("the older picture, given before a newer refused one, is in the board's page")
    print("a newer picture given while an older one is judged: %s; build() refused while it stood" % found[1][0])


def markup_as_text(driver):
    open_maker(driver)
    lines = ["</title>", "<script>", "<img src=x>", "&amp;", '"q"x"'] + ["L%d" % i for i in range(6, 14)]
    # Dropped onto the page, as a sysop drags a file from a folder: it goes
    # to the lines by its name.
    driver.run("""
        const data = new DataTransfer();
        data.items.add(new File([arguments[0]], 'lines.txt'));
        document.querySelector('h1').dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,
                                                                          cancelable: true}));""",
                          "\n".join(lines) + "\n")
    wait_for(driver, "return bbstroMaker.taken[3] === 'lines.txt' && "
             "document.getElementById('lines').value.startsWith('</title>\\n<script>')",
             "the dropped lines.txt taken and shown in its field")
    driver.click_element("#handle")
    driver.type("<script>")
    driver.press("Tab")  # leaving the field takes it at once
    wait_for(driver, "return bbstroMaker.taken[3] !== null && bbstroMaker.taken[4] !== null && !bbstroMaker.pending",
             "the lines and the handle with markup taken")
    page = driver.run("return bbstroMaker.build()")
    saved = os.path.join(driver.work, "markup.html")
    with open(saved, "w", encoding="utf-8", newline="") as f:
        f.write(page)
    driver.open("file://" + saved, before=ALERTS)
    wait_for(driver, "return window.bbstro && bbstro.state === 'ready'", "the page with markup in its lines ready")
    found = driver.run(
        "return {title: document.title, prompt: document.getElementById('prompt').textContent,"
        " imgs: document.getElementsByTagName('img').length, scripts: document.scripts.length,"
        " alerts: window.alerts}")
    found["violations"] = driver.violations()
    if found["title"] != "</title> BBS" or "</title> BBS" not in found["prompt"]:
        fail("the page with markup in its first line is titled %r, prompts %r" % (found["title"], found["prompt"]))
    if found["imgs"] or found["alerts"] or found["violations"]:
        fail("the sysop's markup made elements or ran: %r" % found)
    driver.run("bbstro.start('closing')")
    wait_for(driver, "return bbstro.state === 'ended'", "the page with markup in its handle ended", 30)
    credit = driver.run("return bbstro.console.replace(/[\\/\\u2502\\\\-]/g, '')")
    scripts = driver.run("return document.scripts.length")
    if "Coded By <script>" not in credit or scripts != found["scripts"] or driver.run(
            "return window.alerts"):
        fail("the handle <script> did not stay text: %r" % credit[-60:])
    print("markup: %r as the title and the prompt's text, no element made, nothing run" % found["title"])


try:
    board_page = prepare()
    with engines.Engines(work) as each:
        for engine in each.engines():
            started = time.monotonic()
            print("%s:" % engine.name)
            driver = engine.browser()
            try:
                good_board(driver, board_page)
                bad_files(driver)
                judged_off_the_page(driver)
                markup_as_text(driver)
                # The maker served over HTTP: the same board, the same page.
                server = Server(WEB)
                try:
                    print("%s, the maker over HTTP:" % engine.name)
                    good_board(driver, board_page, server.url("bbstro-maker.html"), server)
                finally:
                    server.stop()
            finally:
                driver.close()
            print("%s: all checks held in %.0f s" % (engine.name, time.monotonic() - started))
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
