#!/usr/bin/python3
"""The page's content bundle: the splice rule and a page whose bundle is damaged.

Run it with Debian's python after scripts/build-web.sh has run once:

    /usr/bin/python3 tests/web/content_page_test.py

It brings the page up to date first (scripts/build-web.sh --no-install),
then checks that

  the splice (web/js/splice_page.js, run by the build's step
    web/build/splice_page.mjs under node with the maker core reading the
    bundle) wrote the build's pages: each is the splice of itself with our
    bundle, and the splice of the page as linked (build-web/core) with it;
    for our bundle, the example board's (made here by the native content
    tool) and a board whose name is markup, the board's page that
    BBSTRO_CONTENT=DIR bash scripts/build-web.sh writes is that splice of our
    page; splicing a spliced page again gives what one splice of the first
    gives; nothing but the places the splice writes (the bundle's element,
    the title, the text about the board and the icon) changes, the element
    holds the bundle's base64 and the title the board's name with " BBS", its
    markup written as text;

  a page whose bundle is damaged (a picture pixel of index 5, cut short, a
    module failing the player's check, twelve lines, not base64, empty)
    opened from file:// with #autostart says so in one line (bbstro.note,
    with the loader's reason), its state is "refused", it shows no frame,
    throws nothing and a key or a click does not start it; the node core
    (bbstro-core.js --content) refuses such a bundle in one line, exit 2,
    and without --content plays the build's bundle beside it.

Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
with one line when a tool is missing.
"""
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import BOARD, NATIVE, ROOT, fail, skip, splice, splice_places  # noqa: E402
from web_test import WEB, need_browser_tools  # noqa: E402

need_browser_tools(pil=False)
NODE = os.environ.get("NODE", "node")
if not shutil.which(NODE):
    skip("node is missing")
import chromium  # noqa: E402

work = tempfile.mkdtemp(prefix="bbstro-content-page-test-")


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8", "newline": ""})) as f:
        return f.read()


# The places the splice writes, the bundle's element first.
PLACES = splice_places()
START, END = PLACES[0]


def sections(bundle):
    """[(tag, payload offset, length)] of a bundle."""
    out, at = [], 12
    while at < len(bundle):
        tag = bundle[at:at + 4].decode()
        (n,) = struct.unpack_from("<I", bundle, at + 4)
        out.append((tag, at + 8, n))
        at += 8 + n
    return out


def with_section(bundle, tag, payload):
    """The bundle with one section's payload replaced."""
    out = bytearray(bundle[:12])
    for t, at, n in sections(bundle):
        body = payload if t == tag else bundle[at:at + n]
        out += t.encode() + struct.pack("<I", len(body)) + body
    return bytes(out)


def lines_payload(lines):
    return b"".join(bytes([len(x)]) + x.encode("ascii") for x in lines)


def stripped(page):
    """The page without the text of the places the splice writes (its
    bundle's element, its title, its description, Open Graph lines, the
    canvas's label, the about element and the icon)."""
    if len(PLACES) != 8 or ("<title>", "</title>") not in PLACES:
        fail("the splice writes %d places, not the 8 of the rule: %r" % (len(PLACES), PLACES))
    for start, end in PLACES:
        at = page.index(start) + len(start)
        page = page[:at] + page[page.index(end, at):]
    return page


