#!/usr/bin/python3
"""The board maker's figures, printed beside their goals by bench/run-all.sh:

    /usr/bin/python3 bench/maker_bench.py [--smoke]

  - the maker's size: build-web/bbstro-maker.html in bytes and gzipped;
  - from putting in the last file to the preview's first frame: the example
    board's screen, music, lines and handle are in, then a 640x480 picture
    (the example board's picture stretched to that size) is put in as a
    drop puts it (bbstroMaker.put); the time runs from that call to the
    preview's first frame drawn (its bbstro.firstFrameAt), both on the
    wall clock (performance.timeOrigin + performance.now()); the best and
    the worst of 5 runs (2 with --smoke);
  - the save: after a change of the lines, the time bbstroMaker.build()
    takes to make the board's page (the bundle made anew and spliced into
    the template), and the Save button's click with it (the page made into a
    Blob and handed to the browser's download); the worst of the runs;
  - the page's longest block while a picture of 49 million pixels (7000 x
    7000) is judged: from giving it to its input until the line beside the
    input says it is in, the longest gap between the callbacks of a 5 ms
    timer on the page's main thread (and, reported beside it, between its
    animation frames, and the preview's retraces meanwhile); the worst of
    the runs.

Prints one line and exits 0 when the maker, Chromium, chromedriver or
selenium is missing. Never fails on a figure; figures that miss their goal
are marked MISSED.
"""
import base64
import gzip
import io
import os
import sys
import tempfile
import time
import shutil

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
MAKER = os.path.join(ROOT, "build-web", "bbstro-maker.html")
BOARD = os.path.join(ROOT, "examples", "boards", "night-harbor")
sys.path.insert(0, os.path.join(ROOT, "tools", "browser"))
smoke = "--smoke" in sys.argv[1:]
RUNS = 2 if smoke else 5


def figure(name, value, goal, ok):
    print("%-52s %12s   goal %-24s %s" % (name, value, goal, "ok" if ok else "MISSED"))


def skip(why):
    print("board maker: skipped (%s)" % why)
    sys.exit(0)


if not os.path.isfile(MAKER):
    skip("no build-web/bbstro-maker.html: bash scripts/build-web.sh builds it")
try:
    import chromium
    from page_scripts import MAKER_WATCH_MAIN
    from PIL import Image
    from selenium.webdriver.common.by import By
except ImportError as e:
    skip("%s (run with /usr/bin/python3)" % e)
if not chromium.chromium() or not chromium.chromedriver():
    skip("chromium or chromium-driver is missing")

# Gives the files (name -> base64) as a drop does, then waits for the
# preview of them (arguments[1] files taken in all) to draw its first frame;
# returns the milliseconds between.
PUT_AND_WAIT = """
const done = arguments[arguments.length - 1], want = arguments[1];
const files = Object.entries(arguments[0]).map(([name, data]) => {
  const raw = atob(data), bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return new File([bytes], name);
});
const t0 = performance.timeOrigin + performance.now();
bbstroMaker.put(files).then(() => {
  const poll = () => {
    const frame = document.querySelector('#frame iframe');
    const b = bbstroMaker.preview;
    if (!bbstroMaker.pending && b && b.firstFrameAt !== null &&
        bbstroMaker.taken.filter((t) => t !== null).length === want)
      done(frame.contentWindow.performance.timeOrigin + b.firstFrameAt - t0);
    else setTimeout(poll, 2);
  };
  poll();
});
"""

# After a change of the lines, the time build() takes, then Save's click.
SAVE = """
const done = arguments[arguments.length - 1];
const lines = new File([arguments[0]], 'lines.txt');
bbstroMaker.put([lines]).then(() => {
  const t0 = performance.now();
  return bbstroMaker.build().then((page) => {
    const built = performance.now() - t0;
    const t1 = performance.now();
    document.getElementById('save').click();
    done([built, performance.now() - t1, page.length]);
  });
});
"""




