// The page's content and code as data: the content bundle from its element
// (base64) into the show, and the one file's WebAssembly from its
// bbstro-wasm element (base64 of gzip), decoded by base64.js.
//
//   bbstroCompileWasm(element, mark)              -> a Promise of the module
//   bbstroLoadContent(element, Module, mark)      -> null, or why it cannot load
'use strict';

// The one-file page's WebAssembly, gzipped in its bbstro-wasm element
// (web/build/lift_wasm.mjs), is unpacked and compiled from here on, in the
// background, while the runtime's script is parsed and run; the runtime
// instantiates the module (runtime_pre.js). The site's page fetches its
// index.wasm and compiles it (web/shell.html).
function bbstroCompileWasm(wasmData, mark) {
  return bbstroUnpack(wasmData.textContent).then((bytes) => {
    mark('wasm-decoded');
    return WebAssembly.compile(bytes);
  });
}

// Loads the content bundle from the page's element (its id is
// BBSTRO_CONSTANTS.contentElementId) into the show; returns null, or the
// line saying why it cannot be loaded.
function bbstroLoadContent(element, Module, mark) {
  const text = element ? element.textContent.replace(/\s+/g, '') : '';
  if (!text) return 'the page carries no content bundle';
  let bytes;
  try { bytes = bbstroFromBase64(text); } catch (e) { return 'its content bundle is not base64 text'; }
  Module.HEAPU8.set(bytes, Module._bbstro_page_content_buffer(bytes.length));
  const fault = Module._bbstro_page_load();
  mark('content');
  return fault ? Module.UTF8ToString(fault) : null;
}

if (typeof module === "object") module.exports = { bbstroCompileWasm, bbstroLoadContent };
