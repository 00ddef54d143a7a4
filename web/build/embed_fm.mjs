// Puts the FM chip's own WebAssembly (fm.wasm, src/host/web/fm_chip.cpp) into
// the linked page, for its audio thread (web/js/fm_worklet.js), before the
// seal:
//
//   node embed_fm.mjs PAGE.html FM.wasm
//
// It stands as <script id="bbstro-fm" type="application/gzip">BASE64</script>
// before the page's own script: the module gzipped, then in base64, as the
// show's own module in the one file (lift_wasm.mjs). Data, never run: the
// policy's hashes do not cover it, and the page hands its bytes to the
// worklet.
import fs from "node:fs";
import { StepError, isMain, packedSmallest, readText, runStep, writeReplacing } from "./page_files.mjs";

export function withFm(page, wasm) {
  if (page.includes('id="bbstro-fm"')) throw new StepError("the FM chip is in the page already");
  const script = page.indexOf("<script>");
  if (script < 0) throw new StepError("no inline script");
  const element = `<script id="bbstro-fm" type="application/gzip">${packedSmallest(wasm)}</script>\n`;
  return page.slice(0, script) + element + page.slice(script);
}

if (isMain(import.meta.url)) {
  runStep("embed_fm.mjs", "PAGE.html FM.wasm", [2], (file, fm) => {
    let page;
    try {
      page = withFm(readText(file), fs.readFileSync(fm));
    } catch (e) {
      throw e instanceof StepError ? new StepError(`${file}: ${e.message}`) : e;
    }
    writeReplacing(file, page);
  });
}
