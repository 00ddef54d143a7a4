// The storage of the loaded blocks and the read-only names the show reads
// them by. All zero until the loader fills it.
#include "assets/loaded_content.h"

namespace loaded {

alignas(16) std::uint8_t picture[kPictureBlockSize];
alignas(16) std::uint8_t module[kLoadedBlockCapacity];
unsigned module_size = 0;
std::string_view module_kind;
std::uint8_t screen[kLoadedBlockCapacity];
std::uint16_t screen_size = 0;
pc::String255 ad_lines[13];
char handle_head[5];
char handle_separator;
char handle_tail[4];

}  // namespace loaded

const std::uint8_t (&Picture)[kPictureBlockSize] = loaded::picture;
const std::uint8_t (&MusicModule)[kLoadedBlockCapacity] = loaded::module;
const unsigned& kMusicModuleSize = loaded::module_size;
const std::string_view& kMusicModuleKind = loaded::module_kind;
const std::uint8_t (&CrunchedScreen)[kLoadedBlockCapacity] = loaded::screen;
const std::uint16_t& CrunchedScreenLength = loaded::screen_size;
const pc::String255 (&AdLines)[13] = loaded::ad_lines;
const char (&HandleHead)[5] = loaded::handle_head;
const char& HandleSeparator = loaded::handle_separator;
const char (&HandleTail)[4] = loaded::handle_tail;
