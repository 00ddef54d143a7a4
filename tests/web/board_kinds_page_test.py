#!/usr/bin/python3
"""A board whose music is a RAD module: its page plays in every engine.

Run it with Debian's python after scripts/build-web.sh has run once:

    /usr/bin/python3 tests/web/board_kinds_page_test.py

It builds the page of the example board (examples/boards/night-harbor)
with its music.hsc replaced by our tune as a RAD module (the native build's
test-modules/tune.rad, target bbstro_test_modules) into
build-web/test-boards/rad-page/, as a sysop does (BBSTRO_CONTENT=DIR bash
scripts/build-web.sh), and checks that in each browser engine (Chromium,
Firefox, WebKit: tools/browser/engines.py) the one-file page with
#autostart reaches the picture (a mode 13h retrace past 100), its
AudioContext runs and the null sink records sound, not silence; the page
throws no error and breaks none of its policy; two keys end the show with
exit code 0.

Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
when a tool is missing.
"""
import array
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import BOARD, NATIVE, ROOT, WEB, fail, need_browser_tools, need_web_build, poll  # noqa: E402

need_web_build()
need_browser_tools(pil=False)
import engines  # noqa: E402

# Every error the page throws or leaves unhandled, kept for the test.
WATCH_ERRORS = ("globalThis.bbstroTestErrors = [];"
                "addEventListener('error', (e) => bbstroTestErrors.push(String(e.message)));"
                "addEventListener('unhandledrejection', (e) => bbstroTestErrors.push(String(e.reason)));")
SOUND_STARTS_S = 5
SINK_LISTENS_S = 3.0


def rad_board_page():
    subprocess.run(["cmake", "--build", NATIVE, "--target", "bbstro_test_modules"], check=True,
                   stdout=subprocess.DEVNULL)
    tune = os.path.join(NATIVE, "test-modules", "tune.rad")
    if not os.path.isfile(tune):
        fail("the native build wrote no %s" % tune)
    folder = os.path.join(WEB, "test-boards", "rad-page")
    board, out = os.path.join(folder, "board"), os.path.join(folder, "out")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(BOARD, board)
    os.remove(os.path.join(board, "music.hsc"))
    shutil.copyfile(tune, os.path.join(board, "music.rad"))
    env = dict(os.environ, BBSTRO_CONTENT=board, BBSTRO_WEB_OUT=out)
    run = subprocess.run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        fail("BBSTRO_CONTENT=%s bash scripts/build-web.sh failed:\n%s" % (board, run.stdout[-3000:]))
    page = os.path.join(out, "bbstro.html")
    if not os.path.isfile(page):
        fail("the RAD board's build wrote no %s" % page)
    return page


def plays_in(engine, sink, page):
    where = "%s, a RAD board's page" % engine.name
    browser = engine.browser()
    try:
        browser.open("file://" + page + "#autostart", before=WATCH_ERRORS)
        reached, s = poll(lambda: browser.run("return {state: bbstro.state, retrace: bbstro.retrace, mode: bbstro.mode}"),
                          lambda s: s["mode"] == 19 and s["retrace"] is not None and s["retrace"] >= 100)
        if not reached:
            fail("%s: never showed a mode 13h retrace past 100 (last seen %s)" % (where, json.dumps(s)))
        running, _ = poll(lambda: browser.run("return bbstro.audio.state === 'running'"), seconds=SOUND_STARTS_S)
        if not running:
            fail("%s: the AudioContext did not run within %d s" % (where, SOUND_STARTS_S))
        # An engine's output reaches the sink some time after its context
        # says it runs (WebKit's, under load, more than a second later):
        # the page has handed samples over before the sink listens, and it
        # listens long enough to hear them.
        poll(lambda: browser.run("return bbstro.audio.samples > 0"), seconds=SOUND_STARTS_S)[0] or fail(
            "%s: the page handed no samples to its AudioContext within %d s" % (where, SOUND_STARTS_S))
        played = array.array("h", sink.record(SINK_LISTENS_S)) if sink else array.array("h")
        samples = browser.run("return bbstro.audio.samples")
        browser.press("Space")
        poll(lambda: browser.run("return bbstro.mode === 3"), seconds=10)[0] or fail(
            "%s: a key did not end the graphics show" % where)
        time.sleep(0.5)
        browser.press("Space")
        reached, ended = poll(lambda: browser.run("return bbstro.state === 'ended' ? {code: bbstro.exitCode} : null"),
                              seconds=15)
        errors = browser.run("return globalThis.bbstroTestErrors || null")
        violations = browser.violations()
    finally:
        browser.close()
    loudest = max(map(abs, played), default=0)
    if sink and (len(played) < 48000 or loudest < 256):
        fail("%s: the null sink recorded %d samples, the loudest %d: no sound" % (where, len(played), loudest))
    if not samples:
        fail("%s: the page handed no samples to its AudioContext" % where)
    if errors is None or errors:
        fail("%s: the page threw %s" % (where, errors if errors else "before the test could watch it"))
    if violations:
        fail("%s: the page broke its Content-Security-Policy: %s" % (where, violations))
    if not reached or ended != {"code": 0}:
        fail("%s: two keys did not end the show with exit code 0 (%r)" % (where, ended))
    print("%s: picture shown; sound runs (%d samples handed out; the sink recorded %d, the loudest %d); "
          "no error, policy held; keys end it with 0" % (where, samples, len(played), loudest))


work = tempfile.mkdtemp(prefix="bbstro-board-kinds-page-test-")
try:
    page = rad_board_page()
    with engines.Engines(work) as each:
        for engine in each.engines():
            plays_in(engine, each.sink, page)
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
