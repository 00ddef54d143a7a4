#!/usr/bin/python3
"""What headless Chromium costs for a page that only redraws, whatever the
page does: the floor under the web page's renderer + GPU figure.

    /usr/bin/python3 bench/web_floor.py [--smoke]

Opens small pages of its own (written to a temporary folder, nothing of the
show in them) one after another, in the window the web benchmark uses
(1024x768, tools/browser/chromium.py), and prints the processor share of the
renderer and GPU processes for 8 s of each (3 s with --smoke):

  - an animation-frame loop that draws nothing;
  - a 720x400 canvas scaled to the window, one pixel of it changed a frame;
  - the same canvas put whole from an ImageData each frame (320x200 too);
  - a 720x432 page canvas of which a window of 400 lines, one line further
    each frame, is drawn onto the 720x400 canvas (the text screen's glide).

Prints one line and exits 0 when Chromium, chromedriver or selenium is missing.
bench/web_bench.py measures two of these pages (floor()) in its own run,
beside the show.
"""
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "browser"))
SECONDS = 3 if "--smoke" in sys.argv[1:] else 8
TICKS = os.sysconf("SC_CLK_TCK")

try:
    import chromium
except ImportError:
    chromium = None

CANVAS = ('<canvas id="c" width="%d" height="%d" style="display:block;width:1024px;height:768px;'
          'image-rendering:pixelated"></canvas>')
FILL = "for (let i = 0; i < im.data.length; i += 4) { im.data[i] = i & 255; im.data[i + 3] = 255; }"
PAGES = [
    ("animation frames, nothing drawn", "", ""),
    ("720x400 canvas, one pixel a frame", CANVAS % (720, 400),
     "const im = new ImageData(1, 1); im.data[3] = 255;"
     "function draw(n) { im.data[0] = n & 255; ctx.putImageData(im, 0, 0); }"),
    ("320x200 canvas put whole a frame", CANVAS % (320, 200),
     "const im = new ImageData(320, 200); " + FILL + " function draw() { ctx.putImageData(im, 0, 0); }"),
    ("720x400 canvas put whole a frame", CANVAS % (720, 400),
     "const im = new ImageData(720, 400); " + FILL + " function draw() { ctx.putImageData(im, 0, 0); }"),
    ("720x400 window over a 720x432 page", CANVAS % (720, 400),
     "const page = document.createElement('canvas'); page.width = 720; page.height = 432;"
     "const im = new ImageData(720, 432); " + FILL + " page.getContext('2d', {alpha: false}).putImageData(im, 0, 0);"
     "function draw(n) { ctx.drawImage(page, 0, n % 16, 720, 400, 0, 0, 720, 400); }"),
]
TEMPLATE = """<!doctype html><html><body style="margin:0;background:#000;overflow:hidden">%s<script>
const c = document.getElementById('c'); const ctx = c ? c.getContext('2d', {alpha: false}) : null;
%s
let n = 0;
function frame() { requestAnimationFrame(frame); n++; if (typeof draw === 'function') draw(n); }
requestAnimationFrame(frame);
</script></body></html>"""


def floor(work, name, seconds=SECONDS):
    """The renderer's and the GPU process's shares of a core (percent) for
    the bare page of PAGES named name, over seconds."""
    i, body, script = next((i, body, script) for i, (n, body, script) in enumerate(PAGES) if n == name)
    path = os.path.join(work, "floor-%d.html" % i)
    with open(path, "w") as f:
        f.write(TEMPLATE % (body, script))
    driver = chromium.browser(work)
    try:
        driver.get("file://" + path)
        time.sleep(1.5)
        a, t0 = chromium.ticks_by_type(driver), time.monotonic()
        time.sleep(seconds)
        b, span = chromium.ticks_by_type(driver), time.monotonic() - t0
    finally:
        driver.quit()

    def share(kind):
        return 100 * (b.get(kind, 0) - a.get(kind, 0)) / TICKS / span

    return share("renderer"), share("gpu-process")


def main():
    if chromium is None:
        print("web floor: skipped (python3-selenium is missing; run with /usr/bin/python3)")
        return
    if not chromium.chromium() or not chromium.chromedriver():
        print("web floor: skipped (chromium or chromium-driver is missing)")
        return
    work = tempfile.mkdtemp(prefix="bbstro-web-floor-")
    print("== what a page that only redraws costs (headless Chromium, 1024x768, %d s each)" % SECONDS)
    try:
        for name, _, _ in PAGES:
            renderer, gpu = floor(work, name)
            print("%-44s renderer + GPU process %5.1f%%  (%.1f%% / %.1f%%)" % (name, renderer + gpu, renderer, gpu))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
