// The FM chip's own WebAssembly (src/host/web/fm_chip.cpp, pc::Opl2 with
// AdPlug's Nuked OPL3, the page's one FM emulator: the show's wasm hands
// over its writes) and the page's audio thread's processor that runs it
// at the audio clock, one chip sample a context frame (the context runs at
// the chip's 49,716 Hz).
//
//   bbstroFmChip(module, later)  the chip from its compiled module: at once,
//                            or with later a promise of it, from the module
//                            or its bytes (compiled and instantiated
//                            asynchronously, as the main thread must for a
//                            module this size); its calls below
//   bbstroFmWorklet(scope)   registers the processor 'bbstro-fm' in scope
//                            (the AudioWorkletGlobalScope, or a test's)
//
// The page inlines this file; the worklet's module is these two functions'
// own text (sound.js makes a data: URL of it), which calls the second on
// its global scope. Where the page has no AudioWorklet its main thread runs
// the chip (sound.js's schedule form), through the same bbstroFmChip. The node is made with processorOptions {wasm: the module's bytes,
// leadMs, mostLagMs (the most lag it aims at, default 34 ms)}; its port takes:
//   {kind: 'restart'}       a run starts: the chip reset, counts from nothing
//   {kind: 'writes', writes: Float64Array of (machine time ns, register,
//    value) triples, until: ns, shownAt: ms}
//                           the writes since the last message, complete up to
//                           machine time `until`, which is on the screen at
//                           shownAt (absolute: performance.timeOrigin + the
//                           page's performance.now())
//   {kind: 'clock', contextTime: s, performanceTime: ms, aheadMs}
//                           the context's output timestamp (the frame at
//                           contextTime reaches the output at performanceTime,
//                           absolute) and how far ahead of the output the
//                           audio thread renders (ms)
// and posts {kind: 'stats', made, index, late, gaps, firstPlayed, lagMs,
// shifts, targetMs, time} about twelve times a second: made the chip's
// samples, index the machine's sample the next one carries (its tune's
// index, as firstPlayed's), at the context's time `time`.
//
// Time: chip sample k carries the writes of machine time whose sample
// (platform/opl2.h's sample_at) is k - shift. The sound of machine time t is
// heard lag ms after t is on the screen; the processor keeps lag at its
// target (the render-ahead time plus leadMs, the longest a frame's writes
// take to come after their first machine time), moving the shift when the
// lag leaves it by more than kBandMs: a re-anchored page clock (a stall over
// 250 ms), the audio clock drifting from the page's. The chip itself never
// stops nor skips: every write lands on a sample not yet made, or, when it
// comes after its sample was made (the main thread was held), with the next
// sample made, and is counted late. With the shift at 0 the chip makes
// exactly the samples the show's own chip would.
'use strict';

// The chip's calls: reset() (power-on), write(triples) (a Float64Array of
// (machine time ns, register, value) triples, in order; returns how many
// came after their sample was made), render(n) (the next n samples, at
// most 8192, as a Float32Array over the chip's memory, good until the next
// call), made() (samples made since reset), shift(samples) (writes fall
// that many samples later from now on).
function bbstroFmChip(module, later) {
  const imports = { wasi_snapshot_preview1: { proc_exit() {} } };
  const wrap = (instance) => {
    const fm = instance.exports;
    if (fm._initialize) fm._initialize();
    return {
      reset: () => fm.bbstro_fm_reset(),
      write(w) {
        let late = 0;
        for (let i = 0; i + 2 < w.length; i += 3) late += fm.bbstro_fm_write(w[i], w[i + 1], w[i + 2]);
        return late;
      },
      render: (n) => new Float32Array(fm.memory.buffer, fm.bbstro_fm_render(n), n),
      made: () => fm.bbstro_fm_made(),
      shift: (samples) => fm.bbstro_fm_shift(samples),
    };
  };
  if (later) return WebAssembly.instantiate(module, imports).then((made) => wrap(made.instance || made));
  return wrap(new WebAssembly.Instance(module, imports));
}

