// The module-in-memory provider that the player, the content tools and the
// fuzz targets hand AdPlug's loaders: each open is a stream of its own over
// the block, from its first byte to its last, little-endian.
#include "music/module_provider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Everything a stream gives, a byte at a time, until it reports the end.
std::vector<std::uint8_t> read_all(binistream& in) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const auto b = in.readInt(1);
    if (in.error() & binio::Eof) return bytes;
    bytes.push_back(static_cast<std::uint8_t>(b));
  }
}

TEST(ModuleInMemory, EachOpenReadsTheWholeBlockFromItsStart) {
  const std::vector<std::uint8_t> block = {0x10, 0x00, 0xFF, 0x7F, 0x80, 0x01, 0x02};
  const ModuleInMemory file(block.data(), block.size());
  binistream* first = file.open("module.hsc");
  ASSERT_NE(first, nullptr);
  first->readInt(3);  // part of the way, as a loader that gives up
  binistream* second = file.open("module.hsc");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(read_all(*second), block);
  EXPECT_EQ(read_all(*first), std::vector<std::uint8_t>(block.begin() + 3, block.end()));
  file.close(first);
  file.close(second);
}

TEST(ModuleInMemory, WordsReadLittleEndianAndAnEmptyBlockEndsAtOnce) {
  const std::vector<std::uint8_t> block = {0x34, 0x12, 0x78, 0x56};
  const ModuleInMemory file(block.data(), block.size());
  binistream* in = file.open("module.hsc");
  EXPECT_EQ(in->readInt(2), 0x1234);
  EXPECT_EQ(in->readInt(2), 0x5678);
  file.close(in);

  const ModuleInMemory empty(block.data(), 0);
  binistream* none = empty.open("module.hsc");
  EXPECT_TRUE(read_all(*none).empty());
  empty.close(none);
}

}  // namespace
