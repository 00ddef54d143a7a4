// The board file table as the page gets it (BBSTRO_BOARD_FILES), written by
// its one reader, cmake/board_files.cmake, from src/assets/board_files.txt,
// for tests that need no build.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

export function boardFiles() {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-board-table-")), "board_files.js");
  const run = spawnSync("cmake", ["-DBOARD_FILES_JS=" + out, "-P", path.join(ROOT, "cmake", "board_files.cmake")],
    { encoding: "utf8" });
  assert.equal(run.status, 0, "cmake/board_files.cmake: " + run.stderr);
  return createRequire(import.meta.url)(out).BBSTRO_BOARD_FILES;
}
