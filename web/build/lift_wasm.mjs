// Moves the one-file page's WebAssembly out of its runtime script into a
// data element of its own, gzipped, once it is linked (before seal_page.mjs).
//
//   node lift_wasm.mjs PAGE.html
//
// The runtime carries the module as a data: address in a string of its
// script, which the browser must parse as JavaScript (a third of a megabyte)
// before the module can even be decoded, and in base64 it is a third larger
// than the module. Lifted out, it stands as
// <script id="bbstro-wasm" type="application/gzip">BASE64</script> before the
// page's own script: the module gzipped (a third of its size) and then in
// base64. The page's script unpacks it (the browser's DecompressionStream) and
// compiles it at once, in the background, while the runtime's script is parsed
// and run (shell.html); the runtime is left with an empty data: address,
// which it never reads (runtime_pre.js hands it the compiled module
// instead). The element is data, never run, so the page's
// Content-Security-Policy, whose hashes cover the inline scripts, does not
// cover it.
import { StepError, fromBase64, isMain, packedSmallest, readText, runStep, writeReplacing } from "./page_files.mjs";

const PREFIX = "data:application/octet-stream;base64,";

// The page's text with its module in the bbstro-wasm element.
export function lifted(page) {
  const found = [...page.matchAll(/wasmBinaryFile="data:application\/octet-stream;base64,([A-Za-z0-9+/=]*)"/g)];
  if (found.length !== 1 || !found[0][1]) throw new StepError(`no single embedded module (wasmBinaryFile="${PREFIX}...")`);
  if (page.includes('id="bbstro-wasm"')) throw new StepError("the module was lifted already");
  const data = found[0][1];
  const at = found[0].index;
  page = page.slice(0, at) + `wasmBinaryFile="${PREFIX}"` + page.slice(at + found[0][0].length);
  // Before the page's own script, the first plain <script> element.
  const script = page.indexOf("<script>");
  if (script < 0) throw new StepError("no inline script");
  const element = `<script id="bbstro-wasm" type="application/gzip">${packedSmallest(fromBase64(data))}</script>\n`;
  return page.slice(0, script) + element + page.slice(script);
}

if (isMain(import.meta.url)) {
  runStep("lift_wasm.mjs", "PAGE.html", [1], (file) => {
    let page;
    try {
      page = lifted(readText(file));
    } catch (e) {
      throw e instanceof StepError ? new StepError(`${file}: ${e.message}`) : e;
    }
    writeReplacing(file, page);
  });
}
