// The worker's side of the maker: its calls into the core and its answers
// to the page, over a fake core (the real one: tests/web/maker_core_test.js)
// that keeps one byte a kind and fails where a test tells it to.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { makerCoreAnswer, makerCoreTake, makerWorkerServe } = require("../../../web/js/maker_core_calls.js");

// The fake core: its bundle is the magic byte 0xBB and then each kind's
// byte (0 for ours); a file is taken when its first byte is not 0xEE, else
// refused with "<name>: bad". fail: {take, bundle, malloc} to make those
// throw (or, malloc, give 0).
function fakeCore(fail = {}) {
  const heap = new Uint8Array(1 << 16);
  let top = 16;
  const kinds = [0, 0, 0, 0, 0];
  const core = { HEAPU8: heap, HEAPU32: new Uint32Array(heap.buffer), cleared: [], live: 0, defaults: null };
  const putString = (text) => {
    const at = core._malloc(text.length + 1);
    heap.set(new TextEncoder().encode(text), at);
    heap[at + text.length] = 0;
    return at;
  };
  let error = 0;
  Object.assign(core, {
    _malloc(n) {
      if (fail.malloc && n > 100) return 0;
      const at = top;
      top += (n + 7) & ~7;
      core.live++;
      return at;
    },
    _free() { core.live--; },
    lengthBytesUTF8: (s) => new TextEncoder().encode(s).length,
    stringToUTF8(s, at) { heap.set(new TextEncoder().encode(s), at); heap[at + core.lengthBytesUTF8(s)] = 0; },
    UTF8ToString(at) { let end = at; while (heap[end]) end++; return new TextDecoder().decode(heap.subarray(at, end)); },
    _maker_take(kind, at, length, nameAt) {
      if (fail.take) throw new Error("abort(" + fail.take + ")");
      if (heap[at] === 0xee) { error = putString(core.UTF8ToString(nameAt) + ": bad"); return 0; }
      kinds[kind] = heap[at];
      return 1;
    },
    _maker_too_large(size, nameAt, kind) {
      return putString(size > 1000 ? core.UTF8ToString(nameAt) + ": too large for kind " + kind : "");
    },
    _maker_clear(kind) { core.cleared.push(kind); kinds[kind] = 0; },
    _maker_error: () => error,
    _maker_largest_file: (kind) => 1000 * (kind + 1),
    _maker_defaults(at, length) {
      core.defaults = Array.from(heap.subarray(at, at + length));
      return length > 0 ? 1 : (error = putString("not a bundle"), 0);
    },
    _maker_bundle(sizeAt) {
      if (fail.bundle) throw new Error("abort(bundle)");
      if (!core.defaults) return 0;
      const at = core._malloc(6);
      heap.set([0xbb, ...kinds], at);
      core.HEAPU32[sizeAt >> 2] = 6;
      return at;
    },
  });
  return core;
}

// What a bundle says on the board's page, made up from its bytes; a picture
// block 0x99 is a bundle the reader refuses.
const describe = (core, bundle) => {
  if (bundle[1] === 0x99) throw new Error("not a content bundle");
  return { name: "board " + Array.from(bundle).join(",") };
};
const buffer = (...bytes) => Uint8Array.from(bytes).buffer;
const bundle = (a) => (a.bundle ? Array.from(new Uint8Array(a.bundle)) : null);

test("a file taken: no error, the bundle with its block, the memory given back", () => {
  const core = fakeCore();
  core._maker_defaults(0, 1);
  const live = core.live;
  const a = makerCoreAnswer(core, { id: 3, take: true, kind: 2, bytes: buffer(0x41, 0x42), name: "tune.hsc" }, describe);
  assert.deepEqual([a.id, a.error, bundle(a), a.facts], [3, null, [0xbb, 0, 0, 0x41, 0, 0],
                                                         { name: "board 187,0,0,65,0,0" }]);
  assert.equal(core.live - live, 1, "only the bundle's own block is left");
});

test("a file refused: the core's line, and ours in its place", () => {
  const core = fakeCore();
  core._maker_defaults(0, 1);
  makerCoreAnswer(core, { id: 1, take: true, kind: 1, bytes: buffer(0x41), name: "a.ans" }, describe);
  const a = makerCoreAnswer(core, { id: 2, take: true, kind: 1, bytes: buffer(0xee), name: "b.ans" }, describe);
  assert.deepEqual([a.error, bundle(a), core.cleared], ["b.ans: bad", [0xbb, 0, 0, 0, 0, 0], [1]]);
});

test("a file refused by its size, and a kind cleared: ours in its place", () => {
  const core = fakeCore();
  core._maker_defaults(0, 1);
  makerCoreAnswer(core, { id: 1, take: true, kind: 0, bytes: buffer(0x50), name: "p.png" }, describe);
  const big = makerCoreAnswer(core, { id: 2, tooLarge: true, kind: 0, size: 5000, name: "huge.png" }, describe);
  assert.deepEqual([big.error, bundle(big)], ["huge.png: too large for kind 0", [0xbb, 0, 0, 0, 0, 0]]);
  makerCoreAnswer(core, { id: 3, take: true, kind: 4, bytes: buffer(0x48), name: "handle.txt" }, describe);
  const cleared = makerCoreAnswer(core, { id: 4, clear: true, kind: 4 }, describe);
  assert.deepEqual([cleared.error, bundle(cleared), core.cleared], [null, [0xbb, 0, 0, 0, 0, 0], [0, 4]]);
});

