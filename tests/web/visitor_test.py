#!/usr/bin/python3
"""The page for every visitor, checked in headless Chromium through Selenium:
a phone's taps, sound whenever the browser lets it run, the board's icon and
the text for those who cannot see the canvas.

Run it with Debian's python after scripts/build-web.sh has run once:

    /usr/bin/python3 tests/web/visitor_test.py

It brings the page and the native tools up to date first, then checks:

  a phone (Chromium's phone emulation, 390x844 at 3 pixels a point, touch
    taps through Input.dispatchTouchEvent): the picture fills the width at
    4:3; the start prompt says "Tap"; three taps start the show, end the
    graphics show and end the show with exit code 0, the second tap typed
    as the space bar at the machine time the page typed it (the text screen
    then equals bbstro-capture's PNG with Space at that time); the end
    prompt says "Tap ... to run it again" in the show's own VGA text (its
    letters' cells equal those of the same letters in the credit line the
    show drew), on the row below the show's cursor, the credit line still
    seen above it; the full-screen button shows after a tap, goes two
    seconds later, and tapped puts the page in full screen and asks for
    landscape, not typed into the show; a screen wake lock is held while
    the show runs, taken again after the tab was hidden, let go at the end;
    the start prompt is not seen over the running show;

  the sound: a context made to start 1.5 s late keeps a start by a key on
    its prompt ("starting", no retrace) until it runs, and then the tune's
    first sample is played, none dropped, the sound in line with the picture
    (the tune's sample playing by the audio clock behind the picture's by
    the page's lead, 0.25 s, less at most a chunk and two frames, more by at
    most 0.15 s, as in a plain run; with the FM chip on the audio thread
    heard at most 47 ms after its picture, the sample rendered now within
    that and the 70 ms the audio thread may render ahead);
    so does #autostart where the browser says sound may start without a
    gesture (getAutoplayPolicy); one that never runs starts the show silent after 3 s, saying "No sound",
    a line that never covers the end prompt; one that refuses the first
    resume starts silent saying so, and the next tap makes it run, the line
    taken back, the sound in line; with Chromium's default autoplay rules
    #autostart runs silent and says nothing, a mouse moving over it shows
    the full-screen button and is no key, and the first click brings the
    sound within 1 s, in line with the picture;

  the board's icon: the page's <link rel="icon"> is a data: PNG equal to
    the native build's icon (bbstro-icon 32) for our board and for the
    example board's page (BBSTRO_CONTENT=DIR bash scripts/build-web.sh
    against the native board build's bbstro-icon); served over HTTP the
    site asks for nothing but its own three files (no /favicon.ico) and
    breaks none of its policy;

  the text about the board: the description, og:title and og:description,
    the canvas's role and label and the hidden lines (the 13 advertisement
    lines and the credit line) as the splice writes them from the bundle,
    read back from the page's document as text, also for a board whose
    lines are markup.

Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
with one line when a tool is missing.
"""
import base64
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import (BOARD, NATIVE, NATIVE_BOARD, RETRACE_HZ, ROOT, Server, build_native_board, fail,  # noqa: E402
                      need_browser_tools, run, splice)
from web_test import WEB, wait_for_value  # noqa: E402
PAGE = os.path.join(WEB, "bbstro.html")
SITE = os.path.join(WEB, "site")
RATE = 49716
LEAD = 0.25                 # the page's sound lead (shell.html)
CHUNK = 2048                # the host's least chunk of sound (page_host.cpp)
PHONE = {"width": 390, "height": 844, "pixelRatio": 3, "touch": True}

need_browser_tools()
import chromium  # noqa: E402
from PIL import Image  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402


run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], what="scripts/build-web.sh --no-install")
run(["cmake", "--build", NATIVE, "-j8", "--target", "bbstro-capture", "bbstro-icon"], what="the native tools")
CAPTURE = os.path.join(NATIVE, "bbstro-capture")
work = tempfile.mkdtemp(prefix="bbstro-visitor-test-")

