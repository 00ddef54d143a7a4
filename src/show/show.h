// The program's entry and its show sequence: start-up chatter, music,
// graphics show, closing.
#pragma once

#include "gfx/palette.h"
#include "music/module_staging.h"

// The start-up copy of the picture's palette.
extern Palette PicturePalette;
// The music module's record, from load module to release module.
extern ModuleRecord MusicRecord;

// The program: runs on the current machine, never returns normally (the
// closing ends it). It starts from reset_show_state.
void bbstro_main();

// Puts every module-level variable of the show to its program-start value,
// as loading the program does: zero for each that is not an initialised
// constant. Module by module, from the lowest layer up; it touches no part
// of the machine, so a second run in one process starts as the first did.
void reset_show_state();

// The closing: text screen, credits, music stopped, exit code 0.
[[noreturn]] void closing_credits();
