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
  assert.deepEqual(files.map((f) => f.file), ["picture.png", "screen.ans", "music.*", "lines.txt", "handle.txt"]);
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
    ["paint.bmp", "picture"], ["shot.webp", "picture"], ["new.avif", "picture"], ["logo.asc", "screen"],
    ["board.diz", "screen"], ["art.ans", "screen"],
    ["tune.HSC", "module"], ["song.rad", "module"], ["Intro.IMF", "module"], ["capture.dro", "module"],
    ["my-lines.txt", "lines"], ["line.txt", "lines"], ["handle-2.txt", "handle"],
  ];
  for (const [name, key] of cases) assert.equal(files[kindOf(name)]?.key, key, name);
  for (const name of ["readme.txt", "picture.png.zip", "song.mod", "intro.d00", "song.rad.bak", "rad", "sky.jpg.txt", "sky.tiff"]) {
    assert.equal(kindOf(name), -1, name);
  }
});

// The kinds of music, read from the C++ table of module kinds: every one
// of them in the music's accept list, its drop pattern and its kinds, and
// nothing else.
test("the music's row takes every kind of src/music/module_kinds.cpp", () => {
  const table = fs.readFileSync(path.join(ROOT, "src", "music", "module_kinds.cpp"), "utf8");
  const kinds = [...table.matchAll(/^ {4}\{"([a-z0-9]+)", "[^"]*", k[A-Za-z0-9]+\},$/gm)].map((m) => m[1]);
  assert.ok(kinds.includes("hsc") && kinds.includes("rad") && kinds.includes("imf"), kinds.join(" "));
  const music = load(write(null).out).find((f) => f.key === "module");
  assert.ok(Object.isFrozen(music.kinds));
  assert.deepEqual(music.kinds, kinds);
  assert.deepEqual(music.accept.split(","), kinds.map((k) => "." + k));
  const drop = new RegExp(music.drop);
  for (const k of kinds) assert.ok(drop.test("tune." + k), k);
  for (const name of ["tune.mod", "tune.hscx", "tunehsc"]) assert.ok(!drop.test(name), name);
  for (const other of load(write(null).out).filter((f) => f.key !== "module")) assert.equal(other.kinds, null);
});

test("a row's \"*\" stands for the kinds only where its file is NAME.*", () => {
  const run = write(HEADER + "picture  picture.png  100  no  no  *  \\.png$  a picture\n");
  assert.notEqual(run.status, 0);
  assert.ok(run.errors.replace(/\s+/g, " ").includes("stands for the module kinds only in a row whose file is NAME.*"),
            run.errors);
  const good = write(HEADER + "tune  tune.*  100  no  no  *  *  a tune\n");
  assert.equal(good.status, 0, good.errors);
  const [tune] = load(good.out);
  assert.equal(tune.file, "tune.*");
  assert.ok(tune.kinds.includes("rad"));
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
