// The page's sound (web/js/sound.js): the schedule of the show's chunks on
// the audio clock, with the AudioContext and the wall clock made here, so
// that their time is the test's.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { bbstroSound, BBSTRO_SILENT } = require("../../../web/js/sound.js");

const RATE = 49716;
const LEAD = 0.25;
const N = 2048;                 // the page host's chunk
const CHUNK = N / RATE;         // its length in seconds
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a}, not ${b}`);

// An AudioContext whose clock, state and answers the test sets.
class FakeContext {
  constructor(options) {
    if (FakeContext.refuse) throw new Error("no audio output");
    this.sampleRate = options.sampleRate;
    this.state = "suspended";
    this.currentTime = 0;
    this.destination = {};
    this.started = [];          // {at, n}: each chunk's start on the clock and its samples
    this.handlers = [];
    this.resumeAnswer = () => Promise.resolve();
    FakeContext.last = this;
  }
  addEventListener(kind, f) { if (kind === "statechange") this.handlers.push(f); }
  become(state) {
    this.state = state;
    for (const f of this.handlers) f();
  }
  suspend() { this.become("suspended"); return Promise.resolve(); }
  resume() { return this.resumeAnswer(); }
  createBuffer(channels, n, rate) {
    assert.equal(channels, 1);
    assert.equal(rate, this.sampleRate);
    return { n, copyToChannel(samples) { this.samples = samples; } };
  }
  createBufferSource() {
    const source = { connect: (to) => assert.equal(to, this.destination),
                     start: (at) => this.started.push({ at, n: source.buffer.n }) };
    return source;
  }
}

// A sound as the page makes it, the show running; wall: the page's clock (s).
function setup({ active = true } = {}) {
  const t = { wall: 100, note: "", said: [], refused: 0, active };
  const sound = bbstroSound({
    rate: RATE, lead: LEAD, AudioContext: FakeContext, now: () => t.wall * 1000,
    say: (text) => { t.note = text; t.said.push(text); }, unsay: () => { t.note = ""; }, note: () => t.note,
    active: () => t.active, refused: () => { t.refused++; },
  });
  t.sound = sound;
  return t;
}

// Made, running and its clock moved: the sound flows.
async function flowing(t, clock = 1) {
  t.sound.make(true);
  const ctx = FakeContext.last;
  ctx.become("running");
  ctx.currentTime = clock;
  assert.ok(t.sound.flowing());
  return ctx;
}

const chunk = (n = N) => new Float32Array(n);

test("a steady stream is scheduled back to back, its newest chunk's end LEAD ahead of the clock", async () => {
  const t = setup();
  const ctx = await flowing(t);
  for (let i = 0; i < 20; i++) {
    t.sound.sound(chunk());
    const s = ctx.started[i];
    if (i === 0) near(s.at, 1 + LEAD - CHUNK, "the first chunk's start");
    else near(s.at, ctx.started[i - 1].at + CHUNK, `chunk ${i}'s start`);
    near(s.at + CHUNK - ctx.currentTime, LEAD, `chunk ${i}'s lead`);
    ctx.currentTime += CHUNK;
    t.wall += CHUNK;
  }
  assert.equal(t.sound.stats.gaps, 0);
  assert.equal(t.sound.stats.samples, 20 * N);
  assert.equal(t.sound.stats.firstPlayed, 0);
  assert.equal(t.sound.stats.dropped, 0);
});

test("the first chunk's lead is counted to its end, however long it is", async () => {
  for (const n of [256, N, 4 * N]) {
    const t = setup();
    const ctx = await flowing(t, 2);
    t.sound.sound(chunk(n));
    near(ctx.started[0].at + n / RATE, 2 + LEAD, `a chunk of ${n}`);
  }
  // One longer than the lead starts just after the clock, never before it.
  const t = setup();
  const ctx = await flowing(t, 2);
  t.sound.sound(chunk(RATE));
  near(ctx.started[0].at, 2 + 0.01, "a second's chunk");
});

