// The kind of the music module the show carries (assets.h: MusicModule,
// kMusicModuleKind), for the player that plays it once it is staged and
// loaded: compiled in for a native build, the loaded bundle's in the web
// build.
#pragma once

#include "music/module_kinds.h"

// The kind of MusicModule: HSC-Tracker for ours. A kind the table does not
// have (nothing loaded yet) is taken as HSC-Tracker, the show's own.
const ModuleKind& music_module_kind();
