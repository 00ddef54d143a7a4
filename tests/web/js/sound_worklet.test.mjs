// The page's sound in its worklet form (web/js/sound.js with
// js/fm_worklet.js on the audio thread): which form a run takes, what goes
// to the worklet's node (the writes with their absolute screen times, the
// clock, a register image after writes were dropped) and the counts it
// reports back, with an AudioContext and an AudioWorkletNode made here.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { bbstroSound } = require("../../../web/js/sound.js");

const RATE = 49716;
const ORIGIN = 1.7e12;

class FakeContext {
  constructor(options) {
    this.sampleRate = options.sampleRate;
    this.state = "suspended";
    this.currentTime = 0;
    this.destination = {};
    this.outputLatency = 0.02;
    this.baseLatency = 0.01;
    this.handlers = [];
    this.modules = [];
    this.output = { contextTime: 0, performanceTime: 0 };
    this.audioWorklet = { addModule: (url) => { this.modules.push(url); return FakeContext.moduleAnswer(); } };
    FakeContext.last = this;
  }
  addEventListener(kind, f) { if (kind === "statechange") this.handlers.push(f); }
  become(state) { this.state = state; for (const f of this.handlers) f(); }
  suspend() { this.become("suspended"); return Promise.resolve(); }
  resume() { return Promise.resolve(); }
  getOutputTimestamp() { return this.output; }
}
FakeContext.moduleAnswer = () => Promise.resolve();

class FakeNode {
  constructor(context, name, options) {
    this.context = context;
    this.name = name;
    this.options = options;
    this.posted = [];
    this.port = { postMessage: (m, transfer) => this.posted.push({ m, transfer }), onmessage: null };
    FakeNode.last = this;
  }
  connect(to) { this.connectedTo = to; }
}

const WASM = new Uint8Array([0, 97, 115, 109]).buffer;

function setup({ worklet = true, wasm = () => Promise.resolve(WASM), outputClock } = {}) {
  const t = { wall: 100, note: "", active: true };
  t.sound = bbstroSound({
    rate: RATE, lead: 0.25, AudioContext: FakeContext, now: () => t.wall * 1000,
    say: (text) => { t.note = text; }, unsay: () => { t.note = ""; }, note: () => t.note, active: () => t.active,
    refused: () => {}, AudioWorkletNode: worklet ? FakeNode : undefined, fmWasm: wasm,
    workletSource: "registerProcessor('bbstro-fm', class {});", timeOrigin: ORIGIN, leadMs: 8, outputClock,
  });
  return t;
}

// Made and running, its clock moved, the worklet's module and node made.
async function running(t) {
  FakeNode.last = null;
  t.sound.make(true);
  const ctx = FakeContext.last;
  ctx.become("running");
  ctx.currentTime = 1;
  ctx.output = { contextTime: 0.95, performanceTime: t.wall * 1000 - 10 };
  for (let i = 0; i < 5; i++) await Promise.resolve();
  await new Promise((r) => setTimeout(r, 0));
  return ctx;
}

const kinds = (node) => node.posted.map((p) => p.m.kind);

test("a page with AudioWorklet and the chip runs the worklet form; without either, the schedule", async () => {
  for (const [what, options, form] of [["both", {}, "worklet"], ["no AudioWorkletNode", { worklet: false }, "schedule"],
                                       ["no chip", { wasm: null }, "schedule"]]) {
    const t = setup(options);
    t.sound.make(true);
    t.sound.restart();
    assert.equal(t.sound.form, form, what);
    assert.equal(t.sound.stats.form, form, what);
  }
});

test("the node plays the chip's bytes from a data: module of the worklet's own text, into the output", async () => {
  const t = setup();
  const ctx = await running(t);
  assert.equal(ctx.modules.length, 1);
  assert.match(ctx.modules[0], /^data:text\/javascript;base64,/);
  assert.equal(Buffer.from(ctx.modules[0].split(",")[1], "base64").toString(), "registerProcessor('bbstro-fm', class {});");
  const node = FakeNode.last;
  assert.equal(node.name, "bbstro-fm");
  assert.equal(node.options.processorOptions.wasm, WASM);
  assert.equal(node.options.processorOptions.leadMs, 8);
  assert.deepEqual(node.options.outputChannelCount, [1]);
  assert.equal(node.connectedTo, ctx.destination);
});

test("writes go to the worklet transferred, with their screen time made absolute, after a clock reading", async () => {
  const t = setup();
  const ctx = await running(t);
  t.sound.restart();
  const node = FakeNode.last;
  const w = new Float64Array([1000, 0xA0, 0x41, 2000, 0xB0, 0x32]);
  t.sound.fmWrites(w, 16e6, 5016);
  assert.deepEqual(kinds(node), ["restart", "clock", "writes"]);
  const clock = node.posted[1].m;
  assert.equal(clock.contextTime, 0.95);
  assert.equal(clock.performanceTime, ORIGIN + t.wall * 1000 - 10);
  // The render-ahead: the current time less the time heard, less the time since it was heard.
  assert.ok(Math.abs(clock.aheadMs - 40) < 1e-6, clock.aheadMs);
  const writes = node.posted[2];
  assert.deepEqual(Array.from(writes.m.writes), [1000, 0xA0, 0x41, 2000, 0xB0, 0x32]);
  assert.equal(writes.m.until, 16e6);
  assert.equal(writes.m.shownAt, ORIGIN + 5016);
  assert.deepEqual(writes.transfer, [writes.m.writes.buffer]);
  // The clock again only after a quarter of a second.
  t.sound.fmWrites(new Float64Array(0), 32e6, 5032);
  assert.deepEqual(kinds(node).slice(3), ["writes"]);
  t.wall += 0.3;
  t.sound.fmWrites(new Float64Array(0), 48e6, 5048);
  assert.deepEqual(kinds(node).slice(4), ["clock", "writes"]);
  assert.equal(ctx.state, "running");
});

