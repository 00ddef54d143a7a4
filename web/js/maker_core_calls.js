// The calls into the maker core (tools/maker, the board build's checks
// compiled for the web: an emscripten module, `core` below) and the worker
// that serves the page's requests with them. The page runs this in a Web
// Worker of its own making (the element #maker-worker, after the core's
// JavaScript); tests/web/maker_core_test.js calls the same functions under
// node on the core built for it.
'use strict';

// use(address) with the name as a C string in the core's memory.
function makerCoreWithName(core, name, use) {
  const n = core.lengthBytesUTF8(name) + 1;
  const at = core._malloc(n);
  core.stringToUTF8(name, at, n);
  try { return use(at); } finally { core._free(at); }
}

// The core's last refusal line.
function makerCoreError(core) {
  return core.UTF8ToString(core._maker_error());
}

// Hands the kind's bytes (a Uint8Array) to the core under the file name:
// null when taken, else the refusal's line.
function makerCoreTake(core, kind, bytes, name) {
  const at = core._malloc(Math.max(1, bytes.length));
  if (!at) return name + ': too large for the memory this page may use';
  core.HEAPU8.set(bytes, at);
  try {
    return makerCoreWithName(core, name, (nameAt) => core._maker_take(kind, at, bytes.length, nameAt))
      ? null : makerCoreError(core);
  } finally {
    core._free(at);
  }
}

// The line refusing a file of the kind by its size alone ('' when the size
// is not too large), its bytes never read.
function makerCoreTooLarge(core, kind, size, name) {
  return makerCoreWithName(core, name, (at) => core.UTF8ToString(core._maker_too_large(size, at, kind)));
}

// The content bundle of the blocks kept, ours standing in for the rest: a
// copy (a Uint8Array of its own), or null while the core has none (before
// its defaults).
function makerCoreBundle(core) {
  const sizeAt = core._malloc(8);
  try {
    const at = core._maker_bundle(sizeAt);
    const size = core.HEAPU32[sizeAt >> 2];
    return at ? core.HEAPU8.slice(at, at + size) : null;
  } finally {
    core._free(sizeAt);
  }
}

// Gives the core our own content bundle (a Uint8Array), the blocks that
// stand in for the files not given: true when taken.
function makerCoreDefaults(core, bytes) {
  const at = core._malloc(bytes.length);
  core.HEAPU8.set(bytes, at);
  try { return core._maker_defaults(at, bytes.length) === 1; } finally { core._free(at); }
}

// Per kind: the largest file the core reads.
function makerCoreLargest(core, kinds) {
  return Array.from({ length: kinds }, (_, kind) => core._maker_largest_file(kind));
}

// The answer to one of the page's requests (web/js/maker_requests.js):
//   {take, kind, bytes (ArrayBuffer), name}  the kind's file
//   {tooLarge, kind, size, name}             a file refused by its size, unread
//   {refused, kind, name}                    a file the page refused, with
//                                            the line refused (a picture the
//                                            browser cannot decode)
//   {clear, kind}                            ours for the kind
// A refused file leaves ours in its place. Every request is answered, the
// page waits for each: should the core fail (it aborts on what it cannot
// do), the file is refused with that said, and the page keeps the bundle it
// has (bundle null) if the core can make none, or cannot read the one made.
// describe(core, bundle): what the bundle says on the board's page
// (bbstroPageFacts, web/js/page_facts.js).
// The answer: {id, error (null when taken or cleared), bundle (ArrayBuffer
// or null), facts (the bundle's, or null with it)}.
function makerCoreAnswer(core, m, describe) {
  let error = null;
  try {
    if (m.take) {
      error = makerCoreTake(core, m.kind, new Uint8Array(m.bytes), m.name);
      if (error !== null) core._maker_clear(m.kind);
    } else if (m.tooLarge) {
      error = makerCoreTooLarge(core, m.kind, m.size, m.name);
      core._maker_clear(m.kind);
    } else if (m.refused) {
      error = m.refused;
      core._maker_clear(m.kind);
    } else {
      core._maker_clear(m.kind);
    }
  } catch (e) {
    error = (m.name || 'the file') + ': the maker\'s tools failed on it (' + (e.message || e) + ')';
    try { core._maker_clear(m.kind); } catch (e2) { /* the core made no bundle then, nor makes one now */ }
  }
  let b = null, facts = null;
  try {
    b = makerCoreBundle(core);
    if (b) facts = describe(core, b);
  } catch (e) {
    b = null;
  }
  return { id: m.id, error, bundle: b ? b.buffer : null, facts };
}

// Serves the page from a worker's scope: the first message, {start, wasm (a
// compiled WebAssembly.Module), ours (ArrayBuffer, our own bundle), kinds
// (the number of the board's files)}, makes the core with factory
// (BbstroMakerCore) and answers {ready, largest, bundle, facts}, or {failed:
// why}; every later one is a request, answered in the order it came.
// describe: as for makerCoreAnswer.
function makerWorkerServe(scope, factory, describe) {
  let core = null;
  function start(module, ours, kinds) {
    return factory({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
                                                    (e) => scope.postMessage({ failed: String(e) }));
        return {};
      },
    }).then((made) => {
      core = made;
      if (!makerCoreDefaults(core, new Uint8Array(ours))) throw new Error(makerCoreError(core));
      const b = makerCoreBundle(core);
      const facts = describe(core, b);
      scope.postMessage({ ready: true, largest: makerCoreLargest(core, kinds), bundle: b.buffer, facts }, [b.buffer]);
    });
  }
  scope.onmessage = (e) => {
    const m = e.data;
    if (m.start) {
      start(m.wasm, m.ours, m.kinds).catch((error) => scope.postMessage({ failed: error.message || String(error) }));
      return;
    }
    const a = makerCoreAnswer(core, m, describe);
    scope.postMessage(a, a.bundle ? [a.bundle] : []);
  };
}

if (typeof module === "object") module.exports = { makerCoreWithName, makerCoreError, makerCoreTake, makerCoreTooLarge, makerCoreBundle, makerCoreDefaults, makerCoreLargest, makerCoreAnswer, makerWorkerServe };
