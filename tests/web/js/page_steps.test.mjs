// The page build's steps under node (web/build): the lift of the one-file
// page's WebAssembly, the seal of its policy, the maker page's assembly,
// and what they share (gzip, base64, write-then-replace), on small pages.
import { test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fromBase64, gzip, packed, smallestGzip, toBase64, writeReplacing } from "../../../web/build/page_files.mjs";
import { lifted } from "../../../web/build/lift_wasm.mjs";
import { withFm } from "../../../web/build/embed_fm.mjs";
import { policy, sealed } from "../../../web/build/seal_page.mjs";
import { inline, makerPage } from "../../../web/build/make_maker.mjs";

const hash = (text) => `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;

test("gzip: zlib's stream at level 9, no time in its header, the same bytes each time", () => {
  const data = Buffer.from("the same bytes give the same page ".repeat(500));
  const packedOnce = gzip(data);
  assert.deepEqual(gzip(data), packedOnce);
  assert.deepEqual([...packedOnce.subarray(0, 10)], [0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 2, 3]);
  assert.deepEqual(zlib.gunzipSync(packedOnce), data);
  assert.deepEqual(zlib.gunzipSync(fromBase64(packed(data))), data);
  assert.equal(toBase64(new Uint8Array([0, 1, 2, 250])), "AAEC+g==");
});

test("smallest gzip: a stream any gzip reader takes, the same bytes each time, smaller than zlib's", () => {
  const words = ["retrace", "palette", "cursor", "module", "chip", "tick", "frame", "dot"];
  let text = "";
  let x = 12345;
  for (let i = 0; i < 20000; ++i) {
    x = (x * 1103515245 + 12345) % 2147483648;
    text += words[x % words.length] + (x % 7 === 0 ? "\n" : " ");
  }
  const data = Buffer.from(text);
  const small = smallestGzip(data);
  assert.deepEqual(smallestGzip(data), small);
  assert.deepEqual([...small.subarray(0, 3)], [0x1f, 0x8b, 8]);
  assert.deepEqual(zlib.gunzipSync(small), data);
  assert.ok(small.length < gzip(data).length, `${small.length} against ${gzip(data).length}`);
});

test("write-then-replace leaves the whole new file and nothing beside it", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-steps-"));
  const file = path.join(dir, "page.html");
  fs.writeFileSync(file, "old");
  writeReplacing(file, "new page");
  assert.equal(fs.readFileSync(file, "utf8"), "new page");
  assert.deepEqual(fs.readdirSync(dir), ["page.html"]);
  fs.rmSync(dir, { recursive: true });
});

const WASM = Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 9, 8, 7]);
const LINKED = '<html><head><meta http-equiv="Content-Security-Policy" content="BBSTRO_PAGE_POLICY">' +
  "<style>b{}</style></head><body><script>let page = 1;</script>\n" +
  `<script>var wasmBinaryFile="data:application/octet-stream;base64,${WASM.toString("base64")}";</script></body></html>`;

test("lift: the module out of the runtime into a gzipped element before the page's own script", () => {
  const page = lifted(LINKED);
  const element = page.match(/<script id="bbstro-wasm" type="application\/gzip">([^<]*)<\/script>\n<script>let page/);
  assert.ok(element, page);
  assert.deepEqual(zlib.gunzipSync(fromBase64(element[1])), WASM);
  assert.ok(page.includes('wasmBinaryFile="data:application/octet-stream;base64,";'));
  assert.equal(page.replace(element[0], "<script>let page").replace('base64,"', `base64,${WASM.toString("base64")}"`),
    LINKED);
  assert.throws(() => lifted(page), /no single embedded module/);
  assert.throws(() => lifted(LINKED.replace("</body>", LINKED.match(/<script>var[^\n]*<\/script>/)[0])),
    /no single embedded module/);
  assert.throws(() => lifted(LINKED + '<i id="bbstro-wasm">'), /lifted already/);
});

