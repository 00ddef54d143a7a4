// The maker's tools as the page carries them: data elements of gzip in
// base64 (our own advert page, the core's WebAssembly) and the worker's
// script (#maker-worker: the core's JavaScript and web/js/
// maker_core_calls.js), made into a running worker.
'use strict';

// A data element's bytes: base64 of gzip (base64.js). A promise of a
// Uint8Array.
function makerUnpack(element) {
  return bbstroUnpack(element.textContent).then((buffer) => new Uint8Array(buffer));
}

// The core's worker: its script from the text given (not fetched), the
// core's WebAssembly compiled here (asynchronously, off this thread) and
// handed over as a module. Its code so made runs the judging in the worker
// 1.5 times as fast as from the bytes compiled in the worker (a 640 x 480
// picture in 250 ms, not 380). ours: our own bundle (a Uint8Array, handed
// over), the defaults; kinds: the number of the board's files; onAnswer(m):
// each answer after the first.
// A promise of {worker, largest (per kind: the largest file the core reads),
// bundle (the bundle of ours, a Uint8Array), facts (what it says on the
// board's page)}.
function makerStartWorker(script, wasm, ours, kinds, onAnswer) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
    let w;
    try { w = new Worker(url); } finally { URL.revokeObjectURL(url); }
    w.onerror = (e) => { e.preventDefault(); reject(new Error(e.message || 'its worker failed')); };
    w.onmessage = (e) => {
      const m = e.data;
      if (m.failed) { reject(new Error(m.failed)); return; }
      w.onmessage = (e2) => onAnswer(e2.data);
      resolve({ worker: w, largest: m.largest, bundle: new Uint8Array(m.bundle), facts: m.facts });
    };
    WebAssembly.compile(wasm).then((module) => {
      w.postMessage({ start: true, wasm: module, ours: ours.buffer, kinds }, [ours.buffer]);
    }, reject);
  });
}

if (typeof module === "object") module.exports = { makerUnpack, makerStartWorker };
