// The board's page: our own advert page (the template, carried in the
// maker) with the content bundle of the files as judged spliced in, by the
// one splice rule (bbstroSplicePage, web/js/splice_page.js, a script of the
// page of its own), made once for each bundle.
//
//   const p = makerBoardPage(splice)   splice: bbstroSplicePage
//   p.template = text; p.bundle = bytes (a Uint8Array)
//   p.text()   the board's page
//   p.name()   the board's name (the bundle's first advert line)
'use strict';

function makerFromBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// Where a page holds its content bundle (the element of the splice rule):
// the base64 between its start text and the next end of a script.
const MAKER_CONTENT_START = '<' + 'script id="bbstro-content" type="application/octet-stream">';
function makerContentOf(text) {
  const at = text.indexOf(MAKER_CONTENT_START);
  if (at < 0) throw new Error('the template holds no content bundle');
  const start = at + MAKER_CONTENT_START.length;
  const end = text.indexOf('<' + '/script>', start);
  return makerFromBase64(text.slice(start, end).replace(/\s+/g, ''));
}

// The board's name: the bundle's first advert line (its LINE section).
function makerNameIn(b) {
  const u32 = (at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
  let at = 12;
  for (let k = 0; k < 3 && at + 8 <= b.length; k++) at += 8 + u32(at + 4);
  return at + 9 <= b.length ? String.fromCharCode.apply(null, b.subarray(at + 9, at + 9 + b[at + 8])) : '';
}

function makerBoardPage(splice) {
  let template = '';
  let bundle = null;
  let page = null;            // the page of this bundle, once made
  let name = '';
  function text() {
    if (page === null) {
      page = splice(template, bundle);
      name = makerNameIn(bundle);
    }
    return page;
  }
  return {
    set template(t) { template = t; page = null; },
    get template() { return template; },
    set bundle(b) { bundle = b; page = null; },
    get bundle() { return bundle; },
    text,
    name() { text(); return name; },
  };
}

if (typeof module === "object") module.exports = { makerFromBase64, makerContentOf, makerNameIn, makerBoardPage };
