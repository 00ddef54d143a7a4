"""What the web tests share: the tree's folders, how a test says that it
skips or fails, and the check that the tools a browser test needs are here.

Also what the browser engines share (tests/web/engines.py): a local HTTP
server that records every request, a PulseAudio null sink for their sound,
and an X server for the engine that needs a display.

Import it with tests/web on sys.path. It imports nothing beyond the standard
library, so that a test can skip with one line when selenium is missing.
"""
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The web build the tests run against (ctest passes its cache variable
# BBSTRO_WEB_BUILD; scripts/build-web.sh builds into the same folder).
WEB = os.path.join(ROOT, os.environ.get("BBSTRO_WEB_BUILD") or "build-web")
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


# A script placed in a copy of a page ahead of its policy's meta element runs
# before anything of the page's own (for an engine that cannot run one before
# a document's scripts by itself).
def with_script_first(html, script):
    at = html.find('<meta http-equiv="Content-Security-Policy"')
    if at < 0:
        at = html.find("<head>") + len("<head>")
    return html[:at] + "<script>" + script + "</script>" + html[at:]


class Server:
    """A local HTTP server on 127.0.0.1 for a folder, each request's path
    kept in requested; a path in first is served as a copy with that script
    first (with_script_first). Stopped by stop()."""
    running = {}  # port: Server

    def __init__(self, folder):
        self.folder, self.requested, self.first = folder, [], {}
        owner = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                owner.requested.append(path)
                if path in owner.first:
                    with open(os.path.join(folder, path.lstrip("/")), encoding="utf-8", newline="") as f:
                        body = with_script_first(f.read(), owner.first[path]).encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        Server.running[self.port] = self

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path.lstrip("/"))

    def stop(self):
        Server.running.pop(self.port, None)
        self.server.shutdown()
        self.server.server_close()


def poll(read, test=bool, seconds=20, every=0.05):
    """Reads read() until test(value) holds or seconds have passed: (True,
    value) with the first value that passed, or (False, the last one)."""
    deadline = time.monotonic() + seconds
    while True:
        value = read()
        if test(value):
            return True, value
        if time.monotonic() > deadline:
            return False, value
        time.sleep(every)


def stop_process(process):
    """Ends a process this test started, by its PID: TERM, then KILL."""
    if process.poll() is None:
        os.kill(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.kill(process.pid, signal.SIGKILL)
            process.wait()


class Sink:
    """A PulseAudio server of our own with a null sink, for browsers on a
    machine without a sound card; PULSE_SERVER in env() points a browser at
    it, record() reads what it played."""

    def __init__(self, work):
        self.folder = tempfile.mkdtemp(prefix="pulse-", dir=work)
        self.socket = os.path.join(self.folder, "native")
        environ = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=self.folder, PULSE_RUNTIME_PATH=self.folder)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--log-target=stderr",
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket,
             "-L", "module-null-sink sink_name=null", "-L", "module-always-sink"],
            env=environ, stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.folder, "log"), "wb"))
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                with open(os.path.join(self.folder, "log"), errors="replace") as f:
                    fail("the PulseAudio null sink did not start:\n" + f.read()[-2000:])
            time.sleep(0.05)

    def env(self):
        return {"PULSE_SERVER": "unix:" + self.socket}

    def record(self, seconds):
        """What the sink played over that many seconds: 16-bit stereo
        samples at 48 kHz, raw."""
        out = os.path.join(self.folder, "recorded.raw")
        with open(out, "wb") as f:
            rec = subprocess.Popen(["parec", "--server=unix:" + self.socket, "--device=null.monitor", "--raw",
                                    "--format=s16le", "--rate=48000", "--channels=2"], stdout=f,
                                   stderr=subprocess.DEVNULL)
            time.sleep(seconds)
            stop_process(rec)
        with open(out, "rb") as f:
            return f.read()

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


class Display:
    """An X server of our own (Xvfb) for an engine that has no headless
    mode; DISPLAY in env()."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.display = ":" + number

    def env(self):
        return {"DISPLAY": self.display}

    def stop(self):
        stop_process(self.process)
