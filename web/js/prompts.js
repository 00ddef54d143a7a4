// The page's prompts and its one line about a fault.
//
// The prompts are drawn as the show draws its text mode
// (host::prompt_pixels) on a canvas over the picture: only their rows that
// hold text are opaque, so that the end prompt stands below the show's last
// screen. Their words also go, as text, to an element for screen readers.
//
//   bbstroPromptText(again, row, boardTitle, tap) -> {rows, lit, words}
//   bbstroNoteCovers(box, line, lit)             -> whether the line hides a prompt's row
//   const prompts = bbstroPrompts(env)
'use strict';

// The text page's rows: the prompt is drawn on 25 of them.
const BBSTRO_TEXT_ROWS = 25;

// The prompt's words as the device is used: "Tap" for touch. again: the
// end prompt, on the row below the show's cursor (row), as DOS gives its
// prompt back; else the start prompt under the board's title (its name and
// " BBS", from the page's WebAssembly: content::board_title). rows: the
// text page's rows (host::prompt_pixels's text, the name's row lit by
// \x01); lit: the rows that hold words; words: what a screen reader is told.
function bbstroPromptText(again, row, boardTitle, tap) {
  const act = tap ? 'Tap' : 'Click or press a key';
  const call = 'C:\\BBS>' + (again ? act + ' to run it again' : tap ? 'Tap to start' : act);
  if (again) {
    const at = Math.min(BBSTRO_TEXT_ROWS - 1, Math.max(0, (row | 0) + 1));
    return { rows: '\n'.repeat(at) + call, lit: [at], words: call };
  }
  return { rows: '\n\x01' + boardTitle + '\n\n' + call, lit: [1, 3], words: boardTitle + '\n\n' + call };
}

// Whether the line's box (line) overlaps one of the lit text rows of the
// prompts' canvas (its box).
function bbstroNoteCovers(box, line, lit) {
  return lit.some((row) => {
    const top = box.top + box.height * row / BBSTRO_TEXT_ROWS;
    const bottom = box.top + box.height * (row + 1) / BBSTRO_TEXT_ROWS;
    return top < line.bottom && bottom > line.top;
  });
}

// env: words (the element for screen readers), canvas and ctx (the
// prompts' canvas), note (the line's element), noted(text) (the contract's
// bbstro.note follows the line), module() (the runtime: HEAPU8,
// _bbstro_page_prompt_text, _bbstro_page_prompt), now() (ms),
// retraceHz (the VGA's, for the cursor to blink as the show's does),
// ImageData, tap (whether the words start as "Tap"), state() (bbstro.state).
function bbstroPrompts(env) {
  const prompt = env.words, prompts = env.canvas, promptsCtx = env.ctx, note = env.note;
  let promptRows = null;      // the prompt's text (host::prompt_pixels's rows) while one is shown
  let promptLit = [];         // the text rows of it that hold words
  let tapWords = env.tap;
  let boardTitle = '';

  // The one line the page says about a fault.
  function say(text) {
    note.textContent = text;
    note.hidden = false;
    env.noted(text);
    placeNote();
  }

  function unsay() {
    note.hidden = true;
    note.textContent = '';
    env.noted('');
  }

  // The line stands at the foot of the window, or at its head where it would
  // cover a prompt's words there.
  function placeNote() {
    note.classList.remove('high');
    if (note.hidden || !promptRows) return;
    if (bbstroNoteCovers(prompts.getBoundingClientRect(), note.getBoundingClientRect(), promptLit)) {
      note.classList.add('high');
    }
  }

  function showPrompt(again, row) {
    const text = bbstroPromptText(again, row, boardTitle, tapWords);
    const rows = text.rows;
    promptLit = text.lit;
    prompt.textContent = text.words;
    prompt.hidden = false;
    promptRows = rows;
    const Module = env.module();
    const bytes = new Uint8Array(rows.length);
    for (let i = 0; i < rows.length; i++) bytes[i] = rows.charCodeAt(i) & 0x7F;
    Module.HEAPU8.set(bytes, Module._bbstro_page_prompt_text(bytes.length));
    promptsCtx.clearRect(0, 0, prompts.width, prompts.height);
    prompts.hidden = false;
    drawPrompt(true);
    placeNote();
  }

  // The prompt's rows that hold words onto its canvas, when the text page
  // changed (its text, the cursor's blink) or whole.
  function drawPrompt(whole) {
    const Module = env.module();
    const frame = Math.floor(env.now() * env.retraceHz / 1000);
    const ptr = Module._bbstro_page_prompt(frame, whole ? 1 : 0);
    if (!ptr) return;
    const row = 720 * 16 * 4;
    for (const r of promptLit) {
      const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, ptr + r * row, row);
      promptsCtx.putImageData(new env.ImageData(pixels, 720, 16), 0, r * 16);
    }
  }

  function hidePrompt() {
    promptRows = null;
    promptsCtx.clearRect(0, 0, prompts.width, prompts.height);
    prompt.hidden = true;
    prompts.hidden = true;
    placeNote();
  }

  // The first touch: the words say "Tap" from now on, the prompt shown
  // anew with them.
  function touched() {
    tapWords = true;
    if (promptRows !== null) showPrompt(env.state() === 'ended', promptLit[0] - 1);
  }

  return {
    say, unsay, show: showPrompt, hide: hidePrompt, touched,
    // At each animation frame: the cursor's blink.
    frame() { if (promptRows !== null) drawPrompt(); },
    get shown() { return promptRows !== null; },
    get rows() { return promptRows; },
    get lit() { return promptLit; },
    get tapWords() { return tapWords; },
    set board(title) { boardTitle = title; },
  };
}

if (typeof module === "object") module.exports = { bbstroPromptText, bbstroNoteCovers, bbstroPrompts, BBSTRO_TEXT_ROWS };