STATE = ("return {state: bbstro.state, retrace: bbstro.retrace, mode: bbstro.mode, exitCode: bbstro.exitCode,"
         " audio: bbstro.audio.state, samples: bbstro.audio.samples, dropped: bbstro.audio.dropped,"
         " firstPlayed: bbstro.audio.firstPlayed, note: bbstro.note, wakeLock: bbstro.wakeLock,"
         " prompt: document.getElementById('prompt').hidden ? null : document.getElementById('prompt').textContent};")
# How far the tune's sample playing now by the audio clock is behind the
# picture's (its retrace's machine time), in samples: LEAD * RATE when the
# sound is in line with the picture.
LAG = "return bbstro.audio.playing === null ? null : bbstro.retrace / %r * %d - bbstro.audio.playing;" % (
    RETRACE_HZ, RATE)


def browser(before="", **kw):
    """Chromium (chromium.browser's options); before: a script run in each
    page before its own. CSP violations are counted from the first moment."""
    driver = chromium.browser(work, **kw)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": (
        "window.cspViolations = [];"
        "document.addEventListener('securitypolicyviolation', (e) =>"
        " window.cspViolations.push(e.effectiveDirective + ' ' + e.blockedURI));" + before)})
    return driver


def state(driver):
    return driver.execute_script(STATE)


def wait_for(driver, what, test, seconds):
    return wait_for_value(lambda: state(driver), what, test, seconds)


def tap(driver, x, y):
    for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def canvas_pixels(driver, element, top=0, height=None):
    """The RGBA bytes of a canvas's lines [top, top + height)."""
    found = driver.execute_script("""
        const c = document.getElementById(arguments[0]);
        const h = arguments[2] === null ? c.height - arguments[1] : arguments[2];
        const d = c.getContext('2d').getImageData(0, arguments[1], c.width, h).data;
        let text = '';
        for (let i = 0; i < d.length; i += 0x8000) text += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return {width: c.width, rgba: btoa(text)};""", element, top, height)
    return found["width"], base64.b64decode(found["rgba"])


def cell(rgba, width, row, column):
    """A 9x16 text cell's shape: which of its pixels are not black, by
    visible (opaque) RGBA pixels."""
    out = bytearray()
    for y in range(row * 16, row * 16 + 16):
        for x in range(column * 9, column * 9 + 9):
            p = rgba[(y * width + x) * 4:(y * width + x) * 4 + 4]
            out.append(1 if p[3] and any(p[:3]) else 0)
    return bytes(out)


