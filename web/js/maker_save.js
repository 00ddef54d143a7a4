// Save: the board's page written as a file by the browser itself, and the
// line beside the button (#status) that says what came of it.
//
//   const s = makerSaver({ button, reason, status, state, whenJudged, page, download })
//
//   button, reason, status   the Save button, the element for the reason
//                            Save is off, the line beside it
//   state()        {disabled, reason}: Save's state (makerVerdicts' save)
//   whenJudged()   a promise that resolves once every file given is judged
//   page()         {text, name}: the board's page and its file name
//   download(text, name)     has the browser save the text as the file
'use strict';

function makerSaver({ button, reason, status, state, whenJudged, page, download }) {
  // saidSaved: the line is a "Saved ..." line, which goes when a file
  // changes (unsaid), for it no longer tells what the page holds.
  let saidSaved = false;
  function say(text, saved) {
    status.textContent = text;
    saidSaved = !!saved;
  }

  // Save is off while a file is refused, the reason beside it: the sysop
  // meant the refused file to be in, and the page would have ours instead.
  function show() {
    const s = state();
    button.disabled = s.disabled;
    reason.textContent = s.reason;
  }

  function saveNow() {
    if (state().disabled) return;  // Save is off, its reason beside it
    const { text, name } = page();
    download(text, name);
    say('Saved ' + name + ' (' + text.length.toLocaleString('en') + ' bytes).', true);
  }

  return {
    say,
    unsaid() { if (saidSaved) say(''); },
    show,
    // A file still being judged goes in first; refused, it stops the save.
    // A promise that resolves once saved, or not.
    save() { return whenJudged().then(saveNow); },
  };
}

// Has the browser save the text as an HTML file of the name: a download of
// a blob: address, given up again a while after.
function makerDownload(document, text, name) {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/html' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

if (typeof module === "object") module.exports = { makerSaver, makerDownload };
