#!/usr/bin/python3
"""The one-file page's way to its first frame, over several loads:

    /usr/bin/python3 bench/web_start_bench.py [--runs N] [PAGE.html ...]

Loads each page (default build-web/bbstro.html) from file:// with
#autostart, N times (default 8), each load in a fresh headless Chromium
(tools/browser/chromium.py), the pages in turn so that the machine's load falls
on all of them alike, and prints for each page the median time from the
navigation's start to each of its performance marks (bbstro:shell,
wasm-decoded, runtime-script, wasm-ready, ready, content, start, first-frame,
first-mode-13h; a page without marks has only its first frame,
bbstro.firstFrameAt) and the first frames' range. Prints one line and exits
0 when Chromium, chromedriver or selenium is missing.
"""
import os
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "browser"))

MARKS = ["shell", "wasm-decoded", "runtime-script", "wasm-ready", "ready", "content", "start", "first-frame",
         "first-mode-13h"]
READ = """
const marks = {};
for (const m of performance.getEntriesByType('mark'))
  if (m.name.startsWith('bbstro:') && !(m.name.slice(7) in marks)) marks[m.name.slice(7)] = m.startTime;
marks.first = window.bbstro ? bbstro.firstFrameAt : null;
return marks;
"""


def main():
    args = sys.argv[1:]
    runs = 8
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    pages = [os.path.abspath(p) for p in args] or [os.path.join(ROOT, "build-web", "bbstro.html")]
    try:
        import chromium
    except ImportError:
        print("web start: skipped (python3-selenium is missing; run with /usr/bin/python3)")
        return
    if not chromium.chromium() or not chromium.chromedriver():
        print("web start: skipped (chromium or chromium-driver is missing)")
        return
    found = {page: [] for page in pages}
    work = tempfile.mkdtemp(prefix="bbstro-web-start-")
    try:
        for _ in range(runs):
            for page in pages:
                driver = chromium.browser(work)
                try:
                    driver.get("file://" + page + "#autostart")
                    deadline = time.monotonic() + 20
                    marks = {}
                    while time.monotonic() < deadline:
                        marks = driver.execute_script(READ)
                        # The first mode 13h frame comes about 0.2 s after the first.
                        if marks.get("first") is not None and ("first-mode-13h" in marks or "shell" not in marks):
                            break
                        time.sleep(0.05)
                    if marks.get("first") is not None:
                        found[page].append(marks)
                finally:
                    driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print("== the page's way to its first frame, %d loads each (load %s at the end)" % (runs, load))
    for page in pages:
        loads = found[page]
        if not loads:
            print("%s: no first frame within 20 s" % os.path.relpath(page, ROOT))
            continue
        firsts = sorted(m["first"] for m in loads)
        print("%s: first frame %.1f ms (median), %.1f to %.1f" %
              (os.path.relpath(page, ROOT), statistics.median(firsts), firsts[0], firsts[-1]))
        for name in MARKS:
            times = [m[name] for m in loads if name in m]
            if times:
                print("  %-20s %8.1f ms" % (name, statistics.median(times)))


main()
