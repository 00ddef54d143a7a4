// Writes the page's Content-Security-Policy into it, once it is linked.
//
//   node seal_page.mjs PAGE.html single|site
//
// The policy allows the page nothing but itself: its inline script and style
// by their SHA-256 hashes (computed here from the linked page, since
// emscripten writes the script), WebAssembly compiled from it, and, in the
// site form, its own index.js and the index.wasm it fetches; no other source,
// no frame, no form, no plugin; images only from data: addresses (its icon, a
// data: PNG the splice writes, which engines would otherwise ask the server
// for as /favicon.ico). The shell's meta tag holds the placeholder
// BBSTRO_PAGE_POLICY, replaced in place.
import crypto from "node:crypto";
import { StepError, isMain, readText, runStep, writeReplacing } from "./page_files.mjs";

// The FM chip's element (embed_fm.mjs).
const FM_ELEMENT = /<script id="bbstro-fm" type="application\/gzip">/;

function digest(text) {
  return `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;
}

// The policy for the page's text: its inline scripts and styles by their
// hashes, and those of also (the text of a page it shows in a frame of its
// own making, which inherits this policy). With worker, the page may also
// run one kind of Web Worker: one whose script is a blob: URL the page made
// itself from its own text (the advert page runs its show that way, the
// board maker its core, off the page's main thread). worker-src blob: allows exactly that and nothing
// else: no worker script from a file, from the network or from data: URLs;
// the worker inherits this policy, so it may compile WebAssembly
// ('wasm-unsafe-eval') but fetch nothing (connect-src) nor import any
// script (script-src). Without worker-src the worker would fall back to
// script-src, which holds no blob: (and must not: that would let any
// blob: script run on the page itself).
//
// A page that carries the FM chip for its audio thread (its bbstro-fm
// element, embed_fm.mjs) may also load one kind of script from blob:
// addresses: its AudioWorklet's module, which it makes from its own text
// (web/js/sound.js). A worklet's module loads under script-src (there is no
// directive of its own for worklets), and a hash cannot name it (hashes
// cover inline scripts; addModule takes no integrity), so blob: is the one
// source that lets it in: the module is never a file, a data: address or
// anything from the network. This is the policy's only addition for it.
export function policy(page, form, also = "", worker = false) {
  const hashes = (pattern) => {
    const of = (text) => [...text.matchAll(pattern)].map((m) => digest(m[1]));
    const own = of(page);
    return own.concat([...new Set(of(also))].filter((h) => !own.includes(h)));
  };
  const scripts = hashes(/<script>([\s\S]*?)<\/script>/g);
  const styles = hashes(/<style>([\s\S]*?)<\/style>/g);
  if (scripts.length === 0) throw new StepError("no inline script");
  const own = form === "site" ? "'self'" : "'none'";
  const fm = FM_ELEMENT.test(page) || FM_ELEMENT.test(also);
  return [
    "default-src 'none'",
    `script-src 'self' ${scripts.join(" ")} 'wasm-unsafe-eval'${fm ? " data:" : ""}`,
    `style-src ${styles.join(" ") || "'none'"}`,
    `connect-src ${own}`,
    ...(worker ? ["worker-src blob:"] : []),
    // The icon (splice_page.js) is a data: PNG in the page; nothing else.
    "img-src data:",
    "base-uri 'none'",
    "form-action 'none'",
  ].join("; ");
}

// The page's text with its policy written in.
export function sealed(page, form, also = "", worker = false, name = "the page") {
  if (page.split("BBSTRO_PAGE_POLICY").length !== 2) throw new StepError(`${name}: no single BBSTRO_PAGE_POLICY placeholder`);
  const text = policy(page, form, also, worker);
  return page.replace("BBSTRO_PAGE_POLICY", () => text);
}

if (isMain(import.meta.url)) {
  runStep("seal_page.mjs", "PAGE.html single|site", [2], (file, form) => {
    if (form !== "single" && form !== "site") throw new StepError("the form is single or site, not " + form);
    writeReplacing(file, sealed(readText(file), form, "", true, file));
  });
}
