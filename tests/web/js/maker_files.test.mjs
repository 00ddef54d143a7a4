// The maker's board-file names, on the board file table: the kind a file's
// name tells, the page's file name from the board's name.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { boardFiles } from "./board_table.mjs";

const require = createRequire(import.meta.url);
const { makerKindOfFile, makerNotABoardFile, makerPageFileName } = require("../../../web/js/maker_files.js");
const TABLE = boardFiles();

test("the board's own file names go to their kinds, in any case", () => {
  const kinds = TABLE.map((k) => k.kind);
  assert.deepEqual(kinds, [0, 1, 2, 3, 4]);
  assert.deepEqual(TABLE.map((k) => makerKindOfFile(TABLE, k.file)), kinds);
  assert.deepEqual(TABLE.map((k) => makerKindOfFile(TABLE, k.file.toUpperCase())), kinds);
});

test("other names go by their extension, and text files by what their name says", () => {
  for (const [name, kind] of [
    ["harbour.PNG", 0], ["logo.png.txt", -1],
    ["art.ans", 1], ["FILE_ID.DIZ", 1], ["welcome.asc", 1], ["screen.txt", -1],
    ["tune.hsc", 2], ["tune.hsc.bak", -1], ["song.RAD", 2], ["game.imf", 2], ["song.mod", -1],
    ["my-lines.txt", 3], ["adline.txt", 3], ["LINES_v2.TXT", 3], ["lines.md", -1],
    ["handle2.txt", 4], ["sysop-handle.txt", 4],
    ["readme.txt", -1], ["picture", -1], ["", -1],
  ]) {
    assert.equal(makerKindOfFile(TABLE, name), kind, name);
  }
});

test("a name that tells no kind is left out with a line listing the board's files", () => {
  assert.equal(makerNotABoardFile(TABLE, "notes.doc"), "notes.doc: not one of the board's files " +
    "(picture.png, screen.ans, music.*, lines.txt, handle.txt), left out.");
});

test("the page's file name keeps the board name's letters and digits, one hyphen for the rest", () => {
  for (const [board, file] of [
    ["Night Harbor", "night-harbor.html"],
    ["  TiDE PooL  ", "tide-pool.html"],
    ["-=[ The 2nd Reef ]=-", "the-2nd-reef.html"],
    ["Café Ünïcode", "caf-n-code.html"],
    ["!!!", "board.html"],
    ["", "board.html"],
    ["x".repeat(70), "x".repeat(60) + ".html"],
  ]) {
    assert.equal(makerPageFileName(board), file, JSON.stringify(board));
  }
});
