"""The three browser engines the web tests run the page in, behind one small
interface, so that a test is written once and run in each:

  Chromium   headless, through Selenium and chromedriver (chromium.py);
  Firefox    Debian's firefox-esr, headless, through puppeteer-core over
             WebDriver BiDi (firefox_bridge.js, run by node; puppeteer-core
             installed by scripts/build-web.sh into build-web/puppeteer);
  WebKit     WebKitGTK's MiniBrowser through Selenium and WebKitWebDriver,
             on an X server of the test's own (Xvfb).

Each plays its sound into one PulseAudio null sink the test starts
(harness.Sink); Firefox is kept off the network (its remote settings
pointed at nothing and MOZ_DISABLE_NONLOCAL_CONNECTIONS=1).

    with engines.Engines(work) as each:
        for engine in each.engines():      # one line for each one missing
            b = engine.browser()
            b.open(url, before="...")      # before: run ahead of the page's scripts
            b.run("return bbstro.state")   # a function body, as Selenium's
            b.press("Space"); b.press("Enter", "Ctrl+Pause")
            b.click(x, y); b.click_element("#save"); b.upload("#picture", path); b.type("text")
            b.violations(); b.requests(); b.screenshot(); b.hide_tab(3)
            b.downloads                    # the folder its downloads go to
            b.close()

Import it with tools/browser on sys.path (web_test puts it there), after
web_test.need_browser_tools() in a test.
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.parse

import chromium
from harness import WEB, Display, Server, Sink, fail, with_script_first

PUPPETEER = os.path.join(WEB, "puppeteer")
BRIDGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox_bridge.js")
MINIBROWSER_GLOB = "/usr/lib/%s/webkit2gtk-4.1/MiniBrowser"
WIDTH, HEIGHT = 1024, 768

# Every Content-Security-Policy violation of a document, from its first
# moment, in window.cspViolations.
WATCH_POLICY = ("window.cspViolations = [];"
                "document.addEventListener('securitypolicyviolation', (e) =>"
                " window.cspViolations.push(e.effectiveDirective + ' ' + e.blockedURI));")


def minibrowser():
    arch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout.strip() or "x86_64-linux-gnu"
    return MINIBROWSER_GLOB % arch


class Browser:
    """What every engine offers; the engines fill in the rest."""
    name = ""

    def __init__(self, work):
        # A scratch folder of this browser's own (its profile, its downloads).
        self.work = tempfile.mkdtemp(prefix=self.name + "-", dir=work)
        self.downloads = os.path.join(self.work, "downloads")
        os.makedirs(self.downloads)

    def click_element(self, selector):
        """A click at the middle of the element (as a visitor's)."""
        r = self.run("const e = document.querySelector(arguments[0]); e.scrollIntoView({block: 'center'});"
                     "const r = e.getBoundingClientRect();"
                     "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
        self.click(r[0], r[1])

    def violations(self):
        return self.run("return window.cspViolations || []")

    def asked_for(self, server=None):
        """Every URL the page asked for beyond itself: what
        the engine saw sent, what the document lists as loaded and, with
        server (a harness.Server), every path the server was asked for."""
        page = self.run("return location.href.split('#')[0]")
        urls = set(self.requests() + self.run("return performance.getEntriesByType('resource')"
                                              ".map((e) => e.name)"))
        if server:
            urls |= set(server.url(p) for p in server.requested)
        # data: and blob: URLs are the page's own bytes, made in it.
        return sorted(u for u in set(u.split("#")[0] for u in urls)
                      if u != page and not u.startswith(("data:", "blob:")))


class SeleniumBrowser(Browser):
    """The calls of the engines driven by Selenium (Chromium, WebKitGTK):
    self.driver is their WebDriver, self.keys their names of the keys."""

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def press(self, *presses):
        _selenium_press(self.driver, self.keys, presses)

    def type(self, text):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(text).perform()

    def click(self, x, y, touch=False):
        _selenium_click(self.driver, x, y, touch)

    def upload(self, selector, path):
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.CSS_SELECTOR, selector).send_keys(path)


class ChromiumBrowser(SeleniumBrowser):
    name = "chromium"

    def __init__(self, work, env, extra=()):
        super().__init__(work)
        from selenium.webdriver.common.keys import Keys
        self.keys = {"Space": Keys.SPACE, "Enter": Keys.ENTER, "Tab": Keys.TAB, "Pause": Keys.PAUSE,
                     "Alt": Keys.ALT, "Ctrl": Keys.CONTROL}
        self.driver = chromium.browser(self.work, extra, env=env, log_requests=True)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow",
                                                                    "downloadPath": self.downloads})
        self.preload = None
        self.sent = []

    def open(self, url, before=""):
        if self.preload:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": self.preload})
        self.preload = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                   {"source": WATCH_POLICY + before})["identifier"]
        chromium.requests(self.driver)
        self.sent = []
        if url == self.driver.current_url:
            self.driver.refresh()
        else:
            self.driver.get(url)

    def requests(self):
        self.sent += chromium.requests(self.driver)
        return list(self.sent)

    def screenshot(self):
        return self.driver.get_screenshot_as_png()

    def hide_tab(self, seconds):
        chromium.hide_tab(self.driver, seconds)

    def close(self):
        self.driver.quit()


