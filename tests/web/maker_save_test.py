#!/usr/bin/python3
"""The board maker never saves what the sysop did not mean: its Save, its
build() and its file inputs, in headless Chromium.

Run it with Debian's python after scripts/build-web.sh has run once:

    /usr/bin/python3 tests/web/maker_save_test.py

From file://, with build-web/bbstro-maker.html, it checks that

  the example board's picture.png given as the screen is refused with the
    content tool's own line ("picture.png: not an ANSI text file (it starts
    like a PNG picture)", bbstro-content board-screen on the same file),
    beside its input and in #errors;
  while a file is refused, Save is off with the reason beside it ("a file
    is refused: take it out with Ours or give a good one"; for two files,
    "2 files are refused: ..."), and bbstroMaker.build() rejects with an
    Error naming the refused files (each as the file given and the board's
    file it was given as) and carrying their lines; once Ours has taken each
    out, Save is on again, its reason gone, and build() gives the page;
  a Save clicked, or a build() asked for, right after a refused file is
    picked and before the maker has judged it, saves nothing and rejects:
    they wait for the file's verdict;
  a "Saved ..." line goes when a file changes: a file picked, Ours, a
    handle typed into its field;
  each file input shows the name of the file it took (or "typed in", or
    "none"), never the browser's own "No file chosen": the browser's input
    lies unseen over our own "Choose a file" button, where a click reaches
    it, and is emptied after each file.

Exits 0 when all holds, 1 on a failure (one line saying what), 77 (skipped)
with one line when a tool is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import BOARD, NATIVE, ROOT, fail, need_browser_tools, run  # noqa: E402

from web_test import WEB  # noqa: E402
MAKER = os.path.join(WEB, "bbstro-maker.html")
CONTENT_TOOL = os.path.join(NATIVE, "tools", "bbstro-content")
# The file inputs by kind (picture, screen, music, lines, handle).
INPUTS = ["picture", "screen", "music", "lines-file", "handle-file"]
PICTURE, SCREEN, MUSIC, LINES, HANDLE = range(5)
REASON = "a file is refused: take it out with Ours or give a good one"
REASON_TWO = "2 files are refused: take them out with Ours or give good ones"

need_browser_tools(pil=False)
import chromium  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

work = tempfile.mkdtemp(prefix="bbstro-maker-save-test-")
downloads = os.path.join(work, "downloads")


def prepare():
    run(["bash", os.path.join(ROOT, "scripts", "build-web.sh"), "--no-install"], what="scripts/build-web.sh")
    if not os.path.isfile(MAKER):
        fail("scripts/build-web.sh wrote no " + MAKER)
    run(["cmake", "--build", NATIVE, "-j8", "--target", "bbstro-content"], what="building bbstro-content")


def native_line(path, *command):
    """bbstro-content's refusal of the file at path (the command's arguments
    before its output), with the file's name in place of its path, as the
    maker says it."""
    done = subprocess.run([CONTENT_TOOL, *command, os.path.join(work, "native-out")], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    prefix = "bbstro-content: " + path + ": "
    if done.returncode != 1 or not done.stderr.startswith(prefix):
        fail("bbstro-content %s: status %d, %r" % (" ".join(command), done.returncode, done.stderr))
    return os.path.basename(path) + ": " + done.stderr[len(prefix):].rstrip("\n")


def wait_for(driver, script, what, seconds=20, *args):
    deadline = time.monotonic() + seconds
    while True:
        value = driver.execute_script(script, *args)
        if value:
            return value
        if time.monotonic() > deadline:
            fail("%s: not so after %d s" % (what, seconds))
        time.sleep(0.02)


def settled(driver, what):
    wait_for(driver, "return bbstroMaker.ready && !bbstroMaker.pending", what)


def give(driver, kind, path):
    """Puts a file into the kind's input, as the sysop picks it."""
    driver.find_element(By.ID, INPUTS[kind]).send_keys(path)


