// The board maker's core (build-web/core/maker/bbstro-maker-core.js) under
// node against the native content tool: the same files give the same blocks
// byte for byte and the same refusal lines, and the files that could freeze a
// tab are refused or handled in bounded time and memory. The core is called
// through the page's own calls (web/js/maker_core_calls.js, the script its
// worker runs), the requests answered as the worker answers them.
//
//   node tests/web/maker_core_test.js CORE.js BBSTRO_CONTENT OUR_BUNDLE BOARD_DIR SCRATCH
//
// Run by tests/web/maker_core_test.sh, which builds what it needs. Prints one
// line a check and the figures (times in node, the core's memory); exits 1 on
// the first mismatch.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { bbstroPageFacts } = require('../../web/js/page_facts.js');

const [corePath, contentTool, ourBundlePath, boardDir, scratch, testModules] = process.argv.slice(2);
if (!scratch) {
  console.error('usage: node maker_core_test.js CORE.js BBSTRO_CONTENT OUR_BUNDLE BOARD_DIR SCRATCH');
  process.exit(2);
}
fs.rmSync(scratch, { recursive: true, force: true });
fs.mkdirSync(scratch, { recursive: true });

const PICTURE = 0, SCREEN = 1, MODULE = 2, LINES = 3, HANDLE = 4;
const FILE_NAMES = ['picture.png', 'screen.ans', 'music.hsc', 'lines.txt', 'handle.txt'];
const TAGS = ['PICT', 'SCRN', 'MODL', 'LINE', 'HNDL'];
const MAXIMUM_MEMORY = 512 * 1024 * 1024;

let failures = 0;
function check(ok, what, detail) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what + (!ok && detail ? '\n       ' + detail : ''));
  if (!ok) failures++;
  return ok;
}
function sameBytes(a, b) {
  return a.length === b.length && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}
function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return `byte ${i}: native ${b[i]}, web ${a[i]}`;
  return `lengths: web ${a.length}, native ${b.length}`;
}
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;

// --- the core ----------------------------------------------------------------

// The calls the page's worker makes into the core, the page's own module.
const {
  makerCoreWithName, makerCoreError, makerCoreTake, makerCoreTooLarge, makerCoreBundle, makerCoreDefaults,
  makerCoreLargest, makerCoreAnswer,
} = require(path.join(__dirname, '..', '..', 'web', 'js', 'maker_core_calls.js'));

// The bundle's sections by tag (bundle/content_bundle.h: magic, version, then
// tag, length, payload).
function sections(bundle) {
  const view = Buffer.from(bundle);
  const out = {};
  let at = 12;
  while (at + 8 <= view.length) {
    const tag = view.toString('latin1', at, at + 4);
    const length = view.readUInt32LE(at + 4);
    out[tag] = view.subarray(at + 8, at + 8 + length);
    at += 8 + length;
  }
  // From version 2 on the module's section starts with its kind (a length
  // byte, the extension): the module is what follows.
  if (out.MODL && view.readUInt32LE(8) >= 2) out.MODL = out.MODL.subarray(1 + out.MODL[0]);
  return out;
}

// --- the native tool ---------------------------------------------------------

// Runs bbstro-content; its status and its stderr.
function native(args) {
  const run = spawnSync(contentTool, args, { encoding: 'latin1' });
  return { status: run.status, errors: run.stderr };
}

// The command the board build runs on a file of the kind (lines and handle
// with a good other half).
function nativeCommand(kind, file, out) {
  const dir = path.dirname(file);
  switch (kind) {
    case PICTURE: return ['board-picture', file, out];
    case SCREEN: return ['board-screen', file, out];
    case MODULE: return ['board-module', file, out];
    case LINES: return ['ad-lines', 'board-lines', file, 'board-handle', path.join(dir, 'good-handle.txt'), out];
    case HANDLE: return ['ad-lines', 'board-lines', path.join(dir, 'good-lines.txt'), 'board-handle', file, out];
  }
  throw new Error('no kind ' + kind);
}