def captured_text(n, keys):
    """The capture's PNG of retrace n as RGBA bytes, with Space at the
    machine times keys (ns)."""
    out = os.path.join(work, "capture-%d" % n)
    command = [CAPTURE, "--out", out, "--frames", "%d-%d" % (n, n),
               "--seconds", "%.3f" % (max([n / RETRACE_HZ] + [k / 1e9 for k in keys]) + 1)]
    for k in keys:
        command += ["--key", "%.9f:space" % (k / 1e9)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode not in (0, 124):
        fail("bbstro-capture exited %d: %s" % (done.returncode, done.stdout.strip()))
    return Image.open(os.path.join(out, "frames", "%06d.png" % n)).convert("RGBA").tobytes()


# A wake lock and an orientation lock that record what the page asks of them
# (headless Chromium grants neither); the lock goes when the tab is hidden,
# as the browser's does.
LOCKS = """
window.wakeAsked = 0;
window.orientationAsked = [];
const lockKeeper = {held: null};
Object.defineProperty(navigator, 'wakeLock', {value: {request(kind) {
  window.wakeAsked++;
  const lock = new EventTarget();
  lock.type = kind;
  lock.released = false;
  lock.release = () => { if (!lock.released) { lock.released = true; lock.dispatchEvent(new Event('release')); }
                         return Promise.resolve(); };
  lockKeeper.held = lock;
  return Promise.resolve(lock);
}}});
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden' && lockKeeper.held) lockKeeper.held.release();
});
if (screen.orientation) screen.orientation.lock = (how) => { window.orientationAsked.push(how); return Promise.resolve(); };
"""


def phone():
    driver = browser(before=LOCKS, mobile=PHONE)
    try:
        driver.get("file://" + PAGE)
        s = wait_for(driver, "its start prompt", lambda s: s["state"] == "ready", 20)
        box = driver.execute_script("const r = document.getElementById('canvas').getBoundingClientRect();"
                                    "return {width: r.width, height: r.height, inner: innerWidth,"
                                    " coarse: matchMedia('(pointer: coarse)').matches};")
        if abs(box["width"] - PHONE["width"]) > 0.5 or abs(box["height"] - PHONE["width"] * 3 / 4) > 0.5:
            fail("phone: the picture is %.1fx%.1f, not the width at 4:3 (%d wide)" %
                 (box["width"], box["height"], box["inner"]))
        if box["coarse"] and "Tap to start" not in s["prompt"]:
            fail("phone: with a coarse pointer the start prompt says %r" % s["prompt"])
        x, y = PHONE["width"] // 2, PHONE["height"] // 2
        tap(driver, x, y)
        s = wait_for(driver, "a mode 13h retrace past 100 after a tap",
                     lambda s: s["state"] == "running" and s["mode"] == 19 and s["retrace"] >= 100, 20)
        if s["wakeLock"] != "held":
            fail("phone: no screen wake lock is held while the show runs (%s)" % json.dumps(s))
        if driver.execute_script("return getComputedStyle(document.getElementById('prompts')).display") != "none" \
                and any(canvas_pixels(driver, "prompts")[1][3::4]):
            fail("phone: the start prompt is still seen over the running show")
        # The full-screen button: shown after the tap, gone two seconds later.
        if driver.execute_script("return document.getElementById('full').hidden"):
            fail("phone: the full-screen button is not shown after a tap")
        time.sleep(2.5)
        if not driver.execute_script("return document.getElementById('full').hidden"):
            fail("phone: the full-screen button still shows 2.5 s after the tap")
        # A second tap is a key (the text screen comes) and shows the button again.
        tap(driver, x, y + 100)
        b = driver.execute_script("const r = document.getElementById('full').getBoundingClientRect();"
                                  "return {x: r.x + r.width / 2, y: r.y + r.height / 2,"
                                  " hidden: document.getElementById('full').hidden};")
        if b["hidden"]:
            fail("phone: the full-screen button is not shown after the second tap")
        # The second tap's key reaches the show at its next animation frame:
        # counted once it has, so that only what the button's tap types counts.
        typed = wait_for_value(lambda: driver.execute_script("return bbstro.typedAt.length"),
                               "the second tap's key in the show", lambda n: n > 0, 2)
        tap(driver, b["x"], b["y"])
        time.sleep(0.5)
        found = driver.execute_script("return {full: document.fullscreenElement !== null,"
                                      " asked: window.orientationAsked, typed: bbstro.typedAt.length}")
        if not found["full"] or found["typed"] != typed:
            fail("phone: tapping the full-screen button gave %s (keys typed before: %d)" % (json.dumps(found), typed))
        if found["asked"] != ["landscape"]:
            fail("phone: in full screen the page asked the orientation for %s, not landscape" % found["asked"])
        driver.execute_script("document.exitFullscreen()")
        s = wait_for(driver, "the text screen after the second tap", lambda s: s["mode"] == 3, 10)
        # The wake lock comes back after the tab was hidden.
        asked = driver.execute_script("return window.wakeAsked")
        chromium.hide_tab(driver, 1)
        time.sleep(0.5)
        s = state(driver)
        if driver.execute_script("return window.wakeAsked") != asked + 1 or s["wakeLock"] != "held":
            fail("phone: the wake lock was not taken again after the tab showed (%s)" % json.dumps(s))
        # The tap was typed at its machine time: the text screen is the capture's with Space then.
        time.sleep(0.3)
        snap = driver.execute_script("const s = bbstro.snapshot(); let t = '';"
                                     "for (let i = 0; i < s.rgba.length; i += 0x8000)"
                                     " t += String.fromCharCode.apply(null, s.rgba.subarray(i, i + 0x8000));"
                                     "return {retrace: s.retrace, mode: s.mode, keys: bbstro.typedAt, rgba: btoa(t)};")
        if snap["mode"] != 3 or len(snap["keys"]) != 1 or \
                captured_text(snap["retrace"], snap["keys"]) != base64.b64decode(snap["rgba"]):
            fail("phone: text retrace %d is not the capture's with Space at %s ns" % (snap["retrace"], snap["keys"]))
        time.sleep(0.5)
        tap(driver, x, y)
        s = wait_for(driver, "the end after a third tap", lambda s: s["state"] == "ended", 15)
        if s["exitCode"] != 0:
            fail("phone: three taps ended the show with exit code %s, not 0" % s["exitCode"])
        if s["wakeLock"] != "none":
            fail("phone: the wake lock is still held after the end")
        if "Tap to run it again" not in (s["prompt"] or ""):
            fail("phone: the end prompt says %r" % s["prompt"])
        check_end_prompt(driver, "phone")
        print("phone: the picture %.0fx%.1f; tap -> show, tap -> text screen (typed as Space, the capture's "
              "picture), tap -> end with 0; full-screen button after a tap, gone after 2 s, tapped -> full screen "
              "and landscape asked, not typed; wake lock held while running, again after a hidden tab, let go at "
              "the end; %r" % (box["width"], box["height"], s["prompt"]))
    finally:
        driver.quit()


def check_end_prompt(driver, form):
    """The end prompt is the show's text: on the row below the show's last
    cursor, its letters' cells equal to the same letters' cells in the credit
    line above it, which is still seen (the prompt's other rows clear)."""
    width, shown = canvas_pixels(driver, "canvas")
    _, over = canvas_pixels(driver, "prompts")
    words = driver.execute_script("return document.getElementById('prompt').textContent")
    # The credit line: the first row of the last screen that is not blank,
    # from its first cell that is not.
    blank = bytes(9 * 16)
    credit_row = next(r for r in range(25) if any(cell(shown, width, r, c) != blank for c in range(80)))
    start = next(c for c in range(80) if cell(shown, width, credit_row, c) != blank)
    credit = "Coded By NyTe.SFX"
    row = None
    for r in range(25):
        alpha = over[r * 16 * width * 4 + 3::4][:16 * width]
        if any(alpha):
            if row is not None:
                fail("%s: the end prompt covers more than one row (%d and %d; the credit line on row %d)" %
                     (form, row, r, credit_row))
            row = r
    # The show leaves its cursor on the row after the credit line.
    if row != credit_row + 2:
        fail("%s: the end prompt is on row %s, not %d (below the show's cursor)" % (form, row, credit_row + 2))
    compared = 0
    for i, ch in enumerate(words):
        if ch in credit and ch != " ":
            j = credit.index(ch)
            if cell(over, width, row, i) != cell(shown, width, credit_row, start + j) or \
                    cell(over, width, row, i) == blank:
                fail("%s: the end prompt's %r (column %d) is not drawn as the show drew it in its credit line" %
                     (form, ch, i))
            compared += 1
    if compared < 4:
        fail("%s: the end prompt %r shares too few letters with the credit line" % (form, words))
    found = driver.execute_script("""
        const n = document.getElementById('note').getBoundingClientRect();
        const c = document.getElementById('prompts').getBoundingClientRect();
        const note = document.getElementById('note');
        return {hidden: note.hidden, top: n.top, bottom: n.bottom, row: arguments[0],
                rowTop: c.top + c.height * arguments[0] / 25, rowBottom: c.top + c.height * (arguments[0] + 1) / 25};""",
                                   row)
    boxes = driver.execute_script("return ['canvas', 'prompts'].map((id) => {"
                                  " const r = document.getElementById(id).getBoundingClientRect();"
                                  " return [r.x, r.y, r.width, r.height]; });")
    if boxes[0] != boxes[1]:
        fail("%s: the prompts lie at %s, not over the picture at %s" % (form, boxes[1], boxes[0]))
    if not found["hidden"] and found["top"] < found["rowBottom"] and found["bottom"] > found["rowTop"]:
        fail("%s: the sound line covers the end prompt (%s)" % (form, json.dumps(found)))
    return found


# AudioContexts that do not run when asked: their output starts late, never,
# or the browser refuses the first ask.
LATE = """
window.AudioContext = class extends AudioContext {
  constructor(o) { super(o); super.suspend(); }
  resume() { return new Promise((ok) => setTimeout(() => super.resume().then(ok), 1500)); }
};"""
NEVER = """
window.AudioContext = class extends AudioContext {
  constructor(o) { super(o); super.suspend(); }
  resume() { return new Promise(() => {}); }
};"""
REFUSED_ONCE = """
window.AudioContext = class extends AudioContext {
  constructor(o) { super(o); super.suspend(); this.asked = 0; }
  resume() { return this.asked++ ? super.resume() : Promise.reject(new DOMException('not allowed', 'NotAllowedError')); }
};"""


def check_in_line(driver, what):
    """The sound's lag behind the picture over 2 s: the page's lead, less a
    chunk and two frames for the measure (the picture's retrace and the
    audio clock each step by up to a frame), and at most IN_LINE_SLACK more
    (how far the audio clock's start, when the page's thread is held while
    its output opens, leaves the schedule ahead: up to 0.12 s seen in plain
    runs here). A backlog played late or a drift would be seconds."""
    lags = []
    for _ in range(10):
        time.sleep(0.2)
        lag = driver.execute_script(LAG)
        if lag is None:
            fail("%s: no sound is scheduled" % what)
        lags.append(lag)
    low, high = LEAD * RATE - CHUNK - 2 * RATE / RETRACE_HZ, (LEAD + IN_LINE_SLACK) * RATE
    if driver.execute_script("return bbstro.audio.form") == "worklet":
        # The FM chip on the audio thread: its sound is aimed at most 41 ms
        # behind its picture as heard (bbstro.audio.lagMs); the sample it
        # renders now, which the audio clock tells, is that less how far
        # ahead of the output it renders (up to 65 ms), less two frames
        # for the measure.
        heard = driver.execute_script("return bbstro.audio.lagMs")
        if heard is None or not -10 <= heard <= WORKLET_MOST_LAG_MS:
            fail("%s: the worklet's sound is heard %s ms after its picture, not at most %d" %
                 (what, heard, WORKLET_MOST_LAG_MS))
        low = -(WORKLET_AHEAD_MS / 1000 * RATE + 2 * RATE / RETRACE_HZ)
        high = (WORKLET_MOST_LAG_MS / 1000) * RATE + 2 * RATE / RETRACE_HZ
    if not low <= min(lags) <= max(lags) <= high:
        fail("%s: the sound is %.0f to %.0f samples behind the picture, not within %.0f to %.0f (the lead's %d)" %
             (what, min(lags), max(lags), low, high, LEAD * RATE))
    return sum(lags) / len(lags)


IN_LINE_SLACK = 0.15
# The worklet form's most lag (41 ms and the worklet's 6 ms band) and the
# most its audio thread renders ahead of the output (Chromium's, here).
WORKLET_MOST_LAG_MS = 47
WORKLET_AHEAD_MS = 70


def sound():
    # A plain run: the lead the page keeps, the measure the others are held to.
    driver = browser()
    try:
        driver.get("file://" + PAGE + "#autostart")
        wait_for(driver, "sound", lambda s: s["audio"] == "running" and s["samples"] > 0, 20)
        print("plain run: the sound %.0f samples behind the picture" % check_in_line(driver, "plain run"))
    finally:
        driver.quit()

    driver = browser(before=LATE)
    try:
        driver.get("file://" + PAGE)
        wait_for(driver, "its start prompt", lambda s: s["state"] == "ready", 20)
        time.sleep(0.5)
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        time.sleep(1)
        s = state(driver)
        if s["state"] != "starting" or s["retrace"] is not None or not s["prompt"] or s["note"]:
            fail("late output: 1 s after the start key the page is %s, not waiting on its prompt" % json.dumps(s))
        s = wait_for(driver, "running with sound", lambda s: s["state"] == "running" and s["samples"] > 0, 5)
        if s["dropped"] != 0 or s["firstPlayed"] != 0 or s["note"]:
            fail("late output: %s; not the tune from its first sample, none dropped, nothing said" % json.dumps(s))
        lag = check_in_line(driver, "late output")
        print("late output (1.5 s): the start waited on its prompt, the tune's first sample played, none dropped, "
              "the sound %.0f samples behind the picture" % lag)
    finally:
        driver.quit()

    # #autostart where the browser says sound may start without a gesture
    # (Firefox's getAutoplayPolicy; an output that opens late, as Firefox's
    # may): the first retrace waits for the sound too.
    driver = browser(before=LATE + "navigator.getAutoplayPolicy = () => 'allowed';")
    try:
        driver.get("file://" + PAGE + "#autostart")
        wait_for(driver, "a start waiting for the sound", lambda s: s["state"] == "starting", 20)
        time.sleep(1)
        s = state(driver)
        if s["state"] != "starting" or s["retrace"] is not None or not s["prompt"]:
            fail("late output, #autostart: 1 s in the page is %s, not waiting on its prompt" % json.dumps(s))
        s = wait_for(driver, "running with sound", lambda s: s["state"] == "running" and s["samples"] > 0, 5)
        if s["dropped"] != 0 or s["firstPlayed"] != 0 or s["note"]:
            fail("late output, #autostart: %s; not the tune from its first sample, none dropped" % json.dumps(s))
        print("late output, #autostart with autoplay allowed: the first retrace waited, the tune's first sample "
              "played, none dropped, the sound %.0f samples behind the picture" % check_in_line(driver, "autostart"))
    finally:
        driver.quit()

    driver = browser(before=NEVER)
    try:
        driver.get("file://" + PAGE)
        wait_for(driver, "its start prompt", lambda s: s["state"] == "ready", 20)
        time.sleep(0.5)
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        time.sleep(2.5)
        s = state(driver)
        if s["state"] != "starting" or s["retrace"] is not None:
            fail("no output: 2.5 s after the start key the page is %s, not still waiting" % json.dumps(s))
        s = wait_for(driver, "a silent run", lambda s: s["state"] == "running" and s["retrace"] is not None, 2)
        time.sleep(0.5)
        s = state(driver)
        if "No sound" not in s["note"] or s["samples"] != 0 or s["dropped"] == 0:
            fail("no output: after 3 s the show runs with %s" % json.dumps(s))
        for mode in (19, 3):
            wait_for(driver, "a mode %d picture" % mode, lambda s: s["mode"] == mode, 20)
            time.sleep(0.3)
            ActionChains(driver).send_keys(Keys.SPACE).perform()
        s = wait_for(driver, "the end", lambda s: s["state"] == "ended", 15)
        check_end_prompt(driver, "no output")
        print("no output: the start waited 3 s, then ran silent saying %r, a line that does not cover the end "
              "prompt" % s["note"])
    finally:
        driver.quit()

    driver = browser(before=REFUSED_ONCE)
    try:
        driver.get("file://" + PAGE)
        wait_for(driver, "its start prompt", lambda s: s["state"] == "ready", 20)
        time.sleep(0.5)
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        s = wait_for(driver, "a silent run after a refusal", lambda s: s["state"] == "running" and
                     s["retrace"] is not None, 1)
        if "No sound" not in s["note"]:
            fail("refused: the browser refused the sound and the page says %r" % s["note"])
        wait_for(driver, "a mode 13h picture", lambda s: s["mode"] == 19, 20)
        ActionChains(driver).move_to_element(driver.find_element("id", "canvas")).click().perform()
        s = wait_for(driver, "sound after a click", lambda s: s["audio"] == "running" and s["samples"] > 0, 1)
        if s["note"] or not driver.execute_script("return document.getElementById('note').hidden"):
            fail("refused: the sound runs and the page still says %r" % s["note"])
        lag = check_in_line(driver, "refused, then a click")
        print("refused once: silent saying so, the next click brought the sound, the line taken back, the sound "
              "%.0f samples behind the picture" % lag)
    finally:
        driver.quit()

    driver = browser(autoplay=False)
    try:
        driver.get("file://" + PAGE + "#autostart")
        wait_for(driver, "a mode 13h retrace past 100", lambda s: s["mode"] == 19 and s["retrace"] >= 100, 20)
        time.sleep(1)
        s = state(driver)
        if s["audio"] == "running" or s["samples"] != 0 or s["note"]:
            fail("default autoplay: before a gesture the page is %s, not silent and saying nothing" % json.dumps(s))
        # A mouse that moves shows the full-screen button, and is neither a key nor a gesture.
        ActionChains(driver).move_to_element_with_offset(driver.find_element("id", "canvas"), 5, 5).perform()
        time.sleep(0.3)
        found = driver.execute_script("return {full: !document.getElementById('full').hidden,"
                                      " typed: bbstro.typedAt.length, audio: bbstro.audio.state}")
        if not found["full"] or found["typed"] or found["audio"] == "running":
            fail("default autoplay: after the mouse moved the page has %s" % json.dumps(found))
        ActionChains(driver).move_to_element(driver.find_element("id", "canvas")).click().perform()
        clicked = time.monotonic()
        s = wait_for(driver, "sound after the first click", lambda s: s["audio"] == "running" and s["samples"] > 0, 1)
        after = time.monotonic() - clicked
        lag = check_in_line(driver, "default autoplay, then a click")
        if state(driver)["note"]:
            fail("default autoplay: the sound runs and the page says %r" % state(driver)["note"])
        print("default autoplay with #autostart: silent and saying nothing until a click, sound %.2f s after it, "
              "%.0f samples behind the picture" % (after, lag))
    finally:
        driver.quit()


def icon_of(driver):
    href = driver.execute_script("const l = document.querySelector('link[rel=\"icon\"]'); return l ? l.href : null")
    prefix = "data:image/png;base64,"
    if not href or not href.startswith(prefix):
        fail("the page's icon link is %r, not a data: PNG" % (href or "")[:60])
    return Image.open(io.BytesIO(base64.b64decode(href[len(prefix):])))


def native_icon(tool):
    out = os.path.join(work, "icon-%d.png" % len(os.listdir(work)))
    run([tool, "32", out])
    return Image.open(out).convert("RGB").tobytes()


def icons():
    build_native_board()
    board_out = os.path.join(work, "board-page")
    run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"],
        env=dict(os.environ, BBSTRO_CONTENT=BOARD, BBSTRO_WEB_OUT=board_out), what="the board's page")
    driver = browser()
    try:
        for what, page, tool in (("ours", PAGE, os.path.join(NATIVE, "bbstro-icon")),
                                 ("the board's", os.path.join(board_out, "bbstro.html"),
                                  os.path.join(NATIVE_BOARD, "bbstro-icon"))):
            driver.get("file://" + page)
            wait_for(driver, "its start prompt", lambda s: s["state"] == "ready", 20)
            image = icon_of(driver)
            if image.size != (32, 32) or image.mode != "RGB" or image.tobytes() != native_icon(tool):
                fail("%s page's icon (%s, %dx%d) is not the native build's bbstro-icon 32" %
                     (what, image.mode, image.size[0], image.size[1]))
            if driver.execute_script("return window.cspViolations"):
                fail("%s page broke its policy: %s" % (what, driver.execute_script("return window.cspViolations")))
            print("%s page: its icon is the native build's 32x32 icon, pixel for pixel" % what)

        server = Server(SITE)
        try:
            driver.get(server.url("index.html"))
            wait_for(driver, "its start prompt", lambda s: s["state"] == "ready", 20)
            time.sleep(1)
            asked = sorted(server.requested)
            if asked != ["/index.html", "/index.js", "/index.wasm"] or driver.execute_script(
                    "return window.cspViolations"):
                fail("site over HTTP: asked for %s, violations %s" % (asked, driver.execute_script(
                    "return window.cspViolations")))
            icon_of(driver)
            print("site over HTTP: asked for %s only, no violation, its icon a data: PNG" % asked)
        finally:
            server.stop()
    finally:
        driver.quit()