function bbstroFmWorklet(scope) {
  const RATE = 49716;            // the chip's samples a second (platform/opl2.h)
  const BAND_MS = 6;             // the lag's leeway around its target
  const MOST_LAG_MS = 34;        // the most the lag is aimed at: with its band, within 41 ms
  const FAR_MS = 500;            // a start further behind than this is placed by the shift at once
  const STATS_FRAMES = 4096;     // frames between stats messages (about 82 ms)

  // The sample machine time t (ns) falls on (platform/opl2.h's sample_at).
  const sampleAt = (t) => (t <= 0 ? 0 : Math.floor((t * RATE) / 1e9));

  class BbstroFm extends scope.AudioWorkletProcessor {
    constructor(options) {
      super();
      const o = (options && options.processorOptions) || {};
      this.fm = bbstroFmChip(new WebAssembly.Module(o.wasm));
      this.leadMs = typeof o.leadMs === 'number' ? o.leadMs : 8;
      this.mostLagMs = typeof o.mostLagMs === 'number' ? o.mostLagMs : MOST_LAG_MS;
      this.port.onmessage = (e) => this.message(e.data);
      this.statsAt = 0;
      this.restart();
    }

    restart() {
      this.fm.reset();
      this.shift = 0;
      this.map = null;        // {until, shownAt}: the newest writes' machine time and when it is on the screen
      this.clock = null;      // {time, at, aheadMs}: the newest output timestamp
      this.started = false;   // the chip sounds: its sample 0 has gone out
      this.pending = [];      // writes that came before it started
      this.stats = { made: 0, index: 0, late: 0, gaps: 0, firstPlayed: null, lagMs: null, shifts: 0, targetMs: null };
      this.silent = false;    // the last block was silent after the start
      this.shortMs = 0;       // how late writes came for their samples, lately (measure)
      this.messageFrame = -RATE;
    }

    message(m) {
      if (!m) return;
      if (m.kind === 'restart') {
        this.restart();
      } else if (m.kind === 'clock') {
        this.clock = { time: m.contextTime, at: m.performanceTime, aheadMs: m.aheadMs || 0 };
      } else if (m.kind === 'writes') {
        this.map = { until: m.until, shownAt: m.shownAt };
        if (!this.started) {
          this.pending.push(m.writes);
        } else {
          this.measure(m.writes);
          this.write(m.writes);
        }
      }
    }

    // How many ms too late the first of a message's writes came for its
    // sample: the audio thread rendered further ahead than the page saw
    // (engines render in bursts). The most of it, fading by a tenth a
    // second, widens the lag aimed at. A message after a silence of the
    // page (a stall: its writes are late by the stall) does not count.
    measure(w) {
      const frame = scope.currentFrame;
      const steady = frame - this.messageFrame < RATE / 10;
      this.messageFrame = frame;
      this.shortMs *= 0.998;
      if (!steady || w.length < 3) return;
      const short = ((this.fm.made() - (sampleAt(w[0]) + this.shift)) * 1000) / RATE;
      if (short > this.shortMs) this.shortMs = short;
    }

    write(w, counted = true) {
      const late = this.fm.write(w);
      if (counted) this.stats.late += late;
    }

    // The lag (ms) of chip sample k heard at frame `frame`: the time it is
    // heard less the time its machine time is on the screen.
    lagOf(k, frame) {
      const heard = this.clock.at + (frame / scope.sampleRate - this.clock.time) * 1000;
      const t = ((k - this.shift) * 1e9) / RATE;
      return heard - (this.map.shownAt + (t - this.map.until) / 1e6);
    }

    // The lag aimed at: the render-ahead time, the lead and how late writes
    // came lately, so that writes
    // come before their samples are made, but at most mostLagMs: where the
    // output's own latency is longer than that (Chromium's on PulseAudio is
    // 40 ms and more), the sound stays that close to its picture and the
    // writes that come too late for it are counted.
    target() { return Math.min(this.mostLagMs, Math.max(4, this.clock.aheadMs + this.leadMs + this.shortMs)); }

    process(inputs, outputs) {
      const out = outputs[0] && outputs[0][0];
      if (!out) return true;
      const n = out.length;
      const frame = scope.currentFrame;
      const fm = this.fm;
      if (!this.map || !this.clock) {
        if (this.started) { this.stats.gaps += this.silent ? 0 : 1; this.silent = true; }
        return true;
      }
      let from = 0;           // the block's first frame that sounds
      if (!this.started) {
        // Sample 0 goes out at the frame where its lag is the target: later
        // in this block or after it (silence until then), or, when that
        // frame has passed, now: a little late (the writes came later than
        // the audio thread renders ahead, as Chromium's 35 to 65 ms), the
        // lag is brought to its target by the shift as the sound goes on;
        // far behind (the run started long ago: a phase's start, or a
        // context that did not run), the shift places it at once.
        const behind = this.lagOf(0, frame) - this.target();
        if (behind < 0) {
          from = Math.ceil((-behind * scope.sampleRate) / 1000);
          if (from >= n) return true;
        } else if (behind > FAR_MS) {
          this.shift = -Math.round((behind * RATE) / 1000);
          fm.shift(this.shift);
        }
        this.started = true;
        this.startFrame = frame + from;
        this.stats.firstPlayed = fm.made() - this.shift;
        // Written before the first sample: none of them is late.
        for (const w of this.pending) this.write(w, false);
        this.pending = [];
      } else {
        // The lag out of its band: the shift takes it back to the target.
        const off = this.lagOf(fm.made(), frame) - this.target();
        if (Math.abs(off) > BAND_MS) {
          this.shift -= Math.round((off * RATE) / 1000);
          fm.shift(this.shift);
          this.stats.shifts++;
        }
      }
      this.silent = false;
      const k = n - from;
      out.set(fm.render(k), from);
      for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
      this.stats.made = fm.made();
      this.stats.index = this.stats.made - this.shift;
      this.stats.lagMs = this.lagOf(this.stats.made - k, frame + from);
      this.stats.targetMs = this.target();
      if (frame - this.statsAt >= STATS_FRAMES) {
        this.statsAt = frame;
        this.port.postMessage(Object.assign({ kind: 'stats', time: (frame + n) / scope.sampleRate }, this.stats));
      }
      return true;
    }
  }

  scope.registerProcessor('bbstro-fm', BbstroFm);
}

// Run as the worklet's own module: register on its global scope.
if (typeof registerProcessor === 'function' && typeof AudioWorkletProcessor === 'function') {
  bbstroFmWorklet(globalThis);
}
if (typeof module === 'object') module.exports = { bbstroFmChip, bbstroFmWorklet };