// Each case: the clock and wall clock move by (clock, wall) seconds before
// the third chunk; whether that chunk starts the schedule anew (a gap).
for (const [what, clock, wall, gap] of [
  ["on time", CHUNK, CHUNK, false],
  ["late, the main thread held past the lead", 0.4, 0.4, true],
  ["just within the lead", LEAD - 0.02, LEAD - 0.02, false],
  ["far ahead, the clock stood while chunks came", 0, 0, false],
]) {
  test(`a chunk ${what}: ${gap ? "a gap, re-anchored LEAD ahead" : "no gap"}`, async () => {
    const t = setup();
    const ctx = await flowing(t);
    t.sound.sound(chunk());
    ctx.currentTime += CHUNK;
    t.wall += CHUNK;
    t.sound.sound(chunk());
    ctx.currentTime += clock;
    t.wall += wall;
    t.sound.sound(chunk());
    assert.equal(t.sound.stats.gaps, gap ? 1 : 0);
    const third = ctx.started[2].at;
    if (gap) near(third + CHUNK, ctx.currentTime + LEAD, "the new start's lead");
    else near(third, ctx.started[1].at + CHUNK, "the third chunk's start");
  });
}

test("chunks piling up ahead of a standing clock start anew once 0.25 s past the lead", async () => {
  const t = setup();
  const ctx = await flowing(t);
  let i = 0;
  while (t.sound.stats.gaps === 0 && i < 50) {
    t.sound.sound(chunk());
    i++;
  }
  assert.equal(t.sound.stats.gaps, 1);
  // The first chunk ends LEAD ahead, each next one CHUNK further: the first
  // to end more than 0.25 s past that is the one moved.
  assert.equal(i, Math.floor(0.25 / CHUNK) + 2);
  near(ctx.started[i - 1].at + CHUNK, ctx.currentTime + LEAD, "the new start's lead");
});

test("a clock that stands and then leaps: the leap is learned, up to 0.1 s, and the next start is that much further ahead", async () => {
  for (const [jump, leap] of [[0.06, 0.06 - CHUNK], [0.5, 0.1]]) {
    const t = setup();
    const ctx = await flowing(t);
    t.sound.sound(chunk());
    t.wall += CHUNK;                  // the clock stands a chunk's time
    t.sound.sound(chunk());
    t.wall += CHUNK;
    ctx.currentTime += jump;          // then leaps
    t.sound.sound(chunk());
    near(t.sound.leap, leap, `the leap after a jump of ${jump} s`);
    // A stall: the schedule starts anew, the leap added to the lead.
    ctx.currentTime += 1;
    t.wall += 1;
    const gaps = t.sound.stats.gaps;
    t.sound.sound(chunk());
    assert.equal(t.sound.stats.gaps, gaps + 1);
    near(ctx.started.at(-1).at + CHUNK, ctx.currentTime + LEAD + leap, `the lead after a jump of ${jump} s`);
  }
});

test("a context that comes to run later: chunks are dropped until it runs, kept until its clock moves, then the schedule starts there", async () => {
  const t = setup({ active: false });
  t.sound.make();                      // made before the start: kept suspended
  const ctx = FakeContext.last;
  assert.equal(ctx.state, "suspended");
  t.active = true;
  t.sound.sound(chunk());
  assert.equal(t.sound.stats.dropped, N);
  ctx.currentTime = 3;
  ctx.become("running");               // says it runs, its clock not yet moved
  assert.equal(t.sound.flowing(), false);
  t.sound.sound(chunk());              // kept: it plays once the clock moves
  assert.equal(t.sound.stats.dropped, N);
  assert.equal(ctx.started.length, 0);
  assert.equal(t.sound.stats.playing, null);
  ctx.currentTime = 3.01;
  t.sound.sound(chunk());
  assert.equal(ctx.started.length, 1);
  assert.equal(ctx.started[0].n, 2 * N, "the kept chunk goes out in front of the new one");
  near(ctx.started[0].at + 2 * CHUNK, 3.01 + LEAD, "the first scheduled chunk's lead, counted to its end");
  assert.equal(t.sound.stats.firstPlayed, N, "the tune's index of the first sample played");
  assert.equal(t.sound.stats.gaps, 0, "the first start is no gap");
  ctx.currentTime = ctx.started[0].at + 100 / RATE;
  near(t.sound.stats.playing, N + 100, "the sample playing now");
  // 'running' told again while it runs (WebKitGTK) keeps it flowing.
  ctx.become("running");
  assert.ok(t.sound.flowing());
});

