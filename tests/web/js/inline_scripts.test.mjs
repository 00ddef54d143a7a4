// The build step that puts the page's script modules into its HTML.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { inlineScripts } from "../../../web/build/inline_scripts.mjs";

const INLINER = new URL("../../../web/build/inline_scripts.mjs", import.meta.url).pathname;

function folder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-inline-"));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

test("an include line becomes the module's text, without its node export line", () => {
  const dir = folder({
    "js/a.js": 'function twice(x) { return 2 * x; }\nif (typeof module === "object") module.exports = { twice };\n',
  });
  const { html, used } = inlineScripts("<script>\n  // @include js/a.js\nrun();\n</script>\n", dir);
  assert.equal(html, "<script>\nfunction twice(x) { return 2 * x; }\nrun();\n</script>\n");
  assert.deepEqual(used, [path.join(dir, "js/a.js")]);
});

test("a module's whole-line comments are left out; a comment after code, a // in a string and block comments stay", () => {
  const dir = folder({
    "js/a.js": "// What a does.\n  // More of it.\nconst u = 'http://x'; // the address\n/* kept */\nlet a = 1;\n\t// last\n",
  });
  const { html } = inlineScripts("<script>\n// @include js/a.js\n</script>\n", dir);
  assert.equal(html, "<script>\nconst u = 'http://x'; // the address\n/* kept */\nlet a = 1;\n</script>\n");
});

test("the page's own whole-line comments go inside a plain script element, and stay outside one", () => {
  const page = "<p>\n// not code\n</p>\n<script>\n  // what runs\nrun(); // now\n</script>\n<script type=\"x\">\n// data\n</script>";
  assert.equal(inlineScripts(page, folder({})).html,
    "<p>\n// not code\n</p>\n<script>\nrun(); // now\n</script>\n<script type=\"x\">\n// data\n</script>");
});

test("text that only mentions @include, or names it mid-line, is left as it is", () => {
  const page = "<script>\nlet s = '// @include js/a.js'; // @include js/a.js\n</script>";
  assert.equal(inlineScripts(page, folder({})).html, page);
});

for (const [what, text, message] of [
  ["a closing script tag", "let s = '</SCRIPT>';\n", /holds <\/script or <!--/],
  ["an HTML comment opener", "let s = '<!--';\n", /holds <\/script or <!--/],
  ["a nested include", "// @include js/b.js\n", /includes another file/],
]) {
  test(`a module holding ${what} is refused`, () => {
    const dir = folder({ "js/a.js": text });
    assert.throws(() => inlineScripts("// @include js/a.js\n", dir), message);
  });
}

test("a missing module is refused with its name", () => {
  assert.throws(() => inlineScripts("// @include js/gone.js\n", folder({})), /js\/gone\.js: no such file/);
});

test("a module the build makes is found in a --search folder, one in the page's folder first", () => {
  const pageDir = folder({ "js/a.js": "const A = 1;\n" });
  const built = folder({ "js/made.js": "const MADE = 2;\n" });
  const { html, used } = inlineScripts("// @include js/a.js\n// @include js/made.js\n", pageDir, [built]);
  assert.equal(html, "const A = 1;\nconst MADE = 2;\n");
  assert.deepEqual(used, [path.join(pageDir, "js/a.js"), path.join(built, "js/made.js")]);
  assert.throws(() => inlineScripts("// @include js/made.js\n", pageDir), /js\/made\.js: no such file/,
                "not found without the folder");
});

test("a module found in two folders is refused, naming both", () => {
  const pageDir = folder({ "js/a.js": "const A = 1;\n" });
  const built = folder({ "js/a.js": "const A = 2;\n" });
  assert.throws(() => inlineScripts("// @include js/a.js\n", pageDir, [built]),
                (e) => /js\/a\.js: found in more than one folder/.test(e.message) && e.message.includes(pageDir) &&
                  e.message.includes(built));
});

test("run as a build step with --search: the page and its depfile name the found module", () => {
  const pageDir = folder({ "page.html": "<script>\n// @include js/made.js\n</script>\n" });
  const built = folder({ "js/made.js": 'const MADE = 2;\nif (typeof module === "object") module.exports = { MADE };\n' });
  const out = path.join(built, "page.html");
  const step = spawnSync(process.execPath, [INLINER, path.join(pageDir, "page.html"), out, out + ".d", "--search", built],
                         { encoding: "utf8" });
  assert.equal(step.status, 0, step.stderr);
  assert.equal(fs.readFileSync(out, "utf8"), "<script>\nconst MADE = 2;\n</script>\n");
  assert.equal(fs.readFileSync(out + ".d", "utf8"), `${out}: ${path.join(built, "js/made.js")}\n`);
  const lost = spawnSync(process.execPath, [INLINER, path.join(pageDir, "page.html"), out, "--search"], { encoding: "utf8" });
  assert.equal(lost.status, 2, "--search without its folder");
});