def ours(driver, kind):
    driver.find_element(By.CSS_SELECTOR, "fieldset[data-kind=\"%d\"] button.clear" % kind).click()


# What build() does: {"page": its length} or {"error", "refused"}.
BUILD = """
const done = arguments[arguments.length - 1];
bbstroMaker.build().then((page) => done({page: page.length}),
                         (e) => done({error: String(e && e.message), refused: e && e.refused || null}));
"""

# The page's Save, its reason, the line beside it and the refused lines.
SAVE_STATE = """
return {disabled: document.getElementById('save').disabled,
        reason: (document.getElementById('save-off') || {textContent: null}).textContent,
        status: document.getElementById('status').textContent,
        errors: bbstroMaker.errors,
        listed: Array.from(document.getElementById('errors').children).map((e) => e.textContent)};
"""


def save_state(driver):
    return driver.execute_script(SAVE_STATE)


def shown_beside(driver, kind):
    """The state line and the name beside the kind's input, with its class."""
    return driver.execute_script(
        "const box = document.querySelector('fieldset[data-kind=\"' + arguments[0] + '\"]');"
        "const chosen = box.querySelector('.chosen') || {textContent: null, className: null};"
        "return [box.querySelector('.state').textContent, chosen.textContent, chosen.className];", kind)


def saved_files():
    return sorted(os.listdir(downloads))


def save_and_wait(driver, what):
    """Clicks Save; the name of the file it downloaded, its length in
    characters and the line beside Save. The file is taken away, so that the
    next Save's has the same name."""
    before = saved_files()
    driver.find_element(By.ID, "save").click()
    status = wait_for(driver, "const t = document.getElementById('status').textContent; "
                      "return t.startsWith('Saved ') ? t : null", what + ": the Saved line")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        new = [n for n in saved_files() if n not in before and not n.endswith(".crdownload")]
        if new:
            time.sleep(0.2)
            with open(os.path.join(downloads, new[0]), encoding="utf-8") as f:
                size = len(f.read())
            os.remove(os.path.join(downloads, new[0]))
            return new[0], size, status
        time.sleep(0.05)
    fail("%s: Save downloaded nothing (%s)" % (what, saved_files()))


def inputs_unseen(driver):
    """Each file input lies unseen over our own button, where a click reaches
    it, and shows the name beside it."""
    found = driver.execute_script("""
        return arguments[0].map((id) => {
          const input = document.getElementById(id), pick = input.parentElement;
          const chosen = document.getElementById(id + '-chosen');
          pick.scrollIntoView({block: 'center'});
          const r = input.getBoundingClientRect(), p = pick.getBoundingClientRect();
          const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          return {id, opacity: getComputedStyle(input).opacity, pick: pick.className,
                  label: (pick.querySelector('span') || {}).textContent, hit: hit === input,
                  covers: Math.abs(r.left - p.left) < 1 && Math.abs(r.right - p.right) < 1 &&
                          Math.abs(r.top - p.top) < 1 && Math.abs(r.bottom - p.bottom) < 1 && r.width > 20,
                  chosen: chosen ? chosen.textContent : null};
        });""", INPUTS)
    for f in found:
        if f["opacity"] != "0" or f["pick"] != "pick" or f["label"] != "Choose a file" or not f["covers"] or \
                not f["hit"]:
            fail("the file input %s is not our own button with the browser's unseen over it: %r" % (f["id"], f))
    return [f["chosen"] for f in found]


