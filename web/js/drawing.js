// The page's picture: the show's frames onto the canvas, at their own size
// (320x200 or 720x400), and the snapshot of what it shows.
//
//   const drawing = bbstroDrawing(canvas, stats, makeCanvas, ImageData, now)
//
// stats: the contract's bbstro.stats (drawn, drawMs); makeCanvas(): a new
// canvas (for a text frame's page); now(): the page's clock (ms).
'use strict';

function bbstroDrawing(canvas, stats, makeCanvas, ImageData, now) {
  const ctx = canvas.getContext('2d', { alpha: false });
  ctx.imageSmoothingEnabled = false;
  // A text frame's page of 27 rows; the preset row scan picks 400 lines.
  const page = makeCanvas();
  const pageCtx = page.getContext('2d', { alpha: false });
  let shown = null;           // {retrace, mode, width, height}: the frame on the canvas
  let source = null;          // an ImageData over the wasm's pixels

  // A new picture: height lines from line first of the pixels at ptr in
  // memory (width x lines, RGBA); lines [top, bottom), columns [left,
  // right) of them changed.
  function draw(memory, ptr, width, lines, top, bottom, left, right, first, height, retrace, mode) {
    const t0 = now();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      ctx.imageSmoothingEnabled = false;
      top = left = 0;
      bottom = lines;
      right = width;
    }
    // An ImageData over the wasm's memory, anew when it grew or moved.
    if (!source || source.data.buffer !== memory || source.ptr !== ptr || source.width !== width ||
        source.height !== lines) {
      source = new ImageData(new Uint8ClampedArray(memory, ptr, width * lines * 4), width, lines);
      source.ptr = ptr;
    }
    if (lines === height) {
      if (top < bottom) ctx.putImageData(source, 0, 0, left, top, right - left, bottom - top);
    } else {
      // Its changed lines onto the page, the window over it onto the canvas.
      if (page.width !== width || page.height !== lines) {
        page.width = width;
        page.height = lines;
        top = 0;
        bottom = lines;
      }
      if (top < bottom) pageCtx.putImageData(source, 0, 0, 0, top, width, bottom - top);
      ctx.drawImage(page, 0, first, width, height, 0, 0, width, height);
    }
    shown = { retrace, mode, width, height };
    stats.drawn++;
    stats.drawMs += now() - t0;
  }

  // The picture on the canvas stays, at a newer retrace.
  function same(retrace, mode) {
    shown.retrace = retrace;
    shown.mode = mode;
  }

  function snapshot() {
    if (!shown) return null;
    return { retrace: shown.retrace, mode: shown.mode, width: shown.width, height: shown.height,
             rgba: ctx.getImageData(0, 0, shown.width, shown.height).data };
  }

  return { draw, same, snapshot };
}

if (typeof module === "object") module.exports = { bbstroDrawing };
