// Puts the board maker's one-file page together and seals it.
//
//   node make_maker.mjs MAKER.html TEMPLATE.html CORE.js CORE.wasm OUT.html
//
// MAKER.html is the maker's shell with its script modules put in
// (web/maker.html through inline_scripts.mjs), TEMPLATE.html our own built
// one-file advert page, the template of every board's page, CORE.js and
// CORE.wasm the maker core (the content tools compiled for the web, in the
// form that loads its WebAssembly apart).
//
// The maker's icon is the template's (our board's, as the splice wrote it).
// The template and the core's WebAssembly go in gzipped (no time stamp, so the
// same input gives the same page) and in base64 into the data elements
// <script id="maker-template" type="application/octet-stream"> and
// <script id="maker-core-wasm" type="application/octet-stream">, which are
// never run nor read as markup; the maker unpacks them with the browser's
// DecompressionStream. The core's JavaScript goes inline, each "</script" in
// it written "<\/script" (the same text in a JavaScript string, harmless in a
// comment), into the element <script id="maker-worker" type="text/plain">,
// the text of the Web Worker that runs the core off the page's main thread.
// Then the page's Content-Security-Policy is written in (seal_page.mjs) with
// the hashes of the maker's inline scripts and style and of the template's,
// since the preview frame that shows the template's page inherits the
// maker's policy, and worker-src blob: for the core's worker.
import fs from "node:fs";
import { StepError, isMain, packed, pageModules, readText, runStep, writeReplacing } from "./page_files.mjs";
import { sealed } from "./seal_page.mjs";

const { BBSTRO_SPLICE_PLACES, bbstroSplicePlace } = pageModules("splice_page");

// A script's text as it may stand inside <script>...</script>.
export function inline(script) {
  script = script.replace(/<\/(script)/gi, "<\\/$1");
  if (script.includes("<!--")) throw new StepError("a script to inline holds <!--, which changes how HTML reads it");
  return script;
}

// The maker's page from its parts; more: other placeholders and their text.
export function makerPage(shell, template, coreJs, wasm, more = {}) {
  // The maker shows our board's icon, the one the template's splice wrote,
  // so that no browser asks the server for one (the policy would refuse it).
  const [iconStart, iconEnd] = BBSTRO_SPLICE_PLACES.find(([, , fact]) => fact === "icon");
  let icon;
  try {
    icon = template.slice(...bbstroSplicePlace(template, iconStart, iconEnd));
  } catch (e) {
    throw new StepError("the template: no single icon link");
  }
  if (!icon.startsWith("data:image/png;base64,")) throw new StepError("the template: the icon is not a data: PNG");
  const parts = {
    BBSTRO_MAKER_ICON: icon,
    BBSTRO_MAKER_TEMPLATE: packed(Buffer.from(template, "utf8")),
    BBSTRO_MAKER_CORE_WASM: packed(wasm),
    ...more,
    BBSTRO_MAKER_CORE_JS: inline(coreJs),
  };
  for (const marker of Object.keys(parts)) {
    if (shell.split(marker).length !== 2) throw new StepError(`the maker's shell: no single ${marker} placeholder`);
  }
  const page = shell.replace(new RegExp(Object.keys(parts).join("|"), "g"), (m) => parts[m]);
  return sealed(page, "single", template, true);
}

if (isMain(import.meta.url)) {
  runStep("make_maker.mjs", "MAKER.html TEMPLATE.html CORE.js CORE.wasm OUT.html", [5],
    (shell, template, core, wasm, out) => {
      writeReplacing(out, makerPage(readText(shell), readText(template), readText(core), fs.readFileSync(wasm)));
    });
}
