// Puts the page's script modules into its HTML: each line of the form
//
//   // @include js/NAME.js
//
// (leading blanks allowed, the path relative to the folder of IN.html or,
// for a module the build makes, to a folder given with --search) is
// replaced by that file's text, so that a page is still one file with one
// inline script per <script> element, as the policy's hashes expect.
//
//   node inline_scripts.mjs IN.html OUT.html [DEPFILE] [--search DIR]...
//
// A path found in more than one of the folders is refused: which file the
// page gets never depends on the order of the search.
//
// A module is a plain script (no import or export): its top-level names are
// the page's, and it ends with a line
//
//   if (typeof module === "object") module.exports = { ... };
//
// so that node's test runner can require it; that line is left out of the
// page, and so are the module's whole-line comments (a line whose first
// non-blank characters are //): the page's size counts, its reader has the
// sources. A comment after code on its line stays (telling it from a // in
// a string would take a parser), and so do block comments. The same goes
// for the whole-line comments in the page's own plain <script> elements. An included file that holds "</script" or "<!--" (which change how
// HTML reads a script) or includes another file is refused. DEPFILE, when
// given, lists the included files for the build (Makefile syntax).
import fs from "node:fs";
import path from "node:path";

const INCLUDE = /^[ \t]*\/\/ @include (\S+)[ \t]*$/;
const COMMENT_LINES = /^[ \t]*\/\/[^\n]*\n/gm;
const EXPORTS = /^if \(typeof module === "object"\) module\.exports = [^\n]*;[ \t]*$/m;

// The file an include names: in baseDir or one of searchDirs, in exactly one.
function findInclude(name, dirs) {
  const found = dirs.map((dir) => path.resolve(dir, name)).filter((file) => fs.existsSync(file));
  if (found.length > 1) throw new Error(`${name}: found in more than one folder (${found.join(", ")})`);
  if (!found.length) throw new Error(`${name}: no such file`);
  return found[0];
}

export function inlineScripts(html, baseDir, searchDirs = []) {
  const used = [];
  // Inside a plain <script> element of the page itself its whole-line
  // comments go too, as the modules' do.
  let inScript = false;
  const lines = html.split("\n").map((line) => {
    const m = INCLUDE.exec(line);
    if (!m) {
      if (/<script>/.test(line)) inScript = true;
      if (/<\/script>/.test(line)) inScript = false;
      return inScript && /^[ \t]*\/\//.test(line) ? null : line;
    }
    const file = findInclude(m[1], [baseDir, ...searchDirs]);
    let text;
    try {
      text = fs.readFileSync(file, "utf8");
    } catch (e) {
      throw new Error(`${m[1]}: ${e.code === "ENOENT" ? "no such file" : e.message}`);
    }
    if (/<\/script|<!--/i.test(text)) throw new Error(`${m[1]}: holds </script or <!--, which change how HTML reads a script`);
    if (text.split("\n").some((l) => INCLUDE.test(l))) throw new Error(`${m[1]}: includes another file; list it in the page instead`);
    used.push(file);
    return text.replace(EXPORTS, "").replace(COMMENT_LINES, "").replace(/\n+$/, "");
  });
  return { html: lines.filter((line) => line !== null).join("\n"), used };
}

function main(argv) {
  const positional = [];
  const searchDirs = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--search" && i + 1 < argv.length) searchDirs.push(argv[++i]);
    else positional.push(argv[i]);
  }
  if (positional.length < 2 || positional.length > 3 || positional.some((a) => a.startsWith("--"))) {
    process.stderr.write("usage: node inline_scripts.mjs IN.html OUT.html [DEPFILE] [--search DIR]...\n");
    return 2;
  }
  const [input, output, depfile] = positional;
  let result;
  try {
    result = inlineScripts(fs.readFileSync(input, "utf8"), path.dirname(path.resolve(input)), searchDirs);
  } catch (e) {
    process.stderr.write(`inline_scripts.mjs: ${input}: ${e.message}\n`);
    return 1;
  }
  // Written beside and then moved, so that a failed run leaves no half page.
  fs.writeFileSync(output + ".partial", result.html);
  fs.renameSync(output + ".partial", output);
  if (depfile) {
    const esc = (p) => p.replace(/ /g, "\\ ");
    fs.writeFileSync(depfile, `${esc(output)}: ${result.used.map(esc).join(" ")}\n`);
  }
  return 0;
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
  process.exitCode = main(process.argv.slice(2));
}
