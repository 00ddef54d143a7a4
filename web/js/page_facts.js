// What a content bundle says on a board's page, asked of the maker core
// (tools/maker/maker_core.h), which reads it with the page's own reader: the
// page's texts by the one rule (bundle/board_text.h) and its icon. The
// splice (splice_page.js) puts them into the page; the maker's worker and the
// build's splice under node (web/build/splice_page.mjs) ask for them.
//
//   bbstroPageFacts(core, bundle) -> { name, title, description, ogTitle,
//                                      ogDescription, label, about, icon }
//
// core: a BbstroMakerCore instance; bundle: a Uint8Array. name is plain
// text, the other texts HTML text ready to stand in the page, icon the PNG's
// bytes (a Uint8Array). Throws an Error with the reader's one line when the
// bundle is refused.
'use strict';

function bbstroPageFacts(core, bundle) {
  const at = core._malloc(Math.max(1, bundle.length));
  if (!at) throw new Error('the bundle is too large for the memory this page may use');
  let read;
  try {
    core.HEAPU8.set(bundle, at);
    read = core._maker_page_facts(at, bundle.length);
  } finally {
    core._free(at);
  }
  if (!read) throw new Error(core.UTF8ToString(core._maker_error()));
  const text = (place) => core.UTF8ToString(core._maker_page_text(place));
  const sizeAt = core._malloc(4);
  let icon;
  try {
    const iconAt = core._maker_page_icon(sizeAt);
    icon = core.HEAPU8.slice(iconAt, iconAt + core.HEAPU32[sizeAt >> 2]);
  } finally {
    core._free(sizeAt);
  }
  return {
    name: text(0), title: text(1), description: text(2), ogTitle: text(3), ogDescription: text(4),
    label: text(5), about: text(6), icon,
  };
}

if (typeof module === "object") module.exports = { bbstroPageFacts };
