// The picture in another kind than PNG: which files the browser decodes,
// and the decoded pixels written out as the PNG the core takes, over a fake
// browser that records what it was asked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { makerPictureRoute, makerUnreadablePicture, makerPicturePng } = require("../../../web/js/maker_picture.js");

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const ascii = (text) => Array.from(text, (c) => c.charCodeAt(0));

test("a PNG goes to the core as it is; every other file is decoded first", () => {
  const cases = [
    ["PNG", [...PNG, 0, 0, 0, 13], "png"],
    ["PNG signature alone", PNG, "png"],
    ["JPEG", [0xff, 0xd8, 0xff, 0xe0, 0, 16], "decode"],
    ["GIF", ascii("GIF89a"), "decode"],
    ["BMP", ascii("BM") .concat([0, 0, 0, 0]), "decode"],
    ["WebP", ascii("RIFF\0\0\0\0WEBP"), "decode"],
    ["AVIF", [0, 0, 0, 0x1c].concat(ascii("ftypavif")), "decode"],
    ["PNG signature cut short", PNG.slice(0, 7), "decode"],
    ["PNG signature with its line ending turned", [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x0a, 0x0a], "decode"],
    ["empty", [], "decode"],
  ];
  for (const [what, bytes, route] of cases) assert.equal(makerPictureRoute(Uint8Array.from(bytes)), route, what);
});

// A fake browser: createImageBitmap gives a bitmap of the size given (or
// fails), the canvas records its size and drawing and toBlob gives the
// bytes given (or null).
function fakeWindow({ size = [640, 480], decodes = true, png = [1, 2, 3] } = {}) {
  const seen = { decoded: [], drawn: [], encoded: [], closed: 0 };
  const window = {
    Blob: class {
      constructor(parts, options) { this.parts = parts; this.type = (options && options.type) || ""; }
      arrayBuffer() { return Promise.resolve(Uint8Array.from(png).buffer); }
    },
    createImageBitmap(blob, options) {
      seen.decoded.push({ type: blob.type, bytes: new Uint8Array(blob.parts[0]).length, options });
      if (!decodes) return Promise.reject(new DOMException("The source image could not be decoded.", "InvalidStateError"));
      return Promise.resolve({ width: size[0], height: size[1], close() { seen.closed++; } });
    },
    document: {
      createElement(tag) {
        assert.equal(tag, "canvas");
        const canvas = {
          width: 300, height: 150,
          getContext: () => ({ drawImage: (b, x, y) => seen.drawn.push([canvas.width, canvas.height, x, y]) }),
          toBlob(done, type) {
            seen.encoded.push(type);
            done(png === null ? null : new window.Blob([]));
          },
        };
        return canvas;
      },
    },
  };
  return { window, seen };
}

test("a PNG is given unread by the browser, the same buffer", async () => {
  const { window, seen } = fakeWindow();
  const buffer = Uint8Array.from([...PNG, 9, 9]).buffer;
  const got = await makerPicturePng(window, buffer, "sky.png", "image/png");
  assert.equal(got.bytes, buffer);
  assert.equal(got.made, false);
  assert.deepEqual(seen.decoded, []);
});

test("a JPEG is decoded without colour conversion and its pixels written out as a PNG of its size", async () => {
  const { window, seen } = fakeWindow({ size: [800, 600], png: [0x89, 0x50, 7] });
  const got = await makerPicturePng(window, Uint8Array.from([0xff, 0xd8, 0xff, 0xdb, 5]).buffer, "sky.jpg",
                                    "image/jpeg");
  assert.deepEqual(Array.from(new Uint8Array(got.bytes)), [0x89, 0x50, 7]);
  assert.equal(got.made, true);
  assert.deepEqual(seen.decoded, [{ type: "image/jpeg", bytes: 5,
                                    options: { premultiplyAlpha: "none", colorSpaceConversion: "none" } }]);
  assert.deepEqual(seen.drawn, [[800, 600, 0, 0]]);
  assert.deepEqual(seen.encoded, ["image/png"]);
  assert.equal(seen.closed, 1);
});

test("a file the browser cannot decode is refused with a line naming it", async () => {
  const { window } = fakeWindow({ decodes: false });
  await assert.rejects(makerPicturePng(window, Uint8Array.from(ascii("hello")).buffer, "notes.avif", ""),
                       { message: makerUnreadablePicture("notes.avif") });
  assert.match(makerUnreadablePicture("notes.avif"), /^notes\.avif: this browser cannot open it as a picture/);
});

test("pixels the browser cannot write out as a PNG refuse the file with a line naming it", async () => {
  const { window } = fakeWindow({ size: [20000, 20000], png: null });
  await assert.rejects(makerPicturePng(window, Uint8Array.from([0xff, 0xd8, 0xff]).buffer, "huge.jpg", "image/jpeg"),
                       { message: "huge.jpg: this browser made no PNG of its 20000 x 20000 pixels" });
});

test("a file named a PNG that the browser cannot decode goes to the core as it is, for the core's own line", async () => {
  for (const [name, type] of [["picture.png", ""], ["PICTURE.PNG", ""], ["sky", "image/png"]]) {
    const { window } = fakeWindow({ decodes: false });
    const buffer = Uint8Array.from(ascii("not a png")).buffer;
    const got = await makerPicturePng(window, buffer, name, type);
    assert.deepEqual([got.bytes, got.made], [buffer, false], name);
  }
});
