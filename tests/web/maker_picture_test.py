#!/usr/bin/python3
"""The board maker takes the picture in any kind the browser opens, in each
browser engine (tools/browser/engines.py).

Run it with Debian's python after scripts/build-web.sh has run once:

    /usr/bin/python3 tests/web/maker_picture_test.py

The example board's picture.png (ours) is made into a JPEG, a GIF, a BMP, a
lossless WebP and an AVIF with ImageMagick. In each engine it checks that

  the JPEG given as the picture is taken, the PNG the maker made of it
    (bbstroMaker.madePicture) holds the JPEG's size, and the page build()
    gives is, byte for byte, the page that
    `BBSTRO_CONTENT=DIR bash scripts/build-web.sh` makes of a board folder
    DIR holding that PNG as its picture.png;
  the BMP and the lossless WebP, whose pixels are the PNG's exactly, are
    taken as PNGs holding those very pixels (nothing lost on the way);
  the GIF and the AVIF are taken, or refused, when the engine does not
    decode the kind, with the maker's line naming the file (said, not a
    failure: which engine decodes what is printed);
  a file of bytes that are no picture, named sky.jpg, is refused with that
    line, beside the input and in #errors, and Ours takes it out.

Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
with one line when a tool is missing (an engine that is missing: one line,
the others run).
"""
import base64
import io
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import BOARD, ROOT, fail, need_browser_tools, poll, run  # noqa: E402
from web_test import WEB  # noqa: E402

MAKER = os.path.join(WEB, "bbstro-maker.html")
CONVERT = "/usr/bin/convert"
UNREADABLE = ("%s: this browser cannot open it as a picture (give a PNG, or a JPEG, GIF, BMP, WebP or AVIF that the"
              " browser shows)")

need_browser_tools()
if not os.access(CONVERT, os.X_OK):
    print("SKIP: no ImageMagick (%s); scripts/install-deps.sh installs it" % CONVERT)
    sys.exit(77)
import engines  # noqa: E402
from PIL import Image  # noqa: E402

work = tempfile.mkdtemp(prefix="bbstro-maker-picture-test-")


def pictures():
    """The example's picture in each kind: {name: path}."""
    source = os.path.join(BOARD, "picture.png")
    made = {}
    for name, options in (("sky.jpg", ["-quality", "90"]), ("sky.gif", []), ("sky.bmp", ["-type", "TrueColor"]),
                          ("sky.webp", ["-define", "webp:lossless=true"]), ("sky.avif", ["-quality", "80"])):
        path = os.path.join(work, name)
        run([CONVERT, source, *options, path], what="convert %s" % name)
        made[name] = path
    junk = os.path.join(work, "junk", "sky.jpg")
    os.makedirs(os.path.dirname(junk))
    with open(junk, "wb") as f:
        f.write(b"not a picture at all, " * 40)
    made["junk"] = junk
    return made


def wait_for(driver, script, what, seconds=30):
    reached, value = poll(lambda: driver.run(script), seconds=seconds, every=0.05)
    if not reached:
        fail("%s: not so after %d s" % (what, seconds))
    return value


def given(driver, path):
    """The picture given in its input; once judged: (the refusals, the PNG
    made of it or None, what is shown beside the input)."""
    driver.run("bbstroMaker.lastPicture = null")
    driver.upload("#picture", path)
    wait_for(driver, "return bbstroMaker.ready && !bbstroMaker.pending && "
             "(bbstroMaker.taken[0] !== null || bbstroMaker.errors.length > 0)", "%s judged" % path)
    got = driver.run("""
        const made = bbstroMaker.madePicture;
        let text = '';
        if (made) for (let i = 0; i < made.length; i += 0x8000)
          text += String.fromCharCode.apply(null, made.subarray(i, i + 0x8000));
        const box = document.querySelector('fieldset[data-kind="0"]');
        return {errors: bbstroMaker.errors, taken: bbstroMaker.taken[0], made: made ? btoa(text) : null,
                state: box.querySelector('.state').textContent,
                listed: Array.from(document.getElementById('errors').children).map((e) => e.textContent)};""")
    if got["made"] is not None:
        got["made"] = base64.b64decode(got["made"])
    return got


def ours(driver):
    driver.click_element('fieldset[data-kind="0"] button.clear')
    wait_for(driver, "return !bbstroMaker.pending && bbstroMaker.taken[0] === null && !bbstroMaker.errors.length",
             "Ours on the picture")


