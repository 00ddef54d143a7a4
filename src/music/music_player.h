// The music player's three calls: start (code 0), stop (code 2) and fade out
// (code 3). The player plays HSC-Tracker modules on the FM chip at ports
// 388h/389h from the BIOS timer tick (interrupt 1Ch) between start and stop.
#pragma once

#include <cstdint>

void start_music(const std::uint8_t* module, std::uint8_t polling, std::uint8_t exclusive);
void stop_music();
void fade_out_music();
bool music_playing();
