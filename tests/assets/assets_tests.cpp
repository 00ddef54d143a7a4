// The blocks the show carries: each one in its format, its content as the
// show needs it, and the facts on the text screen agreeing with AdLines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "content/dot_palette.h"
#include "content/picture.h"
#include "content/screen.h"
#include "content/tune.h"
#include "music/carried_module.h"
#include "music/module_check.h"
#include "textmode/crunched_screen.h"

namespace {

// The blocks are arrays of known size here, so sizeof gives their byte count; the copies can be
// compared with generated vectors.
std::vector<std::uint8_t> picture() { return {Picture, Picture + sizeof Picture}; }
std::vector<std::uint8_t> module() { return {MusicModule, MusicModule + sizeof MusicModule}; }
std::vector<std::uint8_t> screen() { return {CrunchedScreen, CrunchedScreen + CrunchedScreenLength}; }

// The decoded screen's rows as text (characters only) and its raw cells.
struct DecodedScreen {
  // Cells start at zero because the decoder writes nothing to cells the stream passes over;
  // row_empty relies on that.
  std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(kTextScreenSize, 0);
  DecodedScreen() { decode_crunched_screen(CrunchedScreen, cells.data(), CrunchedScreenLength, cells.size()); }
  // The result is 80 characters long, one from each even offset. Cells never written come out as
  // NUL, not as spaces, so callers that trim must strip both.
  std::string row_text(int row) const {
    std::string text;
    for (int column = 0; column < 80; ++column) text += static_cast<char>(cells[row * 160 + column * 2]);
    return text;
  }
  // Attributes count too: a row of typed spaces is not empty, since each holds 20h.
  bool row_empty(int row) const {
    return std::all_of(cells.begin() + row * 160, cells.begin() + row * 160 + 160,
                       [](std::uint8_t b) { return b == 0; });
  }
};

TEST(PictureBlock, IsTheSeededGeneratorsOutputInItsFormat) {
  EXPECT_TRUE(content::check_picture(picture()).empty());
  // The comparison is byte for byte, so a changed generator or seed needs the carried block
  // regenerated with it.
  EXPECT_EQ(content::generate_picture(BBSTRO_PICTURE_SEED), picture()) << "the picture is not reproducible";
}

TEST(PictureBlock, UsesThePaletteForGradientsAndIsNeitherFlatNorDark) {
  std::vector<int> used(256, 0);
  for (std::size_t i = 0; i < 64000; ++i) ++used[Picture[kPicturePixelsOffset + i]];
  // Over a hundred colours make the gradients; the entries that no pixel
  // takes are bright colours for the dots, which take every index.
  EXPECT_GE(std::count_if(used.begin(), used.end(), [](int n) { return n > 0; }), 128);
  const std::uint8_t black[3] = {0, 0, 0};
  // Entries 0 to 7 are exempt; an unused entry from 8 up must reach a contrast of 3 against black.
  for (int index = 8; index < 256; ++index) {
    if (used[index] != 0) continue;
    EXPECT_GE(content::contrast_ratio(&Picture[kPicturePaletteOffset + 3 * index], black), 3.0) << "entry " << index;
  }
  // The glow makes the upper middle the brightest part of the sky.
  const auto brightness = [](int x0, int y0) {
    double sum = 0;
    for (int y = y0; y < y0 + 20; ++y)
      for (int x = x0; x < x0 + 20; ++x) {
        // The pixel byte is a palette index and each entry takes three bytes. Pixel (150, 40) is
        // byte 40 * 320 + 150 = 12950 of the pixels.
        const std::uint8_t* rgb = &Picture[kPicturePaletteOffset + 3 * Picture[kPicturePixelsOffset + y * 320 + x]];
        sum += rgb[0] + rgb[1] + rgb[2];
      }
    return sum / 400;
  };
  EXPECT_GT(brightness(150, 40), 3 * brightness(10, 10));
  EXPECT_GT(brightness(150, 40), 3 * brightness(290, 10));
}

TEST(PictureBlock, MostDotPixelsStandOutFromThePictureBehindThem) {
  const std::vector<std::uint8_t> block(Picture, Picture + content::kPictureSize);
  EXPECT_GE(content::dot_readability(block, 3.0), 0.6);
}

TEST(CrunchedScreenBlock, DecodesInsideItsFiftyRowsUsingEveryKindOfCode) {
  const auto block = screen();
  for (const auto& fault : content::check_screen(block)) ADD_FAILURE() << fault;
  // Walk the codes so that run counts and characters are not taken as codes.
  bool foreground = false, background = false, space_run = false, character_run = false, blink = false;
  // Run operands are skipped by moving i past them. In 25, 4, 7 the 4 is a count (five spaces),
  // not a foreground code, and the walk goes on at 7.
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::uint8_t code = block[i];
    foreground |= code <= 15;
    background |= code >= 16 && code <= 23;
    blink |= code == 27;
    if (code == 25) space_run = true, i += 1;
    if (code == 26) character_run = true, i += 2;
  }
  EXPECT_TRUE(foreground && background && space_run && character_run);
  // Code 27 is the one kind that must not occur. Nothing else in the decoder sets attribute bit 7,
  // so no cell of the screen blinks.
  EXPECT_FALSE(blink);
}