class FirefoxBrowser(Browser):
    name = "firefox"

    def __init__(self, work, env, autoplay=True):
        super().__init__(work)
        prefs = {
            # Nothing of its own on the network (with MOZ_DISABLE_NONLOCAL_CONNECTIONS).
            "services.settings.server": "data:,#remote-settings-dummy/v1",
            # Its window has no focus of its own when headless; full screen asks for it.
            "focusmanager.testmode": True,
            "browser.download.folderList": 2, "browser.download.dir": self.downloads,
            "browser.download.useDownloadDir": True,
            "browser.download.always_ask_before_handling_new_types": False,
        }
        if autoplay:
            prefs.update({"media.autoplay.default": 0, "media.autoplay.blocking_policy": 0})
        environ = dict(os.environ, MOZ_DISABLE_NONLOCAL_CONNECTIONS="1", HOME=self.work, **env)
        self.log = open(os.path.join(self.work, "bridge.log"), "wb")
        self.process = subprocess.Popen(["node", BRIDGE, PUPPETEER], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log, text=True, env=environ)
        self.version = self.call("launch", prefs=prefs, width=WIDTH, height=HEIGHT, timeout=60)
        self.console = []

    def call(self, op, timeout=60, **args):
        self.process.stdin.write(json.dumps(dict(args, op=op)) + "\n")
        self.process.stdin.flush()
        answer = []
        reader = threading.Thread(target=lambda: answer.append(self.process.stdout.readline()), daemon=True)
        reader.start()
        reader.join(timeout)
        if not answer or not answer[0]:
            with open(self.log.name, errors="replace") as f:
                fail("firefox: no answer to %s within %d s (bridge log: %s)" % (op, timeout, f.read()[-2000:]))
        reply = json.loads(answer[0])
        if "error" in reply:
            fail("firefox: %s failed: %s" % (op, reply["error"][:2000]))
        return reply["value"]

    def open(self, url, before=""):
        self.call("open", url=url, before=WATCH_POLICY + before)

    def run(self, script, *args):
        return self.call("run", script=script, args=list(args))

    def press(self, *presses):
        names = {"Space": " ", "Ctrl": "Control"}
        self.call("press", presses=[[names.get(k, k) for k in p.split("+")] if len(p) > 1 else [p]
                                    for p in presses])

    def type(self, text):
        self.call("type", text=text)

    def click(self, x, y, touch=False):
        self.call("click", x=x, y=y, touch=touch)

    def upload(self, selector, path):
        self.call("upload", selector=selector, file=path)

    def violations(self):
        # The page's own events, and the policy's lines in the console (which
        # carry what the browser itself asked for, not only the document).
        self.console += self.call("events")
        return super().violations() + [line for line in self.console if "Content-Security-Policy" in line]

    def requests(self):
        return self.call("requests")

    def screenshot(self):
        return base64.b64decode(self.call("screenshot"))

    def hide_tab(self, seconds):
        self.call("hide", seconds=seconds, timeout=seconds + 30)

    def close(self):
        try:
            self.call("close", timeout=30)
        finally:
            self.process.stdin.close()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.log.close()


class WebKitBrowser(SeleniumBrowser):
    """WebKitGTK has no way to run a script before a document's own, nor a
    console channel: the page is loaded as a copy with the policy's watch
    placed ahead of its policy (harness.with_script_first), from a scratch
    folder (file://) or from the test's server."""
    name = "webkit"

    def __init__(self, work, env):
        super().__init__(work)
        from selenium import webdriver
        from selenium.webdriver.common.keys import Keys
        from selenium.webdriver.remote.file_detector import UselessFileDetector
        from selenium.webdriver.remote.webdriver import WebDriver
        from selenium.webdriver.webkitgtk.service import Service
        self.keys = {"Space": Keys.SPACE, "Enter": Keys.ENTER, "Tab": Keys.TAB, "Pause": Keys.PAUSE,
                     "Alt": Keys.ALT, "Ctrl": Keys.CONTROL}
        options = webdriver.WebKitGTKOptions()
        options.binary_location = minibrowser()
        options.add_argument("--automation")
        options.add_argument("--autoplay-policy=allow")
        # Downloads go to $HOME.
        self.service = Service("/usr/bin/WebKitWebDriver", log_path=os.path.join(self.work, "driver.log"),
                               env=dict(os.environ, HOME=self.downloads, **env))
        self.service.start()
        self.driver = WebDriver(command_executor=self.service.service_url, options=options)
        # The driver reads the files it is given from this machine: no upload.
        self.driver.file_detector = UselessFileDetector()
        self.driver.set_window_size(WIDTH, HEIGHT)
        self.pages = os.path.join(self.work, "pages")
        os.makedirs(self.pages)

    def open(self, url, before=""):
        # The old page is left for a blank one first (as in Firefox's
        # bridge): a page whose audio ran, replaced straight away, can take
        # WebKit's web process down.
        self.driver.get("about:blank")
        script = WATCH_POLICY + before
        parts = urllib.parse.urlsplit(url)
        if parts.scheme == "file":
            path = urllib.parse.unquote(parts.path)
            copy = os.path.join(self.pages, os.path.basename(path))
            with open(path, encoding="utf-8", newline="") as f:
                page = with_script_first(f.read(), script)
            with open(copy, "w", encoding="utf-8", newline="") as f:
                f.write(page)
            url = "file://" + copy + ("#" + parts.fragment if parts.fragment else "")
        else:
            Server.running[parts.port].first[parts.path] = script
        if url == self.driver.current_url:
            self.driver.refresh()
        else:
            self.driver.get(url)

    def requests(self):
        # No network channel: what the page's documents list as loaded.
        return self.run("return performance.getEntriesByType('resource').map((e) => e.name)")

    def screenshot(self):
        return self.driver.get_screenshot_as_png()

    def hide_tab(self, seconds):
        # A new tab or window leaves the page visible here; a minimised
        # window hides it, and setting its size shows it again.
        self.driver.minimize_window()
        self._until_visibility("hidden")
        time.sleep(seconds)
        self.driver.set_window_rect(width=WIDTH, height=HEIGHT)
        self._until_visibility("visible")

    def _until_visibility(self, state):
        deadline = time.monotonic() + 2
        while self.run("return document.visibilityState") != state:
            if time.monotonic() > deadline:
                fail("webkit: the page is not %s 2 s after its window was %s" %
                     (state, "minimised" if state == "hidden" else "shown again"))
            time.sleep(0.02)

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.service.stop()


