#!/usr/bin/python3
"""The page's sound while its main thread is held by other work:

    /usr/bin/python3 bench/web_busy_bench.py [--page FILE] [--seconds S] [--restart] [--schedule] [B ...]

For each B (ms; default 30 60 90 120 150 200 500) a fresh headless Chromium opens
the one-file page (build-web/bbstro.html, or FILE) with #autostart, waits for
the graphics show, and then, for S seconds (default 10), a script of the page
holds the main thread for B ms once a second. Prints, over those seconds:
the restarts of the sound's schedule (bbstro.audio.gaps), the samples handed
to WebAudio a second (49,716 in machine time), the retraces run a second
(70.086), the page's state, and how far ahead of the audio clock the sound
was scheduled (the end of each chunk handed over, less the audio clock then;
its mean is about how much later the sound plays than its picture, before
the output's own latency, AudioContext.outputLatency, printed beside it).
With --restart the tab is hidden for 1.5 s first, so the sound's schedule
starts anew: the lead measured is then the page's own, not what the show's
start (the machine catching up after the AudioContext was made) left.
The sound's form is the page's own (bbstro.audio.form: "worklet", the FM chip
on the audio thread, where the sound's lag behind its picture,
bbstro.audio.lagMs, and the writes that came late for their samples,
bbstro.audio.late, are printed instead of the schedule's lead); with
--schedule AudioWorkletNode is hidden from the page, as a page served over
plain http has none, and the show's samples are scheduled ("schedule"). Each
line ends with the goals: no gap, the lag at most 41 ms, none of the FM
chip's work on the main thread (bbstro.stats.fmMs).
Never fails on a figure; prints one line and exits 0 when a tool is missing.
"""
import os
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
PAGE = os.path.join(ROOT, "build-web", "bbstro.html")
sys.path.insert(0, os.path.join(ROOT, "tools", "browser"))

args = sys.argv[1:]
seconds = 10.0
if "--page" in args:
    i = args.index("--page")
    PAGE = os.path.abspath(args[i + 1])
    del args[i:i + 2]
if "--seconds" in args:
    i = args.index("--seconds")
    seconds = float(args[i + 1])
    del args[i:i + 2]
restart = "--restart" in args
if restart:
    args.remove("--restart")
schedule = "--schedule" in args
if schedule:
    args.remove("--schedule")
blocks = [int(a) for a in args] or [30, 60, 90, 120, 150, 200, 500]

if not os.path.isfile(PAGE):
    print("web busy bench: skipped (no %s; run scripts/build-web.sh)" % PAGE)
    sys.exit(0)
try:
    import chromium
except ImportError:
    print("web busy bench: skipped (selenium is missing)")
    sys.exit(0)
if not chromium.chromium() or not chromium.chromedriver():
    print("web busy bench: skipped (chromium or chromium-driver is missing)")
    sys.exit(0)

# Each chunk's end, as scheduled, less the audio clock when it was handed over.
HOOK = """
window.soundAhead = [];
const start = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (when) {
  window.soundAhead.push(when + this.buffer.duration - this.context.currentTime);
  window.soundLatency = this.context.outputLatency || 0;
  return start.apply(this, arguments);
};
"""
if schedule:
    HOOK = "delete window.AudioWorkletNode;\n" + HOOK
STATE = ("return {now: performance.now(), state: bbstro.state, retrace: bbstro.retrace, mode: bbstro.mode, samples: bbstro.audio.samples,"
         " gaps: bbstro.audio.gaps, audio: bbstro.audio.state, ahead: window.soundAhead.length,"
         " form: bbstro.audio.form, lagMs: bbstro.audio.lagMs, late: bbstro.audio.late || 0, fmMs: bbstro.stats.fmMs};")
from page_scripts import BUSY_MAIN_THREAD as BLOCK  # noqa: E402


def run(work, b):
    driver = chromium.browser(work)
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOOK})
        driver.get("file://" + PAGE + "#autostart")
        deadline = time.monotonic() + 30
        while True:
            s = driver.execute_script(STATE)
            if s["mode"] == 19 and s["retrace"] >= 140 and s["audio"] == "running":
                break
            if time.monotonic() > deadline:
                return "never reached the graphics show with sound running (%s)" % s
            time.sleep(0.05)
        if restart:
            chromium.hide_tab(driver, 1.5)
            time.sleep(1)
        a = driver.execute_script(STATE)
        driver.execute_script(BLOCK, b)
        time.sleep(seconds)
        z = driver.execute_script(STATE)
        ahead = driver.execute_script("return window.soundAhead.slice(arguments[0])", a["ahead"])
        latency = driver.execute_script("return window.soundLatency")
        dt = (z["now"] - a["now"]) / 1000
        gaps = z["gaps"] - a["gaps"]
        fm = 100 * (z["fmMs"] - a["fmMs"]) / (z["now"] - a["now"])
        head = "block %3d ms: %s, gaps %2d, %6.0f samples/s, %6.2f retraces/s, %s" % (
            b, z["form"], gaps, (z["samples"] - a["samples"]) / dt, (z["retrace"] - a["retrace"]) / dt, z["state"])
        goals = "  [goals: gaps 0 %s, lag <= 41 ms %s, FM on the main thread 0%% %s]" % (
            "ok" if gaps == 0 else "MISSED",
            "ok" if z["lagMs"] is not None and z["lagMs"] <= 41 else "MISSED",
            "ok" if fm == 0 else "MISSED (%.1f%%)" % fm)
        if z["form"] == "worklet":
            return head + "; sound %.1f ms after its picture, %d writes late" % (z["lagMs"], z["late"] - a["late"]) + goals
        mean = sum(ahead) / len(ahead) * 1000 if ahead else float("nan")
        low = min(ahead) * 1000 if ahead else float("nan")
        return (head + "; sound scheduled ahead mean %.0f ms (least %.0f), output latency %.0f ms" %
                (mean, low, (latency or 0) * 1000) + goals)
    finally:
        driver.quit()


work = tempfile.mkdtemp(prefix="bbstro-busy-bench-")
print("== %s, %g s a block size, one block a second%s; %s" %
      (os.path.relpath(PAGE, ROOT) if PAGE.startswith(ROOT) else PAGE, seconds, ", after a restart" if restart else "",
       open("/proc/loadavg").read().split()[0] + " load"))
for b in blocks:
    print(run(work, b), flush=True)
