// The show's worker form (web/js/show_worker.js): the page hands its canvas
// over only once the worker says it can draw, answers each snapshot with
// its own frame, and the worker holds a run asked for before its runtime is
// ready, wakes the show at no frame while the page is hidden and sends the
// FM chip's writes to the worklet's port.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pageModules } from "../../../web/build/page_files.mjs";

const { bbstroShowWorker, bbstroWorkerHost } = pageModules("base64", "content", "drawing", "show_worker");

// A Worker that records what the page posts, and lets the test answer.
class FakeWorker {
  static made = [];
  constructor(url) {
    this.url = url;
    this.posted = [];
    this.terminated = false;
    FakeWorker.made.push(this);
  }
  postMessage(m, moved) { this.posted.push({ m, moved: moved || [] }); }
  terminate() { this.terminated = true; }
  answer(m) { this.onmessage({ data: m }); }
}

const tick = () => new Promise((resolve) => setImmediate(resolve));

async function pageSide() {
  FakeWorker.made = [];
  globalThis.Worker = FakeWorker;
  const canvas = { given: 0, transferControlToOffscreen() { this.given++; return { offscreen: true }; } };
  const heard = { can: [], frames: [], writes: [], ended: [], spent: 0 };
  const host = await bbstroWorkerHost({
    canvas, wasm: Promise.resolve("module"), content: "QUJD", runtime: Promise.resolve("/* the runtime */"),
    parts: [bbstroShowWorker], can: (ok) => heard.can.push(ok), ready() {}, frame: (m) => heard.frames.push(m),
    writes: (m) => heard.writes.push(m), ended: (m) => heard.ended.push(m),
    spent: (ms) => { heard.spent += ms; },
  });
  await tick();
  return { host, canvas, heard, worker: FakeWorker.made[0] };
}

test("the page hands its canvas over only when the worker can draw, else ends the worker", async () => {
  for (const can of [true, false]) {
    const { canvas, heard, worker } = await pageSide();
    assert.equal(worker.posted[0].m.kind, "init");
    assert.equal(worker.posted[0].m.wasm, "module");
    assert.equal(worker.posted[0].m.content, "QUJD");
    worker.answer({ kind: "can", can });
    assert.deepEqual(heard.can, [can]);
    assert.equal(canvas.given, can ? 1 : 0);
    const given = worker.posted.find((p) => p.m.kind === "canvas");
    assert.equal(!!given, can);
    if (can) assert.deepEqual(given.moved, [given.m.canvas]);
    assert.equal(worker.terminated, !can);
    // A second answer changes nothing.
    worker.answer({ kind: "can", can: !can });
    assert.deepEqual(heard.can, [can]);
    assert.equal(canvas.given, can ? 1 : 0);
  }
});

test("each snapshot resolves with the worker's answer to it, in whatever order they come", async () => {
  const { host, worker } = await pageSide();
  worker.answer({ kind: "can", can: true });
  const first = host.snapshot(), second = host.snapshot();
  const asked = worker.posted.filter((p) => p.m.kind === "snapshot").map((p) => p.m.id);
  assert.equal(asked.length, 2);
  worker.answer({ kind: "snapshot", id: asked[1], shot: { retrace: 8 } });
  worker.answer({ kind: "snapshot", id: asked[0], shot: { retrace: 7 } });
  assert.deepEqual(await first, { retrace: 7 });
  assert.deepEqual(await second, { retrace: 8 });
});

test("the worker's messages reach the page's hooks, the mirror with each", async () => {
  const { heard, worker } = await pageSide();
  worker.answer({ kind: "can", can: true });
  const writes = new Float64Array([5, 0xB0, 0x20]);
  worker.answer({ kind: "writes", writes, until: 10, shownAt: 250, from: 0, retrace: 3 });
  worker.answer({ kind: "ended", code: 0, row: 22 });
  assert.deepEqual(heard.frames.map((m) => m.kind), ["writes", "ended"]);
  assert.equal(heard.writes[0].writes, writes);
  assert.deepEqual(heard.ended.map((m) => [m.code, m.row]), [[0, 22]]);
});

