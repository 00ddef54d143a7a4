// The board's files as the sysop gives them: each kind's file input, its
// "Ours" button and the line under it, and the fields of the two text
// files. Each file goes to the maker core (through requests, web/js/
// maker_requests.js) and its verdict into verdicts (web/js/maker_verdicts.js).
//
//   const inputs = makerInputs({ document, files, verdicts, requests, largest, changed, picture })
//
//   files          the board's files (BBSTRO_BOARD_FILES); each kind's
//                  fieldset[data-kind] holds its file input and, for a file
//                  whose text can be typed in, the field for it (a textarea,
//                  or a one-line input whose file is one line)
//   largest()      per kind: the largest file the core reads
//   changed()      runs after each verdict or clearing, once the kind's own
//                  lines show it (the page's list of refused files, Save)
//   picture(buffer, name, type)
//                  the picture file's bytes as the core takes them, a PNG
//                  (makerPicturePng, web/js/maker_picture.js): a promise of
//                  {bytes, made}, failing with the line that refuses it
//
// Each file input takes what its row of the table says (its accept list);
// a row of several kinds (kinds, the extensions) has them named in the
// box's .kinds element.
'use strict';

function makerInputs({ document, files, verdicts, requests, largest, changed, picture }) {
  const fieldsets = Array.from(document.querySelectorAll('fieldset[data-kind]'));
  const inputOf = (kind) => fieldsets[kind].querySelector('input[type=file]');
  const fieldOf = (kind) => fieldsets[kind].querySelector('textarea, input[type=text]');
  const oneLine = (kind) => fieldOf(kind).tagName === 'INPUT';
  files.forEach((f, kind) => {
    const input = fieldsets[kind] && inputOf(kind);
    if (input) input.accept = f.accept;
    // A file of several kinds (the music: music.<ext> for each kind the
    // show plays) names them in its box.
    const named = fieldsets[kind] && fieldsets[kind].querySelector('.kinds');
    if (named) named.textContent = f.kinds ? f.kinds.join(', ') : '';
  });
  // The PNG made here of the last picture given in another kind (a
  // Uint8Array), or null: what went to the core for it.
  let madePicture = null;

  // Per kind: a count of what was given (a file, the field's text, ours), so
  // that a file read after a newer one was given is dropped unread by the
  // core.
  const gifts = files.map(() => 0);

  function showState(kind) {
    const box = fieldsets[kind];
    const state = box.querySelector('.state');
    const line = verdicts.stateLine(kind);
    state.className = line.className;
    state.textContent = line.text;
    const chosen = box.querySelector('.chosen');
    const name = verdicts.chosen(kind);
    chosen.className = name.className;
    chosen.textContent = name.text;
  }

  // The kind's answer: taken or refused (error, its line), under the file
  // name; typed: the text of the kind's field.
  function judged(kind, name, error, typed) {
    verdicts.judged(kind, name, error, typed);
    showState(kind);
    changed();
  }

  // The kind's bytes (an ArrayBuffer, handed over to the core's worker),
  // given under the file name: a promise that resolves once it is taken or
  // refused (the preview of it follows).
  function give(kind, buffer, name, typed) {
    return requests.ask(kind, { take: true, bytes: buffer, name }, (error) => judged(kind, name, error, !!typed),
                        [buffer]);
  }

  function clearKind(kind) {
    gifts[kind]++;
    verdicts.clear(kind);
    if (fieldOf(kind)) fieldOf(kind).value = '';
    showState(kind);
    changed();
    return requests.ask(kind, { clear: true }, () => {});
  }

  // A file for the kind: its size checked before it is read, so that a
  // huge file is refused without reading it.
  function giveFile(kind, file) {
    const gift = ++gifts[kind];
    if (file.size > largest()[kind]) {
      return requests.ask(kind, { tooLarge: true, size: file.size, name: file.name },
                          (error) => judged(kind, file.name, error));
    }
    return file.arrayBuffer().then((buffer) => {
      if (gift !== gifts[kind]) return undefined;
      // A text file's text shows in its field as the file has it, byte for byte.
      if (fieldOf(kind)) fieldOf(kind).value = makerFieldText(new Uint8Array(buffer), oneLine(kind));
      // A picture takes the core a moment (up to a second or so for one of
      // tens of millions of pixels): the line beside the input says so
      // while the core judges it.
      if (files[kind].key === 'picture' || buffer.byteLength >= 1000000) {
        const state = fieldsets[kind].querySelector('.state');
        state.className = 'state';
        state.textContent = 'Reading ' + file.name + ' (' + buffer.byteLength.toLocaleString('en') + ' bytes)...';
      }
      if (files[kind].key !== 'picture') return give(kind, buffer, file.name);
      return picture(buffer, file.name, file.type).then((png) => {
        if (gift !== gifts[kind]) return undefined;
        madePicture = png.made ? new Uint8Array(png.bytes.slice(0)) : null;
        return give(kind, png.bytes, file.name);
      }, (e) => {
        if (gift !== gifts[kind]) return undefined;
        madePicture = null;
        return requests.ask(kind, { refused: e.message, name: file.name }, (error) => judged(kind, file.name, error));
      });
    });
  }

  // The field's text as the kind's file; an empty field is ours.
  function typed(kind) {
    const text = fieldOf(kind).value;
    if (text === '') { clearKind(kind); return; }
    gifts[kind]++;
    give(kind, makerFieldFile(text, oneLine(kind)).buffer, files[kind].file, true);
  }

  // pick(files, kind): the files picked in the kind's input.
  function wire(pick) {
    files.forEach((k, kind) => {
      const input = inputOf(kind);
      input.addEventListener('change', () => {
        if (input.files.length) pick(Array.from(input.files), kind).finally(() => { input.value = ''; });
      });
      fieldsets[kind].querySelector('button.clear').addEventListener('click', () => clearKind(kind));
    });
    // A field's text is given once the typing pauses, or when it is left.
    let typing = null;
    files.forEach((k, kind) => {
      const field = fieldOf(kind);
      if (!field) return;
      field.addEventListener('input', () => {
        clearTimeout(typing);
        typing = setTimeout(() => typed(kind), 400);
      });
      field.addEventListener('change', () => { clearTimeout(typing); typed(kind); });
    });
  }

  // The first of the board's files that has no box of its own on the page
  // (its fieldset, of its kind, under its name, with a file input and a
  // text field if it is typed), or null.
  function missing() {
    const k = files.find((f, kind) => {
      const box = fieldsets[kind];
      return !box || Number(box.dataset.kind) !== kind || !box.querySelector('legend') ||
             box.querySelector('legend').textContent !== f.file || !inputOf(kind) ||
             !fieldOf(kind) !== !f.typed;
    });
    return k ? k.file : fieldsets.length > files.length ? 'a box of no board file' : null;
  }

  return { fieldsets, showState, giveFile, wire, missing, madePicture: () => madePicture };
}

if (typeof module === "object") module.exports = { makerInputs };
