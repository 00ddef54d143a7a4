// The page's prompts (web/js/prompts.js): their words by device and place,
// the text page handed to the show's text renderer, their state through a
// first touch, and the line about a fault kept off their words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { bbstroPromptText, bbstroNoteCovers, bbstroPrompts } = require("../../../web/js/prompts.js");

test("the prompts' words, rows and lit rows", () => {
  for (const [what, args, want] of [
    ["start, a pointer", [false, 0, "Night BBS", false],
     { rows: "\n\x01Night BBS\n\nC:\\BBS>Click or press a key", lit: [1, 3], words: "Night BBS\n\nC:\\BBS>Click or press a key" }],
    ["start, touch", [false, 0, "Night BBS", true],
     { rows: "\n\x01Night BBS\n\nC:\\BBS>Tap to start", lit: [1, 3], words: "Night BBS\n\nC:\\BBS>Tap to start" }],
    ["end below the cursor's row", [true, 7, "Night", false],
     { rows: "\n".repeat(8) + "C:\\BBS>Click or press a key to run it again", lit: [8],
       words: "C:\\BBS>Click or press a key to run it again" }],
    ["end, touch", [true, 0, "Night", true], { rows: "\nC:\\BBS>Tap to run it again", lit: [1], words: "C:\\BBS>Tap to run it again" }],
    ["end with the cursor on the last row: stays on it", [true, 24, "X", true],
     { rows: "\n".repeat(24) + "C:\\BBS>Tap to run it again", lit: [24], words: "C:\\BBS>Tap to run it again" }],
    ["end with a row past the page", [true, 90, "X", true],
     { rows: "\n".repeat(24) + "C:\\BBS>Tap to run it again", lit: [24], words: "C:\\BBS>Tap to run it again" }],
    ["end with a row before it", [true, -5, "X", true],
     { rows: "C:\\BBS>Tap to run it again", lit: [0], words: "C:\\BBS>Tap to run it again" }],
  ]) {
    assert.deepEqual(bbstroPromptText(...args), want, what);
  }
});

test("the line covers a prompt's row only where their boxes overlap", () => {
  const box = { top: 100, height: 500 };        // 20 pixels a row
  for (const [line, lit, covers] of [
    [{ top: 580, bottom: 600 }, [24], true],
    [{ top: 580, bottom: 600 }, [23], false],
    [{ top: 579, bottom: 600 }, [23], true],
    [{ top: 100, bottom: 120 }, [1, 3], false],
    [{ top: 120, bottom: 140 }, [1, 3], true],
    [{ top: 0, bottom: 100 }, [0], false],
  ]) {
    assert.equal(bbstroNoteCovers(box, line, lit), covers, JSON.stringify([line, lit]));
  }
});

// An element's hidden flag, text and classes.
const element = (box) => ({
  hidden: true, textContent: "", className: "", classes: new Set(), box,
  classList: { add(c) { this.owner.classes.add(c); }, remove(c) { this.owner.classes.delete(c); } },
  getBoundingClientRect() { return this.box; },
});
const make = (box) => { const e = element(box); e.classList.owner = e; return e; };

function setup({ tap = false, state = "ready", now = 1000 } = {}) {
  const heap = new Uint8Array(720 * 16 * 4 * 26);
  const t = { state, now, drawn: [], asked: [], cleared: 0, noted: [], blink: false };
  const module = {
    HEAPU8: heap,
    _bbstro_page_prompt_text(n) { t.textAt = 64; t.textLength = n; return 64; },
    // The text renderer's answer: its page at 256 when asked whole or
    // when the cursor blinked, else 0 (unchanged).
    _bbstro_page_prompt(frame, whole) { t.asked.push([frame, whole]); return whole || t.blink ? 256 : 0; },
  };
  t.words = make(null);
  t.note = make({ top: 580, bottom: 600 });
  t.canvas = { width: 720, height: 400, hidden: true, getBoundingClientRect: () => ({ top: 100, height: 500 }) };
  const ctx = { clearRect: () => { t.cleared++; }, putImageData: (image, x, y) => { t.drawn.push([image.height, x, y, image.offset]); } };
  class ImageData {
    constructor(pixels, width, height) {
      assert.equal(pixels.length, width * height * 4);
      this.height = height;
      this.offset = pixels.byteOffset;
    }
  }
  t.prompts = bbstroPrompts({ words: t.words, canvas: t.canvas, ctx, note: t.note, noted: (s) => t.noted.push(s),
                              module: () => module, now: () => t.now, retraceHz: 70.086, ImageData, tap,
                              state: () => t.state });
  t.text = () => String.fromCharCode(...heap.subarray(t.textAt, t.textAt + t.textLength));
  return t;
}