def refused_while_off(driver):
    png = os.path.join(BOARD, "picture.png")
    line = native_line(png, "board-screen", png)
    if line != "picture.png: not an ANSI text file (it starts like a PNG picture)":
        fail("bbstro-content refuses a PNG as the screen with %r" % line)

    driver.get("file://" + MAKER)
    wait_for(driver, "return window.bbstroMaker && bbstroMaker.ready", "the maker's tools loaded")
    settled(driver, "the maker's first preview")
    state = save_state(driver)
    if state["disabled"] or state["reason"] or state["errors"]:
        fail("the maker opens with Save %r" % state)
    if inputs_unseen(driver) != ["none"] * 5:
        fail("with no file given, the inputs show %r" % inputs_unseen(driver))

    # The example's picture given as the screen.
    give(driver, SCREEN, png)
    settled(driver, "a PNG given as the screen")
    state = save_state(driver)
    beside = shown_beside(driver, SCREEN)
    if state["errors"] != [line] or state["listed"] != [line] or beside != [line, "picture.png", "chosen refused"]:
        fail("a PNG as the screen: the maker says %r, beside its input %r; the content tool %r" %
             (state["errors"], beside, line))
    if not state["disabled"] or state["reason"] != REASON:
        fail("a PNG as the screen refused, yet Save is %r" % state)
    built = driver.execute_async_script(BUILD)
    if "error" not in built or "picture.png as screen.ans" not in built["error"] or REASON not in built["error"] or \
            built["refused"] != [line]:
        fail("build() with a PNG as the screen refused gives %r" % built)
    print("a PNG as the screen: refused (%s); Save off beside %r; build() rejects: %s" %
          (line, state["reason"], built["error"]))

    # A second refused file: both named.
    bad_lines = os.path.join(work, "lines.txt")
    with open(os.path.join(BOARD, "lines.txt"), encoding="ascii") as f:
        lines = f.read().split("\n")
    lines[4] = "FiDo + QWK 22"
    with open(bad_lines, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    lines_line = native_line(bad_lines, "ad-lines", "board-lines", bad_lines, "board-handle",
                             os.path.join(BOARD, "handle.txt"))
    give(driver, LINES, bad_lines)
    settled(driver, "a lines.txt with a long line")
    state = save_state(driver)
    if state["errors"] != [line, lines_line] or not state["disabled"] or state["reason"] != REASON_TWO:
        fail("two files refused: %r" % state)
    built = driver.execute_async_script(BUILD)
    if "error" not in built or "(picture.png as screen.ans, lines.txt)" not in built["error"] or \
            REASON_TWO not in built["error"] or built["refused"] != state["errors"]:
        fail("build() with two files refused gives %r" % built)
    print("two files refused: Save off beside %r; build() rejects: %s" % (state["reason"], built["error"]))

    # Ours takes each out; Save comes back once none is left.
    ours(driver, SCREEN)
    settled(driver, "the screen back to ours")
    state = save_state(driver)
    if not state["disabled"] or state["reason"] != REASON or len(state["errors"]) != 1:
        fail("one file still refused, Save is %r" % state)
    built = driver.execute_async_script(BUILD)
    if "error" not in built or "(lines.txt)" not in built["error"]:
        fail("build() with the lines still refused gives %r" % built)
    ours(driver, LINES)
    settled(driver, "the lines back to ours")
    state = save_state(driver)
    if state["disabled"] or state["reason"] or state["errors"] or state["listed"]:
        fail("with no file refused, Save is %r" % state)
    built = driver.execute_async_script(BUILD)
    if "page" not in built or built["page"] < 100000:
        fail("build() with nothing refused gives %r" % built)
    if saved_files():
        fail("something was saved while files were refused: %s" % saved_files())
    print("Ours took both out: Save on, no reason, build() gives the page (%d characters)" % built["page"])


# Picks the file (bytes given as a string of code points below 256) into
# the kind's input the way the browser does, then at once clicks Save or
# calls build(), before the maker has read the file.
PICK_THEN = """
const [id, name, latin1, then] = arguments;
const done = arguments[arguments.length - 1];
const bytes = Uint8Array.from(latin1, (c) => c.charCodeAt(0));
const data = new DataTransfer();
data.items.add(new File([bytes], name));
const input = document.getElementById(id);
input.files = data.files;
input.dispatchEvent(new Event('change', {bubbles: true}));
if (then === 'save') {
  document.getElementById('save').click();
  done(null);
} else {
  bbstroMaker.build().then((page) => done({page: page.length}),
                           (e) => done({error: String(e && e.message), refused: e && e.refused || null}));
}
"""


def save_waits_for_the_verdict(driver):
    with open(os.path.join(BOARD, "picture.png"), "rb") as f:
        png = f.read().decode("latin1")
    for then in ("save", "build"):
        ours(driver, SCREEN)
        settled(driver, "the screen ours")
        before = saved_files()
        got = driver.execute_async_script(PICK_THEN, INPUTS[SCREEN], "picture.png", png, then)
        settled(driver, "the PNG picked just before %s, judged" % then)
        time.sleep(0.5)  # a download, were there one, would have started
        state = save_state(driver)
        if then == "build" and ("error" not in got or "picture.png as screen.ans" not in got["error"]):
            fail("build() asked for right after a PNG was picked as the screen gives %r" % got)
        if saved_files() != before or state["status"].startswith("Saved") or not state["disabled"] or \
                state["reason"] != REASON:
            fail("%s right after a PNG was picked as the screen: saved %s, the page says %r" %
                 (then, [n for n in saved_files() if n not in before], state))
    print("Save clicked and build() asked for right after a refused file was picked: they wait for its verdict, "
          "nothing saved")
    ours(driver, SCREEN)
    settled(driver, "the screen ours again")


def saved_line_goes(driver):
    """The Saved line goes with each kind of change; the names beside the
    inputs."""
    for kind, name in ((PICTURE, "picture.png"), (SCREEN, "screen.ans"), (MUSIC, "music.hsc"),
                       (LINES, "lines.txt")):
        give(driver, kind, os.path.join(BOARD, name))
    settled(driver, "four of the example's files taken")
    shown = inputs_unseen(driver)
    if shown != ["picture.png", "screen.ans", "music.hsc", "lines.txt", "none"]:
        fail("the inputs show %r beside them" % shown)
    if driver.execute_script("return arguments[0].map((id) => document.getElementById(id).value)", INPUTS) != [""] * 5:
        fail("the browser's inputs are not emptied after each file")
    if any(shown_beside(driver, kind)[2] != "chosen" for kind in range(4)):
        fail("a taken file's name is shown as refused")

    changes = [
        ("the handle file picked", lambda: give(driver, HANDLE, os.path.join(BOARD, "handle.txt")), "handle.txt"),
        ("Ours on the handle", lambda: ours(driver, HANDLE), "none"),
        ("a handle typed", lambda: driver.find_element(By.ID, "handle").send_keys("TyPE/iN!\t"), "typed in"),
    ]
    for what, change, beside in changes:
        saved, size, status = save_and_wait(driver, "before " + what)
        if saved != "night-harbor.html" or status != "Saved night-harbor.html (%s bytes)." % format(size, ","):
            fail("Save says %r, and saved %s of %d characters" % (status, saved, size))
        change()
        wait_for(driver, "return document.getElementById('status').textContent === '' && !bbstroMaker.pending",
                 "the Saved line gone after " + what)
        if shown_beside(driver, HANDLE)[1] != beside:
            fail("after %s the handle's input shows %r" % (what, shown_beside(driver, HANDLE)[1]))
    if driver.execute_script("return bbstroMaker.taken[4]") != "handle.txt":
        fail("the typed handle was not taken")
    print("the Saved line goes when a file is picked, when Ours takes one out and when the handle is typed; "
          "the inputs show %r" % inputs_unseen(driver))


try:
    prepare()
    os.makedirs(downloads)
    driver = chromium.browser(work)
    try:
        driver.set_script_timeout(30)
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        refused_while_off(driver)
        save_waits_for_the_verdict(driver)
        saved_line_goes(driver)
    finally:
        driver.quit()
finally:
    shutil.rmtree(work, ignore_errors=True)
print("PASS")