def judging_block(driver, big):
    """[longest timer gap, longest frame gap, judging (ms), preview retraces]
    while the picture big is judged, in a maker just opened."""
    driver.get("file://" + MAKER)
    driver.execute_async_script(
        "const done = arguments[0]; const p = () => window.bbstroMaker && bbstroMaker.previewing && "
        "!bbstroMaker.pending && bbstroMaker.preview.retrace > 0 ? done() : setTimeout(p, 10); p();")
    driver.execute_script(MAKER_WATCH_MAIN)
    driver.find_element(By.ID, "picture").send_keys(big)
    deadline = time.monotonic() + 60
    while not driver.execute_script("return watchMain.judgedAt !== null"):
        if time.monotonic() > deadline:
            sys.exit("board maker: the picture of 49 million pixels was not judged in 60 s")
        time.sleep(0.02)
    w = driver.execute_script("return watchMain")
    return [w["longest"], w["longestFrame"], w["judgedAt"] - w["startAt"], w["to"] - w["from"]]


def b64(path):
    with open(path, "rb") as f:
        return base64.b64encode(f.read()).decode("ascii")


def main():
    size = os.path.getsize(MAKER)
    with open(MAKER, "rb") as f:
        packed = len(gzip.compress(f.read(), 9))
    print("== the board maker (build-web/bbstro-maker.html, headless Chromium%s)" % (", --smoke" if smoke else ""))
    figure("bbstro-maker.html size (bytes)", "%d" % size, "at most 1,000,000", size <= 1_000_000)
    figure("bbstro-maker.html gzipped (bytes)", "%d" % packed, "(reported)", True)

    picture = io.BytesIO()
    Image.open(os.path.join(BOARD, "picture.png")).convert("RGB").resize((640, 480)).save(picture, "PNG")
    picture = base64.b64encode(picture.getvalue()).decode("ascii")
    rest = {n: b64(os.path.join(BOARD, n)) for n in ("screen.ans", "music.hsc", "lines.txt", "handle.txt")}
    with open(os.path.join(BOARD, "lines.txt"), encoding="ascii") as f:
        lines = f.read()

    work = tempfile.mkdtemp(prefix="bbstro-maker-bench-")
    driver = chromium.browser(work)
    try:
        driver.set_script_timeout(60)
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": work})
        times, builds, saves = [], [], []
        for _ in range(RUNS):
            driver.get("file://" + MAKER)
            driver.execute_async_script(
                "const done = arguments[0]; const p = () => window.bbstroMaker && bbstroMaker.ready ? done() : "
                "setTimeout(p, 10); p();")
            driver.execute_async_script(PUT_AND_WAIT, rest, 4)
            times.append(driver.execute_async_script(PUT_AND_WAIT, {"picture.png": picture}, 5))
            built, saved, _ = driver.execute_async_script(SAVE, lines.replace("\n", "\r\n"))
            builds.append(built)
            saves.append(built + saved)
        figure("maker: last file (640x480 PNG) to first frame (ms)", "%.0f-%.0f" % (min(times), max(times)),
               "under 1,000", max(times) < 1000)
        figure("maker: build() of the board's page (ms)", "%.0f" % max(builds), "under 1,000", max(builds) < 1000)
        figure("maker: Save, page made and handed over (ms)", "%.0f" % max(saves), "under 1,000", max(saves) < 1000)

        big = os.path.join(work, "picture.png")
        Image.linear_gradient("L").resize((7000, 7000)).convert("RGB").save(big)
        blocks = [judging_block(driver, big) for _ in range(RUNS)]
        worst = max(blocks)
        figure("maker: longest main-thread block, 49 Mpx judged (ms)", "%.0f" % worst[0], "under 100",
               worst[0] < 100)
        print("  (that run: longest gap between frames %.0f ms; judged in %.0f ms, the preview %d retraces meanwhile)" %
              (worst[1], worst[2], worst[3]))
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


main()
