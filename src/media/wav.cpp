// WAV writing by hand (RIFF, PCM), with no library: the web build has it too.
#include "media/wav.h"

#include <cstring>

namespace media {
namespace {

void put_le(std::uint8_t* p, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, int sample_rate, int channels) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  channels_ = channels;
  samples_ = 0;
  std::uint8_t h[44] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);
  put_le(h + 20, 1, 2);  // PCM
  put_le(h + 22, static_cast<std::uint32_t>(channels), 2);
  put_le(h + 24, static_cast<std::uint32_t>(sample_rate), 4);
  put_le(h + 28, static_cast<std::uint32_t>(sample_rate * channels * 2), 4);
  put_le(h + 32, static_cast<std::uint32_t>(channels * 2), 2);
  put_le(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
}

void WavWriter::write(const std::int16_t* samples, std::size_t count) {
  if (!file_ || count == 0) return;
  // WAV is little-endian, like every machine this builds for.
  std::fwrite(samples, sizeof(std::int16_t), count, file_);
  samples_ += count;
}

bool WavWriter::close() {
  if (!file_) return true;
  std::uint64_t data_bytes = samples_ * 2;
  std::uint8_t b[4];
  bool ok = true;
  put_le(b, static_cast<std::uint32_t>(36 + data_bytes), 4);
  ok &= std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(b, 1, 4, file_) == 4;
  put_le(b, static_cast<std::uint32_t>(data_bytes), 4);
  ok &= std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(b, 1, 4, file_) == 4;
  ok &= std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

}  // namespace media
