// The splice: puts a content bundle into a built page (bbstro.html or
// site/index.html), the one step that makes any board's page from ours, in
// the build (web/build/splice_page.mjs) and in the board maker alike. What
// it writes about the board comes from the maker core (page_facts.js), which
// reads the bundle; here it is only put in its places:
//
//   1. the bundle's base64 (base64.js), one line, between the page's one
//      <script id="bbstro-content" type="application/octet-stream"> and the
//      next end of a script;
//   2. the title ("NAME BBS") between the page's one <title> and the next
//      </title>;
//   3. the description, the Open Graph title and description and the
//      canvas's label, each between its start text (BBSTRO_SPLICE_PLACES)
//      and the next '"' (an attribute's value), and the about element's
//      paragraphs between <div id="bbstro-about" class="unseen"> and the
//      next </div>;
//   4. the icon, data:image/png;base64,..., between
//      <link rel="icon" type="image/png" href=" and the next '"'.
//
// Whatever stood in a place is replaced, so a spliced page spliced again
// is the page of the second splice alone. Nothing else changes: the page's
// Content-Security-Policy, whose hashes cover its inline script and style
// and not these places, holds as it was sealed.
//
//   bbstroSplicePage(page, bundle, facts) -> the new page's text
//   bbstroContentOf(page) -> the bundle the page carries (a Uint8Array)
//
// page: a string; bundle: a Uint8Array; facts: bbstroPageFacts(core,
// bundle). Both throw an Error naming the start text of a place the page
// does not have exactly once (or that has no end).
'use strict';

// Each place: its start text, its end text and the fact that goes there
// (the bundle's base64 and the icon's data: address are made here).
const BBSTRO_SPLICE_PLACES = Object.freeze([
  ['<script id="bbstro-content" type="application/octet-stream">', '<' + '/script>', 'bundle'],
  ['<title>', '</title>', 'title'],
  ['<meta name="description" content="', '"', 'description'],
  ['<meta property="og:title" content="', '"', 'ogTitle'],
  ['<meta property="og:description" content="', '"', 'ogDescription'],
  ['role="img" aria-label="', '"', 'label'],
  ['<div id="bbstro-about" class="unseen">', '</div>', 'about'],
  ['<link rel="icon" type="image/png" href="', '"', 'icon'],
]);

// Where the text of the place that starts with start lies in page: [from, to).
function bbstroSplicePlace(page, start, end) {
  const first = page.indexOf(start);
  if (first < 0 || page.indexOf(start, first + 1) >= 0) throw new Error('the page has no single ' + start);
  const from = first + start.length;
  const to = page.indexOf(end, from);
  if (to < 0) throw new Error('the page has no end ' + end + ' after ' + start);
  return [from, to];
}

function bbstroSplicePage(page, bundle, facts) {
  const texts = Object.assign({}, facts, {
    bundle: bbstroToBase64(bundle),
    icon: 'data:image/png;base64,' + bbstroToBase64(facts.icon),
  });
  for (const [start, end, fact] of BBSTRO_SPLICE_PLACES) {
    if (typeof texts[fact] !== 'string') throw new Error('no ' + fact + ' to put in the page');
    const [from, to] = bbstroSplicePlace(page, start, end);
    page = page.slice(0, from) + texts[fact] + page.slice(to);
  }
  return page;
}

function bbstroContentOf(page) {
  const [start, end] = BBSTRO_SPLICE_PLACES[0];
  const [from, to] = bbstroSplicePlace(page, start, end);
  return bbstroFromBase64(page.slice(from, to));
}

if (typeof module === "object") module.exports = { BBSTRO_SPLICE_PLACES, bbstroSplicePlace, bbstroSplicePage, bbstroContentOf };
