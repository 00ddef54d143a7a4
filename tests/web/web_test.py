"""What the web tests share: the tree's folders, how a test says that it
skips or fails, and the check that the tools a browser test needs are here.

Import it with tests/web on sys.path. It imports nothing beyond the standard
library, so that a test can skip with one line when selenium is missing.
"""
import os
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The native build the web tests compare with (bbstro-capture, bbstro-content).
NATIVE = os.environ.get("BBSTRO_BUILD", "build")
if not os.path.isabs(NATIVE):
    NATIVE = os.path.join(ROOT, NATIVE)
# The example board, and the native board build of it that ctest's OwnBoard
# test makes.
BOARD = os.path.join(ROOT, "examples", "boards", "night-harbor")
NATIVE_BOARD = os.path.join(NATIVE, "tests", "ownboard", "night-harbor-build")
RETRACE_HZ = 70.086


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(77)


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def run(args, env=None, what=None):
    """Runs a command; fails the test with its last output when it fails."""
    done = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        fail("%s failed:\n%s" % (what or " ".join(args), done.stdout[-3000:]))
    return done.stdout


def build_native_board():
    """The native board build of the example board (NATIVE_BOARD), made as
    ctest's board test makes it when it is not there yet: with the native
    build's compilers, so that the two do not configure the tree anew in
    turn."""
    if os.path.exists(os.path.join(NATIVE_BOARD, "bbstro-capture")):
        return
    print("building the native board tree in " + NATIVE_BOARD)
    cache = {}
    with open(os.path.join(NATIVE, "CMakeCache.txt")) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            cache[key.split(":")[0]] = value
    run(["cmake", "-DSOURCE=" + ROOT, "-DBINARY=" + NATIVE_BOARD, "-DBOARD=" + BOARD, "-DGENERATOR=Ninja",
         "-DCXX=" + (cache.get("CMAKE_CXX_COMPILER") or "c++"), "-DC=" + (cache.get("CMAKE_C_COMPILER") or "cc"),
         "-P", os.path.join(ROOT, "tests", "ownboard", "build_board.cmake")], what="the native board build")


def need_browser_tools(pil=True):
    """Skips (exit 77, one line) when selenium, PIL (when pil), Chromium, its
    driver or emscripten is missing."""
    try:
        import chromium
    except ImportError:
        skip("python3-selenium is missing (bash scripts/build-web.sh installs it; run with /usr/bin/python3)")
    if pil:
        try:
            import PIL  # noqa: F401 (only whether it is there)
        except ImportError:
            skip("python3-pil is missing (bash scripts/build-web.sh installs it; run with /usr/bin/python3)")
    if not chromium.chromium() or not chromium.chromedriver():
        skip("chromium or chromium-driver is missing (bash scripts/build-web.sh installs them)")
    if not shutil.which("emcc"):
        skip("emcc is missing (bash scripts/build-web.sh installs emscripten)")


# Watches the page's main thread from now until the picture's line beside its
# input says the core's answer (taken or refused): the longest gap between
# callbacks of a 5 ms timer and between animation frames, the frames, the
# preview's retraces meanwhile, and every text the line showed.
MAKER_WATCH_MAIN = """
const w = window.watchMain = {startAt: performance.now(), judgedAt: null, longest: 0, longestFrame: 0,
                              frames: 0, from: bbstroMaker.preview.retrace, to: null, texts: []};
let last = w.startAt, lastFrame = w.startAt;
const timer = setInterval(() => {
  const now = performance.now();
  w.longest = Math.max(w.longest, now - last);
  last = now;
}, 5);
const tick = (now) => {
  if (w.judgedAt !== null) return;
  w.frames++;
  w.longestFrame = Math.max(w.longestFrame, now - lastFrame);
  lastFrame = now;
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
const state = document.querySelector('fieldset[data-kind="0"] .state');
new MutationObserver(() => {
  w.texts.push(state.textContent);
  if (w.judgedAt !== null || !/ is in\\.$|: /.test(state.textContent)) return;
  const now = performance.now();
  w.judgedAt = now;
  w.longest = Math.max(w.longest, now - last);
  w.longestFrame = Math.max(w.longestFrame, now - lastFrame);
  w.to = bbstroMaker.preview.retrace;
  clearInterval(timer);
}).observe(state, {childList: true, characterData: true, subtree: true});
"""
