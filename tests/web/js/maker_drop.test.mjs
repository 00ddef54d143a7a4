// Files given together: each to the kind its name tells, or one file to the
// kind it was dropped on; the rest left out; one hold around them all.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { boardFiles } from "./board_table.mjs";

const require = createRequire(import.meta.url);
const { makerKindOfFile } = require("../../../web/js/maker_files.js");
const TABLE = boardFiles();
const { makerDropper } = require("../../../web/js/maker_drop.js");

function fake() {
  const t = { log: [], holds: 0 };
  t.dropped = makerDropper({
    kindOf: (name) => makerKindOfFile(TABLE, name),
    giveFile: (kind, file) => new Promise((resolve) => setImmediate(() => {
      t.log.push(`give ${kind} ${file.name} held ${t.holds}`);
      resolve();
    })),
    leftOut: (name) => t.log.push(`left out ${name}`),
    hold: () => { t.holds++; t.log.push("hold"); },
    release: () => { t.holds--; t.log.push("release"); },
  });
  return t;
}
const file = (name) => ({ name });

test("files dropped together go to their kinds in order, one hold around them", async () => {
  const t = fake();
  await t.dropped([file("lines.txt"), file("notes.doc"), file("art.ANS")], -1);
  assert.deepEqual(t.log, ["hold", "give 3 lines.txt held 1", "left out notes.doc", "give 1 art.ANS held 1",
                           "release"]);
});

test("one file dropped on a kind's box goes to that kind, whatever its name", async () => {
  const t = fake();
  await t.dropped([file("notes.doc")], 4);
  assert.deepEqual(t.log, ["hold", "give 4 notes.doc held 1", "release"]);
});

test("several files dropped on a box go by their names", async () => {
  const t = fake();
  await t.dropped([file("music.hsc"), file("picture.png")], 4);
  assert.deepEqual(t.log.slice(1, 3), ["give 2 music.hsc held 1", "give 0 picture.png held 1"]);
});

test("the hold is released when a file fails to be read", async () => {
  const t = fake();
  const failing = makerDropper({
    kindOf: (name) => makerKindOfFile(TABLE, name),
    giveFile: () => Promise.reject(new Error("unreadable")),
    leftOut: () => {},
    hold: () => t.holds++,
    release: () => t.holds--,
  });
  await assert.rejects(failing([file("picture.png")], -1), /unreadable/);
  assert.equal(t.holds, 0);
});
