// DOS and the language run-time's file, heap and exit services, on real
// files in the current directory.
//
// Every file operation leaves a status (the run-time's IOResult): 0 for
// success, else a DOS error number (2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 100 disk read error, 101 disk
// write error, 103 file not open, 150 disk is write-protected). The caller
// checks it with check_io() (the automatic check after each operation) or
// reads and clears it with io_result().
//
// File names are matched without regard to case, as DOS does: opening "nah"
// finds a file "Nah".
#pragma once

#include <cstdint>
#include <string>

#include "platform/call_site.h"

namespace pc {

// A text file: characters go through a 128-character buffer that is written
// to the file whenever it fills and at the close.
struct TextFile {
  std::string name;
  int handle = -1;
  std::uint8_t buffer[128] = {};
  std::uint16_t buffered = 0;
};

// An untyped file with record size 1.
struct UntypedFile {
  std::string name;
  int handle = -1;
};

void assign(TextFile& f, const std::string& name);
void assign(UntypedFile& f, const std::string& name);

// Creates (or truncates) a text file for writing. A file of the same name in
// another case is the same file. A symbolic link is not followed (error 5).
void rewrite(TextFile& f);
// Creates a text file for writing only when no file of that name (in any
// case) exists; error 5 otherwise. For files that must not replace another's.
void rewrite_new(TextFile& f);
void write_char(TextFile& f, std::uint8_t ch);
void close(TextFile& f);

// Opens an existing file for reading and writing (DOS access mode 2).
void reset(UntypedFile& f);
// File size in records of one byte (32 bits; callers keep what they need).
std::uint32_t file_size(UntypedFile& f);
// Reads exactly n bytes at the current position; error 100 when fewer come.
void block_read(UntypedFile& f, void* dst, std::uint32_t n);
void close(UntypedFile& f);

void erase(TextFile& f);
void erase(UntypedFile& f);

// Reads and clears the status of the last file operation.
int io_result();
// The run-time's automatic status check: a non-zero status ends the program
// through the run-time error exit with that number.
void check_io(CallSite where = CallSite::here());

// Heap blocks. allocate ends the program with run-time error 203 when the
// heap has no block of that size; release of a null block does nothing.
void* heap_allocate(std::uint32_t n, CallSite where = CallSite::here());
void heap_release(void* p, std::uint32_t n);
std::uint32_t heap_bytes_in_use();

// Exit procedures run, most recent first, whenever the program ends: the
// normal end, a run-time error, a Ctrl-Break stop, or a stop asked by the
// host (window closed, signal). Each runs once.
using ExitProcedure = void (*)();
void add_exit_procedure(ExitProcedure proc);

// Ends the program with the exit code (DOS function 4Ch). Never returns.
[[noreturn]] void terminate(int exit_code);

// The run-time error exit: writes "Runtime error NNN at SSSS:OOOO." and a
// line end through DOS direct console output and ends the program with
// the error number as exit code. Never returns.
[[noreturn]] void run_time_error(int number, CallSite where = CallSite::here());

// Thrown to end the program; the hosts catch it in run_program.
struct ProgramEnd {
  int exit_code;
};

}  // namespace pc
