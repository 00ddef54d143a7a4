// The picture in any kind the browser opens. The board's picture is a PNG
// (picture.png, which the maker core reads); a file given for it in another
// kind (JPEG, GIF, BMP, WebP, AVIF: whatever this browser decodes) is decoded
// here and its pixels written out as a PNG, which then goes to the core as
// a PNG given directly does. The PNG holds the decoded pixels unchanged: the
// canvas's PNG encoding is lossless, and the bitmap is taken without colour
// conversion. A file that is a PNG goes to the core as it is, even a
// broken one, so that the core's own line says what is wrong with it; so
// does one that the browser cannot decode but that is named a PNG (by its
// name or its type), which the core refuses as the board build does.
'use strict';

const MAKER_PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// What the maker does with a file given as the picture (its first bytes, a
// Uint8Array): 'png' gives it to the core as it is, 'decode' has the
// browser decode it first.
function makerPictureRoute(bytes) {
  const png = bytes.length >= MAKER_PNG_SIGNATURE.length && MAKER_PNG_SIGNATURE.every((b, i) => bytes[i] === b);
  return png ? 'png' : 'decode';
}

// The line said of a picture that this browser cannot decode.
function makerUnreadablePicture(name) {
  return name + ': this browser cannot open it as a picture (give a PNG, or a JPEG, GIF, BMP, WebP or AVIF' +
         ' that the browser shows)';
}

// The picture file's bytes (an ArrayBuffer) as the core takes them: a
// promise of {bytes (an ArrayBuffer of PNG), made (true when it was made
// here from another kind)}; it fails with the unreadable line when the
// browser cannot decode the file, or with a line naming it when it cannot
// write the pixels out. window gives createImageBitmap, Blob and the
// document whose canvas writes the PNG.
function makerPicturePng(window, buffer, name, type) {
  if (makerPictureRoute(new Uint8Array(buffer, 0, Math.min(8, buffer.byteLength))) === 'png') {
    return Promise.resolve({ bytes: buffer, made: false });
  }
  const refused = () => {
    if (/\.png$/i.test(name) || type === 'image/png') return null;
    throw new Error(makerUnreadablePicture(name));
  };
  const blob = new window.Blob([buffer], type ? { type } : {});
  return Promise.resolve()
    .then(() => window.createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' }))
    .then((bitmap) => Promise.resolve().then(() => makerBitmapPng(window, bitmap)).catch((e) => {
      throw new Error(name + ': ' + e.message);
    }), refused)
    .then((png) => (png === null ? { bytes: buffer, made: false } : { bytes: png, made: true }));
}

// A decoded bitmap written out as a PNG: a promise of an ArrayBuffer.
function makerBitmapPng(window, bitmap) {
  const canvas = window.document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no canvas of ' + bitmap.width + ' x ' + bitmap.height + ' pixels in this browser');
  context.drawImage(bitmap, 0, 0);
  if (bitmap.close) bitmap.close();
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (blob) resolve(blob.arrayBuffer());
      else reject(new Error('this browser made no PNG of its ' + canvas.width + ' x ' + canvas.height + ' pixels'));
    }, 'image/png');
  });
}

if (typeof module === "object") module.exports = { makerPictureRoute, makerUnreadablePicture, makerPicturePng, makerBitmapPng };
