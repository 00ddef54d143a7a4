// bbstro-content: makes, checks, embeds and renders the show's content.
//
//   picture SEED OUT                 generate the picture block
//   screen SOURCE OUT                encode the screen markup
//   tune SOURCE OUT                  compile the tune
//   tune-as FORMAT SOURCE OUT        write the tune as FORMAT: hsc (as tune
//                                    does), rad (Reality AdLib Tracker 1.0,
//                                    on the slow timer), imf (Apogee IMF
//                                    type 1, 560 Hz) or dro (DOSBox Raw OPL
//                                    2.0): the last two are the HSC module's
//                                    register writes as AdPlug's HSC player
//                                    makes them, up to where the song loops
//   check picture|screen|module FILE report format faults (exit 1 if any)
//   embed picture|screen|module FILE OUT.cpp   check, then write the definition
//                                    (a module's kind: FILE's extension)
//   ad-lines lines|board-lines LINES handle|board-handle HANDLE OUT.cpp
//                                    check and write AdLines and the handle,
//                                    each read by ours or a board's rules
//   render picture FILE OUT.png
//   render screen FILE OUT.png [FIRST_ROW [ROWS]]   (default 0 25: 720x400)
//   render module FILE OUT.wav [SECONDS]           (default: once through)
//
// Another board's content (cmake -DBBSTRO_CONTENT=DIR, docs/own-board.md):
//   board-picture PICTURE.png OUT    quantise a picture into the picture block
//   board-screen SCREEN.ans OUT      lay out and crunch an ANSI screen
//   board-module MUSIC.EXT OUT       check a module of the kind its extension
//                                    names (music/module_kinds.h) and copy it
//   embed board-screen FILE OUT.cpp  as embed screen, with the board's limits
//
// The web page's content bundle (its layout: bundle/content_bundle.h):
//   bundle PICTURE SCREEN MODULE lines|board-lines LINES handle|board-handle HANDLE OUT
//                                    the blocks made above (the module's kind
//                                    its file's extension), the lines and
//                                    the handle read as ad-lines reads them;
//                                    checked as the page checks it
//
// A command that fails names the file and the fault, and leaves no output
// file behind (not even one from an earlier run), so the build cannot go on
// with it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "content/ansi.h"
#include "content/board.h"
#include "content/bundle.h"
#include "content/embed.h"
#include "content/lines.h"
#include "content/picture.h"
#include "content/render.h"
#include "content/screen.h"
#include "content/tune.h"
#include "content/tune_as.h"
#include "media/media.h"
#include "music/module_check.h"
#include "music/module_kinds.h"

namespace {

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool read_block(const std::string& path, std::vector<std::uint8_t>& block) {
  std::string text;
  if (!read_file(path, text)) return false;
  block.assign(text.begin(), text.end());
  return true;
}

// Reads a board's file, refusing one larger than any board file may be
// before it is read whole; error is the line to print.
bool read_board_file(const std::string& path, content::BoardFile kind, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  // A file that tells its size is refused by it; one that does not (a pipe)
  // is read up to one byte past the largest.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.clear();
  in.seekg(0, std::ios::beg);
  if (size > 0 && !(error = content::board_file_size_fault(kind, static_cast<std::uint64_t>(size))).empty()) {
    error = path + ": " + error;
    return false;
  }
  text.clear();
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > content::largest_board_file(kind)) {
      error = path + ": more than the " + std::to_string(content::largest_board_file(kind)) +
              " bytes a board's file may have";
      return false;
    }
  }
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

