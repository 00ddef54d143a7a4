// The music player's three calls: start (code 0), stop (code 2) and fade out
// (code 3). The player plays HSC-Tracker modules on the FM chip at ports
// 388h/389h from the BIOS timer tick (interrupt 1Ch) between start and stop.
#pragma once

#include <cstdint>

// Starts the module at `module` (the program's own module, of the staging's
// length): stops first if playing, resets the chip, saves the interrupt 1Ch
// vector and installs the tick handler, plays from the beginning; the
// handler plays each tick itself (the show starts the player with polling
// 0: it has no polling mode, nor code 1 to play noted ticks). exclusive 1:
// the handler keeps the tick to itself; otherwise it passes each tick on to
// the saved vector.
void start_music(const std::uint8_t* module, std::uint8_t exclusive);
// The same for a module of `size` bytes (a loaded block's Size). A block
// that playable_hsc_module refuses is not played: the player stays idle.
void start_music(const std::uint8_t* module, std::uint16_t size, std::uint8_t exclusive);
// If playing: puts the saved tick vector back, writes 0 to FM registers
// 20h-DFh, becomes idle. If idle: nothing.
void stop_music();
// From the next tick the volume drops one step a tick for 63 ticks while the
// music goes on.
void fade_out_music();
bool music_playing();

// Program start: idle, no saved tick vector, no fade, the chip's copy of
// its registers all zero. Touches no port: the machine is not the player's.
void reset_music_player_state();
