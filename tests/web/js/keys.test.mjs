// The page's keys and pointer (web/js/keys.js): a keydown as the show's
// key (its modifier bits as the C++ reads them), what a key does in each
// state of the show, a tap as the space bar.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import path from "node:path";
import { readConstants } from "../../../web/build/constants.mjs";

const require = createRequire(import.meta.url);
const { bbstroKeyOf, bbstroKeyAction, bbstroListenInput, BBSTRO_TAP_SLOP } = require("../../../web/js/keys.js");
const ROOT = path.resolve(new URL(".", import.meta.url).pathname, "../../..");
const BITS = readConstants(ROOT).keyMods;

// A keydown as the browser gives it.
function keydown(code, key, { shift = false, ctrl = false, alt = false, meta = false, caps = false, num = false,
                               repeat = false } = {}) {
  return {
    code, key, shiftKey: shift, ctrlKey: ctrl, altKey: alt, metaKey: meta, repeat, prevented: false,
    getModifierState: (which) => (which === "CapsLock" ? caps : which === "NumLock" ? num : false),
    preventDefault() { this.prevented = true; },
  };
}

test("a keydown's modifiers become the bits dom_key_map.h's reader takes", () => {
  // The bits as page_host.cpp reads them: 1 shift, 2 ctrl, 4 alt, 8 caps, 16 num.
  assert.deepEqual(BITS, { shift: 1, ctrl: 2, alt: 4, capsLock: 8, numLock: 16 });
  for (const [mods, want] of [
    [{}, 0],
    [{ shift: true }, 1],
    [{ ctrl: true }, 2],
    [{ alt: true }, 4],
    [{ caps: true }, 8],
    [{ num: true }, 16],
    [{ shift: true, caps: true }, 9],
    [{ ctrl: true, alt: true, num: true }, 22],
    [{ shift: true, ctrl: true, alt: true, caps: true, num: true }, 31],
    [{ meta: true }, 0],
  ]) {
    assert.deepEqual(bbstroKeyOf(keydown("KeyA", "a", mods), BITS), { code: "KeyA", key: "a", mods: want },
                     JSON.stringify(mods));
  }
});

test("what a keydown does in each state of the show", () => {
  for (const [what, event, state, act, prevent] of [
    ["Alt+Enter", keydown("Enter", "Enter", { alt: true }), "running", "full", true],
    ["Alt+Enter before the start", keydown("Enter", "Enter", { alt: true }), "ready", "full", true],
    ["Alt+keypad Enter", keydown("NumpadEnter", "Enter", { alt: true }), "loading", "full", true],
    ["Alt+Enter held", keydown("Enter", "Enter", { alt: true, repeat: true }), "running", null, true],
    ["Enter", keydown("Enter", "Enter"), "running", "type", true],
    ["a key with Meta", keydown("KeyA", "a", { meta: true }), "running", null, false],
    ["a key with Meta at the prompt", keydown("KeyA", "a", { meta: true }), "ready", null, false],
    ["a key at the start prompt", keydown("KeyA", "a"), "ready", "start", true],
    ["a key at the end prompt", keydown("Space", " "), "ended", "start", true],
    ["Shift alone at the prompt", keydown("ShiftLeft", "Shift", { shift: true }), "ready", null, false],
    ["Caps Lock at the prompt", keydown("CapsLock", "CapsLock"), "ended", null, false],
    ["Ctrl alone at the prompt", keydown("ControlRight", "Control", { ctrl: true }), "ready", null, false],
    ["a held key at the prompt", keydown("KeyA", "a", { repeat: true }), "ready", null, false],
    ["a key while the start waits for sound", keydown("KeyA", "a"), "starting", "type", true],
    ["Shift alone while running", keydown("ShiftLeft", "Shift", { shift: true }), "running", "type", true],
    ["a held key while running", keydown("KeyA", "a", { repeat: true }), "running", "type", true],
    ["Ctrl+Pause while running", keydown("Pause", "Pause", { ctrl: true }), "running", "type", true],
    ["a key while loading", keydown("KeyA", "a"), "loading", null, false],
    ["a key on a refused page", keydown("KeyA", "a"), "refused", null, false],
    ["a key where the show cannot run", keydown("KeyA", "a"), "unsupported", null, false],
  ]) {
    assert.deepEqual(bbstroKeyAction(event, state), { act, prevent }, `${what} (${state})`);
  }
});