def splice_rule():
    ours_page = os.path.join(WEB, "bbstro.html")
    site_page = os.path.join(WEB, "site", "index.html")
    ours = read(os.path.join(WEB, "core", "content.bundle"), "rb")
    # The example board's bundle, made here from its files by the native tool.
    tool = os.path.join(NATIVE, "tools", "bbstro-content")
    made = os.path.join(work, "board")
    os.makedirs(made)
    steps = [["board-picture", os.path.join(BOARD, "picture.png"), os.path.join(made, "picture.rix")],
             ["board-screen", os.path.join(BOARD, "screen.ans"), os.path.join(made, "screen.bin")],
             ["board-module", os.path.join(BOARD, "music.hsc"), os.path.join(made, "tune.hsc")],
             ["bundle", os.path.join(made, "picture.rix"), os.path.join(made, "screen.bin"),
              os.path.join(made, "tune.hsc"), "board-lines", os.path.join(BOARD, "lines.txt"), "board-handle",
              os.path.join(BOARD, "handle.txt"), os.path.join(made, "content.bundle")]]
    for step in steps:
        r = run([tool] + step)
        if r.returncode != 0:
            fail("bbstro-content %s failed: %s" % (step[0], r.stderr.strip()))
    board = read(os.path.join(made, "content.bundle"), "rb")
    marked = with_section(ours, "LINE", lines_payload(['</title>"&<b'] + ["x"] * 12))

    bundles = {"ours": ours, "the board's": board, "a name of markup": marked}
    for form, page_path, linked in (("bbstro.html", ours_page, os.path.join(WEB, "core", "page", "bbstro.html")),
                                    ("site/index.html", site_page, os.path.join(WEB, "core", "site", "index.html"))):
        template = read(page_path)
        if template.count(START) != 1:
            fail("%s has no single bbstro-content element" % form)
        # What the build wrote is the splice: of itself and of the page the
        # build linked, with our bundle.
        if splice(template, ours) != template or splice(read(linked), ours) != template:
            fail("%s is not the splice of our bundle into the built page" % form)
        for what, bundle in bundles.items():
            page = splice(template, bundle)
            if stripped(page) != stripped(template):
                fail("%s with %s bundle: the splice changed more than its places" % (form, what))
            start = page.index(START) + len(START)
            if base64.b64decode(page[start:page.index(END, start)], validate=True) != bundle:
                fail("%s with %s bundle: the element does not hold the bundle's base64" % (form, what))
            again = splice(splice(template, board), bundle)
            if again != page:
                fail("%s with %s bundle: splicing a spliced page does not give the one splice's page" % (form, what))
        print("splice %s: the build's page is the splice of our bundle; for %d bundles only the places changed, "
              "a second splice equal to one" % (form, len(bundles)))
    page = splice(read(ours_page), marked)
    if "<title>&lt;/title&gt;&quot;&amp;&lt;b BBS</title>" not in page or page.count("<script") != read(
            ours_page).count("<script"):
        fail("a board's name of markup is not written as text in the title")
    print("splice: a name of markup is text in the title")

    # The build's board page is that splice.
    out = os.path.join(work, "board-page")
    env = dict(os.environ, BBSTRO_CONTENT=BOARD, BBSTRO_WEB_OUT=out)
    r = run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], env=env)
    if r.returncode != 0:
        fail("BBSTRO_CONTENT=%s bash scripts/build-web.sh failed: %s" % (BOARD, r.stderr[-2000:]))
    for form, built, template in (("bbstro.html", "bbstro.html", ours_page),
                                  ("site/index.html", os.path.join("site", "index.html"), site_page)):
        if read(os.path.join(out, built)) != splice(read(template), board):
            fail("the build's board %s is not the splice of our page with the board's bundle" % form)
    for f in ("index.js", "index.wasm"):
        if read(os.path.join(out, "site", f), "rb") != read(os.path.join(WEB, "site", f), "rb"):
            fail("the board's site/%s differs from ours: one WebAssembly serves every board" % f)
    print("the build's board page (both forms) is the splice of our page with the board's bundle, "
          "byte for byte; its .js and .wasm are ours")
    return ours


