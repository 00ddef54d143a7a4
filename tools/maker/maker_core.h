// The board maker's core: the content tools' board checks (content/board.h)
// behind a small C API for the maker page's JavaScript, compiled to
// WebAssembly (bbstro-maker-core) from the same C++ as bbstro-content, so that
// a sysop's file is taken or refused in the browser exactly as the board build
// takes or refuses it, with the same one-line message.
//
// The kinds are the rows of the board's file table, src/assets/board_files.txt
// (content::BoardFile; the page has them as BBSTRO_BOARD_FILES, js/board_files.js).
//
// Strings are NUL-terminated UTF-8; every pointer returned points into the
// core's memory and stays valid until the next call that changes what it
// points at (the next take, clear, defaults, bundle, page facts or error).
//
// The JavaScript side: the factory BbstroMakerCore() (a promise of the
// module), with _malloc and _free for handing bytes over, HEAPU8 and HEAPU32,
// UTF8ToString, stringToUTF8 and lengthBytesUTF8.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Checks a file of the kind as the board build does. Returns 1 when it is
// taken (its checked block is kept for that kind, replacing any before), 0
// when it is refused (maker_error() tells why; what was kept for the kind
// before stays) or when kind is none of the five. A file of more than
// maker_largest_file(kind) bytes is refused by its size alone: its bytes are
// not read, so bytes may then be null. The music's kind is file_name's
// extension, in any case (music/module_kinds.h: "song.RAD" is a rad); a
// name whose extension is none of the kinds is refused.
int maker_take(int kind, const std::uint8_t* bytes, std::size_t size, const char* file_name);

// The last refusal's one line, "<file_name>: <message>": the line
// bbstro-content prints for that file without its leading "bbstro-content: ",
// with the file's own name. "" when nothing was refused.
const char* maker_error();

// The kind back to ours (the defaults' block).
void maker_clear(int kind);

// The largest file of the kind maker_take reads, in bytes (100,000,000 for
// the picture, 1,000,000 for the others; the largest of all for a kind that
// is none of the five): a page can refuse a bigger one by File.size before
// reading it. Called from JavaScript without the kind, it is the picture's,
// the largest of all.
std::size_t maker_largest_file(int kind);

// The refusal line of a file of the kind of size bytes named file_name, as
// maker_take gives it ("" when size is not too large); also left in
// maker_error(). Called from JavaScript without the kind, the picture's
// limit, the largest of all, applies.
const char* maker_too_large(double size, const char* file_name, int kind);

// Our own blocks, for the kinds not given: a content bundle (the page's own,
// bundle/content_bundle.h), checked as the page's loader checks it. Returns 1
// when taken; 0 with the reason in maker_error() when refused (the defaults
// before stay).
int maker_defaults(const std::uint8_t* bytes, std::size_t size);

// The content bundle of the kept blocks, the defaults standing in for the
// kinds not given, its length in *size. Null (and *size 0) while no defaults
// have been given.
const std::uint8_t* maker_bundle(std::size_t* size);

// Reads a content bundle with the page's reader (bundle/content_bundle.h)
// for what a page carrying it says of the board: its texts
// (maker_page_text) and its icon (maker_page_icon), which the splice
// (web/js/splice_page.js) puts into the page. Returns 1 when read; 0 when
// refused, with the reader's one line in maker_error() and no texts or icon.
int maker_page_facts(const std::uint8_t* bytes, std::size_t size);

// The texts of the bundle last read by maker_page_facts, by place
// (bundle/board_text.h): 0 the board's name (plain text), 1 the title,
// 2 the description, 3 the Open Graph title, 4 the Open Graph description,
// 5 the canvas's label, 6 the about element's paragraphs, 1 to 6 written as
// HTML text. "" for another place or after a refusal.
const char* maker_page_text(int place);

// The page's icon of the bundle last read by maker_page_facts, a PNG
// (maker/page_icon.h) of *size bytes (0 after a refusal).
const std::uint8_t* maker_page_icon(std::size_t* size);

}  // extern "C"