test("a file the page refused: its line, and ours in place of the kind's last file", () => {
  const core = fakeCore();
  core._maker_defaults(0, 1);
  makerCoreAnswer(core, { id: 1, take: true, kind: 0, bytes: buffer(0x50), name: "p.png" }, describe);
  const line = "sky.jpg: this browser cannot open it as a picture";
  const a = makerCoreAnswer(core, { id: 2, refused: line, kind: 0, name: "sky.jpg" }, describe);
  assert.deepEqual([a.error, bundle(a), core.cleared], [line, [0xbb, 0, 0, 0, 0, 0], [0]]);
});

test("a core that fails on a file: the file refused with that said, the kind cleared", () => {
  const core = fakeCore({ take: "out of memory" });
  core._maker_defaults(0, 1);
  const a = makerCoreAnswer(core, { id: 5, take: true, kind: 0, bytes: buffer(1), name: "p.png" }, describe);
  assert.equal(a.error, "p.png: the maker's tools failed on it (abort(out of memory))");
  assert.deepEqual([bundle(a), core.cleared], [[0xbb, 0, 0, 0, 0, 0], [0]]);
});

test("a core that can make no bundle: the answer has none, the page keeps its own", () => {
  for (const core of [fakeCore({ bundle: true }), fakeCore()]) {   // failing, or before its defaults
    const a = makerCoreAnswer(core, { id: 6, clear: true, kind: 3 }, describe);
    assert.deepEqual([a.id, a.error, a.bundle], [6, null, null]);
  }
});

test("a bundle the reader refuses is not handed to the page: it keeps its own, the file's verdict stands", () => {
  const core = fakeCore();
  core._maker_defaults(0, 1);
  const a = makerCoreAnswer(core, { id: 8, take: true, kind: 0, bytes: buffer(0x99), name: "odd.png" }, describe);
  assert.deepEqual([a.id, a.error, a.bundle, a.facts], [8, null, null, null]);
});

test("a file the core's memory cannot hold is refused without the core reading it", () => {
  const core = fakeCore({ malloc: true });
  assert.equal(makerCoreTake(core, 0, new Uint8Array(5000), "huge.png"),
    "huge.png: too large for the memory this page may use");
});

// The worker's scope: what it posts, and the message it is sent.
function scope() {
  const s = { posted: [] };
  s.postMessage = (m, transfer) => s.posted.push({ m, transfer });
  s.send = (m) => s.onmessage({ data: m });
  return s;
}
const turn = () => new Promise((resolve) => setImmediate(resolve));

test("the worker starts the core on our bundle, says it is ready, then answers each request", async () => {
  const s = scope();
  const core = fakeCore();
  let options = null;
  makerWorkerServe(s, (o) => { options = o; return Promise.resolve(core); }, describe);
  s.send({ start: true, wasm: {}, ours: buffer(0xbb, 1, 2), kinds: 5 });
  await turn();
  assert.equal(typeof options.instantiateWasm, "function", "the core's WebAssembly comes from the page");
  assert.deepEqual(core.defaults, [0xbb, 1, 2]);
  const ready = s.posted[0];
  assert.deepEqual([ready.m.ready, ready.m.largest, bundle(ready.m)], [true, [1000, 2000, 3000, 4000, 5000],
                                                                     [0xbb, 0, 0, 0, 0, 0]]);
  assert.deepEqual(ready.m.facts, { name: "board 187,0,0,0,0,0" });
  assert.deepEqual(ready.transfer, [ready.m.bundle]);
  s.send({ id: 1, take: true, kind: 3, bytes: buffer(0x4c), name: "lines.txt" });
  const answer = s.posted[1];
  assert.deepEqual([answer.m.id, answer.m.error, bundle(answer.m), answer.m.facts],
                   [1, null, [0xbb, 0, 0, 0, 0x4c, 0], { name: "board 187,0,0,0,76,0" }]);
  assert.deepEqual(answer.transfer, [answer.m.bundle]);
});

test("the worker says why it failed when our bundle is refused or the core cannot be made", async () => {
  const refusing = scope();
  makerWorkerServe(refusing, () => Promise.resolve(fakeCore()), describe);
  refusing.send({ start: true, wasm: {}, ours: buffer(), kinds: 5 });
  const unmade = scope();
  makerWorkerServe(unmade, () => Promise.reject(new Error("no memory")), describe);
  unmade.send({ start: true, wasm: {}, ours: buffer(1), kinds: 5 });
  await turn();
  assert.deepEqual(refusing.posted.map((p) => p.m), [{ failed: "not a bundle" }]);
  assert.deepEqual(unmade.posted.map((p) => p.m), [{ failed: "no memory" }]);
});
