"""What the browser engines need around them (engines.py): a local HTTP
server that records every request, a PulseAudio null sink for their sound,
an X server for the engine that needs a display, a polling loop for waits,
and how a process of ours is stopped. For the web tests (tests/web) and the
web benchmarks (bench/) alike.

Put tools/browser on sys.path and import it. It imports nothing beyond the
standard library, so that a caller can say in one line that selenium is
missing.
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
# The web build the pages and puppeteer-core come from: BBSTRO_WEB_BUILD
# (ctest passes its cache variable), by default build-web; scripts/build-web.sh
# builds into the same folder.
WEB = os.path.join(ROOT, os.environ.get("BBSTRO_WEB_BUILD") or "build-web")


def fail(why):
    """Ends the run: one line saying what failed, exit status 1."""
    print("FAIL: " + why)
    sys.exit(1)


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
