// The splice (web/js/splice_page.js) on small fixture pages, with facts
// given by hand; and, once the web build has made the maker core, the whole
// splice as the build runs it (web/build/splice_page.mjs): the facts of
// real bundles from the core, its refusals, and the step's one-line failures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { pageModules } from "../../../web/build/page_files.mjs";
import { makerCore, splice } from "../../../web/build/splice_page.mjs";

const { BBSTRO_SPLICE_PLACES, bbstroSplicePage, bbstroContentOf, bbstroToBase64, bbstroFromBase64 } =
  pageModules("base64", "splice_page");
const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

// A page with every place, each holding something of its own.
const PAGE = [
  '<!doctype html><html><head><meta charset="utf-8"><title>old title</title>',
  '<meta name="description" content="old description">',
  '<meta property="og:title" content="old og title"><meta property="og:description" content="old og description">',
  '<link rel="icon" type="image/png" href="data:image/png;base64,AAAA"></head>',
  '<body><canvas id="canvas" role="img" aria-label="old label"></canvas>',
  '<div id="bbstro-about" class="unseen"><p>old</p></div>',
  '<script id="bbstro-content" type="application/octet-stream">QUJD</script>',
  "<script>let x = 1;</script></body></html>",
].join("\n");

const FACTS = {
  name: "A&B", title: "A&amp;B BBS", description: "A&amp;B BBS: one, two", ogTitle: "A&amp;B BBS",
  ogDescription: "one, two", label: "The A&amp;B BBS advertisement show", about: "<p>A&amp;B</p><p>Coded By X</p>",
  icon: new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]),
};
const BUNDLE = new Uint8Array([66, 66, 83, 84, 82, 79, 67, 66, 0, 255, 7]);

// The page with each place's text taken out: what the splice must leave.
function frame(page) {
  for (const [start, end] of BBSTRO_SPLICE_PLACES) {
    const from = page.indexOf(start) + start.length;
    page = page.slice(0, from) + page.slice(page.indexOf(end, from));
  }
  return page;
}

test("each fact goes into its place and nothing else changes", () => {
  const page = bbstroSplicePage(PAGE, BUNDLE, FACTS);
  assert.equal(frame(page), frame(PAGE));
  assert.ok(page.includes("<title>A&amp;B BBS</title>"));
  assert.ok(page.includes('<meta name="description" content="A&amp;B BBS: one, two">'));
  assert.ok(page.includes('<meta property="og:title" content="A&amp;B BBS">'));
  assert.ok(page.includes('<meta property="og:description" content="one, two">'));
  assert.ok(page.includes('role="img" aria-label="The A&amp;B BBS advertisement show"'));
  assert.ok(page.includes('<div id="bbstro-about" class="unseen"><p>A&amp;B</p><p>Coded By X</p></div>'));
  assert.ok(page.includes('href="data:image/png;base64,' + Buffer.from(FACTS.icon).toString("base64") + '"'));
  assert.deepEqual(bbstroContentOf(page), BUNDLE);
  assert.ok(page.includes("<script>let x = 1;</script>"));
});

test("a second splice over a spliced page gives the page of the second alone", () => {
  const other = { ...FACTS, title: "Z BBS", about: "", icon: new Uint8Array(70000).fill(9) };
  const bundle = new Uint8Array(100000).map((_, i) => (i * 31) & 0xff);
  const once = bbstroSplicePage(PAGE, bundle, other);
  assert.equal(bbstroSplicePage(bbstroSplicePage(PAGE, BUNDLE, FACTS), bundle, other), once);
  assert.equal(bbstroSplicePage(once, bundle, other), once);
  assert.deepEqual(bbstroContentOf(once), bundle);
});

test("a page lacking a place, or holding one twice, is refused naming its start text", () => {
  for (const [start, end] of BBSTRO_SPLICE_PLACES) {
    const without = PAGE.replace(start, "");
    assert.throws(() => bbstroSplicePage(without, BUNDLE, FACTS), { message: "the page has no single " + start });
    const twice = PAGE.replace(start, start + "x" + end + start);
    assert.throws(() => bbstroSplicePage(twice, BUNDLE, FACTS), { message: "the page has no single " + start });
  }
  // A page with no title at all, and one whose title never ends.
  const untitled = PAGE.replace("<title>old title</title>", "");
  assert.throws(() => bbstroSplicePage(untitled, BUNDLE, FACTS), { message: "the page has no single <title>" });
  const open = PAGE.replace("old title</title>", "old title");
  assert.throws(() => bbstroSplicePage(open, BUNDLE, FACTS), /no end <\/title> after <title>/);
});

test("facts without a text for a place are refused, never written as 'undefined'", () => {
  const { about, ...short } = FACTS;
  assert.equal(typeof about, "string");
  assert.throws(() => bbstroSplicePage(PAGE, BUNDLE, short), { message: "no about to put in the page" });
});

test("base64 both ways, in chunks, white space skipped", () => {
  for (const n of [0, 1, 2, 3, 0x8000, 0x8001, 200000]) {
    const bytes = new Uint8Array(n).map((_, i) => (i * 7 + (i >> 9)) & 0xff);
    const text = bbstroToBase64(bytes);
    assert.equal(text, Buffer.from(bytes).toString("base64"));
    assert.deepEqual(bbstroFromBase64(text.replace(/(.{76})/g, "$1\n")), bytes);
  }
  assert.throws(() => bbstroFromBase64("@@not*base64@@"));
});

// --- with the maker core, as the build splices ---------------------------------

