// The run-time's string: a length byte and up to 255 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc {

struct String255 {
  std::uint8_t length = 0;
  std::array<char, 255> text{};  // character j (from 1) is text[j - 1]

  constexpr String255() = default;
  constexpr String255(std::string_view s) {  // NOLINT: implicit like a string literal
    length = static_cast<std::uint8_t>(s.size() > 255 ? 255 : s.size());
    for (std::size_t i = 0; i < length; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text.data(), length}; }
  // Character j, counted from 1.
  constexpr char operator[](std::size_t j) const { return text[j - 1]; }
};

}  // namespace pc
