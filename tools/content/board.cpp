#include "content/board.h"

#include <utility>

#include "content/ansi.h"
#include "content/lines.h"
#include "content/screen.h"
#include "content/tune.h"
#include "media/media.h"
#include "music/module_check.h"

namespace content {

std::string board_file_size_fault(BoardFile kind, std::uint64_t size) {
  const std::uint64_t largest = largest_board_file(kind);
  if (size <= largest) return {};
  return std::to_string(size) + " bytes, more than the " + std::to_string(largest) + " bytes a board's file may have";
}

namespace {

// What a file that is no text starts like, by its first bytes: the
// signatures of the files a sysop may give in place of a text file by
// mistake. None of them is how a board's text starts (control bytes, or
// letters that make no word), so that no text file is taken for one.
struct Signature {
  std::string_view start;
  const char* looks_like;
};
constexpr Signature kSignatures[] = {
    {std::string_view("\x89PNG\r\n\x1a\n", 8), "a PNG picture"},
    {"GIF87a", "a GIF picture"},
    {"GIF89a", "a GIF picture"},
    {"\xff\xd8\xff", "a JPEG picture"},
    // clang-format off
    {"\x7f" "ELF", "a Linux or Unix program"},
    // clang-format on
    {"PK\x03\x04", "a zip archive"},
    {"PK\x05\x06", "a zip archive"},
    {"PK\x07\x08", "a zip archive"},
};

// A DOS or Windows program starts with "MZ" and the rest of its 28-byte
// header, which holds NULs (the high bytes of its small counts); text that
// starts with the letters MZ holds none.
constexpr std::size_t kDosHeaderSize = 28;
constexpr char kEndOfText = 26;  // Ctrl-Z

// A file of the kind: refused by its size, then, for a kind the board's file
// table marks as text, by board_text_fault.
bool file_taken(BoardFile kind, std::string_view bytes, std::string& error) {
  error = board_file_size_fault(kind, bytes.size());
  if (error.empty() && kBoardFiles[static_cast<int>(kind)].text) error = board_text_fault(bytes);
  return error.empty();
}

}  // namespace

std::string board_text_fault(std::string_view bytes) {
  const std::string refusal = "not an ANSI text file (";
  for (const Signature& s : kSignatures)
    if (bytes.substr(0, s.start.size()) == s.start) return refusal + "it starts like " + s.looks_like + ")";
  if (bytes.substr(0, 2) == "MZ" && bytes.substr(2, kDosHeaderSize - 2).find('\0') != std::string_view::npos)
    return refusal + "it starts like a DOS or Windows program)";
  const std::size_t nul = bytes.substr(0, bytes.find(kEndOfText)).find('\0');
  if (nul != std::string_view::npos)
    return refusal + "it holds a NUL byte at offset " + std::to_string(nul) + ", before any Ctrl-Z)";
  return {};
}

bool board_picture(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error,
                   std::uint64_t most_pixels, int iterations) {
  if (!file_taken(BoardFile::picture, bytes, error)) return false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  if (!media::read_png_rgb_memory(bytes.data(), bytes.size(), width, height, rgb, &error, most_pixels)) {
    error = "not a picture this tool reads (" + error + ")";
    return false;
  }
  std::vector<std::uint8_t> picture;
  if (!picture_from_rgb(width, height, rgb, picture, error, iterations)) return false;
  if (const auto faults = check_picture(picture); !faults.empty()) {
    error = faults.front();
    return false;
  }
  block = std::move(picture);
  return true;
}

bool board_screen(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error) {
  if (!file_taken(BoardFile::screen, bytes, error)) return false;
  ScreenRows rows;
  if (!parse_ansi_screen(std::string(bytes), rows, error)) return false;
  std::vector<std::uint8_t> screen = encode_screen(rows);
  if (const auto faults = check_screen(screen, kBoardScreenLimits); !faults.empty()) {
    error = faults.front();
    return false;
  }
  block = std::move(screen);
  return true;
}

const ModuleKind* board_module_kind(std::string_view file_name, std::string& error) {
  const std::string_view name = file_name.substr(file_name.find_last_of("/\\") + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) {
    error = "a music file's name ends in its kind's extension (" + module_kind_list() + ")";
    return nullptr;
  }
  const std::string_view extension = name.substr(dot + 1);
  const ModuleKind* kind = find_module_kind(extension);
  if (kind == nullptr)
    error = "." + std::string(extension) + " is not a kind of music the show plays (" + module_kind_list() + ")";
  return kind;
}

bool board_module(std::string_view file_name, std::string_view bytes, std::vector<std::uint8_t>& block,
                  std::string& kind, std::string& error) {
  if (!file_taken(BoardFile::module, bytes, error)) return false;
  const ModuleKind* module_kind = board_module_kind(file_name, error);
  if (module_kind == nullptr) return false;
  std::vector<std::uint8_t> module(bytes.begin(), bytes.end());
  if (const auto faults = module_faults(*module_kind, module.data(), module.size()); !faults.empty()) {
    error = faults.front();
    return false;
  }
  block = std::move(module);
  kind = std::string(module_kind->extension);
  return true;
}

bool board_module(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error) {
  std::string kind;
  return board_module("music.hsc", bytes, block, kind, error);
}

bool board_lines(std::string_view bytes, std::vector<std::string>& lines, std::string& error) {
  return file_taken(BoardFile::lines, bytes, error) && parse_board_lines(std::string(bytes), lines, error);
}

bool board_handle(std::string_view bytes, std::string& handle, std::string& error) {
  return file_taken(BoardFile::handle, bytes, error) && parse_board_handle(std::string(bytes), handle, error);
}

}  // namespace content
