"""Scripts the tests and the benchmarks run inside the pages, in one place
(they are given to a browser's run(), as Selenium's execute_script takes
them).
"""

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


# Blocks the page's main thread for arguments[0] ms once a second, as a busy
# machine would, until clearInterval(window.busyTimer).
BUSY_MAIN_THREAD = """
const ms = arguments[0];
window.busyTimer = setInterval(() => { const t = performance.now(); while (performance.now() - t < ms); }, 1000);
"""


# Run before a page's own scripts: the page as a browser without OffscreenCanvas
# meets it, so that it runs the show on its main thread (its "page" form).
PAGE_FORM = "delete window.OffscreenCanvas; delete HTMLCanvasElement.prototype.transferControlToOffscreen;"
