// The board maker's core in node: its size, and how long it takes the
// sysop's picture (the example board's, a 640 x 480 one, one of 50 million
// pixels) from its bytes to the checked picture block, the best of a few
// runs each; the other files for comparison. Printed in bench/run-all.sh's
// layout, each figure beside its goal (the maker's goal: under 1 s from the
// last file to the preview's first frame, of which this is the core's part).
//
//   node bench/maker_core_bench.js build-web/core/maker examples/boards/night-harbor [--smoke]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [makerDir, boardDir] = process.argv.slice(2);
const smoke = process.argv.includes('--smoke');
const runs = smoke ? 2 : 5;

function figure(what, value, goal, holds) {
  console.log(`${what.padEnd(52)} ${value.padStart(12)}   goal ${goal.padEnd(24)} ${holds ? 'ok' : 'MISSED'}`);
}

const CRC = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  let c = 0xffffffff;
  for (const b of body) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  const out = Buffer.alloc(8 + data.length + 4);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE((c ^ 0xffffffff) >>> 0, 8 + data.length);
  return out;
}
// An RGB PNG: gradients and a pattern, or (coarse) blocks of 32 x 32 pixels
// of one colour, which keep a picture of 50 million pixels under the largest
// file the tools read.
function png(width, height, coarse = false) {
  const row = 1 + width * 3;
  const raw = Buffer.alloc(row * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const at = y * row + 1 + x * 3;
      const [u, v] = coarse ? [x & ~31, y & ~31] : [x, y];
      raw[at] = (u * 255 / width) | 0;
      raw[at + 1] = (v * 255 / height) | 0;
      raw[at + 2] = ((u * v) >> 6) & 0xff;
    }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

const wasm = fs.readFileSync(path.join(makerDir, 'bbstro-maker-core-site.wasm'));
const single = fs.readFileSync(path.join(makerDir, 'bbstro-maker-core.js'));
const gz = (b) => zlib.gzipSync(b, { level: 9 }).length;
console.log('== the board maker\'s core (node ' + process.version + ', best of ' + runs + ')');
figure('maker core wasm (gzipped)', `${(wasm.length / 1024).toFixed(0)} KB (${(gz(wasm) / 1024).toFixed(0)})`, 'print only', true);
figure('maker core, one file with its wasm (gzipped)', `${(single.length / 1024).toFixed(0)} KB (${(gz(single) / 1024).toFixed(0)})`,
  'print only', true);

const started = process.hrtime.bigint();
require(path.resolve(makerDir, 'bbstro-maker-core.js'))().then((core) => {
  figure('maker core start-up (compile and instantiate)', `${(Number(process.hrtime.bigint() - started) / 1e6).toFixed(0)} ms`,
    'print only', true);
  const take = (kind, bytes) => {
    const at = core._malloc(bytes.length);
    core.HEAPU8.set(bytes, at);
    const name = core._malloc(8);
    core.stringToUTF8('file', name, 8);
    const t0 = process.hrtime.bigint();
    const ok = core._maker_take(kind, at, bytes.length, name);
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    core._free(at);
    core._free(name);
    if (!ok) throw new Error(core.UTF8ToString(core._maker_error()));
    return ms;
  };
  const best = (kind, bytes) => Math.min(...Array.from({ length: runs }, () => take(kind, bytes)));
  const board = (name) => fs.readFileSync(path.join(boardDir, name));
  const cases = [
    ['example board picture.png to its block', 0, board('picture.png'), 1000],
    ['640 x 480 picture to its block', 0, png(640, 480), 1000],
    ['example board screen.ans', 1, board('screen.ans'), 100],
    ['example board music.hsc', 2, board('music.hsc'), 100],
  ];
  if (!smoke) cases.push(['10000 x 5000 picture (50 million pixels)', 0, png(10000, 5000, true), 5000]);
  for (const [what, kind, bytes, goal] of cases) {
    const ms = best(kind, bytes);
    figure(what, `${ms.toFixed(0)} ms`, `< ${goal} ms`, ms < goal);
  }
  figure('maker core memory at the end', `${(core.HEAPU8.length / 1048576).toFixed(0)} MiB`, '<= 512 MiB',
    core.HEAPU8.length <= 512 * 1048576);
}).catch((e) => {
  console.log('maker_core_bench: ' + (e && e.message || e));
  process.exit(1);
});