// Writes the file whole or not at all: into a neighbour first, then renamed.
bool write_file(const std::string& path, const void* data, std::size_t size) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) {
      out.close();
      std::remove(partial.c_str());
      return false;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

// Reads the advertisement lines and the handle, each by ours or a board's
// rules (a board may give one and leave the other ours). On a fault returns
// false with the line to print.
bool read_lines_and_handle(bool board_lines, const std::string& lines_path, bool board_handle,
                           const std::string& handle_path, std::vector<std::string>& lines, std::string& handle,
                           std::string& message) {
  std::string text, error;
  if (board_lines) {
    if (!read_board_file(lines_path, content::BoardFile::lines, text, message)) return false;
    if (!content::board_lines(text, lines, error)) return message = lines_path + ": " + error, false;
  } else {
    if (!read_file(lines_path, text)) return message = "cannot read " + lines_path, false;
    if (!content::parse_ad_lines(text, lines, error)) return message = lines_path + ": " + error, false;
  }
  if (board_handle) {
    if (!read_board_file(handle_path, content::BoardFile::handle, text, message)) return false;
    if (!content::board_handle(text, handle, error)) return message = handle_path + ": " + error, false;
  } else {
    if (!read_file(handle_path, text)) return message = "cannot read " + handle_path, false;
    if (!content::parse_handle(text, handle, error)) return message = handle_path + ": " + error, false;
  }
  return true;
}

int fail(const std::string& message) {
  std::cerr << "bbstro-content: " << message << "\n";
  return 1;
}

// The faults of a block of the kind in the file at path; a module's kind is
// its file's extension (tune.hsc, music.rad).
std::vector<std::string> faults_of(const std::string& kind, const std::string& path,
                                   const std::vector<std::uint8_t>& block) {
  if (kind == "picture") return content::check_picture(block);
  if (kind == "screen") return content::check_screen(block);
  if (kind == "board-screen") return content::check_screen(block, content::kBoardScreenLimits);
  std::string error;
  const ModuleKind* module_kind = content::board_module_kind(path, error);
  if (module_kind == nullptr) return {error};
  return module_faults(*module_kind, block.data(), block.size());
}

bool known_kind(const std::string& kind) {
  return kind == "picture" || kind == "screen" || kind == "board-screen" || kind == "module";
}

// The file a command writes, which a failure must not leave behind.
std::string output_of(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if ((command == "picture" || command == "screen" || command == "tune" || command == "board-picture" ||
       command == "board-screen" || command == "board-module") &&
      args.size() == 3)
    return args[2];
  if ((command == "embed" || command == "tune-as") && args.size() == 4) return args[3];
  if (command == "bundle" && args.size() == 9) return args[8];
  if (command == "ad-lines" && args.size() == 6) return args[5];
  return {};
}

int usage() {
  return fail(
      "usage: picture SEED OUT | screen SOURCE OUT | tune SOURCE OUT | tune-as hsc|rad|imf|dro SOURCE OUT | "
      "check KIND FILE | "
      "embed KIND FILE OUT.cpp | "
      "ad-lines lines|board-lines LINES handle|board-handle HANDLE OUT.cpp | render KIND FILE OUT [..] | "
      "board-picture PNG OUT | board-screen ANS OUT | board-module MUSIC.EXT OUT | "
      "bundle PICTURE SCREEN MODULE lines|board-lines LINES handle|board-handle HANDLE OUT");
}

int run(const std::vector<std::string>& args);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string output = output_of(args);
  if (!output.empty()) std::remove(output.c_str());
  int status = 1;
  try {
    status = run(args);
  } catch (const std::exception& e) {
    status = fail(e.what());
  }
  if (status != 0 && !output.empty()) std::remove(output.c_str());
  return status;
}

