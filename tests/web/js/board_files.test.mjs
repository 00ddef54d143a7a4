// The board's file table (src/assets/board_files.txt) as the board maker
// gets it: the page module cmake/board_files.cmake writes from it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const READER = path.join(ROOT, "cmake", "board_files.cmake");
const require = createRequire(import.meta.url);

function scratch() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-board-files-"));
}

// Runs the reader on a table (the tree's own when table is null); its status,
// its messages and the module's path.
function write(table) {
  const dir = scratch();
  const out = path.join(dir, "board_files.js");
  const args = ["-DBOARD_FILES_JS=" + out];
  if (table !== null) {
    fs.writeFileSync(path.join(dir, "table.txt"), table);
    args.push("-DBOARD_TABLE=" + path.join(dir, "table.txt"));
  }
  const run = spawnSync("cmake", [...args, "-P", READER], { encoding: "utf8" });
  return { status: run.status, errors: run.stderr, out };
}

function load(out) {
  return require(out).BBSTRO_BOARD_FILES;
}

const HEADER = "# key file largest text typed accept drop what\n";

test("the tree's table: one frozen entry a kind, in kind order, with its columns", () => {
  const run = write(null);
  assert.equal(run.status, 0, run.errors);
  const files = load(run.out);
  assert.ok(Object.isFrozen(files));
  assert.deepEqual(files.map((f) => f.kind), files.map((_, i) => i));
  assert.deepEqual(files.map((f) => f.file), ["picture.png", "screen.ans", "music.hsc", "lines.txt", "handle.txt"]);
  const picture = files[0];
  assert.ok(Object.isFrozen(picture));
  assert.deepEqual(
    { largest: picture.largest, text: picture.text, typed: picture.typed, accept: picture.accept },
    { largest: 100000000, text: false, typed: false,
      accept: ".png,.jpg,.jpeg,.gif,.bmp,.webp,.avif,image/png,image/jpeg,image/gif,image/bmp,image/webp,image/avif" });
  assert.deepEqual(files.filter((f) => f.typed).map((f) => f.key), ["lines", "handle"]);
  assert.deepEqual(files.filter((f) => f.text).map((f) => f.key), ["screen", "lines", "handle"]);
});

test("the tree's drop patterns send a dropped file to the kind its name tells", () => {
  const files = load(write(null).out);
  const kindOf = (name) => files.findIndex((f) => new RegExp(f.drop).test(name.toLowerCase()));
  const cases = [
    ["Harbour.PNG", "picture"], ["sky.jpg", "picture"], ["sky.JPEG", "picture"], ["anim.gif", "picture"],
    ["paint.bmp", "picture"], ["shot.webp", "picture"], ["new.avif", "picture"], ["logo.asc", "screen"], ["board.diz", "screen"], ["art.ans", "screen"],
    ["tune.HSC", "module"], ["my-lines.txt", "lines"], ["line.txt", "lines"], ["handle-2.txt", "handle"],
  ];
  for (const [name, key] of cases) assert.equal(files[kindOf(name)]?.key, key, name);
  for (const name of ["readme.txt", "picture.png.zip", "song.mod", "sky.jpg.txt", "sky.tiff"]) assert.equal(kindOf(name), -1, name);
});

test("quotes and backslashes in a column reach the page as they are in the table", () => {
  const what = 'The "best" \\ art, it\'s all';
  const run = write(HEADER + "picture  picture.png  100  no  no  .png  \\.(png|x)$  " + what + "\n");
  assert.equal(run.status, 0, run.errors);
  const [row] = load(run.out);
  assert.equal(row.what, what);
  assert.equal(row.drop, "\\.(png|x)$");
  assert.equal(row.largest, 100);
});

test("a row that is not one, a key or file given twice and an empty table are refused, naming the table", () => {
  const good = "picture  picture.png  100  no  no  .png  \\.png$  a picture\n";
  const cases = [
    [good + "screen  screen.ans  lots  yes  no  .ans  \\.ans$  a screen\n", "not a row of the table: screen"],
    [good + "screen  screen.ans  100  maybe  no  .ans  \\.ans$  a screen\n", "not a row of the table: screen"],
    [good + "picture  other.png  100  no  no  .png  \\.png$  again\n", "picture (other.png) is in the table twice"],
    [good + "other  picture.png  100  no  no  .png  \\.png$  again\n", "other (picture.png) is in the table twice"],
    [HEADER, "no rows"],
  ];
  for (const [table, said] of cases) {
    const run = write(table);
    assert.notEqual(run.status, 0, said);
    const flat = run.errors.replace(/\s+/g, " ");
    assert.ok(flat.includes("table.txt: " + said), flat);
    assert.ok(!fs.existsSync(run.out), said);
  }
});

test("the module is written again only when the table's rows change", () => {
  const dir = scratch();
  const table = path.join(dir, "table.txt");
  const out = path.join(dir, "board_files.js");
  const run = () => spawnSync("cmake", ["-DBOARD_FILES_JS=" + out, "-DBOARD_TABLE=" + table, "-P", READER]);
  fs.writeFileSync(table, "picture  picture.png  100  no  no  .png  \\.png$  a picture\n");
  assert.equal(run().status, 0);
  const old = new Date(2000, 0, 1);
  fs.utimesSync(out, old, old);
  fs.writeFileSync(table, "# a comment\npicture  picture.png  100  no  no  .png  \\.png$  a picture\n");
  assert.equal(run().status, 0);
  assert.equal(fs.statSync(out).mtimeMs, old.getTime(), "a comment wrote the module again");
  fs.writeFileSync(table, "picture  picture.png  200  no  no  .png  \\.png$  a picture\n");
  assert.equal(run().status, 0);
  assert.notEqual(fs.statSync(out).mtimeMs, old.getTime());
  assert.equal(require(out).BBSTRO_BOARD_FILES[0].largest, 200);
});
