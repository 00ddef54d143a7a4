"""What the web tests share: the tree's folders, how a test says that it
skips or fails, and the check that the tools a browser test needs are here.

The browser drivers live in tools/browser (chromium.py, engines.py, and
harness.py: the local HTTP server, the PulseAudio sink, the X server, poll);
importing this module puts that folder on sys.path, so that a test then
imports engines or chromium, and it hands on harness's names (Server, Sink,
Display, poll, stop_process, with_script_first) and the page scripts
(MAKER_WATCH_MAIN) for the tests that take them from here.

Import it with tests/web on sys.path. It imports nothing beyond the standard
library, so that a test can skip with one line when selenium is missing.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "browser"))
from harness import WEB, Display, Server, Sink, fail, poll, stop_process, with_script_first  # noqa: E402,F401
from page_scripts import MAKER_WATCH_MAIN  # noqa: E402,F401

# The web build the tests run against (harness.WEB: BBSTRO_WEB_BUILD, by
# default build-web), handed on to the build-web.sh the tests run.
os.environ["BBSTRO_WEB_BUILD"] = WEB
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


def wait_for_value(read, what, test, seconds):
    """Reads read() until test(value) holds (poll); fails the test, naming
    what it waited for and the last value read, when seconds pass first."""
    reached, value = poll(read, test, seconds)
    if not reached:
        fail("the page never reached %s within %g s (last seen: %s)" % (what, seconds, json.dumps(value)))
    return value


def run(args, env=None, what=None):
    """Runs a command; fails the test with its last output when it fails."""
    done = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        fail("%s failed:\n%s" % (what or " ".join(args), done.stdout[-3000:]))
    return done.stdout


# The splice the build runs (web/build/splice_page.mjs), with the web build's
# maker core reading the bundle, and the places it writes in a page.
SPLICE = os.path.join(ROOT, "web", "build", "splice_page.mjs")
MAKER_CORE = os.path.join(WEB, "core", "maker", "bbstro-maker-core.js")


def splice(page, bundle):
    """The page's text (a str) with the bundle (bytes) spliced in by the
    build's own step; fails the test with the step's line when it refuses."""
    with tempfile.TemporaryDirectory(prefix="bbstro-splice-") as work:
        page_path, bundle_path, out = (os.path.join(work, x) for x in ("page.html", "content.bundle", "out.html"))
        with open(page_path, "w", encoding="utf-8", newline="") as f:
            f.write(page)
        with open(bundle_path, "wb") as f:
            f.write(bundle)
        run([os.environ.get("NODE", "node"), SPLICE, MAKER_CORE, page_path, bundle_path, out], what="the splice")
        with open(out, encoding="utf-8", newline="") as f:
            return f.read()


def splice_places():
    """[(start text, end text)] of the places the splice writes, as
    web/js/splice_page.js lists them (the bundle's element first)."""
    script = ("const m = require(process.argv[1]);"
              "process.stdout.write(JSON.stringify(m.BBSTRO_SPLICE_PLACES.map((p) => p.slice(0, 2))));")
    out = run([os.environ.get("NODE", "node"), "-e", script, os.path.join(ROOT, "web", "js", "splice_page.js")],
              what="reading the splice's places")
    return [tuple(x) for x in json.loads(out)]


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


def need_web_build():
    """Skips (exit 77, one line) when scripts/build-web.sh has not made the
    web build yet (its core's build folder), so that the tests' own
    `build-web.sh --no-install` rebuilds only what changed and fetches
    nothing."""
    if not os.path.isfile(os.path.join(WEB, "core", "CMakeCache.txt")):
        skip("the web build %s is missing (bash scripts/build-web.sh makes it)" % WEB)


def need_browser_tools(pil=True):
    """Skips (exit 77, one line) when selenium, PIL (when pil), Chromium, its
    driver, emscripten or the web build is missing."""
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
    need_web_build()


