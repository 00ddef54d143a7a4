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

#include "bundle/block_checks.h"
#include "bundle/board_text.h"
#include "bundle/content_bundle.h"
#include "content/board.h"
#include "host/common/icon.h"
#include "maker/page_icon.h"
#include "media/media.h"
#include "support/tiny_modules.h"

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

// The board's name the page carrying the bundle gives (maker_page_facts).
std::string name_of(const std::vector<std::uint8_t>& bytes) {
  EXPECT_EQ(maker_page_facts(bytes.data(), bytes.size()), 1) << maker_error();
  return maker_page_text(0);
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
  const std::string our_name = name_of(bundle());
  EXPECT_EQ(our_name, content::board_name(view_of(ours).lines[0]));
  ASSERT_EQ(take_text(3, kLines, "lines.txt"), 1) << maker_error();
  EXPECT_EQ(view_of(bundle()).lines[10], "  ReeF  ");
  EXPECT_EQ(name_of(bundle()), "TiDE PooL");
  EXPECT_EQ(std::string(maker_page_text(1)), "TiDE PooL BBS");
  maker_clear(3);
  EXPECT_EQ(name_of(bundle()), our_name);

  // The module: the example board's is taken as it is, a cut-off one refused.
  const std::vector<std::uint8_t> module = read_bytes(BOARD_SOURCE "/music.hsc");
  ASSERT_EQ(maker_take(2, module.data(), module.size(), "music.hsc"), 1) << maker_error();
  const std::vector<std::uint8_t> with_module = bundle();
  const content::ContentView taken = view_of(with_module);
  EXPECT_EQ(std::vector<std::uint8_t>(taken.module, taken.module + taken.module_size), module);
  EXPECT_EQ(taken.module_kind->extension, "hsc");
  EXPECT_EQ(maker_take(2, module.data(), 100, "short.hsc"), 0);
  EXPECT_EQ(std::string(maker_error()), "short.hsc: module is 100 bytes, not 2739 to 59188 (one to fifty patterns)");
  EXPECT_EQ(bundle(), with_module) << "a refusal keeps what was taken";

  // Of another kind: the file name's extension, in any case, is the kind
  // the bundle carries; an extension of no kind is refused, naming the
  // kinds, and so is a module that its kind's player does not load.
  const std::string imf = tiny_modules::imf();
  ASSERT_EQ(take_text(2, imf, "Arpeggio.IMF"), 1) << maker_error();
  const std::vector<std::uint8_t> with_imf = bundle();
  const content::ContentView imf_view = view_of(with_imf);
  EXPECT_EQ(imf_view.module_kind->extension, "imf");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(imf_view.module), imf_view.module_size), imf);
  EXPECT_EQ(take_text(2, imf, "song.mod"), 0);
  EXPECT_EQ(std::string(maker_error()),
            "song.mod: .mod is not a kind of music the show plays (" + module_kind_list() + ")");
  EXPECT_EQ(take_text(2, imf, "song"), 0);
  EXPECT_EQ(std::string(maker_error()),
            "song: a music file's name ends in its kind's extension (" + module_kind_list() + ")");
  EXPECT_EQ(take_text(2, imf, "song.rad"), 0);
  EXPECT_EQ(std::string(maker_error()), "song.rad: is not a module AdPlug's Reality AdLib Tracker player loads");
  EXPECT_EQ(maker_take(2, module.data(), module.size(), "music.imf"), 0) << "an HSC-Tracker module named .imf";
  EXPECT_EQ(bundle(), with_imf);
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
    EXPECT_EQ(std::string(maker_error()), "picture.png: not an ANSI text file (it starts like a PNG picture)")
        << kind;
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
  EXPECT_EQ(std::string(maker_error()),
            "huge.png: 100000001 bytes, more than the 100000000 bytes a board's file may have");
  EXPECT_EQ(maker_take(1, nullptr, kLargestOther + 1, "huge.ans"), 0);
  EXPECT_EQ(std::string(maker_error()),
            "huge.ans: 1000001 bytes, more than the 1000000 bytes a board's file may have");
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

