// The one-file page carries its WebAssembly as a data: address. This
// runtime would fetch() that address, which the page's policy (connect-src
// 'none') refuses, before falling back to decoding it; so the module is
// decoded and compiled here, directly, with no request at all.
Module['instantiateWasm'] = function (imports, receive) {
  WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(
    function (result) { receive(result.instance, result.module); },
    function (reason) { err('failed to prepare the WebAssembly: ' + reason); abort(reason); });
  return {};
};
