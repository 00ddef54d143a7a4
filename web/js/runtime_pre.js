// The runtime's first lines, in the page and in the show's worker
// (js/show_worker.js). The page compiles the module itself (the one file
// from its bbstro-wasm element, web/build/lift_wasm.mjs; the site from its
// index.wasm), beginning before this runtime's script was even parsed, and
// hands the worker the same compiled module (bbstroPage.wasm, a promise of
// it). The runtime is handed that module, instantiated with its imports,
// instead of fetching its own (the one file's data: address, which the
// page's policy, connect-src 'none', refuses). On the page this script's
// element goes to bbstroPage.runtime: the worker's script is made from its
// text.
performance.mark('bbstro:runtime-script');
if (typeof document === 'object' && typeof bbstroPage === 'object' && bbstroPage.runtime) {
  bbstroPage.runtime(document.currentScript);
}
Module['instantiateWasm'] = function (imports, receive) {
  bbstroPage.wasm.then(function (module) {
    return WebAssembly.instantiate(module, imports).then(function (instance) {
      performance.mark('bbstro:wasm-ready');
      receive(instance, module);
    });
  }).catch(function (reason) { err('failed to prepare the WebAssembly: ' + reason); abort(reason); });
  return {};
};
