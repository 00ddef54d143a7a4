#!/usr/bin/python3
"""The web page's figures, printed beside their goals by bench/run-all.sh:

    /usr/bin/python3 bench/web_bench.py [--smoke] [--page FILE] [--schedule]

(--page: another one-file page than build-web/bbstro.html, e.g. an older
build's copy, for a before-and-after; the site's .wasm is then not sized)

  - the page's size: build-web/bbstro.html in bytes and gzipped, and the
    site's index.wasm;
  - the time from loading bbstro.html (file://, #autostart) to its first frame
    drawn (bbstro.firstFrameAt, on the page's clock from navigation start),
    split by the page's performance marks (bbstro:...) into its steps: the
    page's own script reached, the runtime's script parsed, the WebAssembly
    decoded, compiled and instantiated, the runtime ready, the show started
    and its first frame drawn; then, in a second page opened without
    #autostart, from the key pressed on the start prompt to the first mode
    13h frame drawn, beside the machine time at which the show has it
    (tests/golden/graphics/trace.jsonl);
  - the graphics show for 40 s (10 s with --smoke) in headless Chromium:
    animation frames drawn a second, retraces run a second, gaps in the
    sound's schedule after the first second, the show's share of the page's
    main thread with the FM emulation's part beside it (bbstro.stats), and
    the processor share of Chromium's renderer and GPU processes together,
    read from /proc for the processes under the chromedriver started here;
  - then, after a key, the text screen for 20 s (8 s with --smoke): the same;
  - both in the page's two forms: the show in a Web Worker drawing from an
    OffscreenCanvas (the page's own choice in Chromium), and on the page's
    main thread (OffscreenCanvas hidden from the page, as in a browser
    without it); in each the main thread's time for the show
    (bbstro.stats.mainMs: the show itself in the page form, its worker's
    messages and the sound's schedule in the worker form), goal < 1% in the
    worker form;
  - beside them the bare floor of the same run (bench/web_floor.py's pages
    of a 320x200 and a 720x400 canvas put whole each frame): the goals are
    the graphics show's renderer + GPU at most the bare 320x200 figure and
    the text screen's at most 1.1 times the bare 720x400 one.
  - of the sound in either form: its form (bbstro.audio.form: "worklet",
    the FM chip on the audio thread; with --schedule AudioWorkletNode is
    hidden from the page, as over plain http, and the show renders the chip
    on the main thread, "schedule"), how long after its picture the sound
    is heard (bbstro.audio.lagMs; the schedule form's lead is printed by
    bench/web_busy_bench.py), the writes that came late for their samples,
    and the FM chip's share of the main thread;
  - then the graphics show with the main thread held 500 ms once a second
    for 10 s (5 s with --smoke): the sound's gaps and late writes;

Uses the page as it is built (bash scripts/build-web.sh); prints one line and
exits 0 when the page, Chromium, chromedriver or selenium is missing. Never
fails on a figure; figures that miss their goal are marked MISSED.
"""
import gzip
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
WEB = os.path.join(ROOT, "build-web")
PAGE = os.path.join(WEB, "bbstro.html")
WASM = os.path.join(WEB, "site", "index.wasm")
sys.path.insert(0, os.path.join(ROOT, "tools", "browser"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from page_scripts import BUSY_MAIN_THREAD as BLOCK  # noqa: E402

smoke = "--smoke" in sys.argv[1:]
schedule = "--schedule" in sys.argv[1:]
# The schedule form: the page as a plain-http page sees it, without AudioWorklet.
PRELOAD = "delete window.AudioWorkletNode;" if schedule else ""
HELD_S = 5 if smoke else 10
if "--page" in sys.argv[1:-1]:
    PAGE = os.path.abspath(sys.argv[sys.argv.index("--page") + 1])
    WASM = None
GRAPHICS_S = 10 if smoke else 40
TEXT_S = 8 if smoke else 20
TICKS = os.sysconf("SC_CLK_TCK")


def figure(name, value, goal, ok):
    print("%-52s %12s   goal %-24s %s" % (name, value, goal, "ok" if ok else "MISSED"))


def skip(why):
    print("web page: skipped (%s)" % why)
    sys.exit(0)


if not os.path.isfile(PAGE):
    skip("no build-web/bbstro.html: bash scripts/build-web.sh builds it")
try:
    import chromium
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
except ImportError:
    skip("python3-selenium is missing; run with /usr/bin/python3")
if not chromium.chromium() or not chromium.chromedriver():
    skip("chromium or chromium-driver is missing")

STATE = """
const s = bbstro.stats;
return {now: performance.now(), retrace: bbstro.retrace, mode: bbstro.mode, state: bbstro.state,
        gaps: bbstro.audio.gaps, samples: bbstro.audio.samples, audio: bbstro.audio.state,
        frames: s.frames, draws: s.presented || s.frames, drawn: s.drawn || 0, busyMs: s.busyMs, fmMs: s.fmMs || 0, fmMainMs: bbstro.form === 'worker' ? 0 : (s.fmMs || 0), drawMs: s.drawMs || 0, renderMs: s.renderMs || 0, longestMs: s.longestMs,
        mainMs: s.mainMs === undefined ? s.busyMs : s.mainMs, form: bbstro.form || 'page',
        soundForm: bbstro.audio.form, lagMs: bbstro.audio.lagMs, late: bbstro.audio.late || 0};
"""


def sample(driver):
    s = driver.execute_script(STATE)
    s["ticks"] = chromium.ticks_by_type(driver)
    s["wall"] = time.monotonic()
    return s


def wait_for(driver, test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        s = driver.execute_script(STATE)
        if test(s):
            return s
        time.sleep(0.02)
    return None


def phase(name, a, b, floor, times):
    """The figures of a phase between samples a and b; floor: the bare
    page's renderer + GPU share of the same run, times: the goal's factor
    over it. Returns renderer + GPU."""
    span_ms = b["now"] - a["now"]
    span_s = b["wall"] - a["wall"]
    draws = (b["draws"] - a["draws"]) * 1000 / span_ms
    retraces = (b["retrace"] - a["retrace"]) * 1000 / span_ms
    busy = 100 * (b["busyMs"] - a["busyMs"]) / span_ms
    fm = 100 * (b["fmMs"] - a["fmMs"]) / span_ms

    def share(kind):
        return 100 * (b["ticks"].get(kind, 0) - a["ticks"].get(kind, 0)) / TICKS / span_s

    renderer, gpu = share("renderer"), share("gpu-process")
    print("-- %s, %.0f s" % (name, span_s))
    if name.startswith("graphics"):
        figure("  animation frames drawn a second", "%.1f" % draws, ">= 59 (60 Hz display)", draws >= 59)
    else:
        figure("  frames presented a second", "%.1f" % draws, "", True)
    if b["drawn"]:
        figure("    of them drawn anew on the canvas", "%.1f" % ((b["drawn"] - a["drawn"]) * 1000 / span_ms), "", True)
    figure("  retraces run a second", "%.2f" % retraces, "70.086", abs(retraces - 70.086) < 0.5)
    figure("  sound gaps", "%d" % (b["gaps"] - a["gaps"]), "0", b["gaps"] == a["gaps"])
    main = 100 * (b["mainMs"] - a["mainMs"]) / span_ms
    where = "its worker" if b["form"] == "worker" else "the main thread"
    figure("  the show's share of %s, its own" % where, "%.1f%%" % (busy - fm), "<= 3%", busy - fm <= 3)
    figure("    the FM emulation beside it", "%.1f%%" % fm, "", True)
    figure("  sound: its form", b["soundForm"], "worklet", b["soundForm"] == "worklet")
    if b["lagMs"] is not None:
        figure("  sound: heard after its picture", "%.1f ms" % b["lagMs"], "<= 41 ms", b["lagMs"] <= 41)
    figure("  sound: writes late for their samples", "%d" % (b["late"] - a["late"]), "", True)
    figure("    the FM emulation on the main thread", "%.1f%%" % (100 * (b["fmMainMs"] - a["fmMainMs"]) / span_ms), "0%",
           b["fmMainMs"] == a["fmMainMs"])
    if b["renderMs"]:
        figure("    of its own, making the frames' pixels", "%.1f%%" % (100 * (b["renderMs"] - a["renderMs"]) / span_ms),
               "", True)
    if b["drawMs"]:
        figure("    of its own, putting pixels on the canvas", "%.1f%%" % (100 * (b["drawMs"] - a["drawMs"]) / span_ms),
               "", True)
    figure("    longest run in one animation frame so far", "%.1f ms" % b["longestMs"], "", True)
    if b["form"] == "worker":
        figure("  the page's main thread for the show", "%.2f%%" % main, "< 1%", main < 1)
    goal = floor * times
    figure("  renderer + GPU process, share of one core", "%.1f%%" % (renderer + gpu),
           "<= %.1f%% (%sthe bare floor)" % (goal, "%.1fx " % times if times != 1 else ""), renderer + gpu <= goal)
    figure("    renderer / GPU process", "%.1f%% / %.1f%%" % (renderer, gpu), "", True)
    return renderer + gpu


# The marks on the way to the first frame, and what leads up to each.
STEPS = [
    ("shell", "the page's own script reached"),
    ("wasm-decoded", "the WebAssembly decoded and unpacked"),
    ("runtime-script", "the runtime's script parsed"),
    ("wasm-ready", "the WebAssembly compiled and instantiated"),
    ("ready", "the runtime ready"),
    ("content", "the content bundle decoded and checked"),
    ("start", "the show started"),
    ("first-frame", "the show's first frame drawn"),
]
MARKS = """
const marks = {};
for (const m of performance.getEntriesByType('mark'))
  if (m.name.startsWith('bbstro:') && !(m.name.slice(7) in marks)) marks[m.name.slice(7)] = m.startTime;
return marks;
"""


def native_first_graphics_ms():
    """The machine time (ms) of the graphics show's first mode 13h retrace,
    as the native capture has it; None without the golden trace."""
    import json
    try:
        with open(os.path.join(ROOT, "tests", "golden", "graphics", "trace.jsonl")) as f:
            for line in f:
                frame = json.loads(line)
                if frame["mode"] == 19:
                    return frame["t"] * 1000
    except OSError:
        pass
    return None


def steps(marks):
    """Each mark's time from the navigation's start and since the mark before
    it, in the order they came."""
    at = 0
    for name, what in sorted((m for m in STEPS if m[0] in marks), key=lambda m: marks[m[0]]):
        print("%-52s %12s   (+%.1f ms)" % ("  " + what, "%.1f ms" % marks[name], marks[name] - at))
        at = marks[name]


def from_prompt(work, native_ms):
    """The page opened without #autostart: a key on its start prompt, then
    the time to its first mode 13h frame."""
    driver = chromium.browser(work)
    try:
        driver.get("file://" + PAGE)
        if wait_for(driver, lambda s: s["state"] == "ready", 20) is None:
            print("web page: no start prompt within 20 s")
            return
        time.sleep(0.5)
        # For a page without the marks: the key's time, and the first
        # animation frame that finds mode 13h presented.
        driver.execute_script(
            "window.benchKeyAt = null; window.benchGraphicsAt = null;"
            "window.addEventListener('keydown', () => { if (benchKeyAt === null) benchKeyAt = performance.now(); },"
            " true);"
            "(function poll() { if (bbstro.mode === 19) benchGraphicsAt = performance.now();"
            " else requestAnimationFrame(poll); })();")
        ActionChains(driver).send_keys(Keys.SPACE).perform()
        if wait_for(driver, lambda s: s["mode"] == 19, 10) is None:
            print("web page: no mode 13h frame after the start key")
            return
        marks = driver.execute_script(MARKS)
        if "start" not in marks or "first-mode-13h" not in marks:
            time.sleep(0.1)
            marks["start"], marks["first-mode-13h"] = driver.execute_script(
                "return [benchKeyAt, benchGraphicsAt]")
        if marks.get("start") is not None and marks.get("first-mode-13h") is not None:
            ms = marks["first-mode-13h"] - marks["start"]
            goal = "<= %.1f ms + a frame" % native_ms if native_ms is not None else ""
            # Drawn at the first animation frame at or after its machine time.
            ok = native_ms is None or ms <= native_ms + 1000 / 60 + 2
            figure("start key to the first mode 13h frame drawn", "%.1f ms" % ms, goal, ok)
            if "first-frame" in marks:
                figure("  of it to the first frame drawn", "%.1f ms" % (marks["first-frame"] - marks["start"]), "",
                       True)
    finally:
        driver.quit()


def main():
    with open(PAGE, "rb") as f:
        page = f.read()
    zipped = len(gzip.compress(page, 9))
    print("== the web page (%s, headless Chromium%s)" % (os.path.relpath(PAGE, ROOT), ", --smoke" if smoke else ""))
    figure("bbstro.html, bytes", "%d KB" % (len(page) // 1024), "<= 400 KB", len(page) <= 400 * 1024)
    figure("bbstro.html, gzipped", "%d KB" % (zipped // 1024), "<= 150 KB", zipped <= 150 * 1024)
    if WASM and os.path.isfile(WASM):
        wasm = os.path.getsize(WASM)
        figure("site/index.wasm, bytes", "%d KB" % (wasm // 1024), "<= 250 KB", wasm <= 250 * 1024)

    work = tempfile.mkdtemp(prefix="bbstro-web-bench-")
    try:
        import web_floor
        floors = {}
        for size, name in (("320x200", "320x200 canvas put whole a frame"),
                           ("720x400", "720x400 canvas put whole a frame")):
            renderer, gpu = web_floor.floor(work, name, 3 if smoke else 8)
            floors[size] = renderer + gpu
            figure("bare %s canvas put whole a frame, renderer + GPU" % size, "%.1f%%" % floors[size], "(the floor)",
                   True)
        shown = {}
        for form in ("worker", "page"):
            shown[form] = show(work, form, floors)
            if shown[form] is None:
                return
        print("-- the forms side by side (renderer + GPU process; the floors of this run)")
        for form in ("worker", "page"):
            graphics, text = shown[form]
            figure("  %s form, graphics show" % form, "%.1f%%" % graphics, "<= %.1f%% (bare 320x200)" % floors["320x200"],
                   graphics <= floors["320x200"])
            figure("  %s form, text screen" % form, "%.1f%%" % text, "<= %.1f%% (1.1x bare 720x400)" %
                   (1.1 * floors["720x400"]), text <= 1.1 * floors["720x400"])
        from_prompt(work, native_first_graphics_ms())
    finally:
        shutil.rmtree(work, ignore_errors=True)


def show(work, form, floors):
    """The show in the page's form given: its figures; (graphics, text)
    renderer + GPU shares, or None when it did not get that far."""
    from page_scripts import PAGE_FORM
    print("== the %s form%s" % (form, "" if form == "worker" else " (OffscreenCanvas hidden from the page)"))
    driver = chromium.browser(work)
    try:
        if form == "page":
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PAGE_FORM})
        if PRELOAD:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PRELOAD})
        driver.get("file://" + PAGE + "#autostart")
        first = wait_for(driver, lambda s: s["retrace"] is not None, 20)
        if first is None:
            print("web page: no first frame within 20 s")
            return None
        if first["form"] != form:
            print("web page: the page runs in the %s form, not the %s form" % (first["form"], form))
        first_ms = driver.execute_script("return bbstro.firstFrameAt")
        figure("load to the first frame drawn", "%.1f ms" % first_ms, "< 200 ms", first_ms < 200)
        # Sound gaps count from the first second on: the audio clock starts.
        wait_for(driver, lambda s: s["now"] - first["now"] >= 1000, 5)
        marks = driver.execute_script(MARKS)
        steps(marks)
        if "start" in marks and "first-mode-13h" in marks:
            figure("  then to the first mode 13h frame drawn", "%.1f ms" %
                   (marks["first-mode-13h"] - marks["first-frame"]), "", True)
        a = sample(driver)
        time.sleep(GRAPHICS_S)
        b = sample(driver)
        if b["mode"] != 19:
            print("web page: the graphics show left mode 13h during the measurement (mode %s)" % b["mode"])
        figure("sound: AudioContext state", b["audio"], "running", b["audio"] == "running")
        graphics = phase("graphics show", a, b, floors["320x200"], 1)

        # The main thread held 500 ms once a second (a long layout, a GC,
        # another script): the sound goes on without a gap.
        a = sample(driver)
        driver.execute_script(BLOCK, 500)
        time.sleep(HELD_S)
        b = sample(driver)
        driver.execute_script("clearInterval(window.busyTimer)")
        print("-- graphics show, the main thread held 500 ms once a second, %.0f s" % (b["wall"] - a["wall"]))
        figure("  sound gaps", "%d" % (b["gaps"] - a["gaps"]), "0", b["gaps"] == a["gaps"])
        figure("  sound: writes late for their samples", "%d" % (b["late"] - a["late"]), "", True)
        if b["lagMs"] is not None:
            figure("  sound: heard after its picture, after it", "%.1f ms" % b["lagMs"], "<= 41 ms", b["lagMs"] <= 41)
        # Let the page have its thread back before the key.
        time.sleep(1.2)

        ActionChains(driver).send_keys(Keys.SPACE).perform()
        if wait_for(driver, lambda s: s["mode"] == 3, 10) is None:
            print("web page: no text screen after a key")
            return None
        time.sleep(1)
        a = sample(driver)
        time.sleep(TEXT_S)
        b = sample(driver)
        text = phase("text screen", a, b, floors["720x400"], 1.1)
        return graphics, text
    finally:
        driver.quit()


main()
