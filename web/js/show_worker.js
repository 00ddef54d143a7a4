// The show in a Web Worker, drawing into the page's canvas through an
// OffscreenCanvas on the worker's own animation frames, off the page's
// main thread (docs/architecture.md: the worker form, its messages).
//
//   bbstroShowWorker(scope)   runs in the worker (scope: its global); the
//                             worker's script is this function's source,
//                             drawing.js's and content.js's, then the runtime's
//   bbstroWorkerHost(env)     the page's side -> a promise of {run, key, visible, snapshot}
'use strict';

function bbstroShowWorker(scope) {
  const now = () => performance.now();
  // Not fmMs: the FM chip runs on the page's side (its audio thread, or its
  // main thread, which counts it), never here.
  const stats = { frames: 0, busyMs: 0, renderMs: 0, drawMs: 0, longestMs: 0, presented: 0, drawn: 0 };
  let origin = 0;             // the page's performance.timeOrigin
  let content = '';           // the bundle's text (base64)
  let drawing = null;
  let keys = [];
  let wake = null, wokenAt = null, lastFrameAt = null, refresh = 0;
  let visible = true;
  let pending = null;         // a run's phase asked for before the runtime was ready
  let ready = false;
  let firstShown = false;
  let graphics = false;       // a mode 13h frame presented in this run
  let news = {};              // what changed since the page last heard
  let gotModule;

  const post = (m, moved) => scope.postMessage(m, moved || []);
  function tell(kind, more) {
    const m = Object.assign({ kind, stats }, news, more);
    news = {};
    post(m);
  }

  // As the page's own loop (shell.html): the show runs to the time the
  // frame reaches the screen; a hidden page wakes it not at all, so that it
  // waits there and is re-anchored when it shows again.
  function frame(t) {
    scope.requestAnimationFrame(frame);
    if (lastFrameAt !== null && t - lastFrameAt > 2 && t - lastFrameAt < 40) {
      refresh = refresh ? 0.9 * refresh + 0.1 * (t - lastFrameAt) : t - lastFrameAt;
    }
    lastFrameAt = t;
    if (wake && visible) {
      const w = wake;
      wake = null;
      wokenAt = now();
      w(t + refresh);
    }
  }

  function ran() {
    if (wokenAt === null) return;
    const ms = now() - wokenAt;
    wokenAt = null;
    stats.frames++;
    stats.busyMs += ms;
    if (ms > stats.longestMs) stats.longestMs = ms;
  }

  function run(phase) {
    graphics = false;
    if (phase > 0) scope.Module._bbstro_page_run_from(phase);
    else scope.Module._bbstro_page_run();
  }

  scope.bbstroPage = {
    wasm: new Promise((resolve) => { gotModule = resolve; }),
    nextFrame() {
      ran();
      // Every frame: bbstro.retrace is the frame on the screen, as in the
      // page form (the sound's chunks, every 41 ms, would leave it behind
      // its picture by up to that much).
      tell('frame');
      return new Promise((resolve) => { wake = resolve; });
    },
    draw(memory, ptr, width, lines, top, bottom, left, right, first, height, retrace, mode) {
      drawing.draw(memory, ptr, width, lines, top, bottom, left, right, first, height, retrace, mode);
      this.same(retrace, mode);
    },
    same(retrace, mode) {
      drawing.same(retrace, mode);
      if (!firstShown) {
        firstShown = true;
        news.firstFrameAt = now() + performance.timeOrigin - origin;
      }
      if (mode === 19 && !graphics) {
        graphics = true;
        news.graphicsAt = now() + performance.timeOrigin - origin;
      }
      news.retrace = retrace;
      news.mode = mode;
      stats.presented++;
    },
    renderTime(ms) { stats.renderMs += ms; },
    // The chip's register writes go to the page's sound (which renders them
    // or hands them to its worklet).
    fmWrites(writes, until, shownAt, from) {
      post({ kind: 'writes', writes, until, shownAt: performance.timeOrigin + shownAt, from }, [writes.buffer]);
    },
    console(text) { news.console = (news.console || '') + text; },
    typed(at) { (news.typed = news.typed || []).push(at); },
    hasKey() { return keys.length > 0; },
    takeKey() { return keys.shift() || null; },
    ended(code, row) {
      ran();
      keys = [];
      tell('ended', { code, row });
    },
  };

  scope.onmessage = (e) => {
    const m = e.data;
    if (m.kind === 'key') {
      keys.push(m.key);
    } else if (m.kind === 'init') {
      origin = m.origin;
      content = m.content;
      gotModule(m.wasm);
    } else if (m.kind === 'canvas') {
      drawing = bbstroDrawing(m.canvas, stats, () => new OffscreenCanvas(1, 1), ImageData, now);
      scope.requestAnimationFrame(frame);
    } else if (m.kind === 'run') {
      if (ready) run(m.phase);
      else pending = m;
    } else if (m.kind === 'visible') {
      visible = m.visible;
    } else if (m.kind === 'snapshot') {
      const shot = drawing && drawing.snapshot();
      post({ kind: 'snapshot', id: m.id, shot }, shot ? [shot.rgba.buffer] : []);
    }
  };

  let can = typeof scope.requestAnimationFrame === 'function' && typeof OffscreenCanvas === 'function';
  try {
    can = can && !!new OffscreenCanvas(1, 1).getContext('2d');
  } catch (e) {
    can = false;
  }
  post({ kind: 'can', can });

  scope.Module = {
    onRuntimeInitialized() {
      const fault = bbstroLoadContent({ textContent: content }, scope.Module, () => {});
      content = '';
      ready = true;
      post({ kind: 'ready', fault });
      if (pending !== null) run(pending.phase);
      pending = null;
    },
  };
}

