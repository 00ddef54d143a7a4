// The page's sound: the AudioContext and the schedule of the show's chunks
// on its clock.
//
//   const sound = bbstroSound(env);
//
// env: rate (the FM chip's samples a second), lead (seconds, below),
// AudioContext (the constructor: the browser's, or a test's), now() (the
// page's clock, ms), say(text), unsay(), note() (the line the page says
// now), active() (the show runs or waits to start), refused() (the browser
// would not start the sound after a gesture). sound.stats is the
// contract's bbstro.audio.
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

  // The AudioContext's state, the samples handed to it, and how often
  // their schedule started anew after the first chunk (a gap in the sound:
  // the page stalled, or the audio clock parted from the page's); the
  // samples of this run dropped because the context was not running, the
  // tune's index of the first sample scheduled in this run (null before),
  // and the index of the one playing now by the audio clock (null when
  // nothing is scheduled).
  const stats = {
    get state() { return audio ? audio.state : 'none'; }, samples: 0, gaps: 0, dropped: 0, firstPlayed: null,
    get playing() { return audioAt && audio ? audioAt.index + (audio.currentTime - audioAt.time) * RATE : null; },
  };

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
    if (env.active()) resumeAudio(gesture === true);
    else audio.suspend().catch(() => {});   // silent until the start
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

  // A run starts: its schedule and counts from nothing.
  function restart() {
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
      stats.dropped += n;
      return;
    }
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

  return {
    stats, make: makeAudio, resume: resumeAudio, flowing: audioFlowing, sound, restart, saySilent, unsaySilent,
    get tried() { return audioTried; },
    get context() { return audio; },
    get leap() { return audioLeap; },
  };
}

if (typeof module === "object") module.exports = { bbstroSound, BBSTRO_SILENT };
