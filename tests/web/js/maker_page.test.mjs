// The maker's markup against its table of the board's files: a box
// (fieldset) for each file, in kind order, under the file's name, its file
// input taking what the row says, a text field exactly for a typed file;
// and every module the page takes is one of web/js.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const require = createRequire(import.meta.url);
const { MAKER_FILES } = require("../../../web/js/maker_files.js");
const page = fs.readFileSync(path.join(ROOT, "web", "maker.html"), "utf8");

// The page's fieldsets: [kind, legend, the file input's accept, has a text field].
function boxes(html) {
  return Array.from(html.matchAll(/<fieldset data-kind="(\d+)">([\s\S]*?)<\/fieldset>/g), ([, kind, inner]) => [
    Number(kind),
    (/<legend>([^<]*)<\/legend>/.exec(inner) || [])[1],
    (/<input type="file"[^>]*\baccept="([^"]*)"/.exec(inner) || [])[1],
    /<textarea\b|<input type="text"/.test(inner),
  ]);
}

test("the page has one box a board file, in kind order, as the table has it", () => {
  assert.deepEqual(boxes(page), MAKER_FILES.map((f, kind) => [kind, f.file, f.accept, f.typed]));
});

test("the check finds a box that differs from its row", () => {
  const swapped = page.replace('accept=".hsc"', 'accept=".mod"');
  assert.notDeepEqual(boxes(swapped), MAKER_FILES.map((f, kind) => [kind, f.file, f.accept, f.typed]));
});

test("every module the page includes is there, and every maker module is included", () => {
  const included = Array.from(page.matchAll(/^[ \t]*\/\/ @include (\S+)[ \t]*$/gm), (m) => m[1]);
  for (const file of included) assert.ok(fs.existsSync(path.join(ROOT, "web", file)), file);
  const makers = fs.readdirSync(path.join(ROOT, "web", "js")).filter((f) => /^maker_.*\.js$/.test(f));
  assert.deepEqual(makers.map((f) => "js/" + f).filter((f) => !included.includes(f)), []);
});
