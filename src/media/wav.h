// Writing sound to a WAV file, by hand: no library, so that every build has
// it (the web build too, which has no libpng).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace media {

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