// The window as the listeners see it: handlers by kind, hooks recording.
function listening(state) {
  const handlers = {};
  const target = { addEventListener: (kind, f) => { (handlers[kind] ??= []).push(f); } };
  const seen = { state, started: 0, typed: [], full: 0, shown: 0, touched: 0, tap: false };
  const FULL = { inFull: true };
  bbstroListenInput(target, {
    state: () => seen.state, start: () => { seen.started++; }, type: (key) => { seen.typed.push(key); },
    full: () => { seen.full++; }, showFull: () => { seen.shown++; }, onFullButton: (node) => node === FULL,
    touched: () => { seen.touched++; seen.tap = true; }, tapWords: () => seen.tap, keyMods: BITS,
  });
  const fire = (kind, e) => { for (const f of handlers[kind] || []) f(e); };
  const pointer = (kind, x, y, more = {}) => fire(kind, { pointerId: 1, pointerType: "touch", isPrimary: true,
                                                          button: 0, clientX: x, clientY: y, target: {}, ...more });
  return { seen, fire, pointer, FULL };
}

const SPACE = { code: "Space", key: " ", mods: 0 };

test("a tap types the space bar while the show runs, starts it at a prompt, and is nothing otherwise", () => {
  for (const [state, started, typed] of [
    ["running", 0, [SPACE]], ["starting", 0, [SPACE]], ["ready", 1, []], ["ended", 1, []],
    ["loading", 0, []], ["refused", 0, []],
  ]) {
    const { seen, pointer } = listening(state);
    pointer("pointerdown", 100, 100);
    pointer("pointerup", 103, 98);
    assert.equal(seen.started, started, `starts (${state})`);
    assert.deepEqual(seen.typed, typed, `typed (${state})`);
    assert.equal(seen.shown, 1, `the full-screen button shows after a tap (${state})`);
  }
});

test("a press that is no tap types nothing", () => {
  const slop = BBSTRO_TAP_SLOP;
  for (const [what, steps] of [
    ["moved past the slop, then back", (p) => { p("pointerdown", 0, 0); p("pointermove", slop + 1, 0); p("pointerup", 0, 0); }],
    ["released past the slop", (p) => { p("pointerdown", 0, 0); p("pointerup", slop, slop); }],
    ["cancelled", (p) => { p("pointerdown", 0, 0); p("pointercancel", 0, 0); p("pointerup", 0, 0); }],
    ["by a second finger", (p) => { p("pointerdown", 0, 0, { isPrimary: false }); p("pointerup", 0, 0); }],
    ["by the mouse's right button", (p) => { p("pointerdown", 0, 0, { pointerType: "mouse", button: 2 }); p("pointerup", 0, 0); }],
    ["released by another pointer", (p) => { p("pointerdown", 0, 0); p("pointerup", 0, 0, { pointerId: 2 }); }],
    ["a release without a press", (p) => { p("pointerup", 0, 0); }],
  ]) {
    const { seen, pointer } = listening("running");
    steps(pointer);
    assert.deepEqual(seen.typed, [], what);
  }
  // On the full-screen button: the button's own click, no key.
  const { seen, pointer, FULL } = listening("running");
  pointer("pointerdown", 0, 0, { target: FULL });
  pointer("pointerup", 0, 0, { target: FULL });
  assert.deepEqual(seen.typed, [], "on the full-screen button");
  // A move within the slop keeps the tap.
  const kept = listening("running");
  kept.pointer("pointerdown", 0, 0);
  kept.pointer("pointermove", slop, 0);
  kept.pointer("pointerup", slop, 0);
  assert.deepEqual(kept.seen.typed, [SPACE], "a move within the slop");
});

test("the first touch turns the words to Tap, once; a moving mouse shows the full-screen button", () => {
  const { seen, pointer } = listening("ready");
  pointer("pointerdown", 0, 0, { pointerType: "mouse" });
  assert.equal(seen.touched, 0, "a mouse is no touch");
  pointer("pointerdown", 0, 0);
  pointer("pointerdown", 0, 0);
  assert.equal(seen.touched, 1);
  pointer("pointermove", 5, 5);
  assert.equal(seen.shown, 0, "a finger's move shows nothing");
  pointer("pointermove", 5, 5, { pointerType: "mouse" });
  assert.equal(seen.shown, 1);
});

test("keydowns reach the show with their bits, start it at a prompt, toggle full screen", () => {
  const { seen, fire } = listening("running");
  const typed = keydown("KeyQ", "Q", { shift: true, num: true });
  fire("keydown", typed);
  assert.deepEqual(seen.typed, [{ code: "KeyQ", key: "Q", mods: 17 }]);
  assert.ok(typed.prevented);
  const alone = keydown("ShiftLeft", "Shift", { shift: true, meta: true });
  fire("keydown", alone);
  assert.equal(seen.typed.length, 1, "a key with Meta is the browser's");
  assert.ok(!alone.prevented);
  fire("keydown", keydown("Enter", "Enter", { alt: true }));
  assert.equal(seen.full, 1);
  assert.equal(seen.typed.length, 1, "Alt+Enter is not typed");
  seen.state = "ended";
  fire("keydown", keydown("KeyZ", "z"));
  assert.equal(seen.started, 1);
  assert.equal(seen.typed.length, 1, "the key that starts is not typed");
});