namespace {

int run(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  std::string text, error;
  std::vector<std::uint8_t> block;

  if (command == "picture" && args.size() == 3) {
    block = content::generate_picture(static_cast<std::uint32_t>(std::stoul(args[1])));
    return write_file(args[2], block.data(), block.size()) ? 0 : fail("cannot write " + args[2]);
  }
  if (command == "screen" && args.size() == 3) {
    if (!read_file(args[1], text)) return fail("cannot read " + args[1]);
    content::ScreenRows rows;
    if (!content::parse_screen_source(text, rows, error)) return fail(args[1] + ": " + error);
    block = content::encode_screen(rows);
    return write_file(args[2], block.data(), block.size()) ? 0 : fail("cannot write " + args[2]);
  }
  if (command == "tune" && args.size() == 3) {
    if (!read_file(args[1], text)) return fail("cannot read " + args[1]);
    if (!content::compile_tune(text, block, error)) return fail(args[1] + ": " + error);
    return write_file(args[2], block.data(), block.size()) ? 0 : fail("cannot write " + args[2]);
  }
  if (command == "tune-as" && args.size() == 4) {
    bool known = false;
    for (const auto format : content::kTuneFormats) known = known || format == args[1];
    if (!known) return usage();
    if (!read_file(args[2], text)) return fail("cannot read " + args[2]);
    if (!content::write_tune_as(args[1], text, block, error)) return fail(args[2] + ": " + error);
    return write_file(args[3], block.data(), block.size()) ? 0 : fail("cannot write " + args[3]);
  }
  if ((command == "check" && args.size() == 3) || (command == "embed" && args.size() == 4)) {
    if (!known_kind(args[1])) return usage();
    if (!read_block(args[2], block)) return fail("cannot read " + args[2]);
    const auto faults = faults_of(args[1], args[2], block);
    for (const auto& fault : faults) std::cerr << args[2] << ": " << fault << "\n";
    if (!faults.empty()) return 1;
    if (command == "check") {
      if (args[1] == "module")
        std::cout << args[2] << ": plays "
                  << content::module_seconds(*content::board_module_kind(args[2], error), block)
                  << " s before it loops\n";
      return 0;
    }
    const std::string source = content::block_to_cpp(args[1] == "board-screen" ? "screen" : args[1], block);
    return write_file(args[3], source.data(), source.size()) ? 0 : fail("cannot write " + args[3]);
  }
  if (command == "ad-lines" && args.size() == 6 && (args[1] == "lines" || args[1] == "board-lines") &&
      (args[3] == "handle" || args[3] == "board-handle")) {
    std::vector<std::string> lines;
    std::string handle;
    if (!read_lines_and_handle(args[1] == "board-lines", args[2], args[3] == "board-handle", args[4], lines, handle,
                               error))
      return fail(error);
    const std::string source = content::lines_to_cpp(lines, handle);
    return write_file(args[5], source.data(), source.size()) ? 0 : fail("cannot write " + args[5]);
  }
  if (command == "board-picture" && args.size() == 3) {
    if (!read_board_file(args[1], content::BoardFile::picture, text, error)) return fail(error);
    if (!content::board_picture(text, block, error)) return fail(args[1] + ": " + error);
    return write_file(args[2], block.data(), block.size()) ? 0 : fail("cannot write " + args[2]);
  }
  if (command == "board-module" && args.size() == 3) {
    if (!read_board_file(args[1], content::BoardFile::module, text, error)) return fail(error);
    std::string kind;
    if (!content::board_module(args[1], text, block, kind, error)) return fail(args[1] + ": " + error);
    return write_file(args[2], block.data(), block.size()) ? 0 : fail("cannot write " + args[2]);
  }
  if (command == "board-screen" && args.size() == 3) {
    if (!read_board_file(args[1], content::BoardFile::screen, text, error)) return fail(error);
    if (!content::board_screen(text, block, error)) return fail(args[1] + ": " + error);
    return write_file(args[2], block.data(), block.size()) ? 0 : fail("cannot write " + args[2]);
  }
  if (command == "bundle" && args.size() == 9 && (args[4] == "lines" || args[4] == "board-lines") &&
      (args[6] == "handle" || args[6] == "board-handle")) {
    content::ContentBlocks blocks;
    const std::string kinds[] = {"picture", "board-screen", "module"};
    std::vector<std::uint8_t>* targets[] = {&blocks.picture, &blocks.screen, &blocks.module};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!read_block(args[1 + i], *targets[i])) return fail("cannot read " + args[1 + i]);
      if (const auto faults = faults_of(kinds[i], args[1 + i], *targets[i]); !faults.empty())
        return fail(args[1 + i] + ": " + faults.front());
    }
    blocks.module_kind = std::string(content::board_module_kind(args[3], error)->extension);
    if (!read_lines_and_handle(args[4] == "board-lines", args[5], args[6] == "board-handle", args[7], blocks.lines,
                               blocks.handle, error))
      return fail(error);
    block = content::make_content_bundle(blocks);
    // The page takes nothing less: its loader's own check.
    content::ContentView view;
    if (!content::read_content_bundle(block.data(), block.size(), view, error)) return fail(args[8] + ": " + error);
    return write_file(args[8], block.data(), block.size()) ? 0 : fail("cannot write " + args[8]);
  }
  if (command == "render" && args.size() >= 4 && known_kind(args[1])) {
    if (!read_block(args[2], block)) return fail("cannot read " + args[2]);
    if (args[1] == "picture") {
      if (!content::check_picture(block).empty()) return fail(args[2] + " is not a picture block");
      const auto palette = content::picture_palette_rgb(block);
      return media::write_indexed_png(args[3], content::kPictureWidth, content::kPictureHeight,
                                      block.data() + content::kPixelsOffset, palette.data(), &error)
                 ? 0
                 : fail(error);
    }
    if (args[1] == "screen" || args[1] == "board-screen") {
      const int first = args.size() > 4 ? std::stoi(args[4]) : 0;
      const int rows = args.size() > 5 ? std::stoi(args[5]) : 25;
      if (rows < 1 || rows > content::kScreenRows) return usage();
      const auto rgb = content::render_screen_rgb(block, first, rows);
      return media::write_rgb_png(args[3], content::kScreenColumns * content::kCellWidth, rows * content::kCellHeight,
                                  rgb.data(), &error)
                 ? 0
                 : fail(error);
    }
    constexpr int kRate = 49716;
    const bool once = args.size() <= 4;
    const double seconds = once ? 600.0 : std::stod(args[4]);
    const ModuleKind* module_kind = content::board_module_kind(args[2], error);
    if (module_kind == nullptr) return fail(args[2] + ": " + error);
    const auto samples = content::render_module(*module_kind, block, kRate, seconds, !once);
    if (samples.empty()) return fail("AdPlug cannot play " + args[2]);
    media::WavWriter wav;
    if (!wav.open(args[3], kRate, 1)) return fail("cannot write " + args[3]);
    wav.write(samples.data(), samples.size());
    return wav.close() ? 0 : fail("cannot write " + args[3]);
  }
  return usage();
}

}  // namespace