// The maker core of the web build (BBSTRO_WEB_BUILD, by default build-web).
const CORE = path.join(process.env.BBSTRO_WEB_BUILD || path.join(ROOT, "build-web"), "core", "maker", "bbstro-maker-core.js");
const OURS = path.join(path.dirname(path.dirname(CORE)), "content.bundle");
const built = fs.existsSync(CORE) && fs.existsSync(OURS);
const skip = built ? false : "no web build (bash scripts/build-web.sh makes the maker core)";
const corePromise = built ? makerCore(CORE) : null;

// A bundle of ours with these 13 lines, made by the maker core's writer.
function withLines(core, lines) {
  const put = (bytes) => {
    const at = core._malloc(Math.max(1, bytes.length));
    core.HEAPU8.set(bytes, at);
    return at;
  };
  const ours = fs.readFileSync(OURS);
  const at = put(ours);
  assert.equal(core._maker_defaults(at, ours.length), 1, core.UTF8ToString(core._maker_error()));
  core._free(at);
  const text = Buffer.from(lines.join("\n") + "\n", "latin1");
  const textAt = put(text);
  const nameAt = put(Buffer.from("lines.txt\0"));
  const taken = core._maker_take(3, textAt, text.length, nameAt);
  core._free(textAt);
  core._free(nameAt);
  assert.equal(taken, 1, core.UTF8ToString(core._maker_error()));
  const sizeAt = core._malloc(4);
  const bundleAt = core._maker_bundle(sizeAt);
  const bundle = core.HEAPU8.slice(bundleAt, bundleAt + core.HEAPU32[sizeAt >> 2]);
  core._free(sizeAt);
  core._maker_clear(3);
  return bundle;
}

const LINES = [' </a>"&<b> ', "SySoP: A&B", "   ", "  56k V.90  ", "x", "x", "x", "x", "x", "x", "x", "x", "x"];

test("the core's facts: the name trimmed, every text escaped, the icon a PNG", { skip }, async () => {
  const core = await corePromise;
  const page = splice(core, PAGE, withLines(core, LINES));
  const told = "SySoP: A&amp;B, 56k V.90, " + Array(9).fill("x").join(", ");
  assert.ok(page.includes("<title>&lt;/a&gt;&quot;&amp;&lt;b&gt; BBS</title>"));
  assert.ok(page.includes('<meta name="description" content="&lt;/a&gt;&quot;&amp;&lt;b&gt; BBS: ' + told + '">'));
  assert.ok(page.includes('<meta property="og:description" content="' + told + '">'));
  assert.ok(page.includes('aria-label="The &lt;/a&gt;&quot;&amp;&lt;b&gt; BBS advertisement show"'));
  assert.ok(page.includes('<div id="bbstro-about" class="unseen"><p>&lt;/a&gt;&quot;&amp;&lt;b&gt;</p>' +
    "<p>SySoP: A&amp;B</p><p>56k V.90</p>" + "<p>x</p>".repeat(9) + "<p>Coded By "));
  assert.equal(page.split("<script").length, PAGE.split("<script").length);
  const icon = bbstroFromBase64(page.match(/href="data:image\/png;base64,([^"]*)"/)[1]);
  assert.deepEqual([...icon.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10]);
  assert.equal(frame(page), frame(PAGE));
});

test("the core refuses a damaged bundle and one whose name is not ASCII with the reader's line", { skip }, async () => {
  const core = await corePromise;
  const good = withLines(core, ["Cafe Noir", ...LINES.slice(1)]);
  const accented = Buffer.from(good);
  accented[accented.indexOf("Cafe Noir") + 3] = 0xe9;  // "Café Noir" in Latin-1
  const cases = [
    ["cut short", good.subarray(0, good.length - 3), "truncated: the handle's section runs past the end"],
    ["not a bundle", Buffer.from("<html>"), "not a content bundle (it does not start with BBSTROCB)"],
    ["a name that is not ASCII", accented, "the lines: line 1: "],
    ["empty", new Uint8Array(0), "not a content bundle (it does not start with BBSTROCB)"],
  ];
  for (const [what, bundle, line] of cases) {
    assert.throws(() => splice(core, PAGE, new Uint8Array(bundle)), (e) => e.message.startsWith(line), what);
  }
  assert.ok(splice(core, PAGE, good).includes("<title>Cafe Noir BBS</title>"));
});

test("the build's step: the page written, or one line and the page left as it was", { skip }, async () => {
  const core = await corePromise;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-splice-"));
  const page = path.join(dir, "page.html");
  const bundle = path.join(dir, "content.bundle");
  const out = path.join(dir, "out.html");
  fs.writeFileSync(page, PAGE);
  const good = withLines(core, LINES);
  fs.writeFileSync(bundle, good);
  const step = (...args) => spawnSync(process.execPath, [path.join(ROOT, "web", "build", "splice_page.mjs"), CORE, ...args],
    { encoding: "utf8" });
  let run = step(page, bundle, out);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(fs.readFileSync(out, "utf8"), splice(core, PAGE, good));

  fs.writeFileSync(bundle, good.subarray(0, 100));
  run = step(page, bundle, out);
  assert.equal(run.status, 1);
  assert.equal(run.stderr, `splice_page.mjs: ${bundle}: truncated: the picture's section runs past the end\n`);
  assert.equal(fs.readFileSync(out, "utf8"), splice(core, PAGE, good), "the page of the last good splice stays");

  fs.writeFileSync(bundle, good);
  fs.writeFileSync(page, PAGE.replace("<title>old title</title>", ""));
  run = step(page, bundle);
  assert.equal(run.status, 1);
  assert.equal(run.stderr, `splice_page.mjs: ${page}: the page has no single <title>\n`);
  assert.equal(fs.readFileSync(page, "utf8"), PAGE.replace("<title>old title</title>", ""));
  assert.deepEqual(fs.readdirSync(dir).sort(), ["content.bundle", "out.html", "page.html"]);
  fs.rmSync(dir, { recursive: true });
});
