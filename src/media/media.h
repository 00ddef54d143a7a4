// Writing pictures and sound to files: PNG through libpng, WAV by hand.
// Used by the capture host and by the content tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace media {

// An 8-bit indexed PNG; palette holds 256 entries of 8-bit red, green, blue.
// Returns false (with a message in error) when the file cannot be written.
bool write_indexed_png(const std::string& path, int width, int height, const std::uint8_t* pixels,
                       const std::uint8_t* palette_rgb, std::string* error = nullptr);

// An 8-bit RGB PNG, three bytes a pixel.
bool write_rgb_png(const std::string& path, int width, int height, const std::uint8_t* rgb,
                   std::string* error = nullptr);

// Reads a PNG as 8-bit RGB (any colour type; alpha is dropped).
bool read_png_rgb(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb,
                  std::string* error = nullptr);

// Reads a PNG held in memory as 8-bit RGB, composited on black where it is
// transparent. A picture of more than max_pixels pixels is refused before its
// pixels are decoded, so that a small file claiming a huge size costs nothing.
bool read_png_rgb_memory(const void* data, std::size_t size, int& width, int& height, std::vector<std::uint8_t>& rgb,
                         std::string* error, std::uint64_t max_pixels);

// A 16-bit PCM WAV file written as it goes: the header's sizes are filled in
// at close.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, int sample_rate, int channels);
  void write(const std::int16_t* samples, std::size_t count);  // count samples (all channels)
  bool close();
  std::uint64_t samples_written() const { return samples_; }

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t samples_ = 0;
  int channels_ = 1;
};

}  // namespace media
