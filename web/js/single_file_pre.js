// The one-file page carries its WebAssembly in its bbstro-wasm element
// (web/build/lift_wasm.mjs), which the page's script has begun to compile
// (bbstroPage.wasm, a promise of the module) before this runtime's script
// was even parsed. The runtime is handed that module, instantiated with its
// imports, instead of fetching its data: address, which the page's policy
// (connect-src 'none') refuses.
performance.mark('bbstro:runtime-script');
Module['instantiateWasm'] = function (imports, receive) {
  bbstroPage.wasm.then(function (module) {
    return WebAssembly.instantiate(module, imports).then(function (instance) {
      performance.mark('bbstro:wasm-ready');
      receive(instance, module);
    });
  }).catch(function (reason) { err('failed to prepare the WebAssembly: ' + reason); abort(reason); });
  return {};
};
