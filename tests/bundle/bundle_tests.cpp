// The content bundle: the writer's bundle read back gives the very blocks the
// show carries, the build's bundle is that bundle, a module of another kind
// comes back with its kind, a bundle of version 1 (an HSC-Tracker module
// alone in its MODL section) is still read, and every kind of damage (to
// its frame or to a block in it) is refused with a line saying what.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "bundle/content_bundle.h"
#include "content/bundle.h"
#include "support/test_files.h"
#include "support/tiny_modules.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The blocks the show carries, as the writer takes them.
content::ContentBlocks carried_blocks() {
  content::ContentBlocks blocks;
  // The sizeof here needs Picture to be an array. The screen and the module go by their length
  // constants instead, as their storage may hold zeros beyond the block.
  blocks.picture.assign(Picture, Picture + sizeof Picture);
  blocks.screen.assign(CrunchedScreen, CrunchedScreen + CrunchedScreenLength);
  blocks.module.assign(MusicModule, MusicModule + kMusicModuleSize);
  blocks.module_kind = std::string(kMusicModuleKind);
  for (const auto& line : AdLines) blocks.lines.emplace_back(line.view());
  // Four characters, the separator and three more make the 8 that a handle must have.
  blocks.handle = std::string(HandleHead) + HandleSeparator + HandleTail;
  return blocks;
}

// The same with an HSC-Tracker module, for the cases that damage one: the
// carried module when it is one (ours), else the example board's.
content::ContentBlocks hsc_blocks() {
  content::ContentBlocks blocks = carried_blocks();
  // The damage cases write to fixed offsets of an HSC-Tracker module and expect that player's
  // messages, so a carried module of another kind can't serve them.
  if (kMusicModuleKind != kHscKind) {
    const std::string hsc = test_files::read_file(EXAMPLE_HSC);
    blocks.module.assign(hsc.begin(), hsc.end());
    blocks.module_kind = std::string(kHscKind);
  }
  return blocks;
}

// Copies the range into a vector, so that EXPECT_EQ compares contents where two bare pointers
// would compare addresses.
Bytes span(const std::uint8_t* p, std::size_t n) { return Bytes(p, p + n); }

// The view holds these blocks.
void expect_blocks(const content::ContentView& view, const content::ContentBlocks& blocks) {
  EXPECT_EQ(span(view.picture, view.picture_size), blocks.picture);
  EXPECT_EQ(span(view.screen, view.screen_size), blocks.screen);
  EXPECT_EQ(span(view.module, view.module_size), blocks.module);
  // Guards the dereference below. A fatal failure leaves only this helper, so the lines and the
  // handle go unchecked while the calling test runs on.
  ASSERT_NE(view.module_kind, nullptr);
  EXPECT_EQ(view.module_kind->extension, blocks.module_kind);
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(view.lines[i], blocks.lines[i]) << "line " << i + 1;
  EXPECT_EQ(view.handle, blocks.handle);
}

void expect_carried(const content::ContentView& view) {
  // Compared with the carried arrays directly, so this check doesn't rest on carried_blocks()
  // having copied the module rightly.
  EXPECT_EQ(span(view.module, view.module_size), span(MusicModule, kMusicModuleSize));
  expect_blocks(view, carried_blocks());
}

TEST(ContentBundle, WriterThenReaderGivesTheCarriedBlocks) {
  const Bytes bundle = content::make_content_bundle(carried_blocks());
  content::ContentView view;
  std::string error;
  // Fatal, because after a refusal the view holds no blocks to compare.
  ASSERT_TRUE(content::read_content_bundle(bundle.data(), bundle.size(), view, error)) << error;
  expect_carried(view);
  // The views point into the bundle itself: nothing is copied.
  EXPECT_GE(view.picture, bundle.data());
  // The picture is the first section and the module the third, so these two bounds hold the first
  // and the last of the three byte blocks inside the bundle.
  EXPECT_LE(view.module + view.module_size, bundle.data() + bundle.size());
}

