// The web build's content loader: a bundle it takes fills the carried
// blocks' storage exactly, read through the names the show reads; one it
// refuses leaves the storage as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "bundle/content_bundle.h"
#include "bundle/content_loader.h"
#include "content/bundle.h"
#include "music/carried_module.h"
#include "support/test_files.h"
#include "support/tiny_modules.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes built_bundle() {
  std::ifstream in(BBSTRO_BUILT_BUNDLE, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

content::ContentBlocks blocks_of(const Bytes& bundle) {
  content::ContentView view;
  std::string error;
  EXPECT_TRUE(content::read_content_bundle(bundle.data(), bundle.size(), view, error)) << error;
  content::ContentBlocks blocks;
  blocks.picture.assign(view.picture, view.picture + view.picture_size);
  blocks.screen.assign(view.screen, view.screen + view.screen_size);
  blocks.module.assign(view.module, view.module + view.module_size);
  blocks.module_kind = std::string(view.module_kind->extension);
  for (auto line : view.lines) blocks.lines.emplace_back(line);
  blocks.handle = std::string(view.handle);
  return blocks;
}

// The storage, read through the show's names, holds these blocks.
void expect_loaded(const content::ContentBlocks& blocks) {
  EXPECT_EQ(Bytes(Picture, Picture + sizeof Picture), blocks.picture);
  ASSERT_EQ(kMusicModuleSize, blocks.module.size());
  EXPECT_EQ(Bytes(MusicModule, MusicModule + kMusicModuleSize), blocks.module);
  EXPECT_EQ(kMusicModuleKind, blocks.module_kind);
  EXPECT_EQ(music_module_kind().extension, blocks.module_kind);
  // Beyond the module's length the storage is zero, whatever was there.
  for (std::size_t i = kMusicModuleSize; i < sizeof MusicModule; ++i) ASSERT_EQ(MusicModule[i], 0) << i;
  ASSERT_EQ(CrunchedScreenLength, blocks.screen.size());
  EXPECT_EQ(Bytes(CrunchedScreen, CrunchedScreen + CrunchedScreenLength), blocks.screen);
  for (std::size_t i = CrunchedScreenLength; i < sizeof CrunchedScreen; ++i) ASSERT_EQ(CrunchedScreen[i], 0) << i;
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(AdLines[i].view(), blocks.lines[i]) << "line " << i + 1;
  EXPECT_EQ(std::strlen(HandleHead), 4u);
  EXPECT_EQ(std::strlen(HandleTail), 3u);
  EXPECT_EQ(std::string(HandleHead) + HandleSeparator + HandleTail, blocks.handle);
}

TEST(ContentLoader, FillsTheCarriedBlocksFromTheBuildsBundle) {
  const Bytes bundle = built_bundle();
  ASSERT_FALSE(bundle.empty()) << BBSTRO_BUILT_BUNDLE;
  EXPECT_EQ(load_content_bundle(bundle.data(), bundle.size()), "");
  EXPECT_TRUE(content_loaded());
  expect_loaded(blocks_of(bundle));
}

TEST(ContentLoader, ASecondBundleReplacesTheFirstWhole) {
  const Bytes ours = built_bundle();
  ASSERT_EQ(load_content_bundle(ours.data(), ours.size()), "");
  // A board's: a shorter module and screen, other lines, another handle.
  content::ContentBlocks board = blocks_of(ours);
  // An HSC-Tracker module whatever ours is: the example board's, cut to
  // the header and one pattern.
  const std::string hsc = test_files::read_file(EXAMPLE_HSC);
  board.module.assign(hsc.begin(), hsc.end());
  board.module_kind = std::string(kHscKind);
  board.module.resize(1587 + 1152);                                  // the header and one pattern
  board.module[1536] = 0;                                            // the order plays pattern 0
  for (std::size_t i = 1537; i < 1587; ++i) board.module[i] = 0xFF;  // then ends
  board.screen.assign(50, 24);
  board.screen.insert(board.screen.begin(), {'H', 'i'});
  board.lines.assign(13, "");
  board.lines[0] = "NEW BOARD";
  board.handle = "ab-c d:e";
  const Bytes bundle = content::make_content_bundle(board);
  ASSERT_EQ(load_content_bundle(bundle.data(), bundle.size()), "");
  expect_loaded(board);
}

// A board's IMF song: the kind comes with it, and goes back to HSC-Tracker
// with our own bundle after it.
TEST(ContentLoader, TheModulesKindIsLoadedWithIt) {
  const Bytes ours = built_bundle();
  content::ContentBlocks board = blocks_of(ours);
  const std::string imf = tiny_modules::imf();
  board.module.assign(imf.begin(), imf.end());
  board.module_kind = "imf";
  const Bytes bundle = content::make_content_bundle(board);
  ASSERT_EQ(load_content_bundle(bundle.data(), bundle.size()), "");
  expect_loaded(board);
  EXPECT_EQ(&music_module_kind(), find_module_kind("imf"));
  ASSERT_EQ(load_content_bundle(ours.data(), ours.size()), "");
  EXPECT_EQ(music_module_kind().extension, blocks_of(ours).module_kind);
}

TEST(ContentLoader, ARefusedBundleLeavesTheStorageAsItWas) {
  const Bytes ours = built_bundle();
  ASSERT_EQ(load_content_bundle(ours.data(), ours.size()), "");
  content::ContentBlocks bad = blocks_of(ours);
  const content::ContentBlocks kept = bad;
  bad.lines.pop_back();
  bad.picture[10] = 1;  // and the rest changed too, so a partial copy would show
  bad.handle = "12345678";
  const Bytes bundle = content::make_content_bundle(bad);
  EXPECT_EQ(load_content_bundle(bundle.data(), bundle.size()), "the picture: palette entry 0 is not black");
  const Bytes cut(ours.begin(), ours.begin() + 40000);
  EXPECT_EQ(load_content_bundle(cut.data(), cut.size()), "truncated: the picture's section runs past the end");
  EXPECT_EQ(load_content_bundle(nullptr, 0), "not a content bundle (it does not start with BBSTROCB)");
  expect_loaded(kept);
}

}  // namespace
