// What AdPlug's loader and player for a kind would be taken too far by,
// checked before the loader sees the module: the show's bounds are a second
// of work, 64 MB of memory and the module's own bytes. A kind whose player
// no check of the file's fields keeps inside them (found by fuzzing each
// kind against the system's library) is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "music/module_kinds.h"

// The reason the module's header would take its loader too far, in one line
// without the file's name; empty when the loader may have it.
std::string loader_fault(const ModuleKind& kind, const std::uint8_t* bytes, std::size_t size);
