// Sound out of the FM chip: the register writes that the machine stamps with
// machine time, applied to an emulated OPL at its 49,716 Hz rate, rendered to
// 16-bit PCM. Used by both hosts; it knows nothing of the machine.
#pragma once

#include <cstdint>
#include <memory>

class OplSynth {
 public:
  static constexpr int kRate = 49716;
  OplSynth();
  ~OplSynth();
  OplSynth(const OplSynth&) = delete;
  OplSynth& operator=(const OplSynth&) = delete;

  void reset();
  void write(std::uint8_t reg, std::uint8_t value);
  // Renders n mono samples (16-bit signed) into out.
  void render(std::int16_t* out, int n);

 private:
  struct Chip;
  std::unique_ptr<Chip> chip_;
};
