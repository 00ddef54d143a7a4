// The constants the page takes from the C++ headers (web/build/constants.mjs):
// read from the real headers, refused loudly when a header no longer says
// one the way the reader expects, and written as a page module.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";
import { readConstants, constantsModule, CLOCK_HEADER } from "../../../web/build/constants.mjs";

const ROOT = path.resolve(new URL(".", import.meta.url).pathname, "../../..");
const MAKER = path.join(ROOT, "web/build/constants.mjs");
const CLOCK = CLOCK_HEADER;
const HEADERS = ["src/host/web/phase_jump.h", "src/host/web/dom_key_map.h", "src/platform/opl2.h", CLOCK,
                 "src/bundle/content_bundle.h"];

// A source tree holding copies of the headers, one of them edited.
function tree(file, edit) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-constants-"));
  for (const h of HEADERS) {
    fs.mkdirSync(path.dirname(path.join(dir, h)), { recursive: true });
    let text = fs.readFileSync(path.join(ROOT, h), "utf8");
    if (h === file) {
      const edited = edit(text);
      assert.notEqual(edited, text, `the edit of ${h} changed nothing`);
      text = edited;
    }
    fs.writeFileSync(path.join(dir, h), text);
  }
  return dir;
}

test("the constants as the C++ defines them", () => {
  const c = readConstants(ROOT);
  assert.deepEqual(c.phases, ["chatter", "graphics", "text", "closing"]);
  assert.deepEqual(c.keyMods, { shift: 1, ctrl: 2, alt: 4, capsLock: 8, numLock: 16 });
  assert.equal(c.sampleRate, 49716);
  assert.equal(c.clockMaxLagMs, 250);
  assert.equal(c.contentElementId, "bbstro-content");
  assert.equal(c.bundleMagic, "BBSTROCB");
  assert.equal(c.bundleVersion, 2);
  assert.equal(c.bundleOldestVersion, 1);
  assert.equal(c.bundleHeaderSize, 12);
  assert.equal(c.bundleSectionHeaderSize, 8);
  assert.deepEqual(c.bundleTags, ["PICT", "SCRN", "MODL", "LINE", "HNDL"]);
  // The page and the splice find the bundle's element by the same id the
  // shell gives it.
  const shell = fs.readFileSync(path.join(ROOT, "web/shell.html"), "utf8");
  assert.ok(shell.includes(`<script id="${c.contentElementId}" type="application/octet-stream">`));
});

test("a header that no longer says a constant as expected stops the build, naming it", () => {
  for (const [file, edit, message] of [
    ["src/platform/opl2.h", (s) => s.replace("kRate = 49716;", "kRate = 49716u;"), /opl2\.h: no Opl2::kRate/],
    ["src/platform/opl2.h", (s) => s.replace(/^ {2}static constexpr int kRate.*\n/m, ""), /opl2\.h: no Opl2::kRate/],
    ["src/platform/opl2.h", (s) => s.replace(/^( {2}static constexpr int kRate.*\n)/m, "$1$1"), /opl2\.h: more than one Opl2::kRate/],
    [CLOCK, (s) => s.replace("250 * pc::kNanosPerMilli", "250'000'000"), /_clock\.h: no kMaxLagNs/],
    ["src/host/web/dom_key_map.h", (s) => s.replace("kDomModAlt = 4;", "kDomModAlt = 1 << 2;"), /dom_key_map\.h: no kDomModAlt/],
    ["src/host/web/dom_key_map.h", (s) => s.replace("kDomModAlt = 4;", "kDomModAlt = 2;"), /not distinct single bits/],
    ["src/host/web/dom_key_map.h", (s) => s.replace("kDomModNumLock = 16;", "kDomModNumLock = 24;"), /not distinct single bits/],
    ["src/host/web/phase_jump.h", (s) => s.replace('"text", "closing"', '"closing", "text"'), /kPhaseNames\[2\] is "closing", not Phase::kText's name/],
    ["src/host/web/phase_jump.h", (s) => s.replace('{"chatter",', '{chatter_name,'), /"chatter_name" is not a plain string literal/],
    ["src/host/web/phase_jump.h", (s) => s.replace("kText = 2, kClosing = 3 };", "kText = 2, kClosing = 3, kAfter = 4 };"), /Phase has 5 values/],
    ["src/host/web/phase_jump.h", (s) => s.replace(', "closing"}', "}"), /kPhaseNames holds 3 names, not 4/],
    ["src/bundle/content_bundle.h", (s) => s.replace('"bbstro-content"', '"bbstro content"'), /no kBundleElementId/],
    ["src/bundle/content_bundle.h", (s) => s.replace('"HNDL"}', '"HNDL", "EXTR"}'), /kBundleTags holds 6 tags, not 5/],
    ["src/bundle/content_bundle.h", (s) => s.replace('"SCRN", "MODL"', '"SCRN", "MOD"'), /not 4 characters/],
    ["src/bundle/content_bundle.h", (s) => s.replace("'O', 'C', 'B'", "'O', 'C'"), /kBundleMagic holds 7 characters, not 8/],
  ]) {
    assert.throws(() => readConstants(tree(file, edit)), message, `${file}: ${message}`);
  }
  const dir = tree(HEADERS[2], (s) => s + "\n");
  fs.rmSync(path.join(dir, HEADERS[2]));
  assert.throws(() => readConstants(dir), /src\/platform\/opl2\.h: no such file/);
  const clockless = tree(CLOCK, (s) => s + "\n");
  fs.rmSync(path.join(clockless, CLOCK));
  assert.throws(() => readConstants(clockless), /anchor_clock\.h: no such file/);
});

test("the module defines the constants, frozen to the last array, and exports them for node", () => {
  const c = readConstants(ROOT);
  const text = constantsModule(c);
  const sandbox = { module: { exports: null } };
  vm.runInNewContext(text + "\nmodule.page = BBSTRO_CONSTANTS;", sandbox);
  assert.deepEqual(JSON.parse(JSON.stringify(sandbox.module.exports.BBSTRO_CONSTANTS)), c);
  assert.equal(sandbox.module.page, sandbox.module.exports.BBSTRO_CONSTANTS, "the page's global is the one exported");
  for (const frozen of [sandbox.module.page, sandbox.module.page.phases, sandbox.module.page.keyMods,
                        sandbox.module.page.bundleTags]) {
    assert.ok(Object.isFrozen(frozen));
  }
  // The last line is the one the inliner drops.
  assert.match(text, /\nif \(typeof module === "object"\) module\.exports = \{ BBSTRO_CONSTANTS \};\n$/);
});

test("run as a build step: writes the module, or fails with the reason and leaves nothing", () => {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-constants-out-")), "js", "page_constants.js");
  const good = spawnSync(process.execPath, [MAKER, ROOT, out], { encoding: "utf8" });
  assert.equal(good.status, 0, good.stderr);
  assert.equal(fs.readFileSync(out, "utf8"), constantsModule(readConstants(ROOT)));
  const badOut = path.join(path.dirname(out), "bad.js");
  const bad = spawnSync(process.execPath, [MAKER, tree(HEADERS[2], (s) => s.replace("kRate = ", "kRate= ")), badOut],
                        { encoding: "utf8" });
  assert.equal(bad.status, 1);
  assert.match(bad.stderr, /^constants\.mjs: src\/platform\/opl2\.h: no Opl2::kRate/);
  assert.ok(!fs.existsSync(badOut) && !fs.existsSync(badOut + ".partial"));
});