TEST(ContentBundle, LayoutIsTheDocumentedOne) {
  const Bytes bundle = content::make_content_bundle(carried_blocks());
  ASSERT_GE(bundle.size(), 12u);
  EXPECT_EQ(std::string(bundle.begin(), bundle.begin() + 8), "BBSTROCB");
  // The version is a little-endian 32-bit number at offset 8, right after the eight magic bytes;
  // the first section's header follows at offset 12.
  EXPECT_EQ(bundle[8] | bundle[9] << 8 | bundle[10] << 16 | bundle[11] << 24, 2);
  // Tags and little-endian lengths in their order, ending at the end; the
  // module's section starts with its kind ("hsc" for ours) after its
  // length byte.
  std::size_t at = 12;
  const std::size_t kind = kMusicModuleKind.size();
  // Payload lengths in section order: picture, screen, module, lines, handle. The 0 is only a
  // place holder, as the lines' section is measured by walking it. The module's counts its kind's
  // length byte and the kind: for "hsc" that is 4 more than the module.
  const std::size_t lengths[] = {sizeof Picture, CrunchedScreenLength, 1 + kind + kMusicModuleSize, 0, 8};
  for (int s = 0; s < 5; ++s) {
    // Each header is 8 bytes, a four-letter tag and a 32-bit length, and must lie wholly inside
    // the bundle before it is read.
    ASSERT_LE(at + 8, bundle.size());
    EXPECT_EQ(std::string(bundle.begin() + at, bundle.begin() + at + 4), content::kBundleTags[s]);
    const std::size_t n = bundle[at + 4] | bundle[at + 5] << 8 | bundle[at + 6] << 16 | bundle[at + 7] << 24;
    if (s == 2) {
      EXPECT_EQ(n, lengths[s]);
      EXPECT_EQ(bundle[at + 8], kind);
      // With "hsc" the payload begins 3, h, s, c: the length byte is at at + 8, the kind at at + 9
      // and the module's first byte at at + 12.
      EXPECT_EQ(std::string(bundle.begin() + at + 9, bundle.begin() + at + 9 + kind), kMusicModuleKind);
      EXPECT_EQ(span(&bundle[at + 9 + kind], kMusicModuleSize), span(MusicModule, kMusicModuleSize));
    } else if (s != 3) {
      EXPECT_EQ(n, lengths[s]) << content::kBundleTags[s];
    } else {
      // Thirteen length-prefixed lines.
      std::size_t line_at = at + 8, count = 0;
      while (line_at < at + 8 + n) line_at += 1 + bundle[line_at], ++count;
      EXPECT_EQ(count, 13u);
      // The walk must land exactly on the section's end. A last line with too large a length byte
      // would step past it and still give a count of 13.
      EXPECT_EQ(line_at, at + 8 + n);
      EXPECT_EQ(bundle[at + 8], AdLines[0].length);
    }
    // Steps over the header and payload to the next header; after the handle this must be the
    // bundle's size, so nothing trails the last section.
    at += 8 + n;
  }
  EXPECT_EQ(at, bundle.size());
}

TEST(ContentBundle, TheBuildsBundleIsTheWritersOfTheCarriedBlocks) {
  std::ifstream in(BBSTRO_BUILT_BUNDLE, std::ios::binary);
  // Stops with the path when the bundle can't be opened, which would otherwise show up as a
  // mismatch against an empty file.
  ASSERT_TRUE(in) << BBSTRO_BUILT_BUNDLE;
  // The extra parentheses around the first argument make this a variable; without them the line
  // would declare a function.
  const Bytes built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Whole-file equality: a change to the writer or to a carried block fails here until the bundle
  // is built again.
  EXPECT_EQ(built, content::make_content_bundle(carried_blocks()));
  content::ContentView view;
  std::string error;
  ASSERT_TRUE(content::read_content_bundle(built.data(), built.size(), view, error)) << error;
  expect_carried(view);
}

