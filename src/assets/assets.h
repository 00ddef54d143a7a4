// The blocks carried in the program: generated at build time from assets/
// by the tools in tools/, and addressed at fixed offsets, never parsed.
//
// In the web build (BBSTRO_LOADED_CONTENT) the page carries them as data
// beside its WebAssembly, in a content bundle (bundle/content_bundle.h),
// which a loader checks and copies into storage before the show starts
// (assets/loaded_content.h): the show reads the same names, read-only, and
// kMusicModuleSize and kMusicModuleKind are the loaded module's length and
// kind there.
#pragma once

#include <cstdint>
#include <string_view>

#ifndef BBSTRO_LOADED_CONTENT
#include "assets/music_module_size.h"
#endif
#include "platform/pascal_string.h"

// Storage for the off-screen frame; FrameBuffer is its first 64,000 bytes.
alignas(16) extern std::uint8_t FrameBlock[64016];
// Program start: FrameBlock all zero.
void reset_frame_block();

// The picture in the RIX3 layout: "RIX3", width, height, palette type AFh,
// storage type 0, the 768-byte 6-bit palette at offset 10, the 64,000 pixels
// at offset 778.
constexpr unsigned kPicturePaletteOffset = 10;
constexpr unsigned kPicturePixelsOffset = 778;
constexpr unsigned kPictureBlockSize = 64778;

#ifndef BBSTRO_LOADED_CONTENT

alignas(16) extern const std::uint8_t Picture[kPictureBlockSize];

// The music module; the staging writes exactly kMusicModuleSize bytes, the
// module's length, which the build takes from the module it carries (9,653
// for ours). Its kind, kMusicModuleKind, is the extension of the music file
// it came from ("hsc" for ours; music/carried_module.h gives its
// ModuleKind).
alignas(16) extern const std::uint8_t MusicModule[kMusicModuleSize];

// The crunched text screen and the length the scroller passes to the decoder.
extern const std::uint8_t CrunchedScreen[];
extern const std::uint16_t CrunchedScreenLength;

// The thirteen advertisement lines, entries 1 to 13 at AdLines[0] to [12].
extern const pc::String255 AdLines[13];

// The author's handle, kept in pieces apart from one another: its first four
// characters, its fifth and its last three. The closing assembles it.
extern const char HandleHead[5];    // four characters and a terminating 0
extern const char HandleSeparator;  // one character
extern const char HandleTail[4];    // three characters and a terminating 0

#else  // BBSTRO_LOADED_CONTENT: the same blocks, filled in from the page's bundle

// The most a loaded module or crunched screen may hold: their lengths are
// 16 bits.
constexpr unsigned kLoadedBlockCapacity = 0xFFFF;

extern const std::uint8_t (&Picture)[kPictureBlockSize];
extern const std::uint8_t (&MusicModule)[kLoadedBlockCapacity];
extern const unsigned& kMusicModuleSize;
extern const std::string_view& kMusicModuleKind;
extern const std::uint8_t (&CrunchedScreen)[kLoadedBlockCapacity];
extern const std::uint16_t& CrunchedScreenLength;
extern const pc::String255 (&AdLines)[13];
extern const char (&HandleHead)[5];
extern const char& HandleSeparator;
extern const char (&HandleTail)[4];

#endif
