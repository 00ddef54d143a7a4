// Puts a content bundle into a built page: the splice (web/js/splice_page.js)
// under node, for the build's pages and a board's.
//
//   node splice_page.mjs CORE.js PAGE.html BUNDLE [OUT.html]
//
// CORE.js is the maker core in its one-file form (bbstro-maker-core.js),
// which reads the bundle with the page's own reader and gives what the page
// says of the board (web/js/page_facts.js); OUT defaults to PAGE, rewritten
// in place. A bundle the reader refuses, or a page lacking a place the
// splice writes, fails the step with one line and leaves OUT as it was.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { isMain, pageModules, readText, runStep, writeReplacing } from "./page_files.mjs";

const require = createRequire(import.meta.url);
const { bbstroPageFacts, bbstroSplicePage } = pageModules("page_facts", "splice_page");

// The maker core (a promise of its module).
export function makerCore(corePath) {
  return require(path.resolve(corePath))();
}

// The page's text with the bundle in it.
export function splice(core, page, bundle) {
  return bbstroSplicePage(page, bundle, bbstroPageFacts(core, bundle));
}

if (isMain(import.meta.url)) {
  runStep("splice_page.mjs", "CORE.js PAGE.html BUNDLE [OUT.html]", [3, 4], (corePath, pagePath, bundlePath, out) => {
    const page = readText(pagePath);
    const bundle = new Uint8Array(fs.readFileSync(bundlePath));
    process.exitCode = 1;  // until the core has answered
    makerCore(corePath).then((core) => {
      let spliced;
      try {
        spliced = splice(core, page, bundle);
      } catch (e) {
        // The core's refusals are the bundle's; the splice's are the page's.
        const what = e.message.startsWith("the page has no") ? pagePath : bundlePath;
        process.stderr.write(`splice_page.mjs: ${what}: ${e.message}\n`);
        return;
      }
      writeReplacing(out || pagePath, spliced);
      process.exitCode = 0;
    }, (e) => process.stderr.write(`splice_page.mjs: ${corePath}: the maker core failed to start: ${e}\n`));
  });
}

