// When the maker makes its preview anew: the changes of one moment make one
// preview, files given together one once all are in.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { makerPreviewScheduler } = require("../../../web/js/maker_preview.js");

// A scheduler whose "soon" runs when flush() is called; shown: the phases
// the previews were made at.
function fake() {
  const t = { shown: [], soon: [] };
  t.s = makerPreviewScheduler((phase) => t.shown.push(phase), (f) => t.soon.push(f));
  t.flush = () => { const fs = t.soon; t.soon = []; fs.forEach((f) => f()); };
  return t;
}

test("a preview asked for is made soon, not at once", () => {
  const t = fake();
  t.s.ask("text");
  assert.deepEqual([t.shown, t.s.waiting()], [[], true]);
  t.flush();
  assert.deepEqual([t.shown, t.s.waiting()], [["text"], false]);
});

test("asks of one moment make one preview, at the phase asked for last", () => {
  const t = fake();
  t.s.ask("chatter");
  t.s.ask("closing");
  t.s.ask("graphics");
  assert.equal(t.soon.length, 1);
  t.flush();
  assert.deepEqual(t.shown, ["graphics"]);
  t.s.ask("text");
  t.flush();
  assert.deepEqual(t.shown, ["graphics", "text"]);
});

test("while files are held, asks wait; the last release makes one preview from the start", () => {
  const t = fake();
  t.s.hold();
  t.s.hold();
  t.s.ask("closing");
  t.s.ask("text");
  assert.deepEqual([t.soon.length, t.s.waiting(), t.s.holding()], [0, false, 2]);
  t.s.release();
  assert.deepEqual([t.soon.length, t.s.holding()], [0, 1]);
  t.s.release();
  t.flush();
  assert.deepEqual(t.shown, ["chatter"]);
});

test("a release with nothing asked for meanwhile makes no preview", () => {
  const t = fake();
  t.s.hold();
  t.s.release();
  t.flush();
  assert.deepEqual([t.shown, t.s.waiting()], [[], false]);
  t.s.hold();
  t.s.ask("text");
  t.s.release();
  t.s.hold();
  t.s.release();
  t.flush();
  assert.deepEqual(t.shown, ["chatter"], "the held ask is made once");
});
