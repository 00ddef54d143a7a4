// Files given together: dropped onto the page, picked in an input, or put
// in through the test interface. Each goes to the kind its name tells, or,
// one file dropped onto a kind's box or picked in its input, to that kind;
// a file whose name tells none is left out with a line saying so.
//
//   const dropped = makerDropper({ kindOf, giveFile, leftOut, hold, release })
//   dropped(files, kindHint) -> a promise that resolves once all are taken
//                               or refused (kindHint -1: by their names)
//
//   kindOf(name)           the kind a file's name tells, -1 for none
//                          (makerKindOfFile)
//   giveFile(kind, file)   gives the file for the kind (a promise)
//   leftOut(name)          says that the file is left out
//   hold(), release()      around the files given together, so that they
//                          make one preview, once all are in
'use strict';

function makerDropper({ kindOf, giveFile, leftOut, hold, release }) {
  return function dropped(files, kindHint) {
    hold();
    let chain = Promise.resolve();
    for (const file of files) {
      const kind = kindHint >= 0 && files.length === 1 ? kindHint : kindOf(file.name);
      if (kind < 0) {
        chain = chain.then(() => { leftOut(file.name); });
        continue;
      }
      chain = chain.then(() => giveFile(kind, file));
    }
    return chain.finally(release);
  };
}

// Drops anywhere on the page (window), while ready() says the maker takes
// files; onto a file's box (one of fieldsets), for that file. The box a
// drag is over shows it (the class "over").
function makerWireDrops(window, fieldsets, ready, dropped) {
  window.addEventListener('dragover', (e) => {
    e.preventDefault();
    fieldsets.forEach((f) => f.classList.toggle('over', f.contains(e.target)));
  });
  window.addEventListener('dragleave', () => fieldsets.forEach((f) => f.classList.remove('over')));
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    fieldsets.forEach((f) => f.classList.remove('over'));
    if (!ready() || !e.dataTransfer || !e.dataTransfer.files.length) return;
    const box = fieldsets.find((f) => f.contains(e.target));
    dropped(Array.from(e.dataTransfer.files), box ? Number(box.dataset.kind) : -1);
  });
}

if (typeof module === "object") module.exports = { makerDropper, makerWireDrops };