// Offsets of the sections' headers in the carried blocks' bundle.
std::size_t section_at(const Bytes& bundle, int section) {
  // Starts after magic and version and hops from header to header. The picture is section 0 at 12;
  // its 64778 bytes put the screen's header at 12 + 8 + 64778 = 64798. The lengths passed over are
  // taken as they stand, so call this before damaging a section ahead of the wanted one.
  std::size_t at = 12;
  for (int s = 0; s < section; ++s)
    at += 8 + (bundle[at + 4] | bundle[at + 5] << 8 | bundle[at + 6] << 16 | std::size_t{bundle[at + 7]} << 24);
  return at;
}

void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  // Lowest byte first, over four bytes that must already exist. 64779 is 0xFD0B and is stored as
  // 0B FD 00 00.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The same blocks as a bundle of version 1 writes them: the module's
// section holds the module alone.
Bytes as_version_1(Bytes bundle) {
  const std::size_t at = section_at(bundle, 2);
  // The bytes to drop: the length byte and the kind it counts, 1 + 3 = 4 for "hsc".
  const std::size_t kind = 1 + bundle[at + 8];
  const std::size_t n = bundle[at + 4] | bundle[at + 5] << 8 | bundle[at + 6] << 16 |
                        std::size_t{bundle[at + 7]} << 24;
  bundle.erase(bundle.begin() + static_cast<std::ptrdiff_t>(at + 8),
               bundle.begin() + static_cast<std::ptrdiff_t>(at + 8 + kind));
  // The length must shrink by as much as the payload did, or the reader would look for the lines'
  // header that many bytes too late.
  set_u32(bundle, at + 4, static_cast<std::uint32_t>(n - kind));
  // The version is what tells the reader that no kind precedes the module.
  set_u32(bundle, 8, 1);
  return bundle;
}

// The module's section holding `payload` instead.
void set_module_section(Bytes& b, const Bytes& payload) {
  // The sections after the module move along with the new payload, and only this one's length is
  // rewritten, so the frame stays whole and the reader gets as far as the payload. An empty
  // payload leaves a section of length 0.
  const std::size_t at = section_at(b, 2);
  const std::size_t n = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | std::size_t{b[at + 7]} << 24;
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(at + 8), b.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(at + 8), payload.begin(), payload.end());
  set_u32(b, at + 4, static_cast<std::uint32_t>(payload.size()));
}

Bytes imf_bytes() {
  const std::string imf = tiny_modules::imf();
  return Bytes(imf.begin(), imf.end());
}

// One way to damage a bundle and the refusal it must bring. Either function may be left empty, and
// a case may use both, as the version 1 ones do. Use the blocks where the writer passes the fault
// on; the bytes are for frame damage and for what the writer itself refuses, such as a kind of 9
// characters.
struct BadBundle {
  const char* name;
  // Either changes the blocks before writing, or the written bytes.
  std::function<void(content::ContentBlocks&)> blocks;
  std::function<void(Bytes&)> bytes;
  const char* line;  // what the refusal says (a part of it)
};

