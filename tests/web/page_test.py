#!/usr/bin/python3
"""The show in a browser page, checked in each browser engine: headless
Chromium (Selenium), Firefox ESR (puppeteer-core over WebDriver BiDi) and
WebKitGTK (Selenium, on an X server of the test's own), all playing into a
PulseAudio null sink the test starts (tools/browser/engines.py).

Run it from anywhere, with Debian's python (the python3 first on PATH may
lack selenium and PIL), after scripts/build-web.sh has run once (it installs
emscripten, the three browsers and their drivers, PulseAudio, Xvfb, selenium
and PIL when they are missing):

    /usr/bin/python3 tests/web/page_test.py
    BBSTRO_ENGINES=firefox,webkit /usr/bin/python3 tests/web/page_test.py   (some of them)

It brings the page and the native capture up to date first
(scripts/build-web.sh --no-install; cmake --build $BBSTRO_BUILD --target
bbstro-capture, BBSTRO_BUILD defaulting to build). Then, in each engine:

  the one-file page, build-web/bbstro.html from file:// with #autostart, in
  each of the sound's forms (the FM chip on the audio thread, and without
  AudioWorklet the show's samples scheduled on the main thread: the FM chip
  none of the main thread's time in the first, the sound at most 47 ms
  behind its picture, the output's latency and timestamp read in every
  engine but Firefox's):
    it runs at once; a mode 13h retrace's snapshot() equals the PNG that
    `bbstro-capture --frames N-N` writes of the same retrace, byte for byte;
    the machine keeps pace with the page's clock (about 70 retraces a second)
    and the sound with it (about 49,716 samples a second handed to a running
    AudioContext, scheduled back to back without a gap, and the null sink
    records sound, not silence: the context may take a few seconds to
    run, as Firefox's output on the sink does); with its tab hidden
    for 3 s the show waits and then goes on from where it stopped; then,
    with its main thread held by a script for 140 ms once a second, the
    sound has no gap and 49,716 samples a second, the retraces 70.086 a
    second, the pictures still exact; with its main thread stalled 1.5 s
    the show goes on through it in the worker form (its retraces advance,
    its picture exact) and stops there in the page form; a key
    brings the text screen (mode 3), whose gliding pictures equal the
    capture's PNGs of their retraces, the key typed there at the machine
    time the page typed it (bbstro.typedAt); a second key the end: state
    "ended", exit code 0, the last screen kept, the console text as the
    capture's console.txt has it;

  the site form, build-web/site/ from a local HTTP server, without
    #autostart: it waits on its start prompt (state "ready", the board's
    name shown, no frame) until a key starts it, and then plays the same
    pictures (again a mode 13h snapshot equal to the capture's PNG); Alt+Enter
    puts it in full screen and takes it out, untyped (headless Firefox
    refuses full screen to every request: there, that the page asked for it
    once); after a reload,
    Ctrl+Break (Ctrl+Pause) right after the start key ends the show with exit
    code 255, as in the window.

  Both run in the two forms the page has: the show in a Web Worker (where
  the engine offers OffscreenCanvas: all three here) and on the page's main
  thread, as an engine without OffscreenCanvas has it (the test hides it
  from the page before its scripts run); BBSTRO_FORMS=worker or page picks
  one. bbstro.form says which the page chose.

  Faults: without WebAssembly the page says so in one line; with an
  AudioContext that cannot be made the show runs silently, saying so in one
  line, and its pictures are exact; clicks before the page has loaded do
  nothing; a storm of 2,000 keys ends the run as keys do, and the next run's
  pictures are exact, with no error thrown.

  Both forms carry a Content-Security-Policy that allows nothing but the
  page itself (hashes of its inline script and style, WebAssembly, and the
  site's own .js and .wasm), break none of it (the document's events and,
  in Firefox, the console's lines), ask for nothing else (the one file
  nothing at all: what the engine saw sent, what the page lists as loaded,
  and for the site every request the server had) and keep no cookie or
  storage.

Prints the page's size (bytes and gzipped) and the time to its first frame.
Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
with one line when a tool is missing; an engine that is not installed is
skipped with one line and the others run.
"""
import array
import base64
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import NATIVE, RETRACE_HZ, ROOT, Server, fail, need_browser_tools  # noqa: E402
from web_test import WEB, wait_for_value  # noqa: E402
RATE = 49716


need_browser_tools()
import engines  # noqa: E402
from PIL import Image  # noqa: E402

# Up to date: the page and the native capture.
build = subprocess.run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
if build.returncode != 0:
    fail("scripts/build-web.sh --no-install failed:\n" + build.stdout[-3000:])