const ROW = 720 * 16 * 4;

test("a prompt's text goes to the renderer, its lit rows onto the canvas, whole at once and then as the cursor blinks", () => {
  const t = setup();
  t.prompts.board = "Night\u00e9 BBS";
  t.prompts.show(false);
  // Seven bits a character, as the text page takes them.
  assert.equal(t.text(), "\n\x01Night\x69 BBS\n\nC:\\BBS>Click or press a key");
  assert.deepEqual(t.asked, [[70, 1]], "asked whole, at the retrace of now (1 s: 70 retraces)");
  assert.deepEqual(t.drawn, [[16, 0, 16, 256 + ROW], [16, 0, 48, 256 + 3 * ROW]]);
  assert.equal(t.words.textContent, "Night\u00e9 BBS\n\nC:\\BBS>Click or press a key");
  assert.ok(!t.words.hidden && !t.canvas.hidden && t.prompts.shown);
  // Frames: nothing drawn while the renderer says the page is unchanged.
  t.now = 2000;
  t.prompts.frame();
  assert.equal(t.drawn.length, 2);
  t.blink = true;
  t.prompts.frame();
  assert.deepEqual(t.asked.at(-1), [140, 0]);
  assert.equal(t.drawn.length, 4);
  t.prompts.hide();
  assert.ok(t.words.hidden && t.canvas.hidden && !t.prompts.shown);
  t.prompts.frame();
  assert.equal(t.drawn.length, 4, "no prompt, nothing drawn");
});

test("the first touch shows the prompt anew in Tap words, at the same row", () => {
  for (const [state, again, row, want] of [
    ["ready", false, 0, "Night BBS\n\nC:\\BBS>Tap to start"],
    ["ended", true, 11, "C:\\BBS>Tap to run it again"],
  ]) {
    const t = setup({ state });
    t.prompts.board = "Night BBS";
    t.prompts.show(again, row);
    const lit = t.prompts.lit;
    t.prompts.touched();
    assert.ok(t.prompts.tapWords);
    assert.equal(t.words.textContent, want, state);
    assert.deepEqual(t.prompts.lit, lit, `the same rows (${state})`);
  }
  // With no prompt shown the words change for the next one only.
  const t = setup({ state: "running" });
  t.prompts.touched();
  assert.equal(t.words.textContent, "");
  t.prompts.show(true, 2);
  assert.equal(t.words.textContent, "C:\\BBS>Tap to run it again");
});

test("the line moves to the window's head where it would cover the prompt's words, and back", () => {
  const t = setup();
  t.prompts.show(true, 23);                     // lit row 24, where the line stands
  t.prompts.say("No sound.");
  assert.ok(t.note.classes.has("high"));
  assert.deepEqual(t.noted, ["No sound."]);
  t.prompts.hide();
  assert.ok(!t.note.classes.has("high"), "no prompt: at the foot");
  t.prompts.show(true, 5);
  assert.ok(!t.note.classes.has("high"), "a prompt higher up: at the foot");
  t.prompts.unsay();
  assert.ok(t.note.hidden && t.note.textContent === "");
  assert.deepEqual(t.noted, ["No sound.", ""]);
});