def damaged_pages(ours):
    pict = [s for s in sections(ours) if s[0] == "PICT"][0]
    modl = [s for s in sections(ours) if s[0] == "MODL"][0]
    index5 = bytearray(ours)
    index5[pict[1] + 778 + 320 * 10 + 7] = 5
    module = bytearray(ours[modl[1]:modl[1] + modl[2]])
    cases = [
        ("a picture pixel of index 5", base64.b64encode(bytes(index5)).decode(), "the picture: pixel (7, 10) uses index 5"),
        ("cut short", base64.b64encode(ours[:30000]).decode(), "truncated: the picture's section runs past the end"),
        ("a module failing the check",
         base64.b64encode(with_section(ours, "MODL", bytes(module[:1000]))).decode(), "the module: "),
        ("twelve lines", base64.b64encode(with_section(ours, "LINE", lines_payload(["BBS"] * 12))).decode(),
         "the lines: 12 lines, not 13"),
        ("not base64", "@@not*base64@@", "its content bundle is not base64 text"),
        ("empty", "", "the page carries no content bundle"),
    ]
    template = read(os.path.join(WEB, "bbstro.html"))
    start = template.index(START) + len(START)
    end = template.index("</script>", start)
    driver = chromium.browser(work)
    try:
        for number, (what, text, reason) in enumerate(cases):
            path = os.path.join(work, "damaged-%d.html" % number)  # a new page each time, not a new #hash
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(template[:start] + text + template[end:])
            driver.get("file://" + path + "#autostart")
            deadline = time.monotonic() + 15
            while True:
                s = driver.execute_script("return window.bbstro ? {state: bbstro.state, note: bbstro.note} : null")
                if s and s["state"] not in ("loading",):
                    break
                if time.monotonic() > deadline:
                    fail("a bundle %s: the page never left state loading (%s)" % (what, json.dumps(s)))
                time.sleep(0.05)
            if s["state"] != "refused":
                fail("a bundle %s: state %r, not refused" % (what, s["state"]))
            if reason not in s["note"] or "\n" in s["note"] or not s["note"].startswith("The show cannot start"):
                fail("a bundle %s: the page says %r, not one line with %r" % (what, s["note"], reason))
            shown = driver.execute_script("""
                const note = document.getElementById('note');
                return {visible: !note.hidden && note.textContent === bbstro.note};""")
            if not shown["visible"]:
                fail("a bundle %s: the line is not shown on the page" % what)
            driver.execute_script("""
                window.dispatchEvent(new KeyboardEvent('keydown', {code: 'Space', key: ' '}));
                for (const kind of ['pointerdown', 'pointerup'])
                  window.dispatchEvent(new PointerEvent(kind, {isPrimary: true, pointerId: 1, pointerType: 'mouse'}));""")
            time.sleep(0.3)
            after = driver.execute_script("return Promise.resolve(bbstro.snapshot()).then((snapshot) => "
                                          "({state: bbstro.state, retrace: bbstro.retrace, "
                                          "snapshot, console: bbstro.console}))")
            if after["state"] != "refused" or after["retrace"] is not None or after["snapshot"] is not None or \
                    after["console"]:
                fail("a bundle %s: the show started after a key and a click (%s)" % (what, json.dumps(after)[:200]))
            errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
            if errors:
                fail("a bundle %s: the page threw: %s" % (what, errors[0].get("message")))
            print("a bundle %s: refused, %r" % (what, s["note"]))
    finally:
        driver.quit()


def damaged_core(ours):
    # The node core loads its bundle with the page's loader: a damaged one is
    # refused in one line, exit status 2, before the show starts.
    bad = os.path.join(work, "twelve-lines.bundle")
    with open(bad, "wb") as f:
        f.write(with_section(ours, "LINE", lines_payload(["BBS"] * 12)))
    out = os.path.join(work, "core-out")
    r = run([NODE, os.path.join(WEB, "core", "bbstro-core.js"), "--content", bad, "--out", out, "--seconds", "1"],
            cwd=work)
    lines = r.stderr.strip().splitlines()
    if r.returncode != 2 or len(lines) != 1 or "the lines: 12 lines, not 13" not in lines[0]:
        fail("bbstro-core with a damaged bundle: exit %d, %r" % (r.returncode, r.stderr[-300:]))
    if os.path.exists(os.path.join(out, "trace.jsonl")):
        fail("bbstro-core with a damaged bundle still ran the show")
    print("bbstro-core with a damaged bundle: exit 2, %r" % lines[0])
    # Without --content it takes the build's bundle beside it, from any folder.
    r = run([NODE, os.path.join(WEB, "core", "bbstro-core.js"), "--out", out, "--seconds", "1"], cwd=work)
    if r.returncode != 124 or not os.path.exists(os.path.join(out, "trace.jsonl")):
        fail("bbstro-core without --content: exit %d, %r" % (r.returncode, r.stderr[-300:]))
    print("bbstro-core without --content: the build's bundle beside it, the show runs")


try:
    r = run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"])
    if r.returncode != 0:
        fail("bash scripts/build-web.sh --no-install failed: " + (r.stdout + r.stderr)[-2000:])
    ours = splice_rule()
    damaged_pages(ours)
    damaged_core(ours)
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
