// What the page build's steps share: the page's own script modules under
// node, base64 (the pages' module, js/base64.js), gzip as zlib makes it and
// as zopfli does, and writing a file by replacing it whole.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));

// The page modules web/js/NAME.js, loaded as a page loads them: their names
// become globals (one module may call another's), and their exports are
// returned together.
export function pageModules(...names) {
  const all = {};
  for (const name of names) Object.assign(all, require(path.join(here, "..", "js", name + ".js")));
  Object.assign(globalThis, all);
  return all;
}

export const { bbstroToBase64: toBase64, bbstroFromBase64: fromBase64 } = pageModules("base64");

// Debian's node-pako (a port of zlib), not node's own zlib, whose deflate
// is a fork that picks other matches: the same input gives the same bytes
// as zlib's (and so Python's gzip) at the same level. Found on NODE_PATH, or
// where Debian puts its node modules.
function pako() {
  try {
    return require("pako");
  } catch (e) {
    if (e.code !== "MODULE_NOT_FOUND") throw e;
    return require("/usr/share/nodejs/pako");
  }
}

// gzip at level 9 with no time or name in its header, so that the same
// bytes give the same page.
export function gzip(bytes) {
  return pako().gzip(bytes, { level: 9 });
}

// The smallest gzip stream of the bytes we can make: Debian's zopfli, which
// searches far longer than zlib does for a stream any gzip reader takes
// (about 5% smaller on the show's WebAssembly). The same bytes each time.
// For the show's module, packed once at the build; the pages' content
// stays with gzip() above, which the board maker also runs in the browser.
export function smallestGzip(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bbstro-zopfli-"));
  try {
    const file = path.join(dir, "data");
    fs.writeFileSync(file, bytes);
    let out;
    try {
      out = execFileSync("zopfli", ["--gzip", "-c", file], { maxBuffer: 1 << 28 });
    } catch (e) {
      throw new StepError(
        e.code === "ENOENT" ? "zopfli is not installed (apt-get install zopfli)" : `zopfli failed: ${e.message}`);
    }
    return new Uint8Array(out.buffer, out.byteOffset, out.length);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Data as it goes into a page's data element: gzipped, in base64.
export function packed(bytes) {
  return toBase64(gzip(bytes));
}

// The same with smallestGzip.
export function packedSmallest(bytes) {
  return toBase64(smallestGzip(bytes));
}

export function readText(file) {
  return fs.readFileSync(file, "utf8");
}

// Written beside and then moved over, so that a failed step leaves no half
// file where the old one stood.
export function writeReplacing(file, data) {
  fs.writeFileSync(file + ".partial", data);
  fs.renameSync(file + ".partial", file);
}

// A step's failure: one line on stderr, exit status 1.
export class StepError extends Error {}

export function runStep(name, usage, argc, step) {
  const args = process.argv.slice(2);
  if (!argc.includes(args.length)) {
    process.stderr.write(`usage: ${name} ${usage}\n`);
    process.exit(2);
  }
  try {
    step(...args);
  } catch (e) {
    process.stderr.write(`${name}: ${e instanceof StepError ? e.message : e.stack || e}\n`);
    process.exit(1);
  }
}

// Whether the module at url is the script node was started with.
export function isMain(url) {
  return !!process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(url);
}