// --- files made here ---------------------------------------------------------

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();
function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
// A PNG of width x height: colour type 2 (RGB) from rgbAt(x, y) -> [r, g, b],
// or type 3 with a 256-entry grey palette from indexAt(x, y).
function png(width, height, { rgbAt, indexAt }) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = rgbAt ? 2 : 3;
  const perPixel = rgbAt ? 3 : 1;
  const rowBytes = 1 + width * perPixel;
  const raw = Buffer.alloc(rowBytes * height);
  for (let y = 0; y < height; y++) {
    const row = y * rowBytes;
    for (let x = 0; x < width; x++) {
      if (rgbAt) {
        const [r, g, b] = rgbAt(x, y);
        raw[row + 1 + x * 3] = r;
        raw[row + 2 + x * 3] = g;
        raw[row + 3 + x * 3] = b;
      } else {
        raw[row + 1 + x] = indexAt(x, y);
      }
    }
  }
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr)];
  if (!rgbAt) {
    const plte = Buffer.alloc(768);
    for (let i = 0; i < 256; i++) plte[i * 3] = plte[i * 3 + 1] = plte[i * 3 + 2] = i;
    parts.push(chunk('PLTE', plte));
  }
  parts.push(chunk('IDAT', zlib.deflateSync(raw, { level: 6 })), chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}
// The test pattern of the native bad-content test: a gradient and an xor.
const gradient = (width, height) => png(width, height, {
  rgbAt: (x, y) => [Math.floor(x * 255 / width), Math.floor(y * 255 / height), (x ^ y) & 0xff],
});
// The same PNG with its header claiming another size (its CRC put right).
function claiming(file, width, height) {
  const out = Buffer.from(file);
  out.writeUInt32BE(width, 16);
  out.writeUInt32BE(height, 20);
  out.writeUInt32BE(crc32(out.subarray(12, 29)), 29);
  return out;
}
function sauce(width, dataType = 1) {
  const record = Buffer.alloc(128, 0x20);
  record.write('SAUCE00', 0, 'latin1');
  record.fill(0, 90);
  record[94] = dataType;
  record[95] = 1;
  record.writeUInt16LE(width, 96);
  return Buffer.concat([Buffer.from([0x1a]), record]);
}
const rowsOf = (count, row) => Buffer.from((row + '\r\n').repeat(count), 'latin1');
const text = (s) => Buffer.from(s, 'latin1');
// A repeatable stream of bytes (xorshift32).
function randomBytes(count, seed) {
  const out = Buffer.alloc(count);
  let s = seed >>> 0 || 1;
  for (let i = 0; i < count; i++) {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    out[i] = s & 0xff;
  }
  return out;
}

// The first bytes of a real program: node's own.
function programStart() {
  const fd = fs.openSync(process.execPath, 'r');
  try {
    const out = Buffer.alloc(256);
    return out.subarray(0, fs.readSync(fd, out, 0, out.length, 0));
  } finally {
    fs.closeSync(fd);
  }
}

const GOOD_LINES = 'TiDE PooL\nSySoP: KeLP\n  56k V.90\n 2 NoDeZ\nFiDo + QWK\nANSi ArT\nDooRZ\nNo RaTioZ\n' +
  'No LaMeRZ\nOPeN 24/7\n"  ReeF  "\n207-555-0163\n207-555-0191\n';
const GOOD_HANDLE = 'TiDE/iNK\n';
function withLine(number, replacement) {
  const lines = GOOD_LINES.split('\n');
  lines[number - 1] = replacement;
  return text(lines.join('\n'));
}

// --- the checks --------------------------------------------------------------

