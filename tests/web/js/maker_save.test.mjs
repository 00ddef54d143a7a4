// Save: off while the verdicts say so, waiting for files still judged, and
// the line beside it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { makerSaver } = require("../../../web/js/maker_save.js");

// A saver over plain objects for its elements; judged() lets whenJudged
// resolve; state is set by the test.
function fake() {
  const t = { button: { disabled: false }, reason: { textContent: "" }, status: { textContent: "" },
              state: { disabled: false, reason: "" }, downloads: [], waiting: [] };
  t.s = makerSaver({
    button: t.button, reason: t.reason, status: t.status,
    state: () => t.state,
    whenJudged: () => new Promise((resolve) => t.waiting.push(resolve)),
    page: () => ({ text: "<!doctype html>" + "x".repeat(1200), name: "night-harbor.html" }),
    download: (text, name) => t.downloads.push([text.length, name]),
  });
  t.judged = () => t.waiting.splice(0).forEach((w) => w());
  return t;
}

test("the button and the reason beside it follow the state", () => {
  const t = fake();
  t.state = { disabled: true, reason: "a file is refused: take it out with Ours or give a good one" };
  t.s.show();
  assert.deepEqual([t.button.disabled, t.reason.textContent], [true, t.state.reason]);
  t.state = { disabled: false, reason: "" };
  t.s.show();
  assert.deepEqual([t.button.disabled, t.reason.textContent], [false, ""]);
});

test("a save waits for the files still judged, then saves and says so with the page's size", async () => {
  const t = fake();
  const saved = t.s.save();
  await null;
  assert.deepEqual(t.downloads, [], "nothing saved before the verdicts");
  t.judged();
  await saved;
  assert.deepEqual(t.downloads, [[1215, "night-harbor.html"]]);
  assert.equal(t.status.textContent, "Saved night-harbor.html (1,215 bytes).");
});

test("a file refused by the time the verdicts are in stops the save, nothing said", async () => {
  const t = fake();
  const saved = t.s.save();
  t.state = { disabled: true, reason: "a file is refused: take it out with Ours or give a good one" };
  t.judged();
  await saved;
  assert.deepEqual([t.downloads, t.status.textContent], [[], ""]);
});

test("the Saved line goes at the next change; any other line stays", async () => {
  const t = fake();
  t.s.say("The preview cannot run: loading");
  t.s.unsaid();
  assert.equal(t.status.textContent, "The preview cannot run: loading");
  const saved = t.s.save();
  t.judged();
  await saved;
  t.s.unsaid();
  assert.equal(t.status.textContent, "");
  t.s.say("x.doc: left out.");
  t.s.unsaid();
  assert.equal(t.status.textContent, "x.doc: left out.");
});