def _selenium_press(driver, keys, presses):
    from selenium.webdriver.common.action_chains import ActionChains
    chain = ActionChains(driver)
    for p in presses:
        names = p.split("+") if len(p) > 1 else [p]
        for m in names[:-1]:
            chain.key_down(keys[m])
        chain.send_keys(keys.get(names[-1], names[-1]))
        for m in reversed(names[:-1]):
            chain.key_up(keys[m])
    chain.perform()


def _selenium_click(driver, x, y, touch):
    from selenium.webdriver.common.actions import interaction
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.actions.pointer_input import PointerInput
    kind = interaction.POINTER_TOUCH if touch else interaction.POINTER_MOUSE
    actions = ActionBuilder(driver, mouse=PointerInput(kind, "touch" if touch else "mouse"))
    actions.pointer_action.move_to_location(int(x), int(y))
    actions.pointer_action.pointer_down()
    actions.pointer_action.pointer_up()
    actions.perform()


class Engine:
    """One engine that is installed: browser() starts it (a fresh profile each)."""

    def __init__(self, name, make):
        self.name, self.make = name, make

    def browser(self, **kwargs):
        return self.make(**kwargs)


class Engines:
    """The engines installed on this machine, with the null sink (and, for
    WebKit, the X server) they need, all stopped when the block ends."""

    def __init__(self, work):
        self.work = work
        self.sink = None
        self.display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.display:
            self.display.stop()
        if self.sink:
            self.sink.stop()

    def _sink(self):
        if self.sink is None:
            self.sink = Sink(self.work)
        return self.sink

    def engines(self):
        """Each installed engine in turn (BBSTRO_ENGINES=chromium,firefox
        picks some); a missing one is skipped with one line."""
        wanted = os.environ.get("BBSTRO_ENGINES", "chromium,firefox,webkit").split(",")
        found = []
        have_pulse = shutil.which("pulseaudio") and shutil.which("parec")
        if have_pulse:
            self._sink()
        if "chromium" in wanted:
            found.append(Engine("chromium", lambda **k: ChromiumBrowser(self.work, self._sink().env() if have_pulse
                                                                        else {}, **k)))
        if "firefox" in wanted:
            if not shutil.which("firefox-esr") or not shutil.which("node") or \
                    not os.path.isdir(os.path.join(PUPPETEER, "node_modules", "puppeteer-core")):
                print("SKIPPED firefox: firefox-esr, node or puppeteer-core is missing "
                      "(bash scripts/build-web.sh installs them)")
            elif not have_pulse:
                print("SKIPPED firefox: pulseaudio or pulseaudio-utils is missing (bash scripts/build-web.sh "
                      "installs them)")
            else:
                found.append(Engine("firefox", lambda **k: FirefoxBrowser(self.work, self._sink().env(), **k)))
        if "webkit" in wanted:
            if not os.path.exists("/usr/bin/WebKitWebDriver") or not os.path.exists(minibrowser()) or \
                    not shutil.which("Xvfb"):
                print("SKIPPED webkit: webkit2gtk-driver or xvfb is missing (bash scripts/build-web.sh installs "
                      "them)")
            elif not have_pulse:
                print("SKIPPED webkit: pulseaudio or pulseaudio-utils is missing (bash scripts/build-web.sh "
                      "installs them)")
            else:
                found.append(Engine("webkit", lambda **k: WebKitBrowser(self.work, dict(self._sink().env(),
                                                                                      **self._display().env()),
                                                                        **k)))
        return found

    def _display(self):
        if self.display is None:
            self.display = Display()
        return self.display
