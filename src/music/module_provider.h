// A module in memory as a file for AdPlug's loaders: every open gives a
// stream over the same bytes, read from the start, little-endian with IEEE
// floats as AdPlug's own file provider sets them. The player takes the
// show's module from its heap block through it, and the content tools and
// the fuzz targets take theirs from a buffer.
#pragma once

#include <adplug/fprovide.h>
#include <binstr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class ModuleInMemory : public CFileProvider {
 public:
  // bytes must outlive the provider and every stream it opens. With a name,
  // only that name opens: a player looking for a second file beside the
  // module (an instrument bank) finds none.
  ModuleInMemory(const std::uint8_t* bytes, std::size_t size, std::string name = {})
      : bytes_(bytes), size_(size), name_(std::move(name)) {}

  binistream* open(std::string filename) const override {
    if (!name_.empty() && filename != name_) return nullptr;
    // The stream only reads; it takes a plain pointer.
    auto* stream = new binisstream(const_cast<std::uint8_t*>(bytes_), static_cast<unsigned long>(size_));
    stream->setFlag(binio::BigEndian, false);
    stream->setFlag(binio::FloatIEEE);
    return stream;
  }
  void close(binistream* f) const override { delete f; }

 private:
  const std::uint8_t* bytes_;  // the module's first byte
  std::size_t size_;           // its length
  std::string name_;           // the one name that opens, or any when empty
};