def lines_payload(lines):
    return b"".join(bytes([len(x)]) + x.encode("ascii") for x in lines)


def with_lines(bundle, lines):
    out, at = bytearray(bundle[:12]), 12
    while at < len(bundle):
        tag = bundle[at:at + 4]
        (n,) = struct.unpack_from("<I", bundle, at + 4)
        body = lines_payload(lines) if tag == b"LINE" else bundle[at + 8:at + 8 + n]
        out += tag + struct.pack("<I", len(body)) + body
        at += 8 + n
    return bytes(out)


def about():
    with open(os.path.join(WEB, "core", "content.bundle"), "rb") as f:
        ours = f.read()
    with open(PAGE, encoding="utf-8", newline="") as f:
        template = f.read()
    marked_lines = ['<b>"&\'</b>', " </div><p>x", "'\"", "            "] + ["l%d" % i for i in range(9)]
    cases = (("ours", ours, open(os.path.join(ROOT, "assets", "ad-lines.txt")).read(), "NyTe.SFX"),
             ("lines of markup", with_lines(ours, marked_lines), None, "NyTe.SFX"))
    driver = browser()
    try:
        for what, bundle, source, handle in cases:
            if source is None:
                lines = marked_lines
            else:
                lines = [x[1:-1] for x in source.splitlines() if x.startswith('"')]
            path = os.path.join(work, "about-%d.html" % len(os.listdir(work)))
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(splice(template, bundle))
            driver.get("file://" + path)
            wait_for(driver, "its start prompt", lambda s: s["state"] == "ready", 20)
            found = driver.execute_script("""
                const meta = (s) => { const m = document.querySelector(s); return m ? m.content : null; };
                const c = document.getElementById('canvas');
                const a = document.getElementById('bbstro-about');
                return {description: meta('meta[name="description"]'), ogTitle: meta('meta[property="og:title"]'),
                        ogDescription: meta('meta[property="og:description"]'), role: c.getAttribute('role'),
                        label: c.getAttribute('aria-label'), about: [...a.children].map((p) => p.tagName + ' ' + p.textContent),
                        nested: a.querySelectorAll('p *').length, seen: a.getBoundingClientRect().width,
                        title: document.title};""")
            told = [x.strip(" ") for x in lines[1:] if x.strip(" ")]
            name = lines[0].strip(" ") + " BBS"
            expected = {"description": name + ": " + ", ".join(told), "ogTitle": name,
                        "ogDescription": ", ".join(told), "role": "img", "label": "The %s advertisement show" % name,
                        "about": ["P " + x.strip(" ") for x in lines if x.strip(" ")] + ["P Coded By " + handle],
                        "nested": 0, "title": name}
            for key, value in expected.items():
                if found[key] != value:
                    fail("%s: the page's %s is %r, not %r" % (what, key, found[key], value))
            if found["seen"] > 1:
                fail("%s: the lines for screen readers are seen (%g px wide)" % (what, found["seen"]))
            print("%s: description, Open Graph, the canvas's label and %d hidden lines as text: %r" %
                  (what, len(found["about"]), found["description"][:60]))
    finally:
        driver.quit()


try:
    phone()
    sound()
    icons()
    about()
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
