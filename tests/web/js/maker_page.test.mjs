// The maker's markup against the board file table: a box (fieldset) for
// each file, in kind order, under the file's name, its label saying what the
// file holds, its file input with no accept list of its own (makerInputs
// gives it the row's, so that no list is typed twice), a text field exactly
// for a typed file; and every maker module of web/js is in the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { ROOT, boardFiles } from "./board_table.mjs";

const page = fs.readFileSync(path.join(ROOT, "web", "maker.html"), "utf8");
const TABLE = boardFiles();

// The page's fieldsets: [kind, legend, the label's first words, the file
// input's accept (undefined: none), has a text field]; what: the words the
// label should start with.
function boxes(html, what) {
  return Array.from(html.matchAll(/<fieldset data-kind="(\d+)">([\s\S]*?)<\/fieldset>/g), ([, kind, inner]) => {
    const label = ((/<label for="[^"]*">([^<]*)<\/label>/.exec(inner) || [])[1] || "").replace(/\s+/g, " ");
    const words = what[Number(kind)] || "";
    return [
      Number(kind),
      (/<legend>([^<]*)<\/legend>/.exec(inner) || [])[1],
      label.slice(0, words.length),
      (/<input type="file"[^>]*\baccept="([^"]*)"/.exec(inner) || [])[1],
      /<textarea\b|<input type="text"/.test(inner),
    ];
  });
}
const rows = (table) => table.map((f) => [f.kind, f.file, f.what, undefined, f.typed]);
const whats = TABLE.map((f) => f.what);

test("the page has one box a board file, in kind order, as the table has it", () => {
  assert.deepEqual(boxes(page, whats), rows(TABLE));
});

test("the check finds a box that differs from its row", () => {
  for (const [from, to] of [['id="music"', 'id="music" accept=".hsc"'], ["The music (an", "The tune (an"],
                            ['<legend>lines.txt', '<legend>ads.txt']]) {
    assert.ok(page.includes(from), from);
    assert.notDeepEqual(boxes(page.replace(from, to), whats), rows(TABLE), from);
  }
});

test("every maker module is included in the page", () => {
  const included = Array.from(page.matchAll(/^[ \t]*\/\/ @include (\S+)[ \t]*$/gm), (m) => m[1]);
  const makers = fs.readdirSync(path.join(ROOT, "web", "js")).filter((f) => /^maker_.*\.js$/.test(f));
  assert.deepEqual(makers.map((f) => "js/" + f).filter((f) => !included.includes(f)), []);
});
