// The board maker's core through its C API, natively (the web build is the
// same source; tests/web/maker_core_test.sh runs it under node against the
// command line tool): what it keeps, what it gives back, and its refusals.
#include "maker/maker_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bundle/content_bundle.h"
#include "content/board.h"

namespace {

std::vector<std::uint8_t> read_bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bundle() {
  std::size_t size = 0;
  const std::uint8_t* at = maker_bundle(&size);
  return at ? std::vector<std::uint8_t>(at, at + size) : std::vector<std::uint8_t>();
}

int take_text(int kind, const std::string& text, const char* name) {
  return maker_take(kind, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), name);
}

// The bundle's lines and handle, read back as the page reads them.
content::ContentView view_of(const std::vector<std::uint8_t>& bytes) {
  content::ContentView view;
  std::string error;
  EXPECT_TRUE(content::read_content_bundle(bytes.data(), bytes.size(), view, error)) << error;
  return view;
}

const std::string kLines =
    "  TiDE PooL \nSySoP: KeLP\n  56k V.90\n 2 NoDeZ\nFiDo + QWK\nANSi ArT\nDooRZ\nNo RaTioZ\n"
    "No LaMeRZ\nOPeN 24/7\n\"  ReeF  \"\n207-555-0163\n207-555-0191\n";

// One test, in order: the core holds one maker's state for the process.
TEST(MakerCore, KeepsWhatItTakesOverOurOwnAndRefusesWithTheToolsLines) {
  std::size_t size = 99;
  EXPECT_EQ(maker_bundle(&size), nullptr) << "no bundle before our own is given";
  EXPECT_EQ(size, 0u);

  const std::vector<std::uint8_t> ours = read_bytes(OUR_BUNDLE);
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(maker_defaults(ours.data(), ours.size() - 1), 0);
  EXPECT_EQ(std::string(maker_error()).rfind("our own content: ", 0), 0u) << maker_error();
  ASSERT_EQ(maker_defaults(ours.data(), ours.size()), 1) << maker_error();
  EXPECT_EQ(bundle(), ours);

  // A good handle is kept; a bad one after it is refused and the good one
  // stays until the kind is cleared.
  ASSERT_EQ(take_text(4, "TiDE/iNK\n", "handle.txt"), 1) << maker_error();
  EXPECT_EQ(std::string(maker_error()), "");
  EXPECT_EQ(view_of(bundle()).handle, "TiDE/iNK");
  EXPECT_EQ(take_text(4, "TiDE/iN\n", "my handle.txt"), 0);
  EXPECT_EQ(std::string(maker_error()), "my handle.txt: 7 characters, not 8");
  EXPECT_EQ(view_of(bundle()).handle, "TiDE/iNK");
  maker_clear(4);
  EXPECT_EQ(bundle(), ours);

  // The lines, and the board's name from the first of them.
  const std::string our_name = maker_board_name();
  ASSERT_EQ(take_text(3, kLines, "lines.txt"), 1) << maker_error();
  EXPECT_EQ(view_of(bundle()).lines[10], "  ReeF  ");
  EXPECT_EQ(std::string(maker_board_name()), "TiDE PooL");
  maker_clear(3);
  EXPECT_EQ(std::string(maker_board_name()), our_name);

  // The module: the example board's is taken as it is, a cut-off one refused.
  const std::vector<std::uint8_t> module = read_bytes(BOARD_SOURCE "/music.hsc");
  ASSERT_EQ(maker_take(2, module.data(), module.size(), "music.hsc"), 1) << maker_error();
  const std::vector<std::uint8_t> with_module = bundle();
  const content::ContentView taken = view_of(with_module);
  EXPECT_EQ(std::vector<std::uint8_t>(taken.module, taken.module + taken.module_size), module);
  EXPECT_EQ(maker_take(2, module.data(), 100, "short.hsc"), 0);
  EXPECT_EQ(std::string(maker_error()).rfind("short.hsc: not an HSC-Tracker module the player loads (", 0), 0u)
      << maker_error();
  maker_clear(2);
  EXPECT_EQ(bundle(), ours);

  // A picture given as the screen, the lines or the handle is no text: it
  // is refused under its own name by the board build's one check, and what
  // was kept for the kind stays.
  const std::vector<std::uint8_t> picture = read_bytes(BOARD_SOURCE "/picture.png");
  ASSERT_EQ(take_text(4, "TiDE/iNK\n", "handle.txt"), 1) << maker_error();
  const std::vector<std::uint8_t> with_handle = bundle();
  for (int kind : {1, 3, 4}) {
    EXPECT_EQ(maker_take(kind, picture.data(), picture.size(), "picture.png"), 0) << kind;
    EXPECT_EQ(std::string(maker_error()), "picture.png: not an ANSI text file (it starts like a PNG picture)") << kind;
    EXPECT_EQ(bundle(), with_handle) << kind;
  }
  maker_clear(4);

  // Too large: refused by the size alone, the bytes never read.
  constexpr std::size_t kLargestPicture = 100'000'000, kLargestOther = 1'000'000;
  EXPECT_EQ(maker_largest_file(0), kLargestPicture);
  for (int kind = 1; kind < 5; ++kind) EXPECT_EQ(maker_largest_file(kind), kLargestOther) << kind;
  EXPECT_EQ(maker_largest_file(7), kLargestPicture);
  EXPECT_EQ(content::kLargestBoardFile, kLargestPicture);
  EXPECT_EQ(maker_take(0, nullptr, kLargestPicture + 1, "huge.png"), 0);
  EXPECT_EQ(std::string(maker_error()), "huge.png: 100000001 bytes, more than the 100000000 bytes a board's file may have");
  EXPECT_EQ(maker_take(1, nullptr, kLargestOther + 1, "huge.ans"), 0);
  EXPECT_EQ(std::string(maker_error()), "huge.ans: 1000001 bytes, more than the 1000000 bytes a board's file may have");
  EXPECT_EQ(std::string(maker_too_large(1e8, "x.png", 0)), "");
  EXPECT_EQ(std::string(maker_too_large(1e8 + 1, "x.png", 0)),
            "x.png: 100000001 bytes, more than the 100000000 bytes a board's file may have");
  EXPECT_EQ(std::string(maker_too_large(1e6, "x.txt", 3)), "");
  EXPECT_EQ(std::string(maker_too_large(1e6 + 1, "x.txt", 3)),
            "x.txt: 1000001 bytes, more than the 1000000 bytes a board's file may have");

  // A kind that is none of the five.
  EXPECT_EQ(take_text(5, "x", "x.txt"), 0);
  EXPECT_EQ(take_text(-1, "x", "x.txt"), 0);
  EXPECT_EQ(bundle(), ours);
}

}  // namespace