test("without outputClock the clock is the current time heard now: the output's latency and timestamp unread", async () => {
  const t = setup({ outputClock: false });
  const ctx = await running(t);
  let reads = 0;
  Object.defineProperty(ctx, "outputLatency", { get() { reads++; return 0.02; } });
  ctx.getOutputTimestamp = () => { reads++; return ctx.output; };
  ctx.currentTime = 1.5;
  t.sound.restart();
  const node = FakeNode.last;
  t.sound.fmWrites(new Float64Array([1000, 0xA0, 0x41]), 16e6, 5016);
  t.sound.tick();
  assert.deepEqual(kinds(node), ["restart", "clock", "writes"]);
  assert.deepEqual(node.posted[1].m, { kind: "clock", contextTime: 1.5, performanceTime: ORIGIN + t.wall * 1000,
                                       aheadMs: 0 });
  assert.equal(reads, 0);
});

test("while the context does not run writes are dropped and counted; the first played start from the registers", async () => {
  const t = setup();
  const ctx = await running(t);
  t.sound.restart();
  const node = FakeNode.last;
  ctx.become("suspended");
  t.sound.fmWrites(new Float64Array([1000, 0xA0, 0x41, 2000, 0xB0, 0x32]), 20e6, 5020);
  t.sound.fmWrites(new Float64Array([25e6, 0xA0, 0x57]), 40e6, 5040);
  assert.deepEqual(kinds(node), ["restart"]);
  assert.equal(t.sound.stats.dropped, Math.floor((40e6 * RATE) / 1e9));
  ctx.become("running");
  ctx.currentTime = 2;
  t.sound.fmWrites(new Float64Array([45e6, 0xB0, 0x12]), 60e6, 5060);
  const writes = node.posted.find((p) => p.m.kind === "writes").m;
  // The image at the last dropped machine time (the registers not 0, in
  // order), then the new writes.
  assert.deepEqual(Array.from(writes.writes), [40e6, 0xA0, 0x57, 40e6, 0xB0, 0x32, 45e6, 0xB0, 0x12]);
  t.sound.fmWrites(new Float64Array([65e6, 0xB0, 0x32]), 80e6, 5080);
  assert.deepEqual(Array.from(node.posted.filter((p) => p.m.kind === "writes")[1].m.writes), [65e6, 0xB0, 0x32]);
});

test("messages before the node is there wait for it, in order", async () => {
  const t = setup();
  let finish;
  FakeContext.moduleAnswer = () => new Promise((r) => { finish = r; });
  FakeNode.last = null;
  try {
    t.sound.make(true);
    const ctx = FakeContext.last;
    ctx.become("running");
    ctx.currentTime = 1;
    t.sound.restart();
    t.sound.fmWrites(new Float64Array([1, 0x20, 1]), 16e6, 16);
    t.sound.fmWrites(new Float64Array([17e6, 0x20, 2]), 32e6, 32);
    await new Promise((r) => setTimeout(r, 0));
    assert.equal(FakeNode.last, null);
    finish();
    await new Promise((r) => setTimeout(r, 0));
    const node = FakeNode.last;
    assert.deepEqual(kinds(node), ["restart", "clock", "writes", "writes"]);
    assert.deepEqual(node.posted.filter((p) => p.m.kind === "writes").map((p) => p.m.until), [16e6, 32e6]);
  } finally {
    FakeContext.moduleAnswer = () => Promise.resolve();
  }
});

test("a worklet that cannot start says why, and the next run takes the schedule form", async () => {
  const t = setup();
  FakeContext.moduleAnswer = () => Promise.reject(new Error("refused by the policy"));
  try {
    t.sound.make(true);
    t.sound.restart();
    assert.equal(t.sound.form, "worklet");
    await new Promise((r) => setTimeout(r, 0));
    assert.match(t.sound.stats.fault, /refused by the policy/);
    t.sound.restart();
    assert.equal(t.sound.form, "schedule");
  } finally {
    FakeContext.moduleAnswer = () => Promise.resolve();
  }
});

test("the worklet's reports are the contract's counts, adding up over runs; playing follows the audio clock", async () => {
  const t = setup();
  const ctx = await running(t);
  t.sound.restart();
  const node = FakeNode.last;
  node.port.onmessage({ data: { kind: "stats", made: 1000, index: 1200, late: 3, gaps: 1, firstPlayed: 200,
                                lagMs: 30.5, time: 1 } });
  const s = t.sound.stats;
  assert.deepEqual([s.samples, s.gaps, s.late, s.lagMs, s.firstPlayed], [1000, 1, 3, 30.5, 200]);
  ctx.currentTime = 1.5;
  assert.equal(s.playing, 1200 + 0.5 * RATE);
  t.sound.restart();
  assert.equal(s.late, 0);
  assert.equal(s.lagMs, null);
  node.port.onmessage({ data: { kind: "stats", made: 10, index: 10, late: 0, gaps: 0, firstPlayed: 0, lagMs: 20,
                                time: 2 } });
  assert.deepEqual([s.samples, s.gaps], [1010, 1]);
});