// The page's side. env: canvas (not yet drawn on), wasm (a promise of the
// module), content (the bundle's text), runtime (a promise of the runtime
// script's text), parts (the functions the worker's script is made of);
// hooks: can(ok) (whether the worker form runs), ready(), frame(m) (each
// message), writes(m), ended(m), spent(ms) (the main
// thread's time on a message). Null when no worker can be made.
function bbstroWorkerHost(env) {
  const snapshots = new Map();
  let snapshotId = 0;
  let worker;
  let settled = false;
  function give(ok) {
    if (settled) return;
    settled = true;
    if (!ok && worker) worker.terminate();
    env.can(ok);
  }
  return env.runtime.then((runtime) => {
    const text = '(function () {\n\'use strict\';\n' + env.parts.map(String).join('\n') +
                 '\nbbstroShowWorker(self);\n})();\n' + runtime;
    const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    try { worker = new Worker(url); } finally { URL.revokeObjectURL(url); }
    worker.onerror = (e) => {
      e.preventDefault();
      give(false);
    };
    worker.onmessage = (e) => {
      const t0 = performance.now();
      message(e.data);
      env.spent(performance.now() - t0);
    };
    const message = (m) => {
      if (m.kind === 'can') {
        if (m.can && !settled) {
          const offscreen = env.canvas.transferControlToOffscreen();
          worker.postMessage({ kind: 'canvas', canvas: offscreen }, [offscreen]);
        }
        give(m.can);
        return;
      }
      env.frame(m);
      if (m.kind === 'ready') env.ready(m.fault);
      else if (m.kind === 'ended') env.ended(m);
      else if (m.kind === 'writes') env.writes(m);
      else if (m.kind === 'snapshot') {
        snapshots.get(m.id)(m.shot);
        snapshots.delete(m.id);
      }
    };
    env.wasm.then((wasm) => {
      worker.postMessage({ kind: 'init', wasm, content: env.content, origin: performance.timeOrigin });
    });
    const post = (m, moved) => worker.postMessage(m, moved || []);
    return {
      run(phase) { post({ kind: 'run', phase }); },
      key(key) { post({ kind: 'key', key, at: performance.now() }); },
      visible(shown) { post({ kind: 'visible', visible: shown }); },
      snapshot() {
        const id = ++snapshotId;
        return new Promise((resolve) => {
          snapshots.set(id, resolve);
          post({ kind: 'snapshot', id });
        });
      },
    };
  }).catch(() => {
    give(false);
    return null;
  });
}

if (typeof module === "object") module.exports = { bbstroShowWorker, bbstroWorkerHost };
