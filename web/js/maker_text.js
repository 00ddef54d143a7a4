// The fields of the two text files, the advert lines and the handle: what a
// field shows of a file given for it, and the file a field's text stands for.
'use strict';

// A file's text as its field shows it: its bytes as they are, one character
// each (the first 4096 of them); the handle's field, a single line, shows
// the first line.
function makerFieldText(bytes, singleLine) {
  const head = bytes.subarray(0, Math.min(bytes.length, 4096));
  const text = String.fromCharCode.apply(null, head);
  return singleLine ? text.split(/\r?\n/)[0] : text;
}

// The file a field's text stands for, as the board build would read it:
// UTF-8, with a line end after the last line (the handle's field, a single
// line, always gets one). A Uint8Array over an ArrayBuffer of its own.
function makerFieldFile(text, singleLine) {
  return new TextEncoder().encode(singleLine || !text.endsWith('\n') ? text + '\n' : text);
}

if (typeof module === "object") module.exports = { makerFieldText, makerFieldFile };
