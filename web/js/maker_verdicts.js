// What the sysop gave for each of the board's files and the maker core's
// verdict on it: taken, refused (with the core's one line), or nothing given
// (ours stands in). From it come the lines the page shows beside each input
// and in its list of refused files, and whether Save is off and why.
//
//   const v = makerVerdicts(files)   files: the board's files (BBSTRO_BOARD_FILES)
//
// A refused file keeps Save off: the sysop meant it to be in, and the page
// saved would have ours in its place.
'use strict';

function makerVerdicts(files) {
  // Per kind: {name, state: 'taken' | 'refused', error, typed} or null.
  // typed: the file is the text of the kind's field, not a file given.
  const given = files.map(() => null);

  function refusedKinds() {
    return given.map((g, kind) => kind).filter((kind) => given[kind] && given[kind].state === 'refused');
  }

  // Why there is no page while files are refused: to take them out with
  // Ours, or give good ones.
  function reason() {
    const n = refusedKinds().length;
    return n === 1 ? 'a file is refused: take it out with Ours or give a good one'
                   : n + ' files are refused: take them out with Ours or give good ones';
  }

  return {
    // The kind's verdict, under the file name: error null when taken, else
    // the core's line.
    judged(kind, name, error, typed) {
      given[kind] = error === null ? { name, state: 'taken', typed } : { name, state: 'refused', error, typed };
    },
    // Nothing given for the kind: ours stands in.
    clear(kind) { given[kind] = null; },
    // The names of the files taken, kind by kind (null: ours, or refused).
    taken() { return given.map((g) => (g && g.state === 'taken' ? g.name : null)); },
    refusedKinds,
    // One line for each refused file, kind by kind: "<file>: <what is wrong>".
    errors() { return refusedKinds().map((kind) => given[kind].error); },
    // Save's state: off until the tools are ready and while a file is
    // refused, with the reason beside it ('' when there is none to give).
    save(ready) {
      const refused = refusedKinds().length > 0;
      return { disabled: !ready || refused, reason: refused ? reason() : '' };
    },
    // The Error a page asked for fails with while files are refused: it
    // names each as the file given and the board's file it was given as;
    // its refused: their lines.
    notBuilt() {
      const kinds = refusedKinds();
      const names = kinds.map((kind) => {
        const g = given[kind];
        return g.name === files[kind].file ? g.name : g.name + ' as ' + files[kind].file;
      });
      const e = new Error('no page: ' + reason() + ' (' + names.join(', ') + ')');
      e.refused = kinds.map((kind) => given[kind].error);
      return e;
    },
    // The line under the kind's input: its class and text.
    stateLine(kind) {
      const g = given[kind];
      return { className: 'state' + (g ? ' ' + g.state : ''),
               text: !g ? 'Ours stands in.' : g.state === 'taken' ? g.name + ' is in.' : g.error };
    },
    // Beside the input's button: the name of the file given (the browser's
    // own input, emptied after each file so that the same file can be given
    // again, would say "No file chosen").
    chosen(kind) {
      const g = given[kind];
      return { className: 'chosen' + (g && g.state === 'refused' ? ' refused' : ''),
               text: !g ? 'none' : g.typed ? 'typed in' : g.name };
    },
  };
}

if (typeof module === "object") module.exports = { makerVerdicts };