std::vector<BadBundle> bad_bundles() {
  using B = content::ContentBlocks;
  // Picture offsets count from a 10-byte header and 256 palette entries of 3 bytes, so pixels
  // start at 10 + 768 = 778 and pixel (3, 2) is at 778 + 320 * 2 + 3. A picture section one byte
  // too long swallows the S of SCRN, so the next tag doesn't match. The module length 0xFFFFFFF0
  // would, added to its offset in 32 bits, wrap round to a place inside the bundle.
  return {
      // clang-format off
      {"empty", {}, [](Bytes& b) { b.clear(); }, "not a content bundle (it does not start with BBSTROCB)"},
      {"wrong magic", {}, [](Bytes& b) { b[7] = 'X'; }, "not a content bundle"},
      {"a page's text", {}, [](Bytes& b) { b.assign({'<', 'h', 't', 'm', 'l', '>', ' ', ' ', ' '}); },
       "not a content bundle"},
      {"cut in the header", {}, [](Bytes& b) { b.resize(10); }, "truncated: the bundle ends inside its header"},
      {"version 3", {}, [](Bytes& b) { b[8] = 3; }, "a content bundle of version 3, not 1 to 2"},
      {"version 0", {}, [](Bytes& b) { b[8] = 0; }, "a content bundle of version 0, not 1 to 2"},
      {"only the header", {}, [](Bytes& b) { b.resize(12); },
       "truncated: the bundle ends before the picture's section"},
      {"cut in the picture", {}, [](Bytes& b) { b.resize(5000); },
       "truncated: the picture's section runs past the end"},
      {"cut in the last section", {}, [](Bytes& b) { b.pop_back(); },
       "truncated: the handle's section runs past the end"},
      {"cut before the module", {}, [](Bytes& b) { b.resize(section_at(b, 2) + 3); },
       "truncated: the bundle ends before the module's section"},
      {"a byte after the end", {}, [](Bytes& b) { b.push_back(0); }, "1 byte after the last section"},
      {"sections swapped", {}, [](Bytes& b) { std::memcpy(&b[section_at(b, 1)], "MODL", 4); },
       "section 2 is not SCRN (the screen)"},
      {"module section too long", {}, [](Bytes& b) { set_u32(b, section_at(b, 2) + 4, 0xFFFFFFF0u); },
       "truncated: the module's section runs past the end"},
      {"picture section one byte long", {}, [](Bytes& b) { set_u32(b, section_at(b, 0) + 4, 64779); },
       "section 2 is not SCRN"},
      {"picture of 100 bytes", [](B& c) { c.picture.resize(100); }, {}, "the picture: picture is 100 bytes, not 64778"},
      {"picture with index 5", [](B& c) { c.picture[778 + 320 * 2 + 3] = 5; }, {},
       "the picture: pixel (3, 2) uses index 5"},
      {"picture with index 1", [](B& c) { c.picture[778 + 64000 - 1] = 1; }, {},
       "the picture: pixel (319, 199) uses index 1"},
      {"picture not RIX3", [](B& c) { c.picture[3] = '2'; }, {}, "the picture: magic is not RIX3"},
      {"picture entry 0 not black", [](B& c) { c.picture[10 + 1] = 9; }, {}, "the picture: palette entry 0 is not black"},
      {"picture palette above 63", [](B& c) { c.picture[10 + 3 * 200] = 64; }, {},
       "the picture: palette entry 200 has a component above 63"},
      {"empty screen", [](B& c) { c.screen.clear(); }, {}, "the screen: 0 bytes, not 1 to 65535"},
      {"screen of 49 rows", [](B& c) { c.screen.pop_back(); }, {}, "the screen: meets 49 line codes, not 50"},
      {"screen cut in a run", [](B& c) { c.screen.push_back(25); }, {}, "the screen: the block ends inside a space run"},
      {"screen row of 81 cells", [](B& c) { c.screen.insert(c.screen.begin(), {26, 80, 'x'}); }, {},
       "the screen: row 0 is"},
      {"screen writing below row 40",
       [](B& c) {
         // The last line code comes off and goes back on after the x. The screen still has its 50
         // codes, so the count passes, and the x, written after 49 of them, stands in row 49,
         // below the limit.
         c.screen.pop_back();
         c.screen.push_back('x');
         c.screen.push_back(24);
       },
       {}, "the screen: writes cells below row 40"},
      {"module cut short", [](B& c) { c.module.resize(1000); }, {},
       "the module: music.hsc: module is 1000 bytes, not 2739 to 59188"},
      {"module pattern note out of range", [](B& c) { c.module[1587] = 100; }, {}, "the module: music.hsc: "},
      {"module cut short in a version 1 bundle", [](B& c) { c.module.resize(1000); },
       [](Bytes& b) { b = as_version_1(b); }, "the module: music.hsc: module is 1000 bytes"},
      {"an IMF song in a version 1 bundle", [](B& c) { c.module = imf_bytes(); },
       [](Bytes& b) { b = as_version_1(b); }, "the module: music.hsc: module is "},
      {"an HSC-Tracker module said to be a rad", [](B& c) { c.module_kind = "rad"; }, {},
       "the module: music.rad: is not a module AdPlug's Reality AdLib Tracker player loads"},
      {"an IMF song said to be an hsc", [](B& c) { c.module = imf_bytes(); }, {}, "the module: music.hsc: "},
      {"a kind none carries", [](B& c) { c.module_kind = "mod"; }, {},
       "the module: the kind \"mod\" is none the show carries (adlib, dro, hsc, "},
      {"a kind in capitals", [](B& c) { c.module_kind = "HSC"; }, {},
       "the module: its kind holds character 72, not a lower-case letter or digit"},
      {"a kind with a dot", [](B& c) { c.module_kind = ".hsc"; }, {},
       "the module: its kind holds character 46, not a lower-case letter or digit"},
      {"an empty kind", [](B& c) { c.module_kind = ""; }, {}, "the module: a kind of 0 characters, not 1 to 8"},
      {"a kind of 9 characters", {}, [](Bytes& b) { set_module_section(b, {9, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}); },
       "the module: a kind of 9 characters, not 1 to 8"},
      {"a module section without its kind", {}, [](Bytes& b) { set_module_section(b, {}); },
       "the module: its section holds no kind"},
      {"a kind cut off", {}, [](Bytes& b) { set_module_section(b, {3, 'h', 's'}); },
       "truncated: the module's kind runs past its section"},
      {"12 lines", [](B& c) { c.lines.pop_back(); }, {}, "the lines: 12 lines, not 13"},
      {"14 lines", [](B& c) { c.lines.push_back("MORE"); }, {}, "the lines: more than 13 lines"},
      {"a line of 13 characters", [](B& c) { c.lines[2] = "1234567890123"; }, {},
       "the lines: line 3: 13 characters, more than 12: a longer line runs off the screen"},
      {"a line with a tab", [](B& c) { c.lines[0] = "BBS\tBBS"; }, {},
       "the lines: line 1: character 9 is not printable ASCII (32 to 126)"},
      {"a line with a byte above 126", [](B& c) { c.lines[12] = "\xB0\xB1"; }, {},
       "the lines: line 13: character 176 is not printable ASCII"},
      {"a line running past its section", {},
       [](Bytes& b) { b[section_at(b, 3) + 8] = 200; }, "the lines: line 1 runs past its section"},
      {"handle of 7 characters", [](B& c) { c.handle = "TiDE/iN"; }, {}, "the handle: 7 characters, not 8"},
      {"handle with a line break", [](B& c) { c.handle = "TiDE/iN\n"; }, {},
       "the handle: character 10 is not printable ASCII (32 to 126)"},
      // clang-format on
  };
}