TEST(CrunchedScreenBlock, ShowsTheAdvertisementWhereTheScrollerExpectsIt) {
  const DecodedScreen decoded;
  const std::string board(AdLines[0].view());
  EXPECT_NE(decoded.row_text(0).find(board), std::string::npos);
  EXPECT_NE(decoded.row_text(0).find("BBS"), std::string::npos);
  EXPECT_TRUE(decoded.row_empty(1));
  int block_cells = 0;
  // DBh to DFh are the block characters of code page 437. The casts matter where char is signed:
  // DBh would otherwise compare as -37.
  for (int row = 2; row <= 28; ++row)
    for (char c : decoded.row_text(row))
      block_cells += static_cast<std::uint8_t>(c) >= 0xDB && static_cast<std::uint8_t>(c) <= 0xDF;
  EXPECT_GT(block_cells, 300) << "the logo is drawn with block characters";
  EXPECT_FALSE(decoded.row_empty(27)) << "the artist's signature";
  for (int row = 31; row <= 40; ++row) {
    const std::string text = decoded.row_text(row);
    // The explicit length 2 keeps the NUL in the set; a plain literal would end before it and
    // unwritten cells would pass for text.
    const auto first = text.find_first_not_of(std::string(" \0", 2));
    const auto last = text.find_last_not_of(std::string(" \0", 2));
    // Stops the test here, as the margins below mean nothing without a first character.
    ASSERT_NE(first, std::string::npos) << "row " << row << " is empty";
    // Compares the left margin with the right one. Text in columns 29 to 49 has margins 29 and 30,
    // which passes: an odd length cannot be centred exactly in 80 columns.
    EXPECT_LE(std::abs(static_cast<int>(first) - static_cast<int>(79 - last)), 1)
        << "row " << row << " is not centred";
  }
  for (int row = 41; row < 50; ++row) EXPECT_TRUE(decoded.row_empty(row)) << "row " << row;
  std::string info;
  // Joining the ten rows lets the board's name and the dial-up lines stand in whichever of them
  // the layout puts them.
  for (int row = 31; row <= 40; ++row) info += decoded.row_text(row);
  EXPECT_NE(info.find(board), std::string::npos);
  EXPECT_NE(info.find(std::string(AdLines[11].view())), std::string::npos) << "the first dial-up line";
  EXPECT_NE(info.find(std::string(AdLines[12].view())), std::string::npos) << "the second dial-up line";
}

TEST(MusicModuleBlock, IsAnHscModuleAdPlugPlaysForOverAMinute) {
  for (const auto& fault : content::check_module(module())) ADD_FAILURE() << fault;
  // A module that does not load ends the test before its length is measured.
  ASSERT_TRUE(content::adplug_loads_module(module()));
  // 600 is the limit given to the measurement, so a result that reaches it counts as a song
  // without an end.
  const double seconds = content::module_seconds(module(), 600);
  EXPECT_GE(seconds, 60.0);
  EXPECT_LT(seconds, 600.0) << "the song never reaches its end to loop";
}

// Ours is an HSC-Tracker module; a board's of any kind is one its kind's
// player plays, by the one check.
TEST(MusicModuleBlock, OursIsAnHscModule) { EXPECT_EQ(kMusicModuleKind, kHscKind); }

TEST(MusicModuleBlock, PassesTheCheckOfItsKind) {
  // Compares addresses: both lookups must give the same kind object, not just an equal one.
  ASSERT_EQ(&music_module_kind(), find_module_kind(kMusicModuleKind));
  for (const auto& fault : module_faults(music_module_kind(), MusicModule, kMusicModuleSize))
    ADD_FAILURE() << "music." << kMusicModuleKind << ": " << fault;
}

TEST(MusicModuleBlock, SoundsNeitherSilentNorClipped) {
  constexpr int kRate = 49716;
  const auto samples = content::render_module(music_module_kind(), module(), kRate, 8.0);
  // Eight seconds at this rate are 397728 samples, one value per sample time. Stopping on a
  // mismatch also keeps an empty result from the division below.
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(8 * kRate));
  double sum = 0;
  int peak = 0, clipped = 0;
  for (std::int16_t s : samples) {
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    clipped += s == 32767 || s == -32768;
  }
  const double rms = std::sqrt(sum / samples.size());
  EXPECT_GT(rms, 500.0);
  // This bound is stricter than the clipping check; the count after it shows how many samples sit
  // at either end of the 16-bit range.
  EXPECT_LT(peak, 30000);
  EXPECT_EQ(clipped, 0);
}

TEST(AdLinesTable, HoldsThirteenPrintableLinesAndTwelveCharacterDialUps) {
  for (int i = 0; i < 13; ++i) {
    const auto& line = AdLines[i];
    EXPECT_GT(line.length, 0) << "entry " << i + 1;
    // Runs over the whole storage, not just the length, so that the bytes behind the text are
    // checked as well.
    for (std::size_t j = 0; j < line.text.size(); ++j) {
      const char c = line.text[j];
      if (j < line.length) EXPECT_TRUE(c >= 32 && c <= 126) << "entry " << i + 1 << " char " << j + 1;
      else ASSERT_EQ(c, 0) << "entry " << i + 1 << ": bytes behind the text are zero";
    }
  }
  EXPECT_EQ(AdLines[11].length, 12);
  EXPECT_EQ(AdLines[12].length, 12);
  EXPECT_NE(AdLines[11].view(), AdLines[12].view());
}

TEST(Handle, IsFourCharactersASeparatorAndThree) {
  // The closing types characters 1 to 4, then 5, then 6 to 8, with the fifth in another colour;
  // other lengths would move the separator out of its place.
  EXPECT_EQ(std::string(HandleHead).size(), 4u);
  EXPECT_EQ(std::string(HandleTail).size(), 3u);
  const std::string handle = std::string(HandleHead) + HandleSeparator + HandleTail;
  // The lower bound excludes the space, which AdLines may contain.
  for (char c : handle) EXPECT_TRUE(c > 32 && c <= 126) << handle;
  // The cast is needed because isalnum is undefined for negative values other than EOF.
  EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(HandleSeparator))) << "the fifth character separates";
}

}  // namespace
