// Runs the page's FM worklet processor (web/js/fm_worklet.js) under node
// with the chip's own WebAssembly (fm.wasm), fed the FM writes of a real
// run of the web core (bbstro-core.js --fm-writes), as the page would feed
// it: a message a display refresh, each with the writes a render up to its
// machine time applies (platform/opl2.h), posted when the show has run that
// far (a refresh before that time is on the screen), the audio thread
// rendering a block of 128 frames ahead of the output, and the main
// thread's output timestamps now and then.
//
//   node fm_worklet_run.mjs FM.wasm WRITES AUDIO.wav CASE
//
// CASE:
//   steady   no stall: the worklet's sound equals audio.wav (the core's
//            rendering of the same run) sample for sample from its first,
//            nothing late, no shift, no gap
//   stall    the main thread held 500 ms at 5 s (its clock re-anchored, as
//            host/common/anchor_clock.h does past 250 ms): the sound goes on
//            through it, not one block silent, equal to audio.wav up to the
//            stall, the writes after it placed by one shift, none late
//   catchup  the main thread held 200 ms at 5 s (the machine catches up):
//            no gap, the writes of the stall late and counted, no shift
// Prints one line; exits 1 on a mismatch.
import fs from "node:fs";
import { createRequire } from "node:module";
import { readWrites, readWav } from "./fm_run_files.mjs";

const require = createRequire(import.meta.url);
const { bbstroFmWorklet } = require("../../web/js/fm_worklet.js");

const [wasmFile, writesFile, wavFile, kind] = process.argv.slice(2);
const RATE = 49716;
const REFRESH_MS = 1000 / 60;     // the display's
const AHEAD_MS = 20;              // the audio thread renders this far ahead of the output
const BUSY_MS = 3;                // the show's run in a frame, before its writes are posted
const T0 = 1.7e12;                // performance.timeOrigin + the page's clock at its start (ms)
const STALL_AT_MS = 5000;
const stallMs = { steady: 0, stall: 500, catchup: 200 }[kind];
if (stallMs === undefined) {
  console.log(`FAIL: no case ${kind}`);
  process.exit(2);
}

const writes = readWrites(writesFile);
const golden = readWav(wavFile);

// The stand-in AudioWorkletGlobalScope.
let processor = null;
const fromWorklet = [];
const scope = {
  sampleRate: RATE,
  currentFrame: 0,
  AudioWorkletProcessor: class {
    constructor() {
      this.port = { onmessage: null, postMessage: (m) => fromWorklet.push(m) };
    }
  },
  registerProcessor(name, cls) {
    if (name !== "bbstro-fm") throw new Error("registered " + name);
    processor = new cls({ processorOptions: { wasm: fs.readFileSync(wasmFile), leadMs: 8 } });
  },
};
bbstroFmWorklet(scope);
const send = (m) => processor.port.onmessage({ data: m });

// The audio clock: frame F is heard at page time heard(F) (the output 30 ms
// behind the context's clock), rendered AHEAD_MS before.
const OUTPUT_MS = 30;
const heard = (frame) => T0 + 200 + OUTPUT_MS + (frame / RATE) * 1000;
// The show starts (machine time 0) once the audio runs: its first sample
// waits for its lag.
const PAGE_MS = 300;

// The page: machine time u (ns) is on the screen at anchor + u / 1e6; frame
// j's hand-over takes the machine to the j-th refresh's time; a stall moves
// the anchor when it is longer than the clock's 250 ms.
const sampleAt = (t) => (t <= 0 ? 0 : Math.floor((t * RATE) / 1e9));
let anchor = T0 + PAGE_MS;
let next = 0;                      // the first write not yet posted
let until = 0;
let pageAt = T0 + PAGE_MS;         // the page's time of the next animation frame
const out = [];
let playedFrom = null;             // the frame of the first sound
let stalled = false;
const ENDS = golden.length;