def rgb(data_or_path):
    image = Image.open(io.BytesIO(data_or_path) if isinstance(data_or_path, bytes) else data_or_path)
    return image.size, image.convert("RGB").tobytes()


def board_page(png, tag):
    """The page the board build makes of a folder whose picture.png is png."""
    board = os.path.join(work, "board-" + tag)
    os.makedirs(board)
    with open(os.path.join(board, "picture.png"), "wb") as f:
        f.write(png)
    out = os.path.join(work, "page-" + tag)
    env = dict(os.environ, BBSTRO_CONTENT=board, BBSTRO_WEB_OUT=out)
    run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], env=env,
        what="BBSTRO_CONTENT=%s bash scripts/build-web.sh" % board)
    with open(os.path.join(out, "bbstro.html"), encoding="utf-8", newline="") as f:
        return f.read()


def check_engine(driver, made, built_pages):
    driver.open("file://" + MAKER)
    wait_for(driver, "return window.bbstroMaker && bbstroMaker.ready", "the maker's tools loaded")
    decodes = []

    # The JPEG: the page is the board build's of the PNG made of it.
    got = given(driver, made["sky.jpg"])
    if got["errors"] or got["taken"] != "sky.jpg" or got["made"] is None:
        fail("the JPEG: %r" % {k: v for k, v in got.items() if k != "made"})
    size, _ = rgb(got["made"])
    if size != rgb(made["sky.jpg"])[0] or not got["made"].startswith(b"\x89PNG\r\n\x1a\n"):
        fail("the PNG made of the JPEG is %r, not a PNG of the JPEG's size" % (size,))
    page = driver.run("return bbstroMaker.build()")
    key = got["made"]
    if key not in built_pages:
        built_pages[key] = board_page(got["made"], "%d" % len(built_pages))
    if page != built_pages[key]:
        fail("build()'s page with the JPEG differs from the board build's of the PNG made of it")
    print("  sky.jpg: taken as a %d x %d PNG of %d bytes; build() equals the board build's page of that PNG "
          "byte for byte" % (size[0], size[1], len(got["made"])))
    decodes.append("JPEG")

    # The lossless kinds: the very pixels of our PNG.
    want = rgb(os.path.join(BOARD, "picture.png"))
    for name in ("sky.bmp", "sky.webp"):
        got = given(driver, made[name])
        if got["errors"] or got["taken"] != name or got["made"] is None:
            fail("%s: %r" % (name, {k: v for k, v in got.items() if k != "made"}))
        if rgb(got["made"]) != want:
            fail("%s: the PNG made of it does not hold the picture's pixels unchanged" % name)
        print("  %s: taken as a PNG holding the picture's pixels unchanged" % name)
        decodes.append(name[4:].upper())

    # The kinds an engine may not decode.
    for name in ("sky.gif", "sky.avif"):
        got = given(driver, made[name])
        if got["errors"]:
            line = UNREADABLE % name
            if got["errors"] != [line] or got["listed"] != [line] or got["state"] != line:
                fail("%s refused with %r (beside it %r), not %r" % (name, got["errors"], got["state"], line))
            print("  %s: this engine does not decode it: refused with %r" % (name, line))
        elif got["taken"] != name or got["made"] is None or rgb(got["made"])[0] != want[0]:
            fail("%s: %r" % (name, {k: v for k, v in got.items() if k != "made"}))
        else:
            print("  %s: taken as a PNG of %d x %d" % ((name,) + want[0]))
            decodes.append(name[4:].upper())

    # No picture at all.
    got = given(driver, made["junk"])
    line = UNREADABLE % "sky.jpg"
    if got["errors"] != [line] or got["listed"] != [line] or got["state"] != line or got["made"] is not None:
        fail("bytes that are no picture: %r" % {k: v for k, v in got.items() if k != "made"})
    ours(driver)
    print("  bytes that are no picture, as sky.jpg: refused with %r; Ours takes them out" % line)
    return decodes


try:
    run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], what="scripts/build-web.sh")
    made = pictures()
    built_pages = {}
    with engines.Engines(work) as each:
        for engine in each.engines():
            print("%s:" % engine.name)
            driver = engine.browser()
            try:
                decodes = check_engine(driver, made, built_pages)
            finally:
                driver.close()
            print("%s decodes %s" % (engine.name, ", ".join(decodes)))
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