build = subprocess.run(["cmake", "--build", NATIVE, "-j8", "--target", "bbstro-capture"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
if build.returncode != 0:
    fail("building bbstro-capture in " + NATIVE + " failed:\n" + build.stdout[-3000:])
CAPTURE = os.path.join(NATIVE, "bbstro-capture")
PAGE = os.path.join(WEB, "bbstro.html")
SITE = os.path.join(WEB, "site")

work = tempfile.mkdtemp(prefix="bbstro-page-test-")


def check_sealed(browser, form, own, server=None):
    """The page carries its policy, broke none of it, asked for nothing but
    its own files (own: the names it may load; with server, also none but
    those reached the server) and kept no cookie or storage."""
    found = browser.run(
        "const m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]');"
        "let stored = 0; try { stored = localStorage.length + sessionStorage.length; } catch (e) {}"
        "return {policy: m ? m.content : null, cookie: document.cookie, stored: stored};")
    policy = found["policy"] or ""
    if not policy.startswith("default-src 'none'") or "unsafe-inline" in policy or "'sha256-" not in policy:
        fail("%s: the page's policy is %r" % (form, policy))
    violations = browser.violations()
    if violations:
        fail("%s: the page broke its Content-Security-Policy: %s" % (form, violations))
    asked = browser.asked_for(server)
    loaded = sorted(set(n.rsplit("/", 1)[-1] for n in asked))
    if loaded != sorted(own):
        fail("%s: the page asked for %s, not just %s" % (form, asked, own))
    if found["cookie"] or found["stored"]:
        fail("%s: the page keeps a cookie or storage (%r, %d items)" % (form, found["cookie"], found["stored"]))
    print("%s: policy held (no violation), asked for %s, no cookie or storage" % (form, loaded or "nothing"))


# Sound runs: the context runs within a few seconds of the start (Firefox's
# output on the null sink may take two), and what the sink plays is not
# silence.
SOUND_STARTS_S = 5


def check_sound_runs(browser, where, sink, from_start=False):
    """The page's sound runs and the sink hears it; from_start: the show was
    started by a key, whose start waits for the output, so the tune's first
    sample was played and none dropped, however slowly the output began."""
    s = wait_for(browser, "a running AudioContext", lambda s: s["audioState"] == "running", SOUND_STARTS_S)
    if from_start:
        first, dropped = browser.run("return [bbstro.audio.firstPlayed, bbstro.audio.dropped]")
        if first != 0 or dropped != 0:
            fail("%s: started by a key, the sound began at sample %s with %s samples dropped, not at the tune's "
                 "first" % (where, first, dropped))
    if sink is None:
        return
    played = array.array("h", sink.record(1.0))
    loudest = max(map(abs, played), default=0)
    if len(played) < 48000 or loudest < 256:
        fail("%s: the null sink recorded %d samples, the loudest %d: no sound" % (where, len(played), loudest))
    print("%s: sound runs (AudioContext running at retrace %s; the sink recorded %d samples, the loudest %d)" %
          (where, s["retrace"], len(played), loudest))


def page_state(browser):
    return browser.run(
        "return {state: bbstro.state, retrace: bbstro.retrace, mode: bbstro.mode, exitCode: bbstro.exitCode,"
        " audioState: bbstro.audio.state, samples: bbstro.audio.samples, gaps: bbstro.audio.gaps};")


def wait_for(browser, what, test, seconds):
    return wait_for_value(lambda: page_state(browser), what, test, seconds)


# snapshot() with its pixels as base64 (a million numbers do not travel well
# as a JSON list); in the worker form it is a promise, which the drivers
# await.
SNAPSHOT = """
return Promise.resolve(bbstro.snapshot()).then((s) => {
  if (!s) return null;
  let text = '';
  for (let i = 0; i < s.rgba.length; i += 0x8000) text += String.fromCharCode.apply(null, s.rgba.subarray(i, i + 0x8000));
  return {retrace: s.retrace, mode: s.mode, width: s.width, height: s.height, rgba: btoa(text)};
});
"""


def snapshot(browser):
    s = browser.run(SNAPSHOT)
    if s is None:
        fail("snapshot() returned nothing while a frame was shown")
    s["rgba"] = base64.b64decode(s["rgba"])
    return s


def captured_frame(n, keys=()):
    """The capture's PNG of retrace n as RGBA bytes, with its trace line;
    keys: the machine times (ns) at which Space went into the show."""
    out = os.path.join(work, "capture-%d-%d" % (n, len(keys)))
    seconds = max([n / RETRACE_HZ] + [k / 1e9 for k in keys]) + 1
    command = [CAPTURE, "--out", out, "--frames", "%d-%d" % (n, n), "--seconds", "%.3f" % seconds]
    for k in keys:
        command += ["--key", "%.9f:space" % (k / 1e9)]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode not in (0, 124):
        fail("bbstro-capture exited %d: %s" % (run.returncode, run.stdout.strip()))
    with open(os.path.join(out, "trace.jsonl")) as f:
        trace = json.loads(f.readlines()[n])
    image = Image.open(os.path.join(out, "frames", "%06d.png" % n))
    return image.size, image.convert("RGBA").tobytes(), trace


def check_text_against_capture(browser, form):
    """A text screen's snapshot equals the capture's PNG of its retrace, with
    the keys typed at the machine times the page typed them."""
    s = snapshot(browser)
    keys = browser.run("return bbstro.typedAt")
    if (s["mode"], s["width"], s["height"]) != (3, 720, 400):
        fail("%s: the text screen's snapshot is mode %s, %dx%d" % (form, s["mode"], s["width"], s["height"]))
    size, rgba, trace = captured_frame(s["retrace"], keys)
    if trace["mode"] != 3 or size != (720, 400):
        fail("%s: retrace %d is mode %d, %dx%d in the capture (keys at %s ns)" %
             (form, s["retrace"], trace["mode"], size[0], size[1], keys))
    if rgba != s["rgba"]:
        first = next(i for i in range(len(rgba)) if rgba[i] != s["rgba"][i]) // 4
        fail("%s: text retrace %d differs from the capture's PNG (keys at %s ns), first at pixel (%d, %d)" %
             (form, s["retrace"], keys, first % 720, first // 720))
    print("%s: retrace %d (text, the key at %s ns) equals bbstro-capture's PNG byte for byte" %
          (form, s["retrace"], keys))
    return s


def check_against_capture(browser, form):
    s = snapshot(browser)
    if s["mode"] != 19 or (s["width"], s["height"]) != (320, 200):
        fail("%s: a mode 13h snapshot is mode %s, %dx%d" % (form, s["mode"], s["width"], s["height"]))
    size, rgba, trace = captured_frame(s["retrace"])
    if trace["mode"] != 19:
        fail("%s: retrace %d is mode %d in the capture, 19 in the page" % (form, s["retrace"], trace["mode"]))
    if size != (s["width"], s["height"]) or len(rgba) != len(s["rgba"]):
        fail("%s: retrace %d is %dx%d in the capture, %dx%d in the page" % (form, s["retrace"], size[0], size[1],
                                                                          s["width"], s["height"]))
    if rgba != s["rgba"]:
        first = next(i for i in range(len(rgba)) if rgba[i] != s["rgba"][i]) // 4
        fail("%s: retrace %d differs from the capture's PNG, first at pixel (%d, %d)" %
             (form, s["retrace"], first % s["width"], first // s["width"]))
    print("%s: retrace %d (mode 13h) equals bbstro-capture's PNG byte for byte" % (form, s["retrace"]))
    return s["retrace"]


# The main thread held by other work (a long layout, a GC, another script of
# the site) for BUSY_MS once a second: the sound scheduled ahead covers it.
# Run after the schedule started anew (the hidden tab above), so the lead is
# the page's own, not what the start happened to leave.
BUSY_MS = 140
BUSY_S = 6.5
from page_scripts import BUSY_MAIN_THREAD as BUSY  # noqa: E402
# The page's own clock beside its state: a reading waits for a block to end.
BUSY_STATE = "return {now: performance.now(), retrace: bbstro.retrace, samples: bbstro.audio.samples," \
             " gaps: bbstro.audio.gaps, state: bbstro.state};"


def busy_main_thread(browser, where):
    time.sleep(0.5)
    a = browser.run(BUSY_STATE)
    browser.run(BUSY, BUSY_MS)
    time.sleep(BUSY_S)
    b = browser.run(BUSY_STATE)
    browser.run("clearInterval(window.busyTimer)")
    seconds = (b["now"] - a["now"]) / 1000
    samples = (b["samples"] - a["samples"]) / seconds
    retraces = (b["retrace"] - a["retrace"]) / seconds
    print(where + ": main thread held %d ms once a second for %.1f s: %d sound gaps, %.0f samples and %.2f "
          "retraces a second" % (BUSY_MS, seconds, b["gaps"] - a["gaps"], samples, retraces))
    if page_state(browser)["mode"] == 19:
        check_against_capture(browser, where + ", main thread held")
    if b["state"] != "running":
        fail(where + ": with its main thread held the show is %s, not running" % b["state"])
    if b["gaps"] != a["gaps"]:
        fail(where + ": main thread held %d ms once a second: %d gaps in the sound" %
             (BUSY_MS, b["gaps"] - a["gaps"]))
    if abs(samples - RATE) > 0.04 * RATE:
        fail(where + ": main thread held %d ms once a second: %.0f samples a second, not %d" %
             (BUSY_MS, samples, RATE))
    if abs(retraces - RETRACE_HZ) > 0.04 * RETRACE_HZ:
        fail(where + ": main thread held %d ms once a second: %.2f retraces a second, not %.3f" %
             (BUSY_MS, retraces, RETRACE_HZ))


# The sound's two forms: the FM chip on the audio thread where the page has
# AudioWorklet, and the show's samples scheduled ahead where it has none (a
# page served over plain http: AudioWorklet exists in secure contexts only),
# which the page is made to be by hiding AudioWorkletNode before its scripts
# run.
# The worklet form counts the page's reads of the output's latency and
# timestamp (window.outputReads): Firefox's engine must make none (reading
# them deadlocked its audio graph and the tab now and then), the others do.
COUNT_OUTPUT_READS = """
window.outputReads = 0;
if (typeof AudioContext === 'function') {
  const p = AudioContext.prototype, latency = Object.getOwnPropertyDescriptor(p, 'outputLatency');
  if (latency && latency.get) {
    Object.defineProperty(p, 'outputLatency', {configurable: true,
                                               get() { window.outputReads++; return latency.get.call(this); }});
  }
  const stamp = p.getOutputTimestamp;
  if (typeof stamp === 'function') p.getOutputTimestamp = function () { window.outputReads++; return stamp.call(this); };
}
"""
SOUND_FORMS = {"worklet": COUNT_OUTPUT_READS, "schedule": "delete window.AudioWorkletNode;"}
# The most the worklet's sound may lag its picture: the goal, 41 ms, and the
# leeway the worklet gives its lag before it moves it back (web/js/fm_worklet.js).
MOST_LAG_MS = 41 + 6


def check_sound_form(browser, where, form, a, b):
    """The page plays in the form asked for: in the worklet form none of the
    FM chip's work on the main thread and the sound close behind its
    picture; in the schedule form the chip rendered on the main thread."""
    audio = browser.run("const a = bbstro.audio; return {form: a.form, lagMs: a.lagMs, late: a.late,"
                        " fault: a.fault}")
    if audio["form"] != form:
        fail("%s: the sound's form is %s, not %s (%s)" % (where, audio["form"], form, audio["fault"]))
    fm = b["fmMs"] - a["fmMs"]
    if form == "worklet":
        if fm != 0:
            fail("%s: the FM chip took %.1f ms of the main thread in the worklet form" % (where, fm))
        if audio["lagMs"] is None or not -10 <= audio["lagMs"] <= MOST_LAG_MS:
            fail("%s: the sound lags its picture by %s ms, not at most %d" % (where, audio["lagMs"], MOST_LAG_MS))
        reads = browser.run("return window.outputReads")
        if (reads == 0) != (browser.name == "firefox"):
            fail("%s: the page read the output's latency or timestamp %s times" % (where, reads))
        print("%s: the FM chip on the audio thread, none of it on the main thread, the sound %.1f ms behind its "
              "picture, %d writes late, the output's latency and timestamp read %d times" %
              (where, audio["lagMs"], audio["late"], reads))
    else:
        if fm <= 0 or audio["late"] != 0 or audio["lagMs"] is not None:
            fail("%s: the schedule form's FM chip took %.1f ms of the main thread, late %s, lag %s" %
                 (where, fm, audio["late"], audio["lagMs"]))
        print("%s: the FM chip on the main thread (%.1f ms in 2 s), its samples scheduled" % (where, fm))


# The two forms the page runs in: the show in a worker, drawing from an
# OffscreenCanvas (where the engine offers it: all three here), and on the
# page's main thread, as an engine without OffscreenCanvas has it (the test
# hides it from the page: page_scripts.PAGE_FORM). BBSTRO_FORMS=page picks one.
SHOW_FORMS = os.environ.get("BBSTRO_FORMS", "worker,page").split(",")
from page_scripts import PAGE_FORM  # noqa: E402


def browser_in(engine, form):
    """A browser of the engine whose pages run in the form given."""
    browser = engine.browser()
    if form == "page":
        opener = browser.open
        browser.open = lambda url, before="": opener(url, before=PAGE_FORM + before)
    return browser


def check_form(browser, where, form):
    found = browser.run("return bbstro.form")
    if found != form:
        fail("%s: the show runs in the %s form, not the %s form" % (where, found, form))


# The main thread stalled for STALL_MS: in the worker form the show goes on
# in its worker (its retraces advance through the stall, its picture still
# exact); in the page form it stops there and goes on from where it stopped.
STALL_MS = 1500


def stalled_main_thread(browser, where, form):
    a = browser.run("return {now: performance.now(), retrace: bbstro.retrace}")
    browser.run("const ms = arguments[0];"
                "setTimeout(() => { const t = performance.now(); while (performance.now() - t < ms); }, 0);", STALL_MS)
    time.sleep(STALL_MS / 1000 + 0.5)
    b = browser.run("return {now: performance.now(), retrace: bbstro.retrace}")
    expected = (b["now"] - a["now"]) / 1000 * RETRACE_HZ
    ran = b["retrace"] - a["retrace"]
    print("%s: main thread stalled %d ms: %d retraces over %.0f ms" % (where, STALL_MS, ran, b["now"] - a["now"]))
    if form == "worker" and ran < 0.9 * expected:
        fail("%s: with the main thread stalled %d ms the show in its worker ran %d retraces, not about %.0f" %
             (where, STALL_MS, ran, expected))
    if form == "page" and ran > expected - 0.5 * STALL_MS / 1000 * RETRACE_HZ:
        fail("%s: the page form ran %d retraces through a %d ms stall of its main thread (%.0f in real time)" %
             (where, ran, STALL_MS, expected))


def held_and_hidden(browser, where, form):
    """A hidden tab and a held main thread: the show goes on as it should."""
    # A hidden tab gets no animation frames: the show waits, and when the
    # tab shows again it goes on from where it stopped (re-anchored), not
    # racing through the time it was hidden.
    a = page_state(browser)
    t0 = time.monotonic()
    browser.hide_tab(3)
    time.sleep(1)
    b = page_state(browser)
    elapsed = time.monotonic() - t0
    jumped = b["retrace"] - a["retrace"]
    print(where + ": %d retraces over %.1f s with the tab hidden for 3 s of them" % (jumped, elapsed))
    if jumped > (elapsed - 3 + 1) * RETRACE_HZ:
        fail(where + ": the show raced through the time its tab was hidden (%d retraces in %.1f s)" %
             (jumped, elapsed))
    if jumped < 0.5 * RETRACE_HZ or b["state"] != "running":
        fail(where + ": the show did not go on after its tab showed again (%s)" % json.dumps(b))
    busy_main_thread(browser, where)
    if page_state(browser)["mode"] == 19:
        stalled_main_thread(browser, where, form)
        check_against_capture(browser, where + ", after a stall")


def one_file_page(engine, sink, form, sound):
    where = "%s, one file, %s form, %s sound" % (engine.name, form, sound)
    browser = browser_in(engine, form)
    try:
        opened = time.monotonic()
        browser.open("file://" + PAGE + "#autostart", before=SOUND_FORMS[sound])
        s = wait_for(browser, "a first frame", lambda s: s["retrace"] is not None, 20)
        first_ms = browser.run("return bbstro.firstFrameAt")
        print(where + ": first frame %.0f ms after the page began loading (%.0f ms after the test opened it)" %
              (first_ms, (time.monotonic() - opened) * 1000))
        if s["state"] != "running":
            fail(where + ": with #autostart the state is %s at the first frame, not running" % s["state"])
        check_form(browser, where, form)
        s = wait_for(browser, "a mode 13h retrace past 100", lambda s: s["mode"] == 19 and s["retrace"] >= 100, 20)
        check_against_capture(browser, where)
        check_sealed(browser, where, [])

        check_sound_runs(browser, where, sink)

        # Real time: retraces and samples keep pace with the page's clock.
        stats = "return Object.assign({}, bbstro.stats)"
        t0, a, busy0 = time.monotonic(), page_state(browser), browser.run(stats)
        time.sleep(2)
        t1, b, busy1 = time.monotonic(), page_state(browser), browser.run(stats)
        retraces = (b["retrace"] - a["retrace"]) / (t1 - t0)
        samples = (b["samples"] - a["samples"]) / (t1 - t0)
        print(where + ": %.1f retraces and %.0f samples a second, AudioContext %s" %
              (retraces, samples, b["audioState"]))
        print(where + ": %.1f animation frames a second, the show %.1f%% of the main thread (longest %.1f ms)" %
              ((busy1["frames"] - busy0["frames"]) / (t1 - t0),
               (busy1["busyMs"] - busy0["busyMs"]) / 10 / (t1 - t0), busy1["longestMs"]))
        if b["audioState"] != "running":
            fail(where + ": the AudioContext is %s, not running" % b["audioState"])
        if not 60 <= retraces <= 80:
            fail(where + ": %.1f retraces a second, not about 70" % retraces)
        if not 0.8 * RATE <= samples <= 1.2 * RATE:
            fail(where + ": %.0f samples a second handed to the AudioContext, not about %d" % (samples, RATE))
        if b["gaps"] != a["gaps"]:
            fail(where + ": the sound had %d gaps in 2 s of steady play" % (b["gaps"] - a["gaps"]))
        check_sound_form(browser, where, sound, busy0, busy1)


        held_and_hidden(browser, where, form)

        browser.press("Space")
        wait_for(browser, "the text screen after a key", lambda s: s["mode"] == 3, 10)
        # The gliding text: pictures at two moments, each as the capture's.
        time.sleep(0.5)
        first = check_text_against_capture(browser, where)
        time.sleep(0.3)
        if check_text_against_capture(browser, where)["rgba"] == first["rgba"]:
            fail(where + ": the text screen stood still from retrace %d on" % first["retrace"])
        time.sleep(0.5)
        browser.press("Space")
        s = wait_for(browser, "the end after a second key", lambda s: s["state"] == "ended", 15)
        if s["exitCode"] != 0:
            fail(where + ": the show ended with exit code %s, not 0" % s["exitCode"])
        last = snapshot(browser)
        time.sleep(0.5)
        kept = snapshot(browser)
        if kept["retrace"] != last["retrace"] or kept["rgba"] != last["rgba"] or kept["mode"] != 3:
            fail(where + ": the last screen did not stay after the end")
        golden = os.path.join(ROOT, "tests", "golden", "graphics", "console.txt")
        with open(golden, encoding="utf-8", newline="") as f:
            expected = f.read()
        console = browser.run("return bbstro.console")
        if console != expected:
            open(os.path.join(WEB, "page-console.txt"), "w", encoding="utf-8", newline="").write(console)
            fail(where + ": the console text differs from the capture's console.txt (%d against %d characters)" %
                 (len(console), len(expected)))
        again = browser.run("return document.getElementById('prompt').hidden ? '' : "
                                      "document.getElementById('prompt').textContent")
        if "again" not in again:
            fail(where + ": after the end the page does not offer to run it again (%r)" % again)
        print(where + ": key -> text screen, key -> end with exit code 0, last screen kept, console text as "
              "console.txt, run-again prompt shown")

        # Run again: from machine time 0, with the console text anew.
        browser.press("Space")
        s = wait_for(browser, "running again after a key", lambda s: s["state"] == "running", 5)
        s = wait_for(browser, "a new run's mode 13h picture", lambda s: s["mode"] == 19, 10)
        if s["retrace"] > 200 or s["exitCode"] is not None:
            fail(where + ": the second run did not start from the beginning (%s)" % json.dumps(s))
        console = browser.run("return bbstro.console")
        if not expected.startswith(console) or not console:
            fail(where + ": the second run's console text is not the show's from its start")
        wait_for(browser, "a second run's mode 13h retrace past 100", lambda s: s["mode"] == 19 and s["retrace"] >= 100,
                 10)
        check_against_capture(browser, where + ", run again")
    finally:
        browser.close()


# The page's requests for full screen, counted.
COUNT_FULL_SCREEN = """
window.fullScreenAsked = 0;
const request = Element.prototype.requestFullscreen;
Element.prototype.requestFullscreen = function () { window.fullScreenAsked++; return request.apply(this, arguments); };
"""


def site(engine, sink, form, sound):
    where = "%s, site, %s form, %s sound" % (engine.name, form, sound)
    server = Server(SITE)
    browser = browser_in(engine, form)
    try:
        browser.open(server.url("index.html"), before=SOUND_FORMS[sound] + COUNT_FULL_SCREEN)
        wait_for(browser, "its start prompt", lambda s: s["state"] == "ready", 20)
        time.sleep(0.5)
        s = page_state(browser)
        if s["state"] != "ready" or s["retrace"] is not None:
            fail(where + ": without #autostart the show started by itself (%s)" % json.dumps(s))
        name = browser.run("return document.getElementById('prompt').textContent")
        if "GLiMMeRVauLT" not in name or "press a key" not in name:
            fail(where + ": the start prompt shows %r, not the board's name and the call to press a key" % name)
        browser.press("Enter")
        wait_for(browser, "a mode 13h retrace past 100 after the start key",
                 lambda s: s["state"] == "running" and s["mode"] == 19 and s["retrace"] >= 100, 20)
        check_against_capture(browser, where)
        check_form(browser, where, form)
        check_sealed(browser, where, ["index.js", "index.wasm"], server)
        check_sound_runs(browser, where, sink, from_start=True)

        # Full screen with Alt+Enter, and back. Headless Firefox refuses
        # full screen to every request: there the page's request is what
        # can be seen.
        browser.press("Alt+Enter")
        time.sleep(0.5)
        asked = browser.run("return window.fullScreenAsked")
        if asked != 1:
            fail(where + ": Alt+Enter asked for full screen %d times, not once" % asked)
        if browser.run("return document.fullscreenElement !== null"):
            browser.press("Alt+Enter")
            time.sleep(0.5)
            if browser.run("return document.fullscreenElement !== null"):
                fail(where + ": a second Alt+Enter did not leave full screen")
            full = "Alt+Enter toggles full screen"
        elif engine.name == "firefox":
            full = "Alt+Enter asks for full screen (which headless Firefox refuses)"
        else:
            fail(where + ": Alt+Enter did not put the page in full screen")
        if page_state(browser)["mode"] != 19:
            fail(where + ": Alt+Enter was typed into the show")

        # Ctrl+Break (Ctrl+Pause) ends the show as in the window, exit code
        # 255, while the show still checks for it (its first moments): right
        # after the start key.
        browser.open(server.url("index.html"))
        wait_for(browser, "its start prompt again", lambda s: s["state"] == "ready", 20)
        browser.press("Enter", "Ctrl+Pause")
        s = wait_for(browser, "the end after Ctrl+Break", lambda s: s["state"] == "ended", 10)
        if s["exitCode"] != 255:
            fail(where + ": Ctrl+Break ended the show with exit code %s, not 255" % s["exitCode"])
        print(where + ": start prompt, key -> show, %s, Ctrl+Break -> exit code 255" % full)

        # Clicks as taps: one starts the show, and during the show a press
        # and release is the space bar, so two more end the graphics show and
        # the text screen.
        browser.open(server.url("index.html"))
        wait_for(browser, "its start prompt for the clicks", lambda s: s["state"] == "ready", 20)
        x, y = browser.run("return [innerWidth / 2, innerHeight / 2]")
        browser.click(x, y)
        wait_for(browser, "a mode 13h retrace past 100 after a click",
                 lambda s: s["state"] == "running" and s["mode"] == 19 and s["retrace"] >= 100, 20)
        browser.click(x, y)
        wait_for(browser, "the text screen after a second click",
                 lambda s: s["state"] == "running" and s["mode"] == 3, 20)
        browser.click(x, y)
        s = wait_for(browser, "the end after a third click", lambda s: s["state"] == "ended", 20)
        if s["exitCode"] != 0:
            fail(where + ": three clicks ended the show with exit code %s, not 0" % s["exitCode"])
        print(where + ": a click starts the show, two more end it with exit code 0")
    finally:
        browser.close()
        server.stop()


def faults(engine):
    """The page's answers to what can go wrong around it."""
    who = engine.name + ": "
    # No WebAssembly: one clear line instead of the prompt. (V8's
    # --noexpose_wasm through --js-flags leaves it in this Chromium's pages,
    # so it is taken from the page's global before the page's scripts run.)
    browser = engine.browser()
    try:
        browser.open("file://" + PAGE + "#autostart", before="delete globalThis.WebAssembly;")
        time.sleep(1.5)
        found = browser.run("return {state: bbstro.state, retrace: bbstro.retrace,"
                            " text: document.getElementById('prompt').textContent}")
        if found["state"] != "unsupported" or found["retrace"] is not None or \
                "no WebAssembly" not in found["text"] or "\n" in found["text"].strip():
            fail(who + "no WebAssembly: the page shows %s" % json.dumps(found))
        print(who + "no WebAssembly: %r" % found["text"])
    finally:
        browser.close()

    # An AudioContext that cannot start, clicks before the page has loaded,
    # and a storm of 2,000 keys: the show runs silently and says so in one
    # line, the clicks do nothing, the storm ends the run as two keys would,
    # and the next run's pictures are still exact.
    browser = engine.browser()
    early_clicks = (
        "window.AudioContext = function () { throw new Error('no audio device'); };"
        "window.pageErrors = [];"
        "window.addEventListener('error', (e) => window.pageErrors.push(String(e.message)));"
        # The clicks come while the runtime instantiates its WebAssembly:
        # the page's listeners are there, the show cannot start yet (the
        # page may be ready before DOMContentLoaded).
        "const instantiate = WebAssembly.instantiate;"
        "WebAssembly.instantiate = function () {"
        " window.clickedWhile = window.bbstro ? bbstro.state : 'no page';"
        " for (let i = 0; i < 5; i++) for (const kind of ['pointerdown', 'pointerup'])"
        "  window.dispatchEvent(new PointerEvent(kind, {isPrimary: true, pointerId: 1, pointerType: 'mouse'}));"
        " return instantiate.apply(this, arguments); };")
    try:
        browser.open("file://" + PAGE, before=early_clicks)
        s = wait_for(browser, "its start prompt after early clicks", lambda s: s["state"] == "ready", 20)
        time.sleep(0.3)
        early = browser.run("return window.clickedWhile")
        if early != "loading" or page_state(browser)["state"] != "ready" or page_state(browser)["retrace"] is not None:
            fail(who + "clicks before load (while %s) started the show or broke its prompt (%s)" %
                 (early, json.dumps(page_state(browser))))
        browser.press("Enter")
        s = wait_for(browser, "a silent mode 13h retrace past 100", lambda s: s["mode"] == 19 and s["retrace"] >= 100, 20)
        line = browser.run("return bbstro.note")
        if s["audioState"] != "none" or s["samples"] != 0 or "No sound" not in line or "\n" in line:
            fail(who + "no audio: the page says %r with the audio %s" % (line, s["audioState"]))
        check_against_capture(browser, who + "no audio")
        a = page_state(browser)["retrace"]
        time.sleep(1)
        if page_state(browser)["retrace"] < a + 50:
            fail(who + "no audio: the show did not go on without sound")
        print(who + "no audio: the show runs on, silent, saying %r" % line)

        browser.run("for (let i = 0; i < 2000; i++)"
                    " window.dispatchEvent(new KeyboardEvent('keydown', {code: 'KeyA', key: 'a'}));")
        s = wait_for(browser, "the end after a key storm", lambda s: s["state"] == "ended", 15)
        if s["exitCode"] != 0:
            fail(who + "key storm: the show ended with exit code %s" % s["exitCode"])
        browser.press("Space")
        wait_for(browser, "a mode 13h retrace past 100 after the storm",
                 lambda s: s["state"] == "running" and s["mode"] == 19 and 100 <= s["retrace"] < 400, 20)
        check_against_capture(browser, who + "after a key storm")
        errors = browser.run("return window.pageErrors")
        if errors:
            fail(who + "the page threw: %s" % errors[:3])
        print(who + "key storm: 2,000 keys end the run with exit code 0; the next run's pictures are exact, no error")
    finally:
        browser.close()


def sizes():
    with open(PAGE, "rb") as f:
        page = f.read()
    print("bbstro.html: %d bytes, %d gzipped" % (len(page), len(gzip.compress(page, 9))))
    for name in ("index.html", "index.js", "index.wasm"):
        with open(os.path.join(SITE, name), "rb") as f:
            data = f.read()
        print("site/%s: %d bytes, %d gzipped" % (name, len(data), len(gzip.compress(data, 9))))


try:
    with engines.Engines(work) as each:
        for engine in each.engines():
            started = time.monotonic()
            # The show's forms with the sound's: each of them once, and the
            # likeliest pair of a browser with neither (the page form over
            # plain http) in the site.
            # WebKit's engine keeps the show on the page's main thread (its web
            # process went down with the show in a worker): the page form's
            # runs take the worker form's place there.
            pairs = (("worker", "worklet"), ("page", "worklet"), ("worker", "schedule"))
            if engine.name == "webkit":
                pairs = (("page", "worklet"), ("page", "schedule"))
            for show, sound in pairs:
                if show in SHOW_FORMS or engine.name == "webkit":
                    one_file_page(engine, each.sink, show, sound)
            pairs = (("worker", "worklet"), ("page", "schedule"))
            if engine.name == "webkit":
                pairs = (("page", "worklet"), ("page", "schedule"))
            for show, sound in pairs:
                if show in SHOW_FORMS or engine.name == "webkit":
                    site(engine, each.sink, show, sound)
            faults(engine)
            print("%s: all checks held in %.0f s" % (engine.name, time.monotonic() - started))
    sizes()
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