const factory = require(path.resolve(corePath));
factory().then((core) => {
  const ourBundle = fs.readFileSync(ourBundlePath);
  fs.writeFileSync(path.join(scratch, 'good-lines.txt'), GOOD_LINES);
  fs.writeFileSync(path.join(scratch, 'good-handle.txt'), GOOD_HANDLE);

  check(core._maker_largest_file() === 100000000 && core._maker_largest_file(PICTURE) === 100000000,
    'the largest file is 100,000,000 bytes, called without a kind or for the picture',
    'maker_largest_file() = ' + core._maker_largest_file());
  const largest = makerCoreLargest(core, 5);
  check(largest.join() === [100000000, 1000000, 1000000, 1000000, 1000000].join(),
    'the largest picture is 100,000,000 bytes, the largest screen, module, lines or handle file 1,000,000 bytes',
    'largest: ' + largest.join(', '));
  check(makerCoreBundle(core) === null, 'no bundle before our own blocks are given');
  check(makerCoreDefaults(core, ourBundle), 'our own bundle is taken as the defaults', makerCoreError(core));
  const broken = Buffer.from(ourBundle);
  broken[20] ^= 0xff;
  check(!makerCoreDefaults(core, broken.subarray(0, broken.length - 1)), 'a cut-off bundle is refused as the defaults');
  check(sameBytes(makerCoreBundle(core), ourBundle), 'with nothing given, the bundle is ours byte for byte');

  // The example board, every file given: the bundle the native tool makes.
  const board = FILE_NAMES.map((name) => path.join(boardDir, name));
  // The module's block keeps its file's extension: the bundle takes its kind from it.
  const blocks = [0, 1, 2].map((kind) =>
    path.join(scratch, 'native-' + TAGS[kind] + (kind === 2 ? path.extname(FILE_NAMES[kind]) : '')));
  for (let kind = 0; kind < 3; kind++) {
    const run = native(nativeCommand(kind, board[kind], blocks[kind]));
    if (!check(run.status === 0, 'native ' + FILE_NAMES[kind] + ' of the example board', run.errors)) process.exit(1);
  }
  const nativeBundlePath = path.join(scratch, 'native.bundle');
  const bundled = native(['bundle', ...blocks, 'board-lines', board[LINES], 'board-handle', board[HANDLE], nativeBundlePath]);
  if (!check(bundled.status === 0, 'native bundle of the example board', bundled.errors)) process.exit(1);
  const nativeBundle = fs.readFileSync(nativeBundlePath);
  const times = {};
  for (let kind = 0; kind < 5; kind++) {
    const t0 = process.hrtime.bigint();
    const error = makerCoreTake(core, kind, fs.readFileSync(board[kind]), FILE_NAMES[kind]);
    times[kind] = ms(t0);
    check(error === null, 'the example board\'s ' + FILE_NAMES[kind] + ' is taken', error);
  }
  const webBundle = makerCoreBundle(core);
  const web = sections(webBundle), nat = sections(nativeBundle);
  for (const tag of TAGS) {
    check(web[tag] && sameBytes(web[tag], nat[tag]), 'example board ' + tag + ': web and native byte for byte',
      web[tag] ? firstDifference(web[tag], nat[tag]) : 'missing');
  }
  check(sameBytes(webBundle, nativeBundle), 'example board: the whole bundle byte for byte');
  check(bbstroPageFacts(core, webBundle).name ===
        fs.readFileSync(board[LINES], 'latin1').split(/\r?\n/)[0].trim(), 'the board\'s name is its first line, trimmed');

  // The example board with our tune in each other kind we write as its
  // music: the core's bundle is the native tool's, byte for byte (and so the
  // saved page, the same splice of it, is the native build's).
  for (const kindName of ['rad', 'imf', 'dro']) {
    const music = path.join(testModules, 'tune.' + kindName);
    const block = path.join(scratch, 'native-MODL.' + kindName);
    const taken = native(['board-module', music, block]);
    if (!check(taken.status === 0, `native music.${kindName} of our tune`, taken.errors)) continue;
    const bundlePath = path.join(scratch, 'native-' + kindName + '.bundle');
    const made = native(['bundle', blocks[0], blocks[1], block, 'board-lines', board[LINES], 'board-handle',
      board[HANDLE], bundlePath]);
    if (!check(made.status === 0, `native bundle with music.${kindName}`, made.errors)) continue;
    const error = makerCoreTake(core, MODULE, fs.readFileSync(music), 'music.' + kindName.toUpperCase());
    check(error === null, `music.${kindName.toUpperCase()} of our tune is taken`, error);
    const withKind = makerCoreBundle(core);
    check(withKind && sameBytes(withKind, fs.readFileSync(bundlePath)),
      `example board with music.${kindName}: the whole bundle byte for byte`);
    check(withKind && sections(withKind).MODL && sameBytes(sections(withKind).MODL, fs.readFileSync(music)),
      `example board with music.${kindName}: the module's bytes as the file has them`);
  }

  // Each kind back to ours.
  for (let kind = 0; kind < 5; kind++) core._maker_clear(kind);
  check(sameBytes(makerCoreBundle(core), ourBundle), 'cleared, the bundle is ours again');

  // The page's requests as the worker answers them: a file taken, its block
  // in the answer's bundle; a refused one leaving ours in its place; one
  // refused by its size alone; a kind cleared.
  const request = (m) => makerCoreAnswer(core, Object.assign({ id: 7 }, m), bbstroPageFacts);
  const bytesOf = (buffer) => Uint8Array.from(buffer).buffer;
  const answered = (a) => new Uint8Array(a.bundle);
  const screenGiven = { take: true, kind: SCREEN, bytes: bytesOf(fs.readFileSync(board[SCREEN])), name: 'mine.ans' };
  let reply = request(screenGiven);
  check(reply.id === 7 && reply.error === null && sameBytes(sections(answered(reply)).SCRN, nat.SCRN),
    'a request for the example screen: taken, its block in the answer\'s bundle', JSON.stringify(reply.error));
  reply = request({ take: true, kind: SCREEN, bytes: bytesOf(text('x'.repeat(81) + '\r\n')), name: 'wide.ans' });
  check(/^wide\.ans: ./.test(reply.error) && sameBytes(answered(reply), ourBundle),
    'a request for a screen too wide: refused with its line, ours in its place', JSON.stringify(reply.error));
  reply = request({ tooLarge: true, kind: MODULE, size: 2 ** 30, name: 'huge.hsc' });
  check(reply.error === makerCoreTooLarge(core, MODULE, 2 ** 30, 'huge.hsc') && /^huge\.hsc: /.test(reply.error) &&
        sameBytes(answered(reply), ourBundle), 'a request for a module too large: refused by its size',
    JSON.stringify(reply.error));
  reply = request({ take: true, kind: LINES, bytes: bytesOf(text(GOOD_LINES)), name: 'lines.txt' });
  check(reply.error === null && reply.facts && reply.facts.name === 'TiDE PooL' && reply.facts.title === 'TiDE PooL BBS',
    'a request for lines: the answer tells the board\'s name and title of its bundle', JSON.stringify(reply.facts));
  core._maker_clear(LINES);
  request(Object.assign({}, screenGiven, { bytes: bytesOf(fs.readFileSync(board[SCREEN])) }));
  reply = request({ clear: true, kind: SCREEN });
  check(reply.error === null && sameBytes(answered(reply), ourBundle), 'a request to clear the screen: ours again');

  // A 640 x 480 picture: scaled down with bars at the sides.
  const wide = gradient(640, 480);
  const widePath = path.join(scratch, 'wide.png');
  fs.writeFileSync(widePath, wide);
  const wideOut = path.join(scratch, 'wide.rix');
  check(native(['board-picture', widePath, wideOut]).status === 0, 'native 640 x 480 picture');
  let t0 = process.hrtime.bigint();
  const wideError = makerCoreTake(core, PICTURE, wide, 'wide.png');
  times.wide = ms(t0);
  const widePict = sections(makerCoreBundle(core)).PICT;
  check(wideError === null && sameBytes(widePict, fs.readFileSync(wideOut)), '640 x 480 picture: web and native byte for byte',
    wideError || firstDifference(widePict, fs.readFileSync(wideOut)));
  core._maker_clear(PICTURE);

  // The bad files of the native table, and more: the same line from both.
  const goodPng = gradient(320, 200);
  const ourModule = fs.readFileSync(board[MODULE]);
  const moduleWith = (offset, value) => { const m = Buffer.from(ourModule); m[offset] = value; return m; };
  const bad = [
    ['picture narrower than the screen', PICTURE, gradient(319, 240)],
    ['picture lower than the screen', PICTURE, gradient(400, 199)],
    ['picture that is no PNG', PICTURE, text('GIF89a\x40\x01\xc8\x00')],
    ['picture cut off', PICTURE, goodPng.subarray(0, goodPng.length >> 1)],
    ['empty picture', PICTURE, Buffer.alloc(0)],
    ['picture claiming 60000 x 60000 pixels', PICTURE, claiming(goodPng, 60000, 60000)],
    ['picture claiming 10000 x 5001 pixels', PICTURE, claiming(goodPng, 10000, 5001)],
    ['picture of random bytes after the signature', PICTURE,
      Buffer.concat([goodPng.subarray(0, 8), randomBytes(4096, 7)])],
    ['screen wider than eighty columns', SCREEN, Buffer.concat([rowsOf(3, 'ok'), text('x'.repeat(81) + '\r\n')])],
    ['screen cursor placed past column eighty', SCREEN, text('\x1b[2;79Habc')],
    ['screen whose SAUCE says wider', SCREEN, Buffer.concat([text('wide art\r\n'), sauce(132)])],
    ['screen that is binary text', SCREEN, Buffer.concat([text('\x41\x07\x42\x07'), sauce(160, 5)])],
    ['screen longer than forty-one rows', SCREEN, Buffer.concat([rowsOf(41, 'row'), text('row 42')])],
    ['screen moved below the last row', SCREEN, text('top\x1b[45;1Hbelow')],
    ['screen erased in colour below the last row', SCREEN, text('top\x1b[45;1H\x1b[44m\x1b[K')],
    ['screen with a cut-off escape', SCREEN, text('text\x1b[1;3')],
    ['screen of random bytes', SCREEN, randomBytes(1 << 20, 12345)],
    ['screen of random bytes without Ctrl-Z', SCREEN, randomBytes(1 << 20, 99).map((b) => (b === 0x1a ? 0x41 : b))],
    // Not text at all, in place of a text file: refused by the one check.
    ['screen that is a PNG picture', SCREEN, goodPng],
    ['screen that is a GIF picture', SCREEN, text('GIF89a\x40\x01\xc8\x00')],
    ['screen that is a JPEG picture', SCREEN, Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10]), text('JFIF')])],
    ['screen that is a program (node\'s own start)', SCREEN, programStart()],
    ['screen that is a DOS program', SCREEN, Buffer.from([0x4d, 0x5a, 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xff, 0xff])],
    ['screen with a NUL byte before its Ctrl-Z', SCREEN, Buffer.concat([rowsOf(2, 'ok'), Buffer.alloc(1), sauce(80)])],
    ['lines that are a PNG picture', LINES, goodPng],
    ['lines that are a zip archive', LINES, Buffer.concat([Buffer.from([0x50, 0x4b, 3, 4, 20, 0]), text(GOOD_LINES)])],
    ['handle that is a PNG picture', HANDLE, goodPng],
    ['handle with a NUL byte', HANDLE, text('TiDE\0iNK')],
    ['module too short to load', MODULE, Buffer.alloc(100)],
    ['module longer than fifty patterns', MODULE, Buffer.alloc(60000)],
    ['module whose order plays nothing', MODULE, Buffer.alloc(3000, 0xff)],
    ['module ordering a pattern it lacks', MODULE, moduleWith(1536, 40)],
    ['module with a bad note', MODULE, moduleWith(1587, 120)],
    ['module cut off', MODULE, ourModule.subarray(0, ourModule.length - 700)],
    ['module of random bytes', MODULE, randomBytes(ourModule.length, 5)],
    ['line of thirteen characters', LINES, withLine(5, 'FiDo + QWK 22')],
    ['long line in quotes', LINES, withLine(2, '"  SySoP: KeLP"')],
    ['line with a tab', LINES, withLine(3, '56k\tV.90')],
    ['line in UTF-8', LINES, withLine(7, 'D\xc3\xa9ooRZ')],
    ['line with delete', LINES, withLine(13, '207-555-019\x7f')],
    ['twelve lines', LINES, text(GOOD_LINES.split('\n').slice(0, 12).join('\n') + '\n')],
    ['fourteen lines', LINES, text(GOOD_LINES + 'one more\n')],
    ['no lines', LINES, Buffer.alloc(0)],
    ['lines of random bytes', LINES, randomBytes(2000, 3)],
    ['handle of seven characters', HANDLE, text('TiDE/iN\n')],
    ['handle of nine characters', HANDLE, text('TiDE/iNKS')],
    ['handle on two lines', HANDLE, text('TiDE/iNK\nsysop\n')],
    ['handle with latin-1', HANDLE, text('TiD\xc9/iNK')],
    ['empty handle', HANDLE, Buffer.alloc(0)],
  ];
  const out = path.join(scratch, 'out.bin');
  const heapBefore = core.HEAPU8.length;
  for (const [name, kind, bytes] of bad) {
    const file = path.join(scratch, FILE_NAMES[kind]);
    fs.writeFileSync(file, bytes);
    const run = native(nativeCommand(kind, file, out));
    t0 = process.hrtime.bigint();
    const error = makerCoreTake(core, kind, bytes, file);
    const took = ms(t0);
    if (run.status === 0) {
      // A file both take (random bytes may be a valid screen): the same block.
      const kept = sections(makerCoreBundle(core))[TAGS[kind]];
      const expected = kind < LINES ? fs.readFileSync(out) : null;
      check(error === null && (expected === null || sameBytes(kept, expected)),
        `${name}: taken by both, the same block (${took.toFixed(0)} ms)`, error);
      core._maker_clear(kind);
      continue;
    }
    const line = run.errors.replace(/^bbstro-content: /, '').replace(/\n$/, '');
    check(run.status === 1 && error === line, `${name}: refused with the native line (${took.toFixed(0)} ms)`,
      `native (status ${run.status}): ${JSON.stringify(run.errors)}\n       web: ${JSON.stringify(error)}`);
  }
  check(sameBytes(makerCoreBundle(core), ourBundle), 'after the refusals the bundle is still ours');
  // The one check in words: a PNG given as the screen is no text, and says
  // what it looks like under the name it was given by.
  const pngAsScreen = makerCoreTake(core, SCREEN, goodPng, 'picture.png');
  check(pngAsScreen === 'picture.png: not an ANSI text file (it starts like a PNG picture)',
    'a PNG as the screen: refused as no text, under its name', JSON.stringify(pngAsScreen));
  // The example board's screen carries a SAUCE record after its Ctrl-Z, with
  // NULs in it, and was taken above.
  const exampleScreen = fs.readFileSync(board[SCREEN]);
  const sauceAt = exampleScreen.length - 128;
  check(exampleScreen.toString('latin1', sauceAt, sauceAt + 5) === 'SAUCE' && exampleScreen[sauceAt - 1] === 0x1a &&
        exampleScreen.subarray(sauceAt).includes(0), 'the example board\'s screen, taken, is ANSI art with a SAUCE record');
  // The pictures claiming millions of pixels were refused from their headers:
  // the core's memory did not grow for their pixels (60000 x 60000 x 3 is
  // 10.8 GB, 10000 x 5001 x 3 150 MB).
  check(core.HEAPU8.length - heapBefore < 16 << 20, 'the refusals grew the core\'s memory by less than 16 MiB',
    `from ${heapBefore} to ${core.HEAPU8.length} bytes`);

  // The example board's files damaged at random (a few bytes changed, a
  // piece cut out or doubled; a PNG's chunk checksums put right, so that the
  // damage reaches the reader past its checksum test, as the native fuzzer
  // does): both take the same ones, with the same block, and refuse the rest
  // with the same line.
  const fixChecksums = (file) => {
    for (let at = 8; at + 12 <= file.length;) {
      const length = file.readUInt32BE(at);
      if (length > file.length - at - 12) break;
      file.writeUInt32BE(crc32(file.subarray(at + 4, at + 8 + length)), at + 8 + length);
      at += 12 + length;
    }
    return file;
  };
  const damaged = (bytes, seed) => {
    const r = randomBytes(64, seed);
    const pick = (i, n) => (r.readUInt32LE(i * 4) % Math.max(1, n));
    let out = Buffer.from(bytes);
    const how = pick(0, 3);
    if (how === 0) {
      for (let k = 1; k <= 1 + pick(1, 4); k++) out[pick(1 + k, out.length)] = r[40 + k];
    } else if (how === 1) {
      const from = pick(1, out.length);
      out = Buffer.concat([out.subarray(0, from), out.subarray(from + 1 + pick(2, 64))]);
    } else {
      const from = pick(1, out.length);
      out = Buffer.concat([out.subarray(0, from), out.subarray(from, from + 1 + pick(2, 64)), out.subarray(from)]);
    }
    return out;
  };
  const counts = { taken: 0, refused: 0 };
  let sameEverywhere = true, firstMismatch = '';
  for (let kind = 0; kind < 5; kind++) {
    const original = fs.readFileSync(board[kind]);
    for (let n = 0; n < 24; n++) {
      let bytes = damaged(original, 1000 * (kind + 1) + n);
      if (kind === PICTURE && n % 2 === 0) bytes = fixChecksums(bytes);
      const file = path.join(scratch, FILE_NAMES[kind]);
      fs.writeFileSync(file, bytes);
      const run = native(nativeCommand(kind, file, out));
      const error = makerCoreTake(core, kind, bytes, file);
      let same;
      if (run.status === 0) {
        const kept = sections(makerCoreBundle(core))[TAGS[kind]];
        same = error === null && (kind >= LINES || sameBytes(kept, fs.readFileSync(out)));
        counts.taken++;
      } else {
        same = run.status === 1 && error === run.errors.replace(/^bbstro-content: /, '').replace(/\n$/, '');
        counts.refused++;
      }
      core._maker_clear(kind);
      if (!same && sameEverywhere) {
        sameEverywhere = false;
        firstMismatch = `${FILE_NAMES[kind]} damaged with seed ${1000 * (kind + 1) + n}: native ` +
          `${JSON.stringify(run.errors)} (status ${run.status}), web ${JSON.stringify(error)}`;
      }
    }
  }
  check(sameEverywhere, `damaged example files: the same answer from both (${counts.taken} taken, ${counts.refused} refused)`,
    firstMismatch);

  // A gigabyte: refused by its size alone, its bytes never handed over.
  for (let kind = 0; kind < 5; kind++) {
    const file = path.join(scratch, FILE_NAMES[kind]);
    fs.writeFileSync(file, '');
    fs.truncateSync(file, 1 << 30);
    const run = native(nativeCommand(kind, file, out));
    const line = run.errors.replace(/^bbstro-content: /, '').replace(/\n$/, '');
    const tooLarge = makerCoreTooLarge(core, kind, 2 ** 30, file);
    // Even handed over with that size and no bytes, the core refuses it by
    // its size before it reads any.
    const error = makerCoreWithName(core, file, (at) => core._maker_take(kind, 0, 2 ** 30, at)) ? null
      : makerCoreError(core);
    check(run.status === 1 && tooLarge === line && error === line, `a gigabyte ${FILE_NAMES[kind]}: refused by its size`,
      `native: ${JSON.stringify(run.errors)}, too_large: ${JSON.stringify(tooLarge)}, take: ${JSON.stringify(error)}`);
    fs.rmSync(file);
  }
  const smallEnough = makerCoreTooLarge(core, PICTURE, 100000000, 'x.png');
  const pictureSized = makerCoreTooLarge(core, SCREEN, 100000000, 'x.ans');
  check(pictureSized === 'x.ans: 100000000 bytes, more than the 1000000 bytes a board\'s file may have',
    'a screen of the picture\'s largest size is too large', JSON.stringify(pictureSized));
  check(smallEnough === '', 'a file of exactly the largest size is not too large', JSON.stringify(smallEnough));
  const huge = makerCoreTooLarge(core, PICTURE, 8 * 2 ** 40, 'x.png');
  check(huge === 'x.png: 8796093022208 bytes, more than the 100000000 bytes a board\'s file may have',
    'a file of 8 TiB is too large, its size told exactly', JSON.stringify(huge));

  // The slowest screen to read, a million bytes that only move the cursor:
  // read through by both, in bounded time; a byte more is refused by size.
  let moves = '';
  while (moves.length + 6 <= 1000000) moves += '\x1b[1;1H';
  for (const size of [1000000, 1000001]) {
    const bytes = text(moves + ' '.repeat(size - moves.length));
    const file = path.join(scratch, 'screen.ans');
    fs.writeFileSync(file, bytes);
    const run = native(nativeCommand(SCREEN, file, out));
    t0 = process.hrtime.bigint();
    const error = makerCoreTake(core, SCREEN, bytes, file);
    times['moves' + size] = ms(t0);
    const line = run.errors.replace(/^bbstro-content: /, '').replace(/\n$/, '');
    check(run.status === 0 ? error === null && sameBytes(sections(makerCoreBundle(core)).SCRN, fs.readFileSync(out))
                           : error === line && size === 1000001,
      `${size} bytes of cursor moves as the screen: the same answer from both (${times['moves' + size].toFixed(0)} ms)`,
      `native ${JSON.stringify(run.errors)}, web ${JSON.stringify(error)}`);
    core._maker_clear(SCREEN);
  }

  // A picture of 50 million pixels, the most the tools take: decoded whole
  // (150 MB of RGB) inside the core's bounded memory, the same block as the
  // native tool's.
  const big = png(10000, 5000, { indexAt: (x, y) => ((x >> 5) * 7 + (y >> 4) * 3) & 0xff });
  const bigPath = path.join(scratch, 'big.png');
  fs.writeFileSync(bigPath, big);
  const bigOut = path.join(scratch, 'big.rix');
  t0 = process.hrtime.bigint();
  const bigNative = native(['board-picture', bigPath, bigOut]);
  times.bigNative = ms(t0);
  check(bigNative.status === 0, 'native 50-million-pixel picture', bigNative.errors);
  t0 = process.hrtime.bigint();
  const bigError = makerCoreTake(core, PICTURE, big, 'big.png');
  times.big = ms(t0);
  const bigPict = bigError === null ? sections(makerCoreBundle(core)).PICT : Buffer.alloc(0);
  check(bigError === null && sameBytes(bigPict, fs.readFileSync(bigOut)),
    '50-million-pixel picture: web and native byte for byte', bigError || firstDifference(bigPict, fs.readFileSync(bigOut)));
  check(core.HEAPU8.length <= MAXIMUM_MEMORY, 'the core\'s memory stays within 512 MiB',
    core.HEAPU8.length + ' bytes');

  console.log(`figures: example picture ${times[PICTURE].toFixed(0)} ms, 640 x 480 picture ${times.wide.toFixed(0)} ms, ` +
    `screen ${times[SCREEN].toFixed(0)} ms, module ${times[MODULE].toFixed(0)} ms, lines ${times[LINES].toFixed(1)} ms, ` +
    `handle ${times[HANDLE].toFixed(1)} ms; 50-million-pixel picture ${times.big.toFixed(0)} ms ` +
    `(native ${times.bigNative.toFixed(0)} ms with start-up, a ${big.length}-byte PNG); ` +
    `core memory ${(core.HEAPU8.length / 1048576).toFixed(0)} MiB at the end`);
  console.log(failures === 0 ? 'PASS' : `FAIL: ${failures} checks`);
  process.exit(failures === 0 ? 0 : 1);
}).catch((e) => {
  console.log('FAIL: ' + (e && e.stack || e));
  process.exit(1);
});
