// Small music modules of kinds other than HSC-Tracker, written byte by byte
// for the tests of a board's music of any kind. Plain C++.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace tiny_modules {

// An Apogee IMF song (music.imf): its data's length in bytes (16 bits,
// little-endian), then records of a register, a value and a 16-bit delay
// in ticks of 560 Hz, then a footer (AdPlug's player takes a song with a
// length only when something follows its data): Ctrl-Z and the title, the
// author and the remarks, each ending in NUL. One voice, channel 0, plays
// an arpeggio of eight notes up and down, each a quarter second, two
// seconds in all before it loops (the song ends, as the player counts it,
// with the last note's start, at 1.75 s: past the first second, in which
// the show's check refuses a song that stops).
inline std::string imf() {
  struct Record {
    std::uint8_t reg, value;
    std::uint16_t delay;
  };
  constexpr std::uint16_t kNote = 140;  // a quarter second
  const std::initializer_list<Record> records = {
      // clang-format off
      {0x01, 0x20, 0},                                   // waveform select on
      {0x20, 0x01, 0}, {0x40, 0x10, 0}, {0x60, 0xF4, 0}, {0x80, 0x77, 0},  // modulator
      {0x23, 0x01, 0}, {0x43, 0x00, 0}, {0x63, 0xF4, 0}, {0x83, 0x77, 0},  // carrier
      {0xC0, 0x06, 0},
      {0xA0, 0x57, 0}, {0xB0, 0x31, kNote}, {0xB0, 0x11, 0},   // C
      {0xA0, 0xE5, 0}, {0xB0, 0x31, kNote}, {0xB0, 0x11, 0},   // E
      {0xA0, 0x81, 0}, {0xB0, 0x32, kNote}, {0xB0, 0x12, 0},   // G
      {0xA0, 0x57, 0}, {0xB0, 0x35, kNote}, {0xB0, 0x15, 0},   // C an octave up
      {0xA0, 0x81, 0}, {0xB0, 0x32, kNote}, {0xB0, 0x12, 0},   // G
      {0xA0, 0xE5, 0}, {0xB0, 0x31, kNote}, {0xB0, 0x11, 0},   // E
      {0xA0, 0x57, 0}, {0xB0, 0x31, kNote}, {0xB0, 0x11, 0},   // C
      {0xA0, 0x57, 0}, {0xB0, 0x31, kNote}, {0xB0, 0x11, 0},   // C
      // clang-format on
  };
  std::string bytes;
  const std::size_t length = records.size() * 4;
  bytes += static_cast<char>(length & 0xFF);
  bytes += static_cast<char>(length >> 8);
  for (const Record& r : records) {
    bytes += static_cast<char>(r.reg);
    bytes += static_cast<char>(r.value);
    bytes += static_cast<char>(r.delay & 0xFF);
    bytes += static_cast<char>(r.delay >> 8);
  }
  bytes += '\x1a';
  for (const char* text : {"Arpeggio", "bbstro's tests", "eight notes"}) bytes.append(text, std::strlen(text) + 1);
  return bytes;
}

}  // namespace tiny_modules
