// The board's files as the maker takes them. files: the board's files, kind
// by kind (the kind is the index, the maker core's kind number): the board
// file table (BBSTRO_BOARD_FILES, js/board_files.js, made by the build from
// src/assets/board_files.txt), each row with its file name (file), its key
// and the pattern (drop, a RegExp's source) that tells it by another name.
// From them: the kind a file's name tells, the line said of a file that is
// none of them; and the page's file name.
'use strict';

// The kind a file is for, by its name (in any case): a board file's own name
// first, then the first kind whose pattern it matches; -1 for none.
function makerKindOfFile(files, name) {
  const lower = name.toLowerCase();
  const exact = files.findIndex((k) => k.file === lower);
  if (exact >= 0) return exact;
  return files.findIndex((k) => new RegExp(k.drop).test(lower));
}

// The line said of a file whose name tells no kind.
function makerNotABoardFile(files, name) {
  return name + ': not one of the board\'s files (' + files.map((k) => k.file).join(', ') + '), left out.';
}

// A file name for the board's page from the board's name: letters and digits
// kept (lower case), every other run of characters one hyphen.
function makerPageFileName(boardName) {
  const base = boardName.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 60);
  return (base || 'board') + '.html';
}

if (typeof module === "object") module.exports = { makerKindOfFile, makerNotABoardFile, makerPageFileName };
