// The page's sound: the AudioContext and the schedule of the show's chunks
// on its clock.
//
//   const sound = bbstroSound(env);
//
// The show hands over the FM chip's register writes (fmWrites), never its
// samples: the page carries the chip once, its own WebAssembly (fm.wasm,
// js/fm_worklet.js's bbstroFmChip). The sound comes in one of two forms,
// picked at each run's start (form()):
//   'worklet'   the chip runs on the audio thread (js/fm_worklet.js), in
//               step with the picture;
//   'schedule'  where the page has no AudioWorklet (a page served over
//               plain http: it exists in secure contexts only) or its chip
//               could not start there: the chip runs on the main thread
//               (made asynchronously at the first run in this form), renders
//               the writes as they come, and its samples go out in chunks
//               (sound), scheduled ahead of the audio clock. Rendered in
//               order from the writes they are the show's own chip's samples.
//
// env: rate (the FM chip's samples a second), lead (seconds, below),
// AudioContext (the constructor: the browser's, or a test's), now() (the
// page's clock, ms), say(text), unsay(), note() (the line the page says
// now), active() (the show runs or waits to start), refused() (the browser
// would not start the sound after a gesture); fmWasm() (a promise of the
// chip's WebAssembly bytes, or null); for the schedule form fmChip() (a
// promise of the chip on this thread, bbstroFmChip's, from those bytes)
// and fmTime(ms) (the main thread's time in the chip); for the worklet form
// AudioWorkletNode (the constructor, where there is one), workletSource
// (the worklet module's text), timeOrigin (performance.timeOrigin), leadMs,
// and outputClock (false: the output's latency and timestamp are not read,
// below; true when left out).
// sound.stats is the contract's bbstro.audio.
'use strict';

// The line said when the browser would not start its audio.
const BBSTRO_SILENT = 'No sound: the browser would not start its audio, so the show runs without it.';