TEST(ContentBundle, DamagedBundlesAreRefusedWithTheirLine) {
  for (const BadBundle& bad : bad_bundles()) {
    // Fresh blocks for each case, so one case's damage doesn't reach the next.
    content::ContentBlocks blocks = hsc_blocks();
    // Calling an empty std::function throws, hence the tests here and below. The order matters
    // too: blocks are changed before the writer runs, bytes after it.
    if (bad.blocks) bad.blocks(blocks);
    Bytes bundle = content::make_content_bundle(blocks);
    if (bad.bytes) bad.bytes(bundle);
    content::ContentView view;
    view.picture = bundle.data();  // the reader clears what it gives back
    std::string error;
    EXPECT_FALSE(content::read_content_bundle(bundle.data(), bundle.size(), view, error)) << bad.name;
    // Only a part has to match, so a case can leave out the numbers or the player's own wording at
    // the end of a message.
    EXPECT_NE(error.find(bad.line), std::string::npos) << bad.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << bad.name << ": one line";
    EXPECT_EQ(view.picture, nullptr) << bad.name;
  }
}

TEST(ContentBundle, ABoardsLimitsAreTakenWhereOursAreNarrower) {
  // An 80-cell row with a blink toggle (an ANSI screen's) passes; so do
  // blank lines and a line of exactly 12 characters.
  content::ContentBlocks blocks = carried_blocks();
  // 27 toggles blink, and 26, 79, 'x' writes 79 + 1 = 80 cells, a full row; the bad case with 80
  // there makes 81.
  blocks.screen = {27, 26, 79, 'x', 27};
  // Appends 50 line codes, the number the reader asks for.
  blocks.screen.resize(blocks.screen.size() + 50, 24);
  blocks.lines[4] = "";
  blocks.lines[5] = "123456789012";
  // Eight characters, the backslash counting once. The spaces at its start must come back too: the
  // reader doesn't trim a handle.
  blocks.handle = "  #  ' \\";
  const Bytes bundle = content::make_content_bundle(blocks);
  content::ContentView view;
  std::string error;
  EXPECT_TRUE(content::read_content_bundle(bundle.data(), bundle.size(), view, error)) << error;
  EXPECT_EQ(view.lines[4], "");
  EXPECT_EQ(view.handle, "  #  ' \\");
}

