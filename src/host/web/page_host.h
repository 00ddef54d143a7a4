// The browser page's host: the show in real time on the page's clock, its
// pictures on a canvas, its sound through WebAudio, keys from the page.
//
// Everything runs on one thread: the page's main thread, or a Web Worker
// drawing into the page's canvas through an OffscreenCanvas where the
// browser offers one (web/js/show_worker.js); both give this host the same
// bbstroPage, on their own animation frames. The show's code stays
// straight-line: when the machine's clock has caught up with the page's,
// wait_until yields to the browser (Asyncify: an EM_ASYNC_JS call awaiting
// a promise that the page resolves at its next animation frame) and goes on
// from there when it resumes. Machine time follows the animation frames'
// timestamps by the window host's rule (host/common/anchor_clock.h): at
// each display refresh the machine runs up to the refresh's time and the
// newest finished frame is drawn; the mapping never drifts; after a stall
// longer than AnchorClock::kMaxLagNs (a hidden tab gets no animation
// frames) the clock is re-anchored and the show goes on from where it
// stopped.
//
// Just before each yield the host hands the page (the global bbstroPage:
// the shell's JavaScript, web/shell.html, or in its worker form the
// worker's, web/js/show_worker.js):
//   draw(rgba, width, lines, top, bottom, left, right, first, height,
//        retrace, mode)   the newest frame, when it is new and its picture
//                         differs from the one drawn last: `lines` lines of
//                         `width` RGBA pixels at rgba in the wasm's memory
//                         (the page's function takes the memory's buffer
//                         before them), of which lines [top, bottom),
//                         columns [left, right) changed since the picture
//                         drawn last (all of them after a change of mode);
//                         the `height` lines from line `first` are shown.
//                         Mode 13h: 320x200 through the DAC
//                         (pc::render_graphics_rgba_lines), first 0. Text:
//                         the 27-row text page (host/common/text_page.h,
//                         720x432), first the preset row scan, 400 shown.
//   same(retrace, mode)   the newest frame, when its picture is the one drawn
//                         last (a still text screen): only its retrace
//   renderTime(ms)        the time making the frame's pixels took
//   fmWrites(writes, until, shownAt, from)
//                         the FM chip's register writes since the last
//                         time, a Float64Array of (machine time ns, register,
//                         value) triples, from machine time from (ns: the
//                         last hand-over's until, or the phase's start after
//                         a jump) complete up to machine time until (the
//                         writes a render up to it would apply,
//                         platform/opl2.h), which is on the screen at the
//                         page's time shownAt (ms). The show's own chip
//                         renders nothing: the page runs the chip's own
//                         WebAssembly (host/web/fm_chip.cpp) on them, on its
//                         audio thread (web/js/fm_worklet.js) or, where it
//                         has no AudioWorklet, on its main thread, whose
//                         samples it schedules (web/js/sound.js). So the
//                         show's wasm carries no FM emulator.
//   console(text)         the console's characters since the last time, in
//                         UTF-8 as console.txt has them
// and it takes from the page the keys pressed since (takeKey: the event's
// code, key and modifiers, mapped by host/web/dom_key_map.h). At the end it
// draws the last frame, hands over what is left and calls ended(code, row),
// row being the text row of the show's cursor on its last screen (where the
// page's end prompt goes below).
//
// The page calls bbstro_page_run() (exported, host/web/page_main.cpp) to
// start a run at machine time 0; it returns at the first yield, the run goes
// on at each animation frame until the show ends. bbstro_page_run_from(phase)
// starts it at a later phase (host/web/phase_jump.h): the show runs on
// virtual time, nothing drawn and its sound dropped, with the keys typed for
// it, until that phase begins; the page's clock takes over from there, so
// the page's first picture is the phase's first retrace. In the writes form
// the jump hands over no writes; the first hand-over after it starts with
// an image of the chip's registers (every register not 0, set-up before
// key-on) at the phase's first machine time, its from, so the page's chip
// goes on from the state the jump left (its voices keyed anew: its
// envelopes start over, the rest is as it was).
#pragma once

#include <cstdint>
#include <string_view>

#include "host/web/phase_jump.h"

namespace host {

// Runs a program (the show) on the page from machine time 0; returns at its
// first wait, long before it ends (page_main.cpp's bbstro_page_run). With a
// phase other than the chatter it first runs on virtual time up to that
// phase's start.
void run_page(void (*entry)(), Phase phase = Phase::kChatter);

// The page's own prompts (before the start, at the end) as the show draws
// its text mode: the rows of text (ASCII, rows split by '\n'; a row that
// starts with '\1' is bright white, the others light grey, on black) in
// the 80x25 colour text mode with the BIOS's default palette and cursor,
// the cursor blinking after the last row's last character, at retrace
// `frame`. Returns the text page's pixels (TextPage::kLines lines of
// TextPage::kWidth, the first 400 seen) when they changed since the last
// call or when `whole`, else nullptr.
const std::uint32_t* prompt_pixels(std::string_view rows, std::uint64_t frame, bool whole);

}  // namespace host
