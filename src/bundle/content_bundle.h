// The content bundle: the five things a board's show carries (the picture,
// the crunched screen, the music module, the thirteen advertisement lines
// and the handle) in one binary block, exactly as the show reads them. The
// web page carries it as data beside its WebAssembly and loads it before the
// show starts, so that one WebAssembly serves every board.
//
// Layout (every number little-endian):
//
//   offset  size  what
//   0       8     the magic "BBSTROCB"
//   8       4     the version, 2
//   12            five sections in this order, each a 4-byte tag, a 4-byte
//                 payload length and the payload:
//     "PICT"  the picture block as Picture holds it: exactly 64,778 bytes,
//             RIX3 (header, 768-byte 6-bit palette, 64,000 pixels)
//     "SCRN"  the crunched screen as CrunchedScreen holds it, 1 to 65,535
//             bytes; its length is CrunchedScreenLength
//     "MODL"  the module's kind and the module: a length byte n (1 to
//             kLongestModuleKind) and n characters, the kind's extension in
//             lower case (music/module_kinds.h: "hsc", "rad", ...), then
//             the module as MusicModule holds it, whose length is the
//             staging count (kMusicModuleSize)
//     "LINE"  the 13 advertisement lines, AdLines[0] to [12], each a length
//             byte and that many characters
//     "HNDL"  the handle's 8 characters: HandleHead is the first four,
//             HandleSeparator the fifth, HandleTail the last three
//   nothing follows the last section.
//
// A bundle of version 1, as the pages made before the kinds carry, is read
// too: the same, but its MODL payload is an HSC-Tracker module alone.
//
// The reader takes a bundle only when each block passes the check the build
// gives it: the picture 320x200 RIX3 with a 6-bit palette, entry 0 black and
// no pixel of index 1 to 7; the screen decodes inside its 50 rows (a board's
// limits: 80 columns, rows 0 to 40, blink allowed); the module's kind is one
// the show carries and the module one its player plays (module_faults); the
// lines are printable ASCII of at most
// 12 characters, the handle 8 printable ASCII characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "music/module_kinds.h"

namespace content {

constexpr char kBundleMagic[8] = {'B', 'B', 'S', 'T', 'R', 'O', 'C', 'B'};
constexpr std::uint32_t kBundleVersion = 2;
// The oldest version the reader still reads.
constexpr std::uint32_t kBundleOldestVersion = 1;
constexpr std::size_t kBundleHeaderSize = 12;        // magic and version
constexpr std::size_t kBundleSectionHeaderSize = 8;  // tag and length
constexpr int kBundleSections = 5;
// The sections' tags, in their order.
constexpr std::array<std::string_view, kBundleSections> kBundleTags = {"PICT", "SCRN", "MODL", "LINE", "HNDL"};
// The id of the page's element that carries the bundle as base64 text (a
// <script type="application/octet-stream">); web/build/constants.mjs hands
// it to the page's script and the splice.
constexpr std::string_view kBundleElementId = "bbstro-content";
// The longest crunched screen: its length is 16 bits.
constexpr std::size_t kLargestBundleScreen = 65535;
// The longest extension a module's kind may have in the MODL section.
constexpr std::size_t kLongestModuleKind = 8;

// A read bundle's blocks, pointing into the bundle's bytes.
struct ContentView {
  const std::uint8_t* picture = nullptr;
  std::size_t picture_size = 0;
  const std::uint8_t* screen = nullptr;
  std::size_t screen_size = 0;
  const std::uint8_t* module = nullptr;
  std::size_t module_size = 0;
  const ModuleKind* module_kind = nullptr;  // in module_kinds(); HSC in a version 1 bundle
  std::array<std::string_view, 13> lines{};
  std::string_view handle;
};

// Reads a bundle and checks every block in it. On a fault returns false with
// one line saying what is wrong (for instance "the picture: pixel (3, 0) uses
// index 5", "truncated: the module's section runs past the end").
bool read_content_bundle(const std::uint8_t* bytes, std::size_t size, ContentView& content, std::string& error);

}  // namespace content
