// Puts a content bundle into a built page's text, by the rule of
// splice_page.py (beside this file), byte for byte as it does: the bundle's
// base64 into the one <script id="bbstro-content"
// type="application/octet-stream"> element, the board's name (the bundle's
// first advertisement line) and " BBS", HTML-escaped, into the <title>.
//
//   bbstroSplicePage(pageText, bundleBytes) -> the new page's text
//
// pageText: a string; bundleBytes: a Uint8Array. Throws an Error when the
// page has no single such element or the bundle's frame cannot be read.
// Runs in a page and under node (module.exports).
'use strict';

function bbstroSplicePage(pageText, bundleBytes) {
  const START = '<script id="bbstro-content" type="application/octet-stream">';
  const END = '</script>';
  const b = bundleBytes;
  const u32 = (at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
  const tagAt = (at, tag) => at + 8 <= b.length && String.fromCharCode(b[at], b[at + 1], b[at + 2], b[at + 3]) === tag;

  if (b.length < 12 || String.fromCharCode.apply(null, b.subarray(0, 8)) !== 'BBSTROCB') {
    throw new Error('not a content bundle');
  }
  let at = 12;
  let name = null;
  for (const tag of ['PICT', 'SCRN', 'MODL', 'LINE']) {
    if (!tagAt(at, tag)) throw new Error('the bundle has no ' + tag + ' section where it should');
    const n = u32(at + 4);
    at += 8;
    if (tag === 'LINE') {
      if (n < 1 || at + 1 + b[at] > b.length) throw new Error("the bundle's lines are cut short");
      name = String.fromCharCode.apply(null, b.subarray(at + 1, at + 1 + b[at]));
    }
    at += n;
  }

  const first = pageText.indexOf(START);
  if (first < 0 || pageText.indexOf(START, first + 1) >= 0) {
    throw new Error('the page has no single bbstro-content element');
  }
  // Base64 in chunks, so that a large bundle stays within the call's
  // argument limit.
  let binary = '';
  for (let i = 0; i < b.length; i += 0x8000) binary += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
  const start = first + START.length;
  const end = pageText.indexOf(END, start);
  if (end < 0) throw new Error('the page has no single bbstro-content element');
  let page = pageText.slice(0, start) + btoa(binary) + pageText.slice(end);

  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const titleAt = page.indexOf('<title>');
  const title = titleAt + '<title>'.length;
  const titleEnd = page.indexOf('</title>', title);
  if (titleAt < 0 || titleEnd < 0) throw new Error('the page has no title');
  page = page.slice(0, title) + escape(name + ' BBS') + page.slice(titleEnd);
  return page;
}

if (typeof module !== 'undefined') module.exports = { bbstroSplicePage };