test("seal: the inline scripts and styles by hash, the form's own files, a frame's page's hashes once", () => {
  const scripts = ["let page = 1;", `var wasmBinaryFile="data:application/octet-stream;base64,${WASM.toString("base64")}";`];
  const single = sealed(LINKED, "single");
  assert.ok(single.includes(`content="default-src 'none'; script-src 'self' ${scripts.map(hash).join(" ")} ` +
    `'wasm-unsafe-eval'; style-src ${hash("b{}")}; connect-src 'none'; img-src data:; base-uri 'none'; ` +
    `form-action 'none'"`), single);
  assert.ok(sealed(LINKED, "site").includes("connect-src 'self';"));
  // The frame's page: its script not already the page's is added, once; a worker is allowed from blob: only.
  const also = "<script>let page = 1;</script><script>framed();</script><script>framed();</script><style>i{}</style>";
  const withFrame = policy(LINKED, "single", also, true);
  assert.ok(withFrame.includes(`script-src 'self' ${[...scripts, "framed();"].map(hash).join(" ")} 'wasm-unsafe-eval'`));
  assert.ok(withFrame.includes(`style-src ${hash("b{}")} ${hash("i{}")}; connect-src 'none'; worker-src blob:; img-src`));
  assert.throws(() => sealed(single, "single"), /no single BBSTRO_PAGE_POLICY/);
  assert.throws(() => sealed("<p>BBSTRO_PAGE_POLICY</p>", "single"), /no inline script/);
});

test("the FM chip goes into a gzipped element before the page's own script, once", () => {
  const fm = Buffer.from([0, 97, 115, 109, 1, 0, 0, 0, 42]);
  const page = withFm(LINKED, fm);
  const element = page.match(/<script id="bbstro-fm" type="application\/gzip">([^<]*)<\/script>\n<script>let page/);
  assert.ok(element, page);
  assert.deepEqual(zlib.gunzipSync(fromBase64(element[1])), fm);
  assert.equal(page.replace(element[0], "<script>let page"), LINKED);
  assert.throws(() => withFm(page, fm), /in the page already/);
  assert.throws(() => withFm("<p></p>", fm), /no inline script/);
});

test("seal: a page with the FM chip may load scripts from data: too (its worklet's module), and nothing else more", () => {
  const fm = withFm(LINKED, Buffer.from([0, 97, 115, 109]));
  for (const form of ["single", "site"]) {
    const without = policy(LINKED, form);
    const withChip = policy(fm, form);
    assert.equal(withChip, without.replace("'wasm-unsafe-eval'", "'wasm-unsafe-eval' data:"), form);
  }
  // The template's chip, in a page that shows it in a frame (the maker).
  assert.equal(policy(LINKED, "single", fm, true), policy(LINKED, "single", LINKED, true)
    .replace("'wasm-unsafe-eval'", "'wasm-unsafe-eval' data:"));
  // The element's name alone, as text, adds nothing.
  assert.equal(policy(LINKED.replace("</body>", '<p id="bbstro-fm">bbstro-fm</p></body>'), "single"),
    policy(LINKED, "single"));
});

test("the maker's page: its parts in their placeholders, the core's script made safe, sealed over the template", () => {
  const template = '<title>T BBS</title><link rel="icon" type="image/png" href="data:image/png;base64,ICON">' +
    "<script>shown();</script>";
  const shell = '<meta content="BBSTRO_PAGE_POLICY"><link href="BBSTRO_MAKER_ICON"><script id="t">BBSTRO_MAKER_TEMPLATE' +
    '</script><script id="w">BBSTRO_MAKER_CORE_WASM</script><script>maker();</script>' +
    '<script id="maker-worker" type="text/plain">BBSTRO_MAKER_CORE_JS</script>';
  const page = makerPage(shell, template, "core('</SCRIPT>');", WASM);
  assert.ok(page.includes('<link href="data:image/png;base64,ICON">'));
  assert.equal(zlib.gunzipSync(fromBase64(page.match(/<script id="t">([^<]*)</)[1])).toString(), template);
  assert.deepEqual(zlib.gunzipSync(fromBase64(page.match(/<script id="w">([^<]*)</)[1])), WASM);
  assert.ok(page.includes("core('<\\/SCRIPT>');</script>"));
  assert.ok(page.includes(`script-src 'self' ${hash("maker();")} ${hash("shown();")} 'wasm-unsafe-eval'`));
  assert.ok(page.includes("worker-src blob:"));
  assert.throws(() => makerPage(shell.replace("BBSTRO_MAKER_ICON", ""), template, "", WASM), /no single BBSTRO_MAKER_ICON/);
  assert.throws(() => makerPage(shell, template.replace("ICON", "x").replace("data:", "http:"), "", WASM),
    /the icon is not a data: PNG/);
  assert.throws(() => inline("a <!-- b"), /holds <!--/);
});
