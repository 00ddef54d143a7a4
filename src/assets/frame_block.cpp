// The storage behind FrameBuffer: carried in the program, written every frame.
#include "assets/assets.h"

#include <cstring>

alignas(16) std::uint8_t FrameBlock[64016];  // FrameBuffer is its first 64,000 bytes

void reset_frame_block() { std::memset(FrameBlock, 0, sizeof FrameBlock); }
