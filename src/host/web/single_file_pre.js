// The one-file page carries its WebAssembly as a data: address. This
// runtime would fetch() that address, which the page's policy (connect-src
// 'none') refuses, before falling back to decoding it; so the module is
// decoded and compiled here, directly, with no request at all.
performance.mark('bbstro:runtime-script');
Module['instantiateWasm'] = function (imports, receive) {
  const binary = tryParseAsDataURI(wasmBinaryFile);
  performance.mark('bbstro:wasm-decoded');
  WebAssembly.instantiate(binary, imports).then(
    function (result) { performance.mark('bbstro:wasm-ready'); receive(result.instance, result.module); },
    function (reason) { err('failed to prepare the WebAssembly: ' + reason); abort(reason); });
  return {};
};