// What a bundle says on its page: the texts by the one rule (board_text.h)
// and the icon, a PNG of host::picture_icon's pixels; a bundle the page's
// reader refuses gives the reader's line and nothing else.
TEST(MakerCore, PageFactsOfABundleAreItsTextsAndIconAndARefusalIsTheReadersLine) {
  const std::vector<std::uint8_t> ours = read_bytes(OUR_BUNDLE);
  const content::ContentView view = view_of(ours);
  ASSERT_EQ(maker_page_facts(ours.data(), ours.size()), 1) << maker_error();
  const content::BoardPageText text = content::board_page_text(view.lines, view.handle);
  const std::string expected[] = {text.name,           text.title, text.description, text.og_title,
                                  text.og_description, text.label, text.about};
  for (int place = 0; place < 7; ++place) EXPECT_EQ(std::string(maker_page_text(place)), expected[place]) << place;
  EXPECT_EQ(std::string(maker_page_text(7)), "");
  EXPECT_EQ(std::string(maker_page_text(-1)), "");

  std::size_t size = 0;
  const std::uint8_t* png = maker_page_icon(&size);
  ASSERT_GT(size, 0u);
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::string error;
  ASSERT_TRUE(media::read_png_rgb_memory(png, size, width, height, rgb, &error, 1 << 20)) << error;
  EXPECT_EQ(width, page_icon::kSize);
  EXPECT_EQ(height, page_icon::kSize);
  const std::vector<std::uint8_t> rgba = host::picture_icon(view.picture + content::kPaletteOffset,
                                                            view.picture + content::kPixelsOffset, page_icon::kSize);
  std::vector<std::uint8_t> expected_rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    expected_rgb.insert(expected_rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  EXPECT_EQ(rgb, expected_rgb);
  // Stored blocks: the pixel rows stand in the PNG as they are.
  const std::string bytes(reinterpret_cast<const char*>(png), size);
  EXPECT_NE(bytes.find(std::string(reinterpret_cast<const char*>(expected_rgb.data()), 96)), std::string::npos);

  struct Refused {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string line;
  };
  std::vector<std::uint8_t> renamed = ours;
  renamed[12] = 'X';
  for (const Refused& r :
       {Refused{"cut by a byte", std::vector<std::uint8_t>(ours.begin(), ours.end() - 1),
                "truncated: the handle's section runs past the end"},
        Refused{"no bundle", {'B', 'B', 'S'}, "not a content bundle (it does not start with BBSTROCB)"},
        Refused{"a section renamed", renamed, "section 1 is not PICT (the picture)"}}) {
    EXPECT_EQ(maker_page_facts(r.bytes.data(), r.bytes.size()), 0) << r.what;
    EXPECT_EQ(std::string(maker_error()), r.line) << r.what;
    EXPECT_EQ(std::string(maker_page_text(0)), "") << r.what;
    EXPECT_EQ(std::string(maker_page_text(6)), "") << r.what;
    maker_page_icon(&size);
    EXPECT_EQ(size, 0u) << r.what;
  }
}

// The PNG of stored blocks: a picture of more than one block's bytes
// (65,535) reads back as its pixels, its blocks chained and the last marked.
TEST(PageIcon, StoredPngOfSeveralBlocksReadsBackAsItsPixels) {
  for (const int side : {1, 32, 150}) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side) * side * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
    const std::vector<std::uint8_t> png = page_icon::stored_png(rgb.data(), side, side);
    int width = 0, height = 0;
    std::vector<std::uint8_t> back;
    std::string error;
    ASSERT_TRUE(media::read_png_rgb_memory(png.data(), png.size(), width, height, back, &error, 1 << 20))
        << side << ": " << error;
    EXPECT_EQ(width, side);
    EXPECT_EQ(height, side);
    EXPECT_EQ(back, rgb) << side;
    // Raw rows and filter bytes, five bytes of header a block, zlib's two and four.
    const std::size_t raw = (static_cast<std::size_t>(side) * 3 + 1) * side;
    const std::size_t blocks = (raw + 65534) / 65535;
    EXPECT_EQ(png.size(), 8 + 25 + (12 + 2 + 5 * blocks + raw + 4) + 12) << side;
  }
}

}  // namespace
