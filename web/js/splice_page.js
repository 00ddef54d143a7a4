// Puts a content bundle into a built page's text, by the rule of
// splice_page.py (beside this file), byte for byte as it does: the bundle's
// base64 into the one <script id="bbstro-content"
// type="application/octet-stream"> element, the board's name (the bundle's
// first advertisement line) and " BBS", HTML-escaped, into the <title>, the
// text about the board (description, Open Graph title and description, the
// canvas's label, the about element) from its lines and handle, escaped,
// and its icon made from the bundle's picture as a data: PNG.
//
//   bbstroSplicePage(pageText, bundleBytes) -> the new page's text
//
// pageText: a string; bundleBytes: a Uint8Array. Throws an Error when the
// page lacks one of the places the rule writes or the bundle's frame cannot
// be read. Runs in a page and under node (module.exports).
'use strict';

function bbstroSplicePage(pageText, bundleBytes) {
  const START = '<script id="bbstro-content" type="application/octet-stream">';
  const END = '</script>';
  const b = bundleBytes;
  const u32 = (at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
  const tagAt = (at, tag) => at + 8 <= b.length && String.fromCharCode(b[at], b[at + 1], b[at + 2], b[at + 3]) === tag;
  const ascii = (bytes) => String.fromCharCode.apply(null, bytes);

  if (b.length < 12 || ascii(b.subarray(0, 8)) !== 'BBSTROCB') {
    throw new Error('not a content bundle');
  }
  let at = 12;
  const found = {};
  for (const tag of ['PICT', 'SCRN', 'MODL', 'LINE', 'HNDL']) {
    if (!tagAt(at, tag)) throw new Error('the bundle has no ' + tag + ' section where it should');
    const n = u32(at + 4);
    if (at + 8 + n > b.length) throw new Error("the bundle's " + tag + ' section is cut short');
    found[tag] = b.subarray(at + 8, at + 8 + n);
    at += 8 + n;
  }
  const lines = [];
  const payload = found.LINE;
  for (let i = 0; i < payload.length && lines.length < 13;) {
    const n = payload[i];
    if (i + 1 + n > payload.length) break;
    lines.push(ascii(payload.subarray(i + 1, i + 1 + n)));
    i += 1 + n;
  }
  if (lines.length !== 13) throw new Error("the bundle's lines are cut short");
  const handle = ascii(found.HNDL);
  if (found.PICT.length !== 778 + 64000) throw new Error("the bundle's picture is not 64,778 bytes");

  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const between = (page, start, end, text) => {
    const first = page.indexOf(start);
    if (first < 0 || page.indexOf(start, first + 1) >= 0) throw new Error('the page has no single ' + start);
    const from = first + start.length;
    const to = page.indexOf(end, from);
    if (to < 0) throw new Error('the page has no single ' + start);
    return page.slice(0, from) + text + page.slice(to);
  };
  const toBase64 = (bytes) => {
    // In chunks, so that a large bundle stays within the call's argument limit.
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += ascii(bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  };

  const first = pageText.indexOf(START);
  if (first < 0 || pageText.indexOf(START, first + 1) >= 0) {
    throw new Error('the page has no single bbstro-content element');
  }
  let page = between(pageText, START, END, toBase64(b));
  const name = lines[0] + ' BBS';
  const trim = (s) => s.replace(/^ +| +$/g, '');
  const told = lines.slice(1).map(trim).filter((s) => s);
  const titleAt = page.indexOf('<title>');
  const title = titleAt + '<title>'.length;
  const titleEnd = page.indexOf('</title>', title);
  if (titleAt < 0 || titleEnd < 0) throw new Error('the page has no title');
  page = page.slice(0, title) + escape(name) + page.slice(titleEnd);
  page = between(page, '<meta name="description" content="', '"',
                 escape(name + (told.length ? ': ' + told.join(', ') : '')));
  page = between(page, '<meta property="og:title" content="', '"', escape(name));
  page = between(page, '<meta property="og:description" content="', '"', escape(told.join(', ')));
  page = between(page, 'role="img" aria-label="', '"', escape('The ' + name + ' advertisement show'));
  const about = lines.map(trim).filter((s) => s).concat(['Coded By ' + handle]);
  page = between(page, '<div id="bbstro-about" class="unseen">', '</div>',
                 about.map((s) => '<p>' + escape(s) + '</p>').join(''));
  return between(page, '<link rel="icon" type="image/png" href="', '"',
                 'data:image/png;base64,' + toBase64(bbstroIconPng(found.PICT, 32)));
}

// The page's icon: size x size pixels from a picture block (RIX3: palette
// at 10, pixels at 778) as host::picture_icon makes them (its middle 240
// columns and 200 rows, area-averaged, rounded half up), as a PNG of 8-bit
// RGB, filter 0 on every row, in zlib stored blocks: the same bytes as
// splice_page.py's.
function bbstroIconPng(picture, size) {
  const spans = (n, m) => {
    const out = [];
    const step = n / m;
    for (let i = 0; i < m; i++) {
      const lo = i * step, hi = (i + 1) * step;
      const first = Math.floor(lo), last = Math.min(n - 1, Math.ceil(hi) - 1);
      const weights = [];
      for (let j = first; j <= last; j++) weights.push(Math.min(hi, j + 1) - Math.max(lo, j));
      out.push([first, weights]);
    }
    return out;
  };
  const columns = spans(240, size), rows = spans(200, size);
  const area = (240 / size) * (200 / size);
  const raw = new Uint8Array(size * (1 + 3 * size));
  let o = 0;
  for (const [y0, wys] of rows) {
    raw[o++] = 0;
    for (const [x0, wxs] of columns) {
      const total = [0, 0, 0];
      for (let dy = 0; dy < wys.length; dy++) {
        const line = 778 + (y0 + dy) * 320 + 40 + x0;
        for (let dx = 0; dx < wxs.length; dx++) {
          const w = wys[dy] * wxs[dx];
          const index = picture[line + dx];
          for (let c = 0; c < 3; c++) {
            const v = picture[10 + index * 3 + c] & 0x3F;
            total[c] += w * ((v << 2) | (v >> 4));
          }
        }
      }
      for (let c = 0; c < 3; c++) {
        const x = total[c] / area;
        const r = Math.floor(x);
        raw[o++] = Math.max(0, Math.min(255, x - r >= 0.5 ? r + 1 : r));
      }
    }
  }

  const crcTable = [];
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    crcTable.push(c >>> 0);
  }
  const crc32 = (bytes) => {
    let c = 0xFFFFFFFF;
    for (const x of bytes) c = crcTable[(c ^ x) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const out = [];
  const push = (...xs) => { for (const x of xs) out.push(x); };
  const u32be = (v) => [(v >>> 24) & 0xFF, (v >>> 16) & 0xFF, (v >>> 8) & 0xFF, v & 0xFF];
  const chunk = (kind, data) => {
    const body = [...kind].map((c) => c.charCodeAt(0)).concat(Array.from(data));
    push(...u32be(data.length));
    for (const x of body) out.push(x);
    push(...u32be(crc32(body)));
  };
  push(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A);
  chunk('IHDR', u32be(size).concat(u32be(size), [8, 2, 0, 0, 0]));
  const stream = [0x78, 0x01];
  for (let i = 0; i < raw.length; i += 65535) {
    const block = raw.subarray(i, i + 65535);
    stream.push(i + 65535 >= raw.length ? 1 : 0, block.length & 0xFF, block.length >> 8,
                ~block.length & 0xFF, (~block.length >> 8) & 0xFF);
    for (const x of block) stream.push(x);
  }
  let s1 = 1, s2 = 0;
  for (const x of raw) {
    s1 = (s1 + x) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  stream.push(...u32be(((s2 << 16) | s1) >>> 0));
  chunk('IDAT', stream);
  chunk('IEND', []);
  return new Uint8Array(out);
}

if (typeof module !== 'undefined') module.exports = { bbstroSplicePage, bbstroIconPng };
