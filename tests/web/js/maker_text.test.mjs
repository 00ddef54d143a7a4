// The text fields: what a field shows of a file, the file a field's text
// stands for.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { makerFieldText, makerFieldFile } = require("../../../web/js/maker_text.js");

const bytes = (...values) => Uint8Array.from(values);

test("a file's text shows byte for byte, one character a byte, UTF-8 not decoded", () => {
  assert.equal(makerFieldText(bytes(0x41, 0xc3, 0xa9, 0x0d, 0x0a, 0x42), false), "A\u00c3\u00a9\r\nB");
});

test("the handle's field shows the file's first line only", () => {
  for (const [file, shown] of [["TiDE/iNK\nmore\n", "TiDE/iNK"], ["TiDE/iNK\r\nmore", "TiDE/iNK"], ["one", "one"],
                               ["\nsecond", ""]]) {
    assert.equal(makerFieldText(new TextEncoder().encode(file), true), shown, JSON.stringify(file));
  }
});

test("a field shows no more than the file's first 4096 bytes", () => {
  const file = new Uint8Array(300000).fill(0x41);
  assert.equal(makerFieldText(file, false).length, 4096);
});

test("a field's text is a UTF-8 file ending in one line end", () => {
  const decode = (u8) => new TextDecoder().decode(u8);
  for (const [text, singleLine, file] of [
    ["TiDE PooL\nSySoP", false, "TiDE PooL\nSySoP\n"],
    ["TiDE PooL\n", false, "TiDE PooL\n"],
    ["TiDE/iNK", true, "TiDE/iNK\n"],
    ["D\u00e9ooRZ", false, "D\u00e9ooRZ\n"],
  ]) {
    const made = makerFieldFile(text, singleLine);
    assert.equal(decode(made), file, JSON.stringify(text));
    assert.equal(made.buffer.byteLength, made.length, "the file's buffer holds only the file");
  }
  assert.deepEqual(Array.from(makerFieldFile("\u00e9", true)), [0xc3, 0xa9, 0x0a]);
});