// The worker's global: what it posts, its animation frames run by the test.
function workerScope({ frames = true, offscreen = true } = {}) {
  const scope = { posted: [], callbacks: [] };
  scope.moved = [];
  scope.postMessage = (m, moved) => { scope.posted.push(m); scope.moved.push(moved); };
  if (frames) scope.requestAnimationFrame = (f) => scope.callbacks.push(f);
  globalThis.OffscreenCanvas = offscreen === null ? undefined : class {
    getContext() { return offscreen ? { putImageData() {}, drawImage() {} } : null; }
  };
  globalThis.ImageData = class {};
  bbstroShowWorker(scope);
  scope.frame = (t) => {
    const f = scope.callbacks.splice(0);
    f.forEach((cb) => cb(t));
  };
  scope.send = (m) => scope.onmessage({ data: m });
  return scope;
}

test("the worker says it can draw only with animation frames and an OffscreenCanvas with a 2D context", () => {
  const cases = [
    [{ frames: true, offscreen: true }, true],
    [{ frames: false, offscreen: true }, false],
    [{ frames: true, offscreen: false }, false],
    [{ frames: true, offscreen: null }, false],
  ];
  for (const [given, can] of cases) {
    const scope = workerScope(given);
    assert.deepEqual(scope.posted[0], { kind: "can", can }, JSON.stringify(given));
  }
});

// The runtime's exports as the worker calls them.
function runtimeIn(scope, runs) {
  const Module = scope.Module;
  Module.HEAPU8 = new Uint8Array(64);
  Module._bbstro_page_content_buffer = () => 0;
  Module._bbstro_page_load = () => 0;
  Module._bbstro_page_run = () => runs.push(0);
  Module._bbstro_page_run_from = (phase) => runs.push(phase);
}

test("a run asked for before the runtime is ready starts once it is, with the keys pressed meanwhile", () => {
  const scope = workerScope();
  const runs = [];
  scope.send({ kind: "init", wasm: "module", content: "QUJD", origin: performance.timeOrigin });
  scope.send({ kind: "run", phase: 2 });
  scope.send({ kind: "key", key: { code: "Space", key: " ", mods: 0 }, at: 1 });
  runtimeIn(scope, runs);
  assert.deepEqual(runs, []);
  scope.Module.onRuntimeInitialized();
  assert.deepEqual(runs, [2]);
  assert.deepEqual(scope.posted.find((m) => m.kind === "ready").fault, null);
  assert.equal(scope.bbstroPage.hasKey(), true);
  assert.deepEqual(scope.bbstroPage.takeKey(), { code: "Space", key: " ", mods: 0 });
  assert.equal(scope.bbstroPage.takeKey(), null);
  // Once ready, a run starts at once; phase 0 from the start.
  scope.send({ kind: "run", phase: 0 });
  assert.deepEqual(runs, [2, 0]);
});

test("a hidden page wakes the show at no frame; shown again, the next frame wakes it", async () => {
  const scope = workerScope();
  scope.send({ kind: "canvas", canvas: new OffscreenCanvas() });
  let woken = null;
  scope.bbstroPage.nextFrame().then((t) => { woken = t; });
  scope.send({ kind: "visible", visible: false });
  scope.frame(1000);
  scope.frame(1016);
  await tick();
  assert.equal(woken, null);
  scope.send({ kind: "visible", visible: true });
  scope.frame(1032);
  await tick();
  // The frame's time plus the refresh interval seen between frames.
  assert.equal(woken, 1032 + 16);
});

test("the FM chip's writes go to the page transferred, on the absolute clock", () => {
  const scope = workerScope();
  const writes = new Float64Array([5, 0xB0, 0x20]);
  scope.bbstroPage.fmWrites(writes, 10, 250, 0);
  const m = scope.posted.at(-1);
  assert.deepEqual(m, { kind: "writes", writes, until: 10, shownAt: performance.timeOrigin + 250, from: 0 });
  assert.deepEqual(scope.moved.at(-1), [writes.buffer]);
});
