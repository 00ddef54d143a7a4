// The music player's three calls: start (code 0), stop (code 2) and fade out
// (code 3). The player plays a module of any kind the show carries
// (music/module_kinds.h) on the FM chip at ports 388h/389h, between start
// and stop, at the rate its AdPlug player asks (getrefresh(), asked after
// the load and after every tick, since a module may change it):
//
//   divisor = clamp(round(1,193,182 / rate), 1, 65,536)
//
// for every rate down to 17.92 Hz (1/64 below the BIOS's). A slower rate
// (a long wait in a capture) takes n = ceil(1,193,182 / rate / 65,536)
// interrupts at divisor round(1,193,182 / rate / n) for each of the
// player's ticks, so its waits keep their length.
//
// At divisor 65,536, the BIOS's own rate (HSC-Tracker asks 18.2 Hz), it
// plays from the BIOS timer tick, interrupt 1Ch, and touches no timer port.
// At any other divisor it programs the timer chip's channel 0 to it (43h <-
// 36h, 40h <- low byte, 40h <- high byte), saves vector 08h and installs its
// own handler there, which plays one tick (on every nth interrupt for a
// slow rate), then adds the divisor to an accumulator and, each time the
// accumulator reaches 65,536, takes 65,536 off and passes the interrupt on
// to the saved 08h handler: the BIOS tick count and interrupt 1Ch stay at
// 18.2 Hz, as the music drivers of the day kept them. A rate change while playing reprograms the channel, from the
// end of the tick that asked it, moving between the two forms when the
// divisor moves to or from 65,536.
//
// The end of a song: the show keeps asking for ticks, and a module loops as
// its player loops it (HSC-Tracker, IMF and most trackers go on from their
// start by themselves, their update() saying "ended" from then on; RAW
// rewinds itself at its end mark, a pair FFh FFh). The players that stay at
// their last note instead (DOSBox's DRO, both versions, and a RAW capture
// without an end mark) are rewound when their update() has said "ended" for
// two ticks in a row: they say it only at their end.
//
// The FM chip has one register set: writes a player makes to a second chip
// (setchip(1), or registers above FFh) are dropped.
#pragma once

#include <cstdint>

struct ModuleKind;

// Starts the HSC-Tracker module at `module` (the program's own module, of
// the staging's length): stops first if playing, resets the chip, saves the
// interrupt 1Ch vector and installs the tick handler, plays from the
// beginning; the handler plays each tick itself (the show starts the player
// with polling 0: it has no polling mode, nor code 1 to play noted ticks).
// exclusive 1: the handler keeps the tick to itself; otherwise it passes
// each tick on to the saved vector.
void start_music(const std::uint8_t* module, std::uint8_t exclusive);
// The same for an HSC-Tracker module of `size` bytes (a loaded block's
// Size).
void start_music(const std::uint8_t* module, std::uint16_t size, std::uint8_t exclusive);
// The same for a module of the kind: a block that module_faults refuses (a
// file swapped in for the staged one) is not played, the player stays idle.
// exclusive concerns the 1Ch form only: the 08h form always passes the
// BIOS's share of the interrupts on.
void start_music(const std::uint8_t* module, std::uint16_t size, const ModuleKind& kind, std::uint8_t exclusive);
// If playing: puts back every vector it replaced and, if it programmed the
// timer chip, its divisor 65,536 (43h <- 36h, 40h <- 0, 40h <- 0); writes 0
// to FM registers 20h-DFh, becomes idle. If idle: nothing.
void stop_music();
// From the next BIOS tick the volume drops one step a BIOS tick (18.2 Hz,
// whatever the music's rate) for 63 ticks while the music goes on. A reset of the chip by the player itself (a
// rewind) keeps the fade; only start clears it.
void fade_out_music();
bool music_playing();

// Program start: idle, no saved tick vector, no fade, the chip's copy of
// its registers all zero. Touches no port: the machine is not the player's.
void reset_music_player_state();
