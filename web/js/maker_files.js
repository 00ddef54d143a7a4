// The board's five files as the maker takes them, kind by kind (the kind is
// the index, the maker core's kind number): the board build's file name, the
// page's file input for it and, for the two text files, the field their text
// can be typed into. And the two names the maker makes: the kind a file's
// name tells, the file name of the board's page.
'use strict';

const MAKER_FILES = [
  { file: 'picture.png', input: 'picture' },
  { file: 'screen.ans', input: 'screen' },
  { file: 'music.hsc', input: 'music' },
  { file: 'lines.txt', input: 'lines-file', field: 'lines' },
  { file: 'handle.txt', input: 'handle-file', field: 'handle' },
];
const MAKER_PICTURE = 0, MAKER_LINES = 3, MAKER_HANDLE = 4;

// The kind a file is for, by its name: the board build's file names first,
// then by extension; -1 for none.
function makerKindOfFile(name) {
  const lower = name.toLowerCase();
  const exact = MAKER_FILES.findIndex((k) => k.file === lower);
  if (exact >= 0) return exact;
  if (/\.png$/.test(lower)) return 0;
  if (/\.(ans|asc|diz)$/.test(lower)) return 1;
  if (/\.hsc$/.test(lower)) return 2;
  if (/lines?.*\.txt$/.test(lower)) return MAKER_LINES;
  if (/handle.*\.txt$/.test(lower)) return MAKER_HANDLE;
  return -1;
}

// The line said of a file whose name tells no kind.
function makerNotABoardFile(name) {
  return name + ': not one of the board\'s files (' + MAKER_FILES.map((k) => k.file).join(', ') + '), left out.';
}

// A file name for the board's page from the board's name: letters and digits
// kept (lower case), every other run of characters one hyphen.
function makerPageFileName(boardName) {
  const base = boardName.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 60);
  return (base || 'board') + '.html';
}

if (typeof module === "object") module.exports = { MAKER_FILES, MAKER_PICTURE, MAKER_LINES, MAKER_HANDLE, makerKindOfFile, makerNotABoardFile, makerPageFileName };