function bbstroSound(env) {
  const RATE = env.rate;
  // Seconds of sound scheduled ahead of the audio clock when the newest
  // chunk is handed over: the longest the main thread may be held by other
  // work (a long layout, a GC, another script of the site) before the sound
  // runs dry, less the time between chunks (50 ms) and a frame. 0.25 s rides
  // out blocks of up to about 180 ms (the machine's clock itself gives up at
  // 250 ms and skips the time), at the cost of the sound playing that much,
  // plus the output's own latency, after its picture (docs/performance.md).
  // It is counted to the chunk's end, not its start: a schedule started by
  // a long chunk (the samples made while the context started, or after a
  // stall) would otherwise sit further ahead, and one started by a short
  // chunk too little.
  const LEAD = env.lead;
  const SILENT = BBSTRO_SILENT;
  // The schedule form's chunks: at least 41 ms of the chip's samples, two
  // or three animation frames' worth; the most the chip renders at a call.
  const CHUNK = 2048, CHIP_MOST = 8192;
  // The sample machine time t (ns) falls on (platform/opl2.h's sample_at).
  const sampleAt = (t) => (t <= 0 ? 0 : Math.floor((t * RATE) / 1e9));
  let audio = null;           // the AudioContext, once made
  let audioTried = false;     // whether it was made (or could not be)
  let audioNext = 0;          // audio-clock time where the next chunk starts
  // How far the audio clock has been seen to leap ahead of the wall clock
  // between two chunks (seconds, at most 0.1). Some engines (WebKitGTK) let
  // currentTime stand while the output plays and then jump by tens of
  // milliseconds, so a schedule started from a stale reading sits that much
  // closer to the output than LEAD: it is started that much further ahead.
  let audioLeap = 0;
  let audioSeen = null;       // {clock, wall}: the readings at the last chunk
  let audioMade = 0;          // the tune's samples made in this run (handed over or dropped)
  let audioAt = null;         // {index, time}: the newest chunk scheduled, its first sample's
                              // index in the tune and its start on the audio clock
  let silentSaid = false;     // the line says there is no sound
  let audioRunAt = -1;        // the audio clock when the context last came to run
  let audioRunning = false;   // the context's state at its last statechange was 'running'
  // The chunks kept while a running context's clock has not moved yet (see
  // sound()), and the tune's index of their first sample.
  const HOLD = 0.1;
  const EMPTY = new Float32Array(0);
  let held = EMPTY, heldIndex = 0;

  // The AudioContext's state, the samples handed to it, and how often
  // their schedule started anew after the first chunk (a gap in the sound:
  // the page stalled, or the audio clock parted from the page's); the
  // samples of this run dropped because the context was not running, the
  // tune's index of the first sample scheduled in this run (null before),
  // and the index of the one playing now by the audio clock (null when
  // nothing is scheduled).
  // In the worklet form samples, gaps and firstPlayed are the worklet's
  // (samples: those it played, gaps: its silent blocks after its start),
  // dropped the samples of the time the context did not run; late counts the writes that came after their
  // sample was made, lagMs is how long after its picture the sound is heard
  // (by the page's clocks), at the newest report.
  const stats = {
    get state() { return audio ? audio.state : 'none'; }, samples: 0, gaps: 0, dropped: 0, firstPlayed: null,
    get playing() {
      if (form === 'worklet') return fmSeen && audio ? fmSeen.index + (audio.currentTime - fmSeen.time) * RATE : null;
      return audioAt && audio ? audioAt.index + (audio.currentTime - audioAt.time) * RATE : null;
    },
    late: 0, lagMs: null, fault: null, get form() { return form; },
  };
  let form = 'schedule';      // this run's form
  let fm = null;              // the worklet's node, once it runs
  let fmFailed = false;       // the worklet could not start: the schedule form from the next run on
  let fmQueue = [];           // messages for the node before it is there
  let fmSeen = null;          // the worklet's newest stats
  let fmBase = { samples: 0, gaps: 0 };  // the counts before this run (they add up over runs)
  let fmDropped = 0;          // samples of this run's writes not played: the context did not run
  let fmUntil = 0;            // the newest writes' machine time (ns)
  let fmImage = null;         // the registers as the writes left them (Uint8Array(256))
  let fmImageDue = false;     // writes were dropped: the next ones start with the image
  let fmClockAt = -1e9;       // when the output timestamp was last posted (page ms)
  // The schedule form's chip on this thread: its promise, then the chip
  // (null while none is made, or it could not be); the writes waiting for
  // it; the samples it made not yet handed over.
  let chip = null, chipMade = false, chipFailed = false;
  let chipQueue = [];
  let chipFresh = true;       // a run started: the chip is reset at its first writes
  let chipSkip = 0;           // the samples before the run's first machine time (a phase's start)
  let chipOut = [], chipOutN = 0;
  let chipEnding = false;     // the run ended: the last samples go out once rendered
  // The chip may run on the audio thread: the page has AudioWorklet and its
  // WebAssembly, and it has not failed.
  const fmCapable = () => !fmFailed && typeof env.AudioWorkletNode === 'function' && !!env.fmWasm &&
    (!audio || !!audio.audioWorklet);

  // Making the first AudioContext holds the main thread while the browser
  // starts its audio output (60 to 200 ms in headless Chromium here), so it
  // is made when nothing waits for the page: once the start prompt is on the
  // screen, or, when the show starts at once (#autostart), once its first
  // frame is. A start by a click, tap or key before then makes it there, in
  // the user's gesture, as browsers want for sound. It is kept suspended
  // until the show starts.
  function makeAudio(gesture) {
    if (audioTried) return;
    audioTried = true;
    try { audio = new env.AudioContext({ sampleRate: RATE }); } catch (e) { audio = null; }
    if (!audio) {
      if (env.active()) saySilent();
      return;
    }
    audio.addEventListener('statechange', audioChanged);
    if (fmCapable()) startWorklet();
    if (env.active()) resumeAudio(gesture === true);
    else audio.suspend().catch(() => {});   // silent until the start
  }

  // The chip's worklet: its module (a data: URL of its own text: a blob:
  // URL fails to load from a file:// page, whose origin is opaque) and its
  // node, wired to the output; until it is there its messages wait.
  function startWorklet() {
    Promise.resolve().then(() => {
      const module = 'data:text/javascript;base64,' + btoa(env.workletSource);
      return Promise.all([audio.audioWorklet.addModule(module), env.fmWasm()]);
    }).then(([, wasm]) => {
      if (!wasm) throw new Error('no FM chip');
      const node = new env.AudioWorkletNode(audio, 'bbstro-fm', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: { wasm, leadMs: env.leadMs },
      });
      node.port.onmessage = (e) => fmStats(e.data);
      node.connect(audio.destination);
      fm = node;
      for (const m of fmQueue) post(m.message, m.transfer);
      fmQueue = [];
    }).catch((e) => {
      stats.fault = String(e);
      fmFailed = true;
      fmQueue = [];
    });
  }

  function post(message, transfer) {
    if (fm) fm.port.postMessage(message, transfer || []);
    else if (!fmFailed) fmQueue.push({ message, transfer });
  }

  function fmStats(m) {
    if (!m || m.kind !== 'stats') return;
    fmSeen = m;
    stats.samples = fmBase.samples + m.made;
    stats.gaps = fmBase.gaps + m.gaps;
    stats.late = m.late;
    stats.lagMs = m.lagMs;
    stats.firstPlayed = m.firstPlayed;
  }

  // The audio clock against the page's, for the worklet to place the sound:
  // the output timestamp (the context time heard at a page time), or where
  // an engine has none the current time and the latencies it tells; and how
  // far ahead of the output the audio thread renders, the most seen in the
  // last two windows of two seconds (engines render in bursts: Chromium's
  // reach 35 to 65 ms ahead here).
  // Without outputClock neither the output's latency nor its timestamp is
  // read, and the current time is taken as heard now, nothing rendered
  // ahead: in Firefox (ESR 153) either read, made once an animation frame,
  // now and then deadlocked the tab's audio graph and its main thread with
  // it (about one page load in ten here), and its timestamp there is the
  // current time and the page's time, both less the output latency, which
  // says the same.
  const readsOutput = env.outputClock !== false;
  let aheadMost = 0, aheadBefore = 0, aheadSince = 0;
  function postClock() {
    const now = env.now();
    let contextTime = audio.currentTime, performanceTime = now, ahead = 0;
    const ts = readsOutput && typeof audio.getOutputTimestamp === 'function' ? audio.getOutputTimestamp() : null;
    if (ts && ts.contextTime > 0 && ts.performanceTime > 0) {
      contextTime = ts.contextTime;
      performanceTime = ts.performanceTime;
      ahead = Math.max(0, (audio.currentTime - ts.contextTime) * 1000 - (now - ts.performanceTime));
    } else if (readsOutput) {
      ahead = ((audio.outputLatency || 0) + (audio.baseLatency || 0)) * 1000;
      performanceTime = now + ahead;
    }
    if (now - aheadSince > 2000) {
      aheadBefore = aheadMost;
      aheadMost = 0;
      aheadSince = now;
    }
    aheadMost = Math.max(aheadMost, ahead);
    if (now - fmClockAt < 250) return;
    fmClockAt = now;
    post({ kind: 'clock', contextTime, performanceTime: env.timeOrigin + performanceTime,
           aheadMs: Math.max(aheadMost, aheadBefore) });
  }

  // The show's FM writes since the last call (Float64Array of triples: machine
  // time ns, register, value), from machine time since (ns: the last
  // call's until, or a phase's start) complete up to machine time until
  // (ns), which is on the screen at shownAt (page ms).
  function fmWrites(writes, until, shownAt, since) {
    if (form === 'schedule') {
      chipQueue.push({ writes, until, from: since || 0 });
      renderWrites();
      return;
    }
    if (form !== 'worklet') return;
    const image = fmImage.slice();
    for (let i = 0; i + 2 < writes.length; i += 3) fmImage[writes[i + 1]] = writes[i + 2];
    const from = fmUntil;
    fmUntil = until;
    // Until the context runs the writes would pile up unheard: they are
    // dropped, and the first ones played start from the registers they left.
    if (!audioFlowing() || fmFailed) {
      fmDropped += Math.max(0, Math.floor(until * RATE / 1e9) - Math.floor(from * RATE / 1e9));
      stats.dropped = fmDropped;
      fmImageDue = true;
      return;
    }
    if (fmImageDue) {
      fmImageDue = false;
      const all = [];
      for (let reg = 0; reg < 256; ++reg) if (image[reg]) all.push(from, reg, image[reg]);
      const joined = new Float64Array(all.length + writes.length);
      joined.set(all);
      joined.set(writes, all.length);
      writes = joined;
    }
    postClock();
    post({ kind: 'writes', writes, until, shownAt: env.timeOrigin + shownAt }, [writes.buffer]);
  }

  // The schedule form's chip, made once on this thread; the writes that
  // came meanwhile are rendered when it is there.
  function makeChip() {
    if (chipMade) return;
    chipMade = true;
    Promise.resolve().then(() => (env.fmChip ? env.fmChip() : null)).then((made) => {
      if (!made) throw new Error('no FM chip');
      chip = made;
      renderWrites();
    }).catch((e) => {
      stats.fault = String(e);
      chipFailed = true;
      chipQueue = [];
    });
  }

  // The writes waiting, rendered in order: each message's samples up to its
  // until (those before the sample its machine time falls on), handed over
  // in chunks of at least CHUNK samples (each costs a buffer and a source
  // node, whatever its length), the last of a run whatever their length.
  function renderWrites() {
    if (!chip) {
      makeChip();
      if (chipFailed) chipQueue = [];
      return;
    }
    const t0 = env.now();
    for (const m of chipQueue) {
      if (chipFresh) {
        // The run's first writes: a run from a phase starts at that phase's
        // first machine time, its first sample the phase's.
        chipFresh = false;
        chip.reset();
        chipSkip = sampleAt(m.from);
        chip.shift(-chipSkip);
      }
      chip.write(m.writes);
      for (let n = sampleAt(m.until) - chipSkip - chip.made(); n > 0;) {
        const k = Math.min(n, CHIP_MOST);
        chipOut.push(chip.render(k).slice());
        chipOutN += k;
        n -= k;
      }
    }
    chipQueue = [];
    if (env.fmTime) env.fmTime(env.now() - t0);
    if (chipOutN >= CHUNK || (chipEnding && chipOutN > 0)) {
      const samples = new Float32Array(chipOutN);
      let at = 0;
      for (const piece of chipOut) {
        samples.set(piece, at);
        at += piece.length;
      }
      chipOut = [];
      chipOutN = 0;
      sound(samples);
    }
  }

  // The run ended: in the schedule form its last samples go out.
  function ended() {
    if (form !== 'schedule') return;
    chipEnding = true;
    renderWrites();
  }

  // At each animation frame: the clock goes to the worklet.
  function tick() {
    if (form === 'worklet' && audioFlowing()) postClock();
  }

  function saySilent() {
    silentSaid = true;
    env.say(SILENT);
  }

  // A new start takes back the line about no sound.
  function unsaySilent() {
    if (silentSaid) {
      silentSaid = false;
      env.unsay();
    }
  }

  // The context's state changed: once it runs, the line about no sound is
  // taken back.
  function audioChanged() {
    const was = audioRunning;
    audioRunning = !!audio && audio.state === 'running';
    // Only a context that comes to run starts the wait for its clock anew:
    // WebKitGTK tells 'running' again while it runs, and a reset then would
    // drop the sound until its clock next moves.
    if (!audioRunning || was) return;
    audioRunAt = audio.currentTime;
    if (silentSaid) {
      silentSaid = false;
      if (env.note() === SILENT) env.unsay();
    }
  }

  // Whether the sound plays: the context runs and its clock has moved since
  // it came to run. An output may take a moment (or seconds) to start after
  // the context says it runs; sound scheduled before its clock moves would
  // sit that much behind its picture for good. A start waiting for the sound
  // goes on from the animation frame that sees it play.
  function audioFlowing() {
    return !!audio && audio.state === 'running' && audio.currentTime > audioRunAt;
  }

  // Asks a context that does not run to run, at the show's start and at
  // every user gesture while the show runs (browsers allow it only in one,
  // and some take seconds to start their output). The show is silent,
  // saying so, only when the browser refused after a gesture; refused()
  // is told first.
  function resumeAudio(gesture) {
    if (!audio || audio.state === 'running' || audio.state === 'closed') return;
    let asked;
    try { asked = audio.resume(); } catch (e) { asked = Promise.reject(e); }
    Promise.resolve(asked).then(audioChanged, () => {
      if (!gesture || !audio || audio.state === 'running') return;
      if (env.refused) env.refused();
      if (env.active()) saySilent();
    });
  }

  // A run starts: its schedule and counts from nothing, in the form the
  // page can run now.
  function restart() {
    form = fmCapable() ? 'worklet' : 'schedule';
    fmSeen = null;
    fmDropped = 0;
    fmUntil = 0;
    fmImage = new Uint8Array(256);
    fmImageDue = false;
    fmClockAt = -1e9;
    held = EMPTY;
    aheadMost = aheadBefore = aheadSince = 0;
    fmBase = { samples: stats.samples, gaps: stats.gaps };
    stats.late = 0;
    stats.lagMs = null;
    if (form === 'worklet') post({ kind: 'restart' });
    chipQueue = [];
    chipFresh = true;
    chipSkip = 0;
    chipOut = [];
    chipOutN = 0;
    chipEnding = false;
    if (form === 'schedule') makeChip();
    audioNext = 0;
    audioSeen = null;
    audioMade = 0;
    audioAt = null;
    stats.dropped = 0;
    stats.firstPlayed = null;
  }

  // The show's newest chunk of samples (a Float32Array).
  function sound(samples) {
    const n = samples.length;
    const index = audioMade;
    audioMade += n;
    // Until the context runs, chunks would pile up in it: drop them. When
    // it comes to run, the next chunk starts the schedule anew, in line
    // with the picture (its end LEAD ahead, as every start has it).
    if (!n) return;
    if (!audioFlowing()) {
      // A context that says it runs but whose clock has not moved yet (an
      // output still opening: WebKitGTK's clock may stand for a few tens of
      // ms after it comes to run) keeps its first chunks, up to HOLD
      // seconds, to play in line with the picture once the clock moves;
      // anything else is dropped.
      if (audio && audio.state === 'running' && held.length + n <= HOLD * RATE) {
        if (!held.length) heldIndex = index;
        const joined = new Float32Array(held.length + n);
        joined.set(held);
        joined.set(samples, held.length);
        held = joined;
        return;
      }
      stats.dropped += held.length + n;
      held = EMPTY;
      return;
    }
    if (held.length) {
      const joined = new Float32Array(held.length + n);
      joined.set(held);
      joined.set(samples, held.length);
      held = EMPTY;
      return scheduleChunk(joined, heldIndex);
    }
    return scheduleChunk(samples, index);
  }

  // Schedules a chunk whose first sample is the tune's index-th.
  function scheduleChunk(samples, index) {
    const n = samples.length;
    if (silentSaid) {
      silentSaid = false;
      if (env.note() === SILENT) env.unsay();
    }
    const buffer = audio.createBuffer(1, n, RATE);
    buffer.copyToChannel(samples, 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    // The schedule starts anew when the chunks fell behind the audio clock
    // (the main thread was held longer than the lead) or drifted far ahead
    // of it: with this chunk's end LEAD ahead, whatever its length, so the
    // lead is the same after every start.
    const now = audio.currentTime;
    const wall = env.now() / 1000;
    if (audioSeen) audioLeap = Math.min(0.1, Math.max(audioLeap, (now - audioSeen.clock) - (wall - audioSeen.wall)));
    audioSeen = { clock: now, wall };
    if (audioNext < now + 0.01 || audioNext + n / RATE > now + LEAD + audioLeap + 0.25) {
      if (audioNext !== 0) stats.gaps++;
      audioNext = Math.max(now + 0.01, now + LEAD + audioLeap - n / RATE);
    }
    source.start(audioNext);
    audioAt = { index, time: audioNext };
    if (stats.firstPlayed === null) stats.firstPlayed = index;
    audioNext += n / RATE;
    stats.samples += n;
  }

  // The page goes away: its audio goes with it, worklet and all, rather
  // than being left for the browser to take down with the page (Firefox
  // can hang the next page while it takes down a running AudioWorklet).
  function close() {
    if (fm) fm.disconnect();
    fm = null;
    fmFailed = true;
    fmQueue = [];
    if (audio && audio.state !== 'closed') audio.close().catch(() => {});
  }

  return {
    stats, make: makeAudio, resume: resumeAudio, flowing: audioFlowing, sound, restart, saySilent, unsaySilent,
    fmWrites, ended, tick, close, get form() { return form; },
    get tried() { return audioTried; },
    get context() { return audio; },
    get leap() { return audioLeap; },
  };
}

if (typeof module === "object") module.exports = { bbstroSound, BBSTRO_SILENT };
