// The maker's file inputs over a fake page: each input takes its row's
// accept list, and a picture goes to the core as the PNG made of it, or is
// refused with the line the conversion gives.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { makerInputs } = require("../../../web/js/maker_inputs.js");

const FILES = [
  { key: "picture", file: "picture.png", accept: ".png,.jpg,image/png,image/jpeg" },
  { key: "module", file: "music.*", accept: ".hsc,.rad", kinds: ["hsc", "rad"] },
];

function element(tag = "P") {
  return { tagName: tag, className: "", textContent: "", value: "", accept: "", addEventListener() {} };
}

function fakePage(files) {
  const boxes = files.map((f, kind) => {
    const parts = { "input[type=file]": element("INPUT"), ".state": element(), ".chosen": element(), ".kinds": element(),
                    legend: Object.assign(element("LEGEND"), { textContent: f.file }) };
    return { dataset: { kind: String(kind) }, parts, querySelector: (q) => parts[q] || null };
  });
  return { boxes, document: { querySelectorAll: () => boxes } };
}

function fakeMaker(picture) {
  const { boxes, document } = fakePage(FILES);
  const asked = [];
  const requests = {
    ask(kind, request, done) {
      asked.push({ kind, ...request, bytes: request.bytes && Array.from(new Uint8Array(request.bytes)) });
      done(request.refused || null);
      return Promise.resolve();
    },
  };
  const judged = [];
  const verdicts = {
    judged: (kind, name, error) => judged.push([kind, name, error]),
    stateLine: () => ({ className: "state", text: "" }),
    chosen: () => ({ className: "chosen", text: "" }),
  };
  const inputs = makerInputs({ document, files: FILES, verdicts, requests, largest: () => [1000, 1000],
                               changed() {}, picture });
  return { boxes, inputs, asked, judged };
}

const file = (name, bytes, type = "") => ({
  name, type, size: bytes.length, arrayBuffer: () => Promise.resolve(Uint8Array.from(bytes).buffer),
});

test("each file input takes what its row of the table says; a row of several kinds names them", () => {
  const { boxes, inputs } = fakeMaker(() => Promise.reject(new Error("unused")));
  assert.deepEqual(boxes.map((b) => b.parts["input[type=file]"].accept), FILES.map((f) => f.accept));
  assert.deepEqual(boxes.map((b) => b.parts[".kinds"].textContent), ["", "hsc, rad"]);
  assert.equal(inputs.missing(), null);
});

test("a picture goes to the core as the PNG made of it, kept for the test interface", async () => {
  const calls = [];
  const { inputs, asked } = fakeMaker((buffer, name, type) => {
    calls.push([Array.from(new Uint8Array(buffer)), name, type]);
    return Promise.resolve({ bytes: Uint8Array.from([0x89, 0x50, 1]).buffer, made: true });
  });
  await inputs.giveFile(0, file("sky.jpg", [0xff, 0xd8], "image/jpeg"));
  assert.deepEqual(calls, [[[0xff, 0xd8], "sky.jpg", "image/jpeg"]]);
  assert.deepEqual(asked.map((a) => [a.kind, a.take, a.name, a.bytes]), [[0, true, "sky.jpg", [0x89, 0x50, 1]]]);
  assert.deepEqual(Array.from(inputs.madePicture()), [0x89, 0x50, 1]);
});

test("a PNG given directly leaves no made picture; other kinds never go through the conversion", async () => {
  let converted = 0;
  const { inputs, asked } = fakeMaker((buffer) => {
    converted++;
    return Promise.resolve({ bytes: buffer, made: false });
  });
  await inputs.giveFile(0, file("sky.png", [0x89, 0x50]));
  await inputs.giveFile(1, file("tune.RAD", [7, 8]));
  assert.equal(converted, 1);
  assert.equal(inputs.madePicture(), null);
  assert.deepEqual(asked.map((a) => [a.kind, a.name, a.bytes]), [[0, "sky.png", [0x89, 0x50]], [1, "tune.RAD", [7, 8]]]);
});

test("a picture the browser cannot decode is refused with the conversion's line, and the core told", async () => {
  const line = "notes.avif: this browser cannot open it as a picture";
  const { inputs, asked, judged } = fakeMaker(() => Promise.reject(new Error(line)));
  await inputs.giveFile(0, file("notes.avif", [1, 2, 3]));
  assert.deepEqual(asked.map((a) => [a.kind, a.refused, a.name, a.take]), [[0, line, "notes.avif", undefined]]);
  assert.deepEqual(judged, [[0, "notes.avif", line]]);
  assert.equal(inputs.madePicture(), null);
});
