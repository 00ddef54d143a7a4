// The verdicts on the sysop's files: which are refused, the lines the page
// shows for them, Save's state and reason, the error of a page asked for
// while files are refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { boardFiles } from "./board_table.mjs";

const require = createRequire(import.meta.url);
const { makerVerdicts } = require("../../../web/js/maker_verdicts.js");
const TABLE = boardFiles();

const PICTURE_LINE = "big.png: the picture is 32 x 20 pixels, smaller than 320 x 200";
const HANDLE_LINE = "handle.txt: the handle has 7 characters, not 8";

// Verdicts with a picture refused under another name, a screen taken, the
// handle typed in and refused.
function mixed() {
  const v = makerVerdicts(TABLE);
  v.judged(0, "big.png", PICTURE_LINE);
  v.judged(1, "art.ans", null);
  v.judged(4, "handle.txt", HANDLE_LINE, true);
  return v;
}

test("with nothing given, ours stands in everywhere and Save waits only for the tools", () => {
  const v = makerVerdicts(TABLE);
  assert.deepEqual(v.taken(), [null, null, null, null, null]);
  assert.deepEqual(v.errors(), []);
  assert.deepEqual(v.save(false), { disabled: true, reason: "" });
  assert.deepEqual(v.save(true), { disabled: false, reason: "" });
  assert.deepEqual(v.stateLine(2), { className: "state", text: "Ours stands in." });
  assert.deepEqual(v.chosen(2), { className: "chosen", text: "none" });
});

test("taken and refused files: their names, their lines, kind by kind", () => {
  const v = mixed();
  assert.deepEqual(v.taken(), [null, "art.ans", null, null, null]);
  assert.deepEqual(v.refusedKinds(), [0, 4]);
  assert.deepEqual(v.errors(), [PICTURE_LINE, HANDLE_LINE]);
  for (const [kind, state, chosen] of [
    [0, { className: "state refused", text: PICTURE_LINE }, { className: "chosen refused", text: "big.png" }],
    [1, { className: "state taken", text: "art.ans is in." }, { className: "chosen", text: "art.ans" }],
    [4, { className: "state refused", text: HANDLE_LINE }, { className: "chosen refused", text: "typed in" }],
  ]) {
    assert.deepEqual(v.stateLine(kind), state, "state of kind " + kind);
    assert.deepEqual(v.chosen(kind), chosen, "chosen of kind " + kind);
  }
});

test("Save is off while a file is refused, the reason counting them", () => {
  const v = mixed();
  assert.deepEqual(v.save(true), {
    disabled: true, reason: "2 files are refused: take them out with Ours or give good ones" });
  v.clear(4);
  assert.deepEqual(v.save(true), {
    disabled: true, reason: "a file is refused: take it out with Ours or give a good one" });
  v.judged(0, "big.png", null);
  assert.deepEqual(v.save(true), { disabled: false, reason: "" });
  assert.deepEqual(v.save(false), { disabled: true, reason: "" });
});

test("a newer verdict for a kind replaces the older one", () => {
  const v = makerVerdicts(TABLE);
  v.judged(0, "old.png", PICTURE_LINE);
  v.judged(0, "new.png", null);
  assert.deepEqual(v.errors(), []);
  assert.deepEqual(v.taken()[0], "new.png");
  v.judged(0, "newer.png", "newer.png: no PNG");
  assert.deepEqual([v.taken()[0], v.errors()], [null, ["newer.png: no PNG"]]);
});

test("no page while files are refused: the Error names each and how it was given", () => {
  const e = mixed().notBuilt();
  assert.ok(e instanceof Error);
  assert.equal(e.message, "no page: 2 files are refused: take them out with Ours or give good ones " +
    "(big.png as picture.png, handle.txt)");
  assert.deepEqual(e.refused, [PICTURE_LINE, HANDLE_LINE]);
});
