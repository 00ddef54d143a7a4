// base64 (RFC 4648's alphabet, '=' padding) of bytes and back, for the
// pages, their worker and the build's steps under node alike; and the data
// elements the pages carry gzipped (base64 of gzip) unpacked.
//
//   bbstroToBase64(bytes) -> text     bytes: a Uint8Array
//   bbstroFromBase64(text) -> bytes   white space in text is skipped; throws
//                                     on a character outside the alphabet
//   bbstroUnpack(text) -> a Promise of the bytes (an ArrayBuffer), by the
//                         runtime's own DecompressionStream
'use strict';

function bbstroToBase64(bytes) {
  // In chunks, so that a large block stays within a call's argument limit.
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function bbstroFromBase64(text) {
  text = text.replace(/\s+/g, '');
  // The runtime's own decoder where it has one.
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

function bbstroUnpack(text) {
  return new Promise((resolve) => {
    const packed = new Blob([bbstroFromBase64(text)]).stream();
    resolve(new Response(packed.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
  });
}

if (typeof module === "object") module.exports = { bbstroToBase64, bbstroFromBase64, bbstroUnpack };
