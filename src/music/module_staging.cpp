// The module's way to the heap: written to "Nah" with the console chatter,
// read back into a heap block, and the temporary file's clean-up at any end
// of the program.
#include "music/module_staging.h"

#include <cstdint>
#include <string>

#include "assets/assets.h"
#include "base/loop_counter.h"
#include "platform/console.h"
#include "platform/dos.h"

pc::TextFile TempFile;
const std::uint8_t* MusicModuleAddress = nullptr;

namespace {

// This run created "Nah" and has not erased it yet.
bool TempFileMade = false;

// The largest file the record's 16-bit Size can describe.
constexpr std::uint32_t kLargestModule = 0xFFFF;

// Runs at every end of the program: a "Nah" this run made and did not erase
// (a run-time error or a Ctrl-Break during the chatter, a stop from the
// host) is erased before the program returns to DOS.
void erase_temp_file_at_exit() {
  if (!TempFileMade) return;
  pc::io_result();  // an earlier unchecked failure must not block the erase
  pc::erase(TempFile);
  pc::io_result();
  TempFileMade = false;
}

// True when the open untyped file holds exactly the module's bytes: a
// leftover of an earlier run, which may be written over.
bool holds_the_module(pc::UntypedFile& file) {
  std::uint32_t size = pc::file_size(file);
  pc::check_io();
  if (size != kMusicModuleSize) return false;
  std::uint8_t chunk[512];
  for (std::uint32_t at = 0; at < size; at += sizeof chunk) {
    std::uint32_t n = size - at < sizeof chunk ? size - at : sizeof chunk;
    pc::block_read(file, chunk, n);
    pc::check_io();
    for (std::uint32_t i = 0; i < n; ++i) {
      if (chunk[i] != MusicModuleAddress[at + i]) return false;
    }
  }
  return true;
}

// Runs a create of TempFile. The file counts as this run's from before the
// call: a stop from the host during the disk's time after the create must
// still see it erased. A create that failed made nothing of ours (a file
// that appeared meanwhile is someone else's).
void create_ours(void (*create)()) {
  TempFileMade = true;
  create();
  const int status = pc::io_result();
  if (status != 0) {
    TempFileMade = false;
    pc::run_time_error(status);
  }
}

// Creates TempFile. A file of that name (in any case) that is not a leftover
// of ours is never replaced: the run ends with run-time error 5 and the file
// stays as it was. A symbolic link is not followed (error 5 as well).
void create_temp_file() {
  pc::UntypedFile existing;
  pc::assign(existing, "Nah");
  pc::reset(existing);
  int status = pc::io_result();
  if (status == 2) {
    // Nothing of that name: create it, failing if one appears meanwhile.
    create_ours([] { pc::rewrite_new(TempFile); });
    return;
  }
  if (status != 0) pc::run_time_error(status);  // a link, a directory, a file we may not open
  bool ours = holds_the_module(existing);
  pc::close(existing);
  pc::check_io();
  if (!ours) pc::run_time_error(5);
  create_ours([] { pc::rewrite(TempFile); });
}

}  // namespace

void reset_staging_state() {
  TempFile = pc::TextFile{};
  MusicModuleAddress = nullptr;
  TempFileMade = false;
}

void stage_module() {
  pc::assign(TempFile, "Nah");
  pc::add_exit_procedure(erase_temp_file_at_exit);
  create_temp_file();
  for (LoopCounter = 0; LoopCounter <= kMusicModuleSize - 1; ++LoopCounter) {
    pc::write_char(TempFile, MusicModuleAddress[LoopCounter]);
    pc::check_io();
    if (pc::random_n(40) == 1) pc::write_string("BLa ");
  }
  pc::close(TempFile);
  pc::check_io();
}

void load_module(ModuleRecord& record) {
  pc::UntypedFile file;
  pc::assign(file, std::string(record.FileName.view()));
  pc::reset(file);
  if (pc::io_result() != 0) {
    record.Loaded = false;
    return;
  }
  std::uint32_t size = pc::file_size(file);
  pc::check_io();
  if (size == 0 || size > kLargestModule) {
    // Nothing the record can hold: no music, and the record keeps its block.
    record.Loaded = false;
    pc::close(file);
    pc::check_io();
    return;
  }
  record.Size = static_cast<std::uint16_t>(size);
  record.Data = static_cast<std::uint8_t*>(pc::heap_allocate(record.Size));
  pc::block_read(file, record.Data, record.Size);
  pc::check_io();
  record.Loaded = true;
  pc::close(file);
  pc::check_io();
}

void release_module(ModuleRecord& record) {
  record.Loaded = false;
  pc::heap_release(record.Data, record.Size);
  record.Size = 0;
}

void erase_temp_file() {
  if (!TempFileMade) return;
  pc::erase(TempFile);
  int status = pc::io_result();
  if (status != 0) pc::run_time_error(status);  // the exit procedure tries once more
  TempFileMade = false;
}
