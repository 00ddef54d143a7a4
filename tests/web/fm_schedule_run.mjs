// Runs the page's sound in its schedule form (web/js/sound.js, no
// AudioWorklet) under node with the chip's own WebAssembly (fm.wasm, made
// on this thread through js/fm_worklet.js's bbstroFmChip, asynchronously as
// the page makes it), fed the FM writes of a real run of the web core
// (bbstro-core.js --fm-writes) as the show hands them over: a message a
// display refresh with the writes a render up to its machine time applies,
// the last at the run's end. The AudioContext is a stand-in that runs from
// the start, its clock following the page's.
//
//   node fm_schedule_run.mjs FM.wasm WRITES AUDIO.wav CASE
//
// CASE:
//   run     from machine time 0: the samples scheduled, chunk after chunk,
//           are audio.wav (the core's rendering of the same run) sample for
//           sample, none dropped, no gap, each chunk but the last at least
//           2048 samples, and the main thread's chip time counted
//   phase   from machine time 5 s, as a phase's start hands over: the
//           registers as the writes before it left them, at 5 s, then the
//           writes after it: the schedule's first sample is the one of 5 s
//           (the samples before it are not made: as many samples as from
//           5 s to the end, none dropped, no gap), and the music sounds
//           (the chip starts there afresh: its envelopes and modulators are
//           not audio.wav's, so the samples are not compared)
// Prints one line; exits 1 on a mismatch.
import fs from "node:fs";
import { createRequire } from "node:module";
import { readWrites, readWav } from "./fm_run_files.mjs";

const require = createRequire(import.meta.url);
const { bbstroSound } = require("../../web/js/sound.js");
const { bbstroFmChip } = require("../../web/js/fm_worklet.js");

const [wasmFile, writesFile, wavFile, kind] = process.argv.slice(2);
const RATE = 49716;
const REFRESH_NS = 1e9 / 60;
const PHASE_NS = 5e9;
if (kind !== "run" && kind !== "phase") {
  console.log(`FAIL: no case ${kind}`);
  process.exit(2);
}

const writes = readWrites(writesFile);
const golden = readWav(wavFile);
const sampleAt = (t) => (t <= 0 ? 0 : Math.floor((t * RATE) / 1e9));

let wall = 0;                      // the page's clock (ms)
const chunks = [];
class Context {
  constructor() {
    this.state = "running";
    this.currentTime = 0;
    this.destination = {};
    this.handlers = [];
    Context.last = this;
  }
  addEventListener(kind, f) { if (kind === "statechange") this.handlers.push(f); }
  resume() { return Promise.resolve(); }
  suspend() { return Promise.resolve(); }
  createBuffer(channels, n) { return { n, copyToChannel(samples) { chunks.push(samples.slice()); } }; }
  createBufferSource() { return { connect() {}, start() {} }; }
}
let fmMs = 0;
const sound = bbstroSound({
  rate: RATE, lead: 0.25, AudioContext: Context, now: () => wall + performance.now(), say() {}, unsay() {}, note: () => "",
  active: () => true, fmWasm: () => Promise.resolve(fs.readFileSync(wasmFile)),
  fmChip: () => Promise.resolve(fs.readFileSync(wasmFile)).then((bytes) => bbstroFmChip(bytes, true)),
  fmTime: (ms) => { fmMs += ms; },
});
sound.make(true);
for (const f of Context.last.handlers) f();
Context.last.currentTime = 0.001;
sound.restart();

// The show's hand-overs: from `start` (the run's first machine time) a
// message a refresh up to the end of the writes and a second past them.
const start = kind === "phase" ? PHASE_NS : 0;
let next = 0;
let first = [];
if (start > 0) {
  // The writes before the phase, dropped; the registers they left go first.
  const regs = new Uint8Array(256);
  while (next < writes.length / 3 && sampleAt(writes[3 * next]) < sampleAt(start)) {
    regs[writes[3 * next + 1]] = writes[3 * next + 2];
    next++;
  }
  for (let reg = 0; reg < 256; reg++) if (regs[reg]) first.push(start, reg, regs[reg]);
}
const last = writes[writes.length - 3] + 1e9;
let from = start;
for (let until = start + REFRESH_NS; from < last; until += REFRESH_NS) {
  const end = sampleAt(until);
  let n = next;
  while (n < writes.length / 3 && sampleAt(writes[3 * n]) < end) n++;
  const message = Float64Array.from([...first, ...writes.slice(3 * next, 3 * n)]);
  first = [];
  sound.fmWrites(message, until, 0, from);
  next = n;
  from = until;
  wall += REFRESH_NS / 1e6;
  Context.last.currentTime += REFRESH_NS / 1e9;
  // The chip is made asynchronously: its first writes wait for it.
  if (until === start + REFRESH_NS) await new Promise((resolve) => setTimeout(resolve, 50));
}
sound.ended();

const faults = [];
const made = chunks.reduce((n, c) => n + c.length, 0);
const want = sampleAt(from) - sampleAt(start);
if (made !== want) faults.push(`${made} samples scheduled, not ${want}`);
for (let i = 0; i + 1 < chunks.length; i++) {
  if (chunks[i].length < 2048) { faults.push(`chunk ${i} of ${chunks[i].length} samples`); break; }
}
const s = sound.stats;
if (s.dropped || s.gaps) faults.push(`${s.dropped} dropped, ${s.gaps} gaps`);
if (!(fmMs > 0)) faults.push(`the chip's time on the main thread ${fmMs} ms`);
if (s.fault) faults.push(s.fault);
const all = new Float32Array(made);
let at = 0;
for (const c of chunks) { all.set(c, at); at += c.length; }
const skip = sampleAt(start);
const compareTo = kind === "run" ? Math.min(made, golden.length) : 0;
if (kind === "run" && made < golden.length) faults.push(`${made} samples, audio.wav has ${golden.length}`);
let mismatch = -1;
for (let i = 0; i < compareTo; i++) {
  if (Math.round(all[i] * 32768) !== golden[i]) { mismatch = i; break; }
}
const sounding = all.some((v) => v !== 0);
if (mismatch >= 0) {
  faults.push(`sample ${skip + mismatch} differs from audio.wav (${Math.round(all[mismatch] * 32768)} vs ` +
              `${golden[skip + mismatch]})`);
}
if (!sounding) faults.push("nothing sounds");
const line = `schedule ${kind}: ${made} samples in ${chunks.length} chunks from sample ${skip}, ` +
  `${compareTo} compared with audio.wav, the chip ${fmMs.toFixed(1)} ms on the main thread`;
if (faults.length) {
  console.log(`FAIL ${line}: ${faults.join("; ")}`);
  process.exit(1);
}
console.log(`ok   ${line}`);
