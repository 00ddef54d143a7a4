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
// closing ends it).
void bbstro_main();

// The closing: text screen, credits, music stopped, exit code 0.
[[noreturn]] void closing_credits();