// A page made before the kinds carries a bundle of version 1: it reads as
// the same blocks, its module an HSC-Tracker one.
TEST(ContentBundle, AVersion1BundleIsReadAsAnHscModule) {
  // A version 1 bundle has no place for a kind and is read as HSC-Tracker, so the blocks must hold
  // such a module whatever the show carries.
  const content::ContentBlocks blocks = hsc_blocks();
  const Bytes bundle = as_version_1(content::make_content_bundle(blocks));
  // Makes sure that the old layout is what gets read; a bundle left at version 2 would test the
  // wrong path.
  ASSERT_EQ(bundle[8], 1);
  content::ContentView view;
  std::string error;
  ASSERT_TRUE(content::read_content_bundle(bundle.data(), bundle.size(), view, error)) << error;
  expect_blocks(view, blocks);
  // From the module's header to the lines' header lie 8 header bytes and the module, with no room
  // for a kind.
  EXPECT_EQ(section_at(bundle, 3) - section_at(bundle, 2), 8 + blocks.module.size()) << "the module alone";
}

// A module of another kind goes through the writer and the reader with its
// kind, byte for byte: the kind is the one of the table.
TEST(ContentBundle, AModuleOfAnotherKindComesBackWithItsKind) {
  // The same song bytes go under two kinds, so the kind that comes back must be the one written in
  // the section and not one worked out from the song.
  for (const char* extension : {"imf", "wlf"}) {
    content::ContentBlocks blocks = carried_blocks();
    blocks.module = imf_bytes();
    blocks.module_kind = extension;
    const Bytes bundle = content::make_content_bundle(blocks);
    content::ContentView view;
    std::string error;
    ASSERT_TRUE(content::read_content_bundle(bundle.data(), bundle.size(), view, error))
        << extension << ": " << error;
    // Compares pointers: the view must refer to the table's own entry, not to an equal copy.
    EXPECT_EQ(view.module_kind, find_module_kind(extension));
    EXPECT_EQ(span(view.module, view.module_size), blocks.module);
    // Writing the same blocks again must give the same bytes, which the comparison with the
    // build's bundle also relies on.
    EXPECT_EQ(content::make_content_bundle(blocks), bundle);
  }
}

TEST(ContentBundleWriter, AKindLongerThanItsSectionTakesIsRefused) {
  content::ContentBlocks blocks = carried_blocks();
  // Nine characters, one over the limit of 8. The writer throws here, so the reader's own check of
  // this length is tested by patching bytes in the table above.
  blocks.module_kind = "abcdefghi";
  EXPECT_THROW(content::make_content_bundle(blocks), std::length_error);
}

TEST(ContentBundleWriter, ALineLongerThanItsLengthByteIsRefused) {
  content::ContentBlocks blocks = carried_blocks();
  // One length byte counts to 255, so 256 can't be stored. A line of 13 characters is written
  // without complaint and is left for the reader to refuse.
  blocks.lines[0] = std::string(256, 'x');
  EXPECT_THROW(content::make_content_bundle(blocks), std::length_error);
}

}  // namespace
