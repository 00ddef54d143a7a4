// The music module's way from the program into a heap block: staged through
// the temporary file "Nah", loaded back, released at the end.
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "platform/pascal_string.h"

struct ModuleRecord {
  std::uint8_t* Data = nullptr;  // the heap block; nil before the first load
  std::uint16_t Size = 0;        // bytes in the block; 0 when nothing is held
  pc::String255 FileName;        // the file to load
  bool Loaded = false;           // the whole file was read into the block
};

// The temporary file, bound to "Nah".
extern pc::TextFile TempFile;
// The module's far address, set by the start-up to MusicModule.
extern const std::uint8_t* MusicModuleAddress;

// Program start: TempFile unbound and closed, MusicModuleAddress nil, no
// "Nah" made by this run.
void reset_staging_state();

void stage_module();
void load_module(ModuleRecord& record);
void release_module(ModuleRecord& record);
// Erases TempFile (with its status check); safe to call when this run made
// no file.
void erase_temp_file();