send({ kind: "restart" });
for (let frame = 0; frame < ENDS + 3 * RATE; frame += 128) {
  const renderAt = heard(frame) - AHEAD_MS;
  // The main thread's work up to this block's render time.
  while (pageAt + BUSY_MS <= renderAt) {
    if (!stalled && stallMs && pageAt - T0 >= STALL_AT_MS) {
      stalled = true;
      // Held: nothing posted for stallMs; a stall past 250 ms re-anchors.
      pageAt += stallMs;
      if (stallMs > 250) anchor += stallMs;
      continue;
    }
    const shownAt = pageAt + REFRESH_MS;
    until = Math.max(until, Math.round((shownAt - anchor) * 1e6));
    const end = sampleAt(until);
    let n = next;
    while (n < writes.length / 3 && sampleAt(writes[3 * n]) < end) n++;
    send({ kind: "writes", writes: writes.slice(3 * next, 3 * n), until, shownAt });
    next = n;
    if (Math.floor((pageAt - T0) / 250) !== Math.floor((pageAt + REFRESH_MS - T0) / 250) || pageAt === T0 + PAGE_MS) {
      send({ kind: "clock", contextTime: frame / RATE, performanceTime: heard(frame), aheadMs: AHEAD_MS });
    }
    pageAt += REFRESH_MS;
  }
  scope.currentFrame = frame;
  const block = new Float32Array(128);
  processor.process([], [[block]]);
  if (playedFrom === null && processor.started) playedFrom = frame;
  if (playedFrom !== null) for (const v of block) out.push(v);
}
const stats = processor.stats;
const first = stats.firstPlayed;
let faults = [];
// Up to the stall's machine time (the show started PAGE_MS into the page), or all.
const compareUpTo = stallMs ? Math.round(((STALL_AT_MS - PAGE_MS - 100) / 1000) * RATE) : ENDS - first;
// The first sound may start inside a block.
const offset = processor.startFrame - playedFrom;
let mismatch = -1;
for (let i = 0; i < compareUpTo; i++) {
  if (Math.round(out[offset + i] * 32768) !== golden[first + i]) { mismatch = i; break; }
}
if (mismatch >= 0) faults.push(`sample ${first + mismatch} differs from audio.wav (${Math.round(out[offset + mismatch] * 32768)} vs ${golden[first + mismatch]})`);
const played = out.slice(offset, offset + (ENDS - first));
// No gap: no block of silence where audio.wav sounds.
let gapBlocks = 0;
for (let i = 0; i + 128 <= played.length; i += 128) {
  const silent = played.slice(i, i + 128).every((v) => v === 0);
  const goldenSilent = golden.slice(first + i, first + i + 128).every((v) => v === 0);
  if (silent && !goldenSilent && !stallMs) gapBlocks++;
}
if (stats.gaps) faults.push(`${stats.gaps} silent blocks after the start`);
if (gapBlocks) faults.push(`${gapBlocks} blocks silent where audio.wav sounds`);
if (kind === "steady") {
  if (stats.late) faults.push(`${stats.late} writes late`);
  if (stats.shifts) faults.push(`${stats.shifts} shifts`);
} else if (kind === "stall") {
  if (stats.late) faults.push(`${stats.late} writes late after a re-anchored stall`);
  if (stats.shifts !== 1) faults.push(`${stats.shifts} shifts, not the one of the stall`);
} else if (kind === "catchup") {
  if (!stats.late) faults.push("no write counted late after a 200 ms stall");
  if (stats.shifts) faults.push(`${stats.shifts} shifts after a stall the machine catches up`);
}
const lagOk = Math.abs(stats.lagMs - stats.targetMs) <= 6;
if (!lagOk) faults.push(`lag ${stats.lagMs} ms off its target ${stats.targetMs} ms`);
const line = `${kind}: ${compareUpTo} samples from ${first} compared, late ${stats.late}, shifts ${stats.shifts}, ` +
  `gaps ${stats.gaps}, lag ${stats.lagMs.toFixed(1)} ms (target ${stats.targetMs} ms)`;
if (faults.length) {
  console.log(`FAIL ${line}: ${faults.join("; ")}`);
  process.exit(1);
}
console.log(`ok   ${line}`);
