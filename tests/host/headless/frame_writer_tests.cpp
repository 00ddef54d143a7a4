// The capture's frame writer: the same PNG files as written in turn, for
// both modes and many frames at once, and the first failure kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/headless/frame_writer.h"
#include "media/media.h"
#include "platform/display.h"
#include "support/host_test_support.h"

namespace {

// Builds a frame wholly from n, so the same frame can be made again later for comparison.
// Multiples of 3 are in text mode 3 and the others in graphics mode 0x13, so a run of frames mixes
// both kinds.
std::unique_ptr<pc::DisplayState> frame(int n) {
  auto d = std::make_unique<pc::DisplayState>();
  d->mode = n % 3 == 0 ? 3 : 0x13;
  d->frame = static_cast<std::uint64_t>(n);
  for (std::size_t i = 0; i < d->pixels.size(); ++i)
    d->pixels[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < d->text.size(); ++i)
    d->text[i] = static_cast<std::uint8_t>(i + static_cast<std::size_t>(n));
  // Masking with 63 keeps each entry within the six bits of a VGA DAC colour.
  for (std::size_t i = 0; i < d->dac.size(); ++i)
    d->dac[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(n)) & 63);
  return d;
}

// The file as written directly, on this thread.
std::string written_in_turn(const std::filesystem::path& path, const pc::DisplayState& d) {
  if (pc::is_graphics_mode(d.mode)) {
    // 256 colours of three bytes each.
    std::uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = pc::dac_to_8bit(d.dac[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(media::write_indexed_png(path.string(), 320, 200, d.pixels.data(), palette, nullptr));
  } else {
    pc::RgbImage image;
    pc::render_text(d, image);
    EXPECT_TRUE(media::write_rgb_png(path.string(), image.width, image.height, image.rgb.data(), nullptr));
  }
  return host_test::read_file(path);
}

TEST(FrameWriter, WritesTheSameFilesAsWrittenInTurn) {
  const auto dir = host_test::fresh_folder();
  constexpr int kFrames = 40;  // many more than may wait at once
  {
    host::FrameWriter writer;
    // The frame is a temporary that dies at the end of this statement, so the writer must not
    // depend on it once write returns.
    for (int n = 0; n < kFrames; ++n) writer.write((dir / ("f" + std::to_string(n) + ".png")).string(), *frame(n));
    // finish comes before any file is read back, and an empty string means that nothing failed.
    EXPECT_EQ(writer.finish(), "");
  }
  for (int n = 0; n < kFrames; ++n) {
    SCOPED_TRACE(n);
    const std::string got = host_test::read_file(dir / ("f" + std::to_string(n) + ".png"));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got, written_in_turn(dir / "direct.png", *frame(n)));
  }
}

TEST(FrameWriter, KeepsTheFirstFailureAndWritesTheRest) {
  const auto dir = host_test::fresh_folder();
  host::FrameWriter writer;
  writer.write((dir / "a.png").string(), *frame(1));
  // The folder "missing" is never created, so this write cannot succeed. It stands between two
  // good ones to show that the later file is still written.
  writer.write((dir / "missing" / "b.png").string(), *frame(2));
  writer.write((dir / "c.png").string(), *frame(4));
  const std::string failure = writer.finish();
  EXPECT_NE(failure.find("b.png"), std::string::npos) << failure;
  EXPECT_EQ(writer.failure(), failure);
  EXPECT_TRUE(std::filesystem::exists(dir / "a.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "c.png"));
}

}  // namespace
