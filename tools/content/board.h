// Another board's files (docs/own-board.md) as the board build takes them:
// each function gets a file's bytes and gives the block the show carries, or
// refuses the file with the one message bbstro-content prints after the
// file's name ("FILE: message"). The command line tool and the board maker's
// WebAssembly core both call these, so that a file is judged the same way
// wherever it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/board_files.h"
#include "content/picture.h"
#include "music/module_kinds.h"

namespace content {

// The largest board file the tools read, by kind (the board's file table,
// src/assets/board_files.txt), so that a file is refused by its size alone
// before it is read whole: for the picture far above what a picture of
// kLargestBoardPicture pixels takes as a PNG of a photograph; for the text
// screen, the module and the two text files far above what any of them holds
// (41 rows of ANSI art, at most 59,188 bytes of module, thirteen short
// lines), and small enough that the slowest of them (a screen of nothing but
// cursor moves) is read in well under a second.
constexpr std::uint64_t largest_board_file(BoardFile kind) { return kBoardFiles[static_cast<int>(kind)].largest; }
// The largest of them all.
constexpr std::uint64_t kLargestBoardFile = [] {
  std::uint64_t largest = 0;
  for (const BoardFileRow& row : kBoardFiles) largest = row.largest > largest ? row.largest : largest;
  return largest;
}();

// The refusal of a file of the kind of size bytes, or "" when it is small
// enough.
std::string board_file_size_fault(BoardFile kind, std::uint64_t size);

// The refusal of a board's text file (screen.ans, lines.txt, handle.txt)
// that is not text at all, or "" when it may be: one that starts with a known
// binary signature (a PNG, GIF or JPEG picture, an ELF program, a zip
// archive; "MZ" with a NUL byte in the 28 bytes of a DOS program's header) or
// that holds a NUL byte before its first Ctrl-Z (1Ah, the end of the text; a
// SAUCE record after it may hold NULs). The message is "not an ANSI text file
// (it starts like a PNG picture)" or "not an ANSI text file (it holds a NUL
// byte at offset N, before any Ctrl-Z)". board_screen, board_lines and
// board_handle each refuse through it, before they read the text.
std::string board_text_fault(std::string_view bytes);

// picture.png: any PNG of at least 320 x 200 and at most most_pixels pixels
// (refused from its header beyond that, before its pixels are decoded),
// quantised into the RIX3 picture block with iterations rounds of k-means.
bool board_picture(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error,
                   std::uint64_t most_pixels = kLargestBoardPicture, int iterations = 12);

// screen.ans: refused by board_text_fault when it is not text, else laid
// out as an ANSI driver draws it and crunched into the
// screen block, which must pass the board's screen check.
bool board_screen(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error);

// The kind of a board's music file by its name's extension (any case: a
// sysop's MUSIC.RAD is a rad), or null with the refusal in error: a name
// without an extension, or one whose extension is none of the kinds the
// show carries (".xyz is not a kind of music the show plays (a2m, adl,
// ...)").
const ModuleKind* board_module_kind(std::string_view file_name, std::string& error);

// music.<ext>: a module of the kind its name's extension names
// (board_module_kind) that the show's one module check (module_faults)
// takes; refused with the check's first line. The block is the file itself,
// kind its kind's extension (lower case).
bool board_module(std::string_view file_name, std::string_view bytes, std::vector<std::uint8_t>& block,
                  std::string& kind, std::string& error);
// The same for music.hsc.
bool board_module(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error);

// lines.txt: the thirteen advert lines (parse_board_lines), after
// board_text_fault.
bool board_lines(std::string_view bytes, std::vector<std::string>& lines, std::string& error);

// handle.txt: the eight-character handle (parse_board_handle), after
// board_text_fault.
bool board_handle(std::string_view bytes, std::string& handle, std::string& error);

}  // namespace content