test("a running context whose clock stands keeps a tenth of a second of chunks at most, then drops them all", async () => {
  const t = setup({ active: false });
  t.sound.make();
  const ctx = FakeContext.last;
  t.active = true;
  ctx.currentTime = 3;
  ctx.become("running");
  t.sound.sound(chunk());
  t.sound.sound(chunk());              // 4,096 samples kept: within 0.1 s
  assert.equal(t.sound.stats.dropped, 0);
  t.sound.sound(chunk());              // past 0.1 s: the kept and the new dropped
  assert.equal(t.sound.stats.dropped, 3 * N);
  ctx.currentTime = 3.01;
  t.sound.sound(chunk());
  assert.equal(ctx.started.length, 1);
  assert.equal(ctx.started[0].n, N, "nothing kept goes out after a drop");
  assert.equal(t.sound.stats.firstPlayed, 3 * N);
});

test("a new run starts its schedule and counts afresh, without a gap", async () => {
  const t = setup();
  const ctx = await flowing(t);
  t.sound.sound(chunk());
  t.sound.sound(chunk());
  t.sound.restart();
  ctx.currentTime += 5;
  t.wall += 5;
  t.sound.sound(chunk(1000));
  assert.equal(t.sound.stats.gaps, 0);
  assert.equal(t.sound.stats.firstPlayed, 0);
  assert.equal(t.sound.stats.samples, 2 * N + 1000);
  near(ctx.started[2].at + 1000 / RATE, ctx.currentTime + LEAD, "the new run's lead");
});

test("no sound: said when the context cannot be made or the browser refuses it after a gesture, taken back once it runs", async () => {
  FakeContext.refuse = true;
  try {
    const idle = setup({ active: false });
    idle.sound.make();
    assert.deepEqual(idle.said, [], "nothing said while the show is not running");
    assert.equal(idle.sound.stats.state, "none");
    const t = setup();
    t.sound.make(true);
    assert.deepEqual(t.said, [BBSTRO_SILENT]);
  } finally {
    FakeContext.refuse = false;
  }
  for (const gesture of [true, false]) {
    const t = setup({ active: false });
    t.sound.make();
    const ctx = FakeContext.last;
    ctx.resumeAnswer = () => Promise.reject(new Error("not allowed"));
    t.active = true;
    t.sound.resume(gesture);
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.equal(t.refused, gesture ? 1 : 0, `refused() told (gesture ${gesture})`);
    assert.deepEqual(t.said, gesture ? [BBSTRO_SILENT] : [], `the line (gesture ${gesture})`);
    ctx.become("running");
    assert.equal(t.note, "", "taken back once the context runs");
  }
  // Another line the page said stays.
  const t = setup();
  t.sound.make(true);
  const ctx = FakeContext.last;
  ctx.resumeAnswer = () => Promise.reject(new Error("not allowed"));
  ctx.become("suspended");
  t.sound.resume(true);
  await new Promise((resolve) => setTimeout(resolve, 0));
  t.note = "The show cannot start: something else.";
  ctx.become("running");
  assert.equal(t.note, "The show cannot start: something else.");
});
