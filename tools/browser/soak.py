#!/usr/bin/python3
"""Loads the page again and again in each engine, as a visitor going from
one board's page to another would, until an engine stops answering: the
site over HTTP and the one file from file://, by turns, each with
#autostart, LOADS loads in all, each watched for 3 s. A browser that hangs
(its audio deadlocked, its web process gone) fails the run with the load it
hung at; a run that ends prints how many loads each engine took.

    BBSTRO_ENGINES=firefox /usr/bin/python3 tools/browser/soak.py [LOADS]

LOADS defaults to 100. The page is build-web's (scripts/build-web.sh);
BBSTRO_FORMS=page runs the show on the page's main thread, as in the tests.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402
from harness import WEB, Server, fail  # noqa: E402
from page_scripts import PAGE_FORM  # noqa: E402

STATE = "return window.bbstro ? [bbstro.state, bbstro.form, bbstro.retrace, bbstro.audio.form] : null"


def main():
    loads = int(sys.argv[1]) if len(sys.argv) > 1 else 100
    before = PAGE_FORM if os.environ.get("BBSTRO_FORMS") == "page" else ""
    for path in ("bbstro.html", os.path.join("site", "index.html")):
        if not os.path.exists(os.path.join(WEB, path)):
            fail("no %s in %s (bash scripts/build-web.sh builds it)" % (path, WEB))
    work = tempfile.mkdtemp(prefix="bbstro-soak-")
    server = Server(os.path.join(WEB, "site"))
    try:
        with engines.Engines(work) as each:
            for engine in each.engines():
                browser = engine.browser()
                try:
                    pages = [server.url("index.html") + "#autostart", "file://" + os.path.join(WEB, "bbstro.html") +
                             "#autostart"]
                    ran = 0
                    for n in range(loads):
                        url = pages[n % 2]
                        browser.open(url, before=before)
                        until = time.monotonic() + 3
                        state = None
                        while time.monotonic() < until:
                            state = browser.run(STATE)
                            time.sleep(0.02)
                        if state and state[0] == "running":
                            ran += 1
                        print("%s: load %d (%s): %s" % (engine.name, n + 1, url.split(":")[0], state), flush=True)
                    print("%s: %d loads answered, the show running after 3 s in %d" % (engine.name, loads, ran))
                finally:
                    browser.close()
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
