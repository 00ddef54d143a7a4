// base64 (RFC 4648's alphabet, '=' padding) of bytes and back, for the
// pages, their worker and the build's steps under node alike.
//
//   bbstroToBase64(bytes) -> text     bytes: a Uint8Array
//   bbstroFromBase64(text) -> bytes   white space in text is skipped; throws
//                                     on a character outside the alphabet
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
  const raw = atob(text.replace(/\s+/g, ''));
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

if (typeof module === "object") module.exports = { bbstroToBase64, bbstroFromBase64 };
