// The page's test interface, window.bbstro: what the show does, as the
// tests and benchmarks read it (tests/web, bench/web_bench.py).
//
//   const bbstro = bbstroContract(audio, start, snapshot)
//
// audio: the sound's stats (bbstroSound's); start(phase): the page's start;
// snapshot(): the drawing's (a promise of it in the worker form).
'use strict';

function bbstroContract(audio, start, snapshot) {
  const bbstro = {
    state: 'loading',         // then "ready", "running", "ended"; "starting" while a start by a
                              // click, tap or key waits (up to 3 s) for the sound to run;
                              // "unsupported" without WebAssembly, "refused" when the page's
                              // content bundle is damaged
    retrace: null,            // the newest frame presented
    mode: null,               // its BIOS video mode (3 or 19)
    exitCode: null,
    console: '',
    firstFrameAt: null,       // performance.now() (ms) when the first frame was drawn
    typedAt: [],              // the machine time (ns) each key went into the show
    form: null,               // where the show runs: "worker" (a Web Worker drawing into the
                              // canvas from an OffscreenCanvas) or "page" (the main thread);
                              // null until the page knows
    // The show's run: animation frames it ran in, the time it ran (ms), of
    // it the FM chip's emulation, making the frames' pixels and putting them
    // on the canvas (ms), and its longest run in one frame; pictures
    // presented (new or unchanged) and of them those drawn anew on the
    // canvas (in the worker form, the worker's figures, mirrored); and the
    // time the page's main thread spent on the show (ms: the show's run in
    // the page form, the worker's messages in the worker form).
    stats: { frames: 0, busyMs: 0, fmMs: 0, renderMs: 0, drawMs: 0, longestMs: 0, presented: 0, drawn: 0,
             mainMs: 0 },
    // The sound (web/js/sound.js), in one of two forms: form "worklet" (the
    // FM chip on the audio thread, web/js/fm_worklet.js, fed the show's
    // register writes) or "schedule" (no AudioWorklet, as over plain http:
    // the show's samples scheduled ahead of the audio clock). In both: the
    // AudioContext's state; samples, those played (worklet: made by its
    // chip) or handed to it (schedule); gaps, how often the sound broke off
    // after its start (worklet: its silent blocks; schedule: the schedule
    // started anew after the first chunk); dropped, the samples of this run
    // not played because the context was not running; firstPlayed, the
    // tune's index of the first sample played in this run (null before);
    // playing, the index of the one playing now (null when none). In the
    // worklet form also late, the writes of this run that came after their
    // sample was made (applied at once: the main thread was held), and
    // lagMs, how long after its picture is on the screen the sound of a
    // retrace is heard, by the page's clocks (null until known; the
    // schedule form leaves both at 0 and null); fault, why the worklet could
    // not start (null when it did or was not tried).
    audio,
    wakeLock: 'none',         // "held" while the page holds a screen wake lock, else "none"
    // Starts the show as a click does (but without waiting for the sound), or at a later phase: "graphics",
    // "text" or "closing" (the show runs unseen up to that phase's start,
    // with the keys a viewer would have pressed, then as usual); false when
    // it cannot start now (loading, or already running).
    start(phase) { return start(phase); },
    // The frame on the canvas: {retrace, mode, width, height, rgba}, or
    // null before the first; in the worker form a promise of it.
    snapshot() { return snapshot(); },
  };
  bbstro.note = '';           // the one line the page says about a fault, if any
  return bbstro;
}

if (typeof module === "object") module.exports = { bbstroContract };
