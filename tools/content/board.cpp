#include "content/board.h"

#include <utility>

#include "content/ansi.h"
#include "content/lines.h"
#include "content/screen.h"
#include "content/tune.h"
#include "media/media.h"

namespace content {

std::string board_file_size_fault(BoardFile kind, std::uint64_t size) {
  const std::uint64_t largest = largest_board_file(kind);
  if (size <= largest) return {};
  return std::to_string(size) + " bytes, more than the " + std::to_string(largest) + " bytes a board's file may have";
}

namespace {

bool small_enough(BoardFile kind, std::string_view bytes, std::string& error) {
  error = board_file_size_fault(kind, bytes.size());
  return error.empty();
}

}  // namespace

bool board_picture(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error,
                   std::uint64_t most_pixels, int iterations) {
  if (!small_enough(BoardFile::picture, bytes, error)) return false;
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
  if (!small_enough(BoardFile::screen, bytes, error)) return false;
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

bool board_module(std::string_view bytes, std::vector<std::uint8_t>& block, std::string& error) {
  if (!small_enough(BoardFile::module, bytes, error)) return false;
  std::vector<std::uint8_t> module(bytes.begin(), bytes.end());
  std::vector<std::string> faults = check_module(module);
  if (faults.empty() && !adplug_loads_module(module)) faults.push_back("AdPlug's HSC player refuses it");
  if (!faults.empty()) {
    error = "not an HSC-Tracker module the player loads (" + faults.front() + ")";
    return false;
  }
  block = std::move(module);
  return true;
}

bool board_lines(std::string_view bytes, std::vector<std::string>& lines, std::string& error) {
  return small_enough(BoardFile::lines, bytes, error) && parse_board_lines(std::string(bytes), lines, error);
}

bool board_handle(std::string_view bytes, std::string& handle, std::string& error) {
  return small_enough(BoardFile::handle, bytes, error) && parse_board_handle(std::string(bytes), handle, error);
}

}  // namespace content
