// The build step that puts the page's script modules into its HTML.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { inlineScripts } from "../../../web/build/inline_scripts.mjs";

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
