"""Headless Chromium through Selenium, as the page's test and the web
benchmark (bench/web_bench.py) start it, and the processor time of the
browser's processes, read from /proc.

Import it with tools/browser on sys.path (web_test puts it there for the
tests; the benchmarks put it there themselves). It raises
ImportError when selenium is missing; chromium() and chromedriver() return
None when the browser or its driver is not installed.
"""
import json
import os
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def chromium():
    return shutil.which("chromium")


def chromedriver():
    return shutil.which("chromedriver")


def browser(work, extra=(), autoplay=True, mobile=None, env=None, log_requests=False):
    """A headless Chromium with a fresh profile in a folder under work, sound
    allowed to start without a user gesture (without autoplay: the default
    rules, sound only after a gesture); extra: more command-line flags;
    mobile: a phone's screen to emulate (Chromium's mobileEmulation
    deviceMetrics, such as {"width": 390, "height": 844, "pixelRatio": 3,
    "touch": True}); env: more environment variables; log_requests: keep the
    DevTools network events for requests()."""
    options = webdriver.ChromeOptions()
    if log_requests:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    options.binary_location = chromium()
    if mobile:
        options.add_experimental_option("mobileEmulation", {"deviceMetrics": mobile})
    flags = ["--headless=new", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run", "--window-size=1024,768",
             "--user-data-dir=" + tempfile.mkdtemp(dir=work)]
    if autoplay:
        flags.insert(1, "--autoplay-policy=no-user-gesture-required")
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for flag in flags + list(extra):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(chromedriver(), env=dict(os.environ, **(env or {}))), options=options)


def requests(driver):
    """The URLs of the requests the browser's pages sent since the last
    call (with log_requests), the browser's own pages (chrome://) left out."""
    sent = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            params = message["params"]
            if not params.get("documentURL", "").startswith("chrome") and \
                    not params["request"]["url"].startswith("chrome"):
                sent.append(params["request"]["url"])
    return sent


def hide_tab(driver, seconds):
    """Hides the page's tab behind a new one for that long, then shows it
    again (a hidden tab gets no animation frames)."""
    show = driver.current_window_handle
    driver.switch_to.new_window("tab")
    time.sleep(seconds)
    driver.close()
    driver.switch_to.window(show)
    driver.execute_cdp_cmd("Page.bringToFront", {})


def _children():
    """Every process's parent: {pid: ppid}."""
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        # The name in parentheses may hold spaces: the fields after its end.
        fields = stat[stat.rindex(")") + 2:].split()
        parents[int(name)] = int(fields[1])
    return parents


def descendants(root):
    """The processes under root (not root itself)."""
    parents = _children()
    found, todo = [], [root]
    while todo:
        p = todo.pop()
        kids = [c for c, pp in parents.items() if pp == p]
        found += kids
        todo += kids
    return found


def process_ticks(pid):
    """User and system clock ticks of a process, None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def process_type(pid):
    """A Chromium process's --type= (renderer, gpu-process, utility...), or
    "browser" for the one without it; None for a process gone or not Chromium's."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # Chromium's children rewrite theirs as one line, spaces between.
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return None
    for a in args:
        if a.startswith(b"--type="):
            return a[7:].decode()
    return "browser" if args and b"chrom" in os.path.basename(args[0]) else None


def ticks_by_type(driver):
    """Clock ticks so far of the Chromium processes under the chromedriver
    that started driver, summed by their type: {type: ticks}."""
    totals = {}
    for pid in descendants(driver.service.process.pid):
        kind, ticks = process_type(pid), process_ticks(pid)
        if kind is not None and ticks is not None:
            totals[kind] = totals.get(kind, 0) + ticks
    return totals
