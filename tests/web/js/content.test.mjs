// The page's content loading (web/js/content.js): the bundle's element
// text, base64 with any white space, into the show's buffer; the line
// saying why it cannot be loaded.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pageModules } from "../../../web/build/page_files.mjs";

const { bbstroFromBase64, bbstroUnpack, bbstroLoadContent } = pageModules("base64", "content");

test("base64 to bytes, every byte value", () => {
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  assert.deepEqual(bbstroFromBase64(Buffer.from(all).toString("base64")), all);
  assert.deepEqual(bbstroFromBase64(""), new Uint8Array(0));
  assert.throws(() => bbstroFromBase64("not*base64"));
});

test("a data element's base64 of gzip unpacks to its bytes, and a damaged one is refused", async () => {
  const zlib = await import("node:zlib");
  const bytes = Uint8Array.from({ length: 3000 }, (_, i) => (i * 7) % 251);
  const text = zlib.gzipSync(bytes).toString("base64").replace(/(.{76})/g, "$1\n");
  assert.deepEqual(new Uint8Array(await bbstroUnpack(text)), bytes);
  await assert.rejects(bbstroUnpack(Buffer.from("not gzip at all").toString("base64")));
});

// The runtime as the loader uses it; fault: the reader's answer.
function runtime(fault) {
  const r = { HEAPU8: new Uint8Array(64), asked: null, loaded: 0 };
  r._bbstro_page_content_buffer = (n) => { r.asked = n; return 8; };
  r._bbstro_page_load = () => { r.loaded++; return fault ? 1 : 0; };
  r.UTF8ToString = (ptr) => (ptr === 1 ? fault : assert.fail("no string at " + ptr));
  return r;
}

test("the bundle goes into the show's buffer, or one line says why not", () => {
  const bytes = [0x42, 0x42, 0x53, 0x54, 0xff, 0x00];
  const text = Buffer.from(bytes).toString("base64");
  for (const [what, element, fault, want, loaded] of [
    ["no element", null, null, "the page carries no content bundle", 0],
    ["an empty element", { textContent: " \n\t " }, null, "the page carries no content bundle", 0],
    ["not base64", { textContent: "QkJT*VA==" }, null, "its content bundle is not base64 text", 0],
    ["a bundle the reader takes", { textContent: text }, null, null, 1],
    ["one with its lines wrapped", { textContent: "\n  " + text.slice(0, 4) + "\n  " + text.slice(4) + "\n" }, null, null, 1],
    ["one the reader refuses", { textContent: text }, "the picture: pixel (3, 0) uses index 5", "the picture: pixel (3, 0) uses index 5", 1],
  ]) {
    const r = runtime(fault);
    const marks = [];
    assert.equal(bbstroLoadContent(element, r, (m) => marks.push(m)), want, what);
    assert.equal(r.loaded, loaded, `${what}: read`);
    if (loaded) {
      assert.equal(r.asked, bytes.length, `${what}: the buffer's size`);
      assert.deepEqual([...r.HEAPU8.subarray(8, 8 + bytes.length)], bytes, `${what}: the bytes`);
      assert.deepEqual(marks, ["content"]);
    }
  }
});
