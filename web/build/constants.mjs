// The constants the page's script shares with the C++, read from the C++
// headers that define them and written out as a page module, so that the
// page never retypes them:
//
//   node constants.mjs SOURCE_ROOT OUT.js
//
// OUT.js (js/page_constants.js in the build's web folder, which the page
// takes with "// @include js/page_constants.js") defines one frozen object,
// BBSTRO_CONSTANTS:
//
//   phases                   the phases a run may start at, by number
//                            (host::kPhaseNames, host::Phase)
//   keyMods                  {shift, ctrl, alt, capsLock, numLock}: the bits
//                            of a key's modifiers (host::kDomMod*)
//   sampleRate               the FM chip's samples a second (pc::Opl2::kRate)
//   clockMaxLagMs            the page clock's longest lag before it skips
//                            the time (kMaxLagNs of host::AnchorClock, or
//                            host::PageClock before it moved, in ms)
//   contentElementId         the id of the element holding the content
//                            bundle (content::kBundleElementId)
//   bundleMagic, bundleVersion, bundleOldestVersion, bundleHeaderSize,
//   bundleSectionHeaderSize, bundleTags
//                            the bundle's frame (content::kBundle*): the
//                            version it is written in, the oldest one read
//
// Each is found by a strict pattern over its declaration; one that is not
// found, or found in a shape the pattern does not expect, stops the build
// with the header's name and what was looked for. readConstants(root) gives
// the same object to node steps and tests.
import fs from "node:fs";
import path from "node:path";

function read(root, file) {
  try {
    return fs.readFileSync(path.join(root, file), "utf8");
  } catch (e) {
    throw new Error(`${file}: ${e.code === "ENOENT" ? "no such file" : e.message}`);
  }
}

// The one match of pattern in text; refused when there is none or more.
function one(text, file, pattern, what) {
  const all = [...text.matchAll(new RegExp(pattern.source, pattern.flags.includes("g") ? pattern.flags : pattern.flags + "g"))];
  if (all.length !== 1) {
    throw new Error(`${file}: ${all.length ? "more than one" : "no"} ${what} (looked for /${pattern.source}/)`);
  }
  return all[0];
}

// The items of a C++ braced list of string literals ("a", "b") or character
// literals ('a', 'b'): every item must be one.
function literals(list, quote, file, what) {
  const items = list.split(",").map((s) => s.trim());
  const item = quote === '"' ? /^"([^"\\]*)"$/ : /^'([^'\\])'$/;
  return items.map((s) => {
    const m = item.exec(s);
    if (!m) throw new Error(`${file}: ${what}: ${JSON.stringify(s)} is not a plain ${quote === '"' ? "string" : "character"} literal`);
    return m[1];
  });
}

const int = (s) => Number.parseInt(s, 10);

// The clock rule the window and the page share (host::AnchorClock).
export const CLOCK_HEADER = "src/host/common/anchor_clock.h";

