// The web build's storage behind the carried blocks (assets.h, with
// BBSTRO_LOADED_CONTENT): the content loader (bundle/content_loader.h)
// writes it once, before the show starts; the show reads it through the
// read-only names of assets.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/assets.h"

namespace loaded {

alignas(16) extern std::uint8_t picture[kPictureBlockSize];
alignas(16) extern std::uint8_t module[kLoadedBlockCapacity];
extern unsigned module_size;
extern std::string_view module_kind;  // an extension of music/module_kinds.h, "" until loaded
extern std::uint8_t screen[kLoadedBlockCapacity];
extern std::uint16_t screen_size;
extern pc::String255 ad_lines[13];
extern char handle_head[5];
extern char handle_separator;
extern char handle_tail[4];

}  // namespace loaded
