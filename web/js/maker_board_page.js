// The board's page: our own advert page (the template, carried in the
// maker) with the content bundle of the files as judged spliced in, by the
// one splice (bbstroSplicePage, web/js/splice_page.js), with what the core
// read in that bundle (its facts, web/js/page_facts.js, asked for in the
// worker); made once for each bundle.
//
//   const p = makerBoardPage(splice)   splice: bbstroSplicePage
//   p.template = text                  the template
//   p.content(bundle, facts)           the bundle now (a Uint8Array) and its facts
//   p.text()                           the board's page
//   p.name()                           the board's name (facts.name)
'use strict';

function makerBoardPage(splice) {
  let template = '';
  let bundle = null;
  let facts = null;
  let page = null;            // the page of this bundle, once made
  return {
    set template(t) { template = t; page = null; },
    get template() { return template; },
    content(b, f) { bundle = b; facts = f; page = null; },
    text() {
      if (page === null) page = splice(template, bundle, facts);
      return page;
    },
    name() { return facts.name; },
  };
}

if (typeof module === "object") module.exports = { makerBoardPage };