export function readConstants(root) {
  const out = {};

  {
    const file = "src/host/web/phase_jump.h";
    const text = read(root, file);
    const names = one(text, file, /^constexpr std::array<std::string_view, (\d+)> kPhaseNames = \{([^}]*)\};$/m,
                      "kPhaseNames");
    const phases = literals(names[2], '"', file, "kPhaseNames");
    if (phases.length !== int(names[1])) throw new Error(`${file}: kPhaseNames holds ${phases.length} names, not ${names[1]}`);
    // Each name at its enumerator's number: kChatter = 0 is "chatter".
    const body = one(text, file, /^enum class Phase \{([^}]*)\};$/m, "enum class Phase")[1];
    const values = body.split(",").map((s) => s.trim());
    if (values.length !== phases.length) throw new Error(`${file}: Phase has ${values.length} values, kPhaseNames ${phases.length}`);
    for (const v of values) {
      const m = /^k([A-Z][a-z]*) = (\d+)$/.exec(v);
      if (!m) throw new Error(`${file}: Phase value ${JSON.stringify(v)} is not of the form kName = N`);
      if (phases[int(m[2])] !== m[1].toLowerCase()) {
        throw new Error(`${file}: kPhaseNames[${m[2]}] is ${JSON.stringify(phases[int(m[2])])}, not Phase::k${m[1]}'s name`);
      }
    }
    out.phases = phases;
  }

  {
    const file = "src/host/web/dom_key_map.h";
    const text = read(root, file);
    const keyMods = {};
    for (const [field, name] of [["shift", "Shift"], ["ctrl", "Ctrl"], ["alt", "Alt"], ["capsLock", "CapsLock"],
                                 ["numLock", "NumLock"]]) {
      keyMods[field] = int(one(text, file, new RegExp(`^constexpr int kDomMod${name} = (\\d+);$`, "m"), `kDomMod${name}`)[1]);
    }
    const bits = Object.values(keyMods);
    if (bits.some((b) => b === 0 || (b & (b - 1)) !== 0) || new Set(bits).size !== bits.length) {
      throw new Error(`${file}: the kDomMod* values ${bits.join(", ")} are not distinct single bits`);
    }
    out.keyMods = keyMods;
  }

  {
    const file = "src/platform/opl2.h";
    out.sampleRate = int(one(read(root, file), file, /^ {2}static constexpr int kRate = (\d+);$/m, "Opl2::kRate")[1]);
  }

  {
    const file = CLOCK_HEADER;
    out.clockMaxLagMs = int(one(read(root, file), file,
                                /^ {2}static constexpr std::int64_t kMaxLagNs = (\d+) \* pc::kNanosPerMilli;$/m,
                                "kMaxLagNs")[1]);
  }

  {
    const file = "src/bundle/content_bundle.h";
    const text = read(root, file);
    out.contentElementId = one(text, file, /^constexpr std::string_view kBundleElementId = "([A-Za-z0-9_-]+)";$/m,
                               "kBundleElementId")[1];
    const magic = one(text, file, /^constexpr char kBundleMagic\[(\d+)\] = \{([^}]*)\};$/m, "kBundleMagic");
    const chars = literals(magic[2], "'", file, "kBundleMagic");
    if (chars.length !== int(magic[1])) throw new Error(`${file}: kBundleMagic holds ${chars.length} characters, not ${magic[1]}`);
    out.bundleMagic = chars.join("");
    out.bundleVersion = int(one(text, file, /^constexpr std::uint32_t kBundleVersion = (\d+);$/m, "kBundleVersion")[1]);
    out.bundleOldestVersion = int(one(text, file, /^constexpr std::uint32_t kBundleOldestVersion = (\d+);$/m,
                                      "kBundleOldestVersion")[1]);
    if (out.bundleOldestVersion > out.bundleVersion) {
      throw new Error(`${file}: kBundleOldestVersion ${out.bundleOldestVersion} is newer than kBundleVersion ${out.bundleVersion}`);
    }
    out.bundleHeaderSize = int(one(text, file, /^constexpr std::size_t kBundleHeaderSize = (\d+);/m, "kBundleHeaderSize")[1]);
    out.bundleSectionHeaderSize = int(one(text, file, /^constexpr std::size_t kBundleSectionHeaderSize = (\d+);/m,
                                          "kBundleSectionHeaderSize")[1]);
    const sections = int(one(text, file, /^constexpr int kBundleSections = (\d+);$/m, "kBundleSections")[1]);
    const tags = one(text, file,
                     /^constexpr std::array<std::string_view, kBundleSections> kBundleTags = \{([^}]*)\};$/m, "kBundleTags");
    out.bundleTags = literals(tags[1], '"', file, "kBundleTags");
    if (out.bundleTags.length !== sections) throw new Error(`${file}: kBundleTags holds ${out.bundleTags.length} tags, not ${sections}`);
    if (out.bundleTags.some((t) => t.length !== 4)) throw new Error(`${file}: a kBundleTags tag is not 4 characters`);
  }
  return out;
}

// The page module's text.
export function constantsModule(constants) {
  return [
    "// Made by web/build/constants.mjs from the C++ headers; not to be edited.",
    "const BBSTRO_CONSTANTS = " + deepFreeze(constants) + ";",
    'if (typeof module === "object") module.exports = { BBSTRO_CONSTANTS };',
    "",
  ].join("\n");
}

// JSON text wrapped in Object.freeze at every object and array.
function deepFreeze(value) {
  if (Array.isArray(value)) return "Object.freeze([" + value.map(deepFreeze).join(", ") + "])";
  if (value && typeof value === "object") {
    return "Object.freeze({ " + Object.entries(value).map(([k, v]) => k + ": " + deepFreeze(v)).join(", ") + " })";
  }
  return JSON.stringify(value);
}

function main(argv) {
  if (argv.length !== 2) {
    process.stderr.write("usage: node constants.mjs SOURCE_ROOT OUT.js\n");
    return 2;
  }
  const [root, output] = argv;
  let text;
  try {
    text = constantsModule(readConstants(root));
  } catch (e) {
    process.stderr.write(`constants.mjs: ${e.message}\n`);
    return 1;
  }
  fs.mkdirSync(path.dirname(output), { recursive: true });
  // Written beside and then moved, so that a failed run leaves no half file.
  fs.writeFileSync(output + ".partial", text);
  fs.renameSync(output + ".partial", output);
  return 0;
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
  process.exitCode = main(process.argv.slice(2));
}
