// The preview: the board's page as it now stands, run in an iframe of the
// maker's, and when to make it anew. A change of the files asks for one;
// several changes at once (files given together, a run of answers) make
// one preview, once they are all in.
'use strict';

// When to make the preview anew. show(phase) makes it; later(f) runs f soon
// (setTimeout(f, 0) on the page), so that the changes of one moment make one.
//
//   const s = makerPreviewScheduler(show, later)
//   s.ask(phase)    a preview starting at the phase is wanted
//   s.hold()        files are being given together: a preview asked for
//   s.release()     waits until each hold is released, then starts at the
//                   beginning ("chatter")
//   s.holding()     the number of holds
//   s.waiting()     true while a preview asked for is not yet made
function makerPreviewScheduler(show, later) {
  let holding = 0;            // files being given together
  let held = false;           // a preview was asked for while they were
  let pending = null;         // a preview asked for, not yet made: {phase}
  function ask(phase) {
    if (holding) { held = true; return; }
    if (pending) { pending.phase = phase; return; }
    pending = { phase };
    later(() => {
      const p = pending;
      pending = null;
      show(p.phase);
    });
  }
  return {
    ask,
    hold() { holding++; },
    release() {
      holding--;
      if (!holding && held) {
        held = false;
        ask('chatter');
      }
    },
    holding() { return holding; },
    waiting() { return pending !== null; },
  };
}

// The preview's frame in the element frame (the note waiting hidden while
// there is one). pageText() gives the board's page; say(line) says why a
// preview cannot run.
//
//   const f = makerPreviewFrame({ document, frame, waiting, pageText, say })
//   f.show(phase, focus)   makes the preview anew and starts its show at the
//                          phase; focus: the preview takes the keys (asked
//                          for by a button, not while the sysop types into a
//                          field). A promise: true once it runs, false if it
//                          cannot or a newer one came first.
//   f.api                  the preview's own test interface (the advert
//                          page's window.bbstro), or null
//   f.previewing           true while the preview's show runs
//   f.starting             true from a preview made until its show started
function makerPreviewFrame({ document, frame, waiting, pageText, say }) {
  let preview = null;         // the preview's iframe
  let run = 0;                // the number of the newest preview
  let starting = false;
  let previewing = false;

  function api() {
    try { return preview && preview.contentWindow ? preview.contentWindow.bbstro || null : null; }
    catch (e) { return null; }
  }

  // previewing follows the preview's state: false once its show has ended,
  // true again when it is run again (a click or key in it).
  function watch(which) {
    if (which !== run) return;
    const b = api();
    previewing = !!b && b.state === 'running';
    setTimeout(() => watch(which), 100);
  }

  function show(phase, focus) {
    const which = ++run;
    const text = pageText();
    previewing = false;
    starting = true;
    if (preview) preview.remove();
    waiting.hidden = true;
    preview = document.createElement('iframe');
    preview.title = 'The board\'s show';
    preview.srcdoc = text;
    frame.appendChild(preview);
    const made = preview;
    return new Promise((resolve) => {
      const started = () => {
        if (which !== run) return resolve(false);
        const b = api();
        if (!b || b.state === 'loading') { setTimeout(started, 5); return; }
        starting = false;
        if (b.state !== 'ready') {
          // No WebAssembly, or content the page refuses: the page says why.
          say('The preview cannot run: ' + (b.note || b.state));
          return resolve(false);
        }
        b.start(phase);
        previewing = true;
        if (focus) made.focus();
        watch(which);
        resolve(true);
      };
      made.addEventListener('load', started, { once: true });
    });
  }

  return {
    show,
    get api() { return api(); },
    get previewing() { return previewing; },
    get starting() { return starting; },
  };
}

if (typeof module === "object") module.exports = { makerPreviewScheduler, makerPreviewFrame };
