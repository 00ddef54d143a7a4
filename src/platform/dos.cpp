// DOS files on real files in the current directory (names matched without
// regard to case), the heap, exit procedures, termination and the run-time
// error exit.
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/console.h"
#include "platform/machine.h"

namespace pc {
namespace {

// DOS error numbers for the host's errno values.
int dos_error(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EEXIST:
    case ETXTBSY:
      return 5;
    case EROFS:
      return 150;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    default:
      return fallback;
  }
}

DosState& dos() { return current_machine().dos; }

// Records a failure unless an earlier one is still unchecked.
void fail(int number) {
  if (dos().io_status == 0) dos().io_status = number;
}

bool pending_error() { return dos().io_status != 0; }

// The disk takes time: each operation lets machine time pass, as a hard disk
// of the day did, so the start-up chatter is on the screen while the module
// is staged (and a Ctrl-Break typed then is seen).
void disk_time(MachineTime t) {
  if (t > 0) current_machine().advance_to(current_machine().now + t);
}
constexpr MachineTime kDiskOpen = 3 * kNanosPerMilli;   // create, open, erase
constexpr MachineTime kDiskWrite = 1 * kNanosPerMilli;  // one buffer of up to 128 bytes
constexpr MachineTime kDiskClose = 2 * kNanosPerMilli;
constexpr MachineTime kDiskReadPerKiB = 1 * kNanosPerMilli;

// The path of a file in the current directory: an existing entry whose name
// matches without regard to case (an exact match first), or else the name
// as given.
std::string resolve(const std::string& name, bool* exists = nullptr) {
  const std::string& dir = dos().directory;
  std::string exact = dir + "/" + name;
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) {
    if (exists) *exists = true;
    return exact;
  }
  if (exists) *exists = false;
  if (name.find('/') != std::string::npos) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return exact;
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  if (found.empty()) return exact;
  if (exists) *exists = true;
  return found;
}

bool write_all(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void flush(TextFile& f) {
  if (f.buffered == 0) return;
  if (!write_all(f.handle, f.buffer, f.buffered)) fail(101);
  f.buffered = 0;
  disk_time(kDiskWrite);
}

// Opens path with flags, never through a symbolic link, and only as a plain
// file: anything else (a directory, a device, a pipe) is refused as access
// denied. The descriptor, or -1 with the DOS error noted (otherwise_error
// where errno has no closer DOS number).
int open_regular(const std::string& path, int flags, int otherwise_error) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail(dos_error(errno, otherwise_error));
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(5);
    return -1;
  }
  return fd;
}

void open_for_writing(TextFile& f, int extra_flags) {
  if (pending_error()) return;
  if (f.handle >= 0) close(f);
  bool exists = false;
  std::string path = resolve(f.name, &exists);
  if ((extra_flags & O_EXCL) && exists) {
    fail(5);
    return;
  }
  const int fd = open_regular(path, O_WRONLY | O_CREAT | extra_flags, 5);
  if (fd < 0) return;
  f.handle = fd;
  f.buffered = 0;
  disk_time(kDiskOpen);
}

void erase_name(const std::string& name) {
  if (pending_error()) return;
  bool exists = false;
  std::string path = resolve(name, &exists);
  if (!exists) {
    fail(2);
    return;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fail(5);
    return;
  }
  if (::unlink(path.c_str()) != 0) fail(dos_error(errno, 5));
  disk_time(kDiskOpen);
}

}  // namespace

void assign(TextFile& f, const std::string& name) { f.name = name; }
void assign(UntypedFile& f, const std::string& name) { f.name = name; }

void rewrite(TextFile& f) { open_for_writing(f, O_TRUNC); }

void rewrite_new(TextFile& f) { open_for_writing(f, O_EXCL); }

void write_char(TextFile& f, std::uint8_t ch) {
  if (pending_error()) return;
  if (f.handle < 0) {
    fail(105);  // file not open for output
    return;
  }
  f.buffer[f.buffered++] = ch;
  if (f.buffered == sizeof f.buffer) flush(f);
}

void close(TextFile& f) {
  if (f.handle < 0) {
    fail(103);
    return;
  }
  if (!pending_error()) flush(f);
  f.buffered = 0;
  if (::close(f.handle) != 0) fail(dos_error(errno, 101));
  f.handle = -1;
  disk_time(kDiskClose);
}

void reset(UntypedFile& f) {
  if (pending_error()) return;
  if (f.handle >= 0) close(f);
  std::string path = resolve(f.name);
  const int fd = open_regular(path, O_RDWR, 2);
  if (fd < 0) return;
  f.handle = fd;
  disk_time(kDiskOpen);
}

std::uint32_t file_size(UntypedFile& f) {
  if (pending_error()) return 0;
  if (f.handle < 0) {
    fail(103);
    return 0;
  }
  struct stat st;
  if (fstat(f.handle, &st) != 0) {
    fail(dos_error(errno, 100));
    return 0;
  }
  return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
}

void block_read(UntypedFile& f, void* dst, std::uint32_t n) {
  if (pending_error()) return;
  if (f.handle < 0) {
    fail(103);
    return;
  }
  auto* p = static_cast<std::uint8_t*>(dst);
  std::uint32_t got = 0;
  while (got < n) {
    ssize_t r = ::read(f.handle, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::uint32_t>(r);
  }
  if (got < n) fail(100);
  disk_time(kDiskReadPerKiB * (1 + got / 1024));
}

void close(UntypedFile& f) {
  if (f.handle < 0) {
    fail(103);
    return;
  }
  if (::close(f.handle) != 0) fail(dos_error(errno, 5));
  f.handle = -1;
  disk_time(kDiskClose);
}

void erase(TextFile& f) {
  if (f.handle >= 0) {
    ::close(f.handle);
    f.handle = -1;
  }
  erase_name(f.name);
}

void erase(UntypedFile& f) {
  if (f.handle >= 0) {
    ::close(f.handle);
    f.handle = -1;
  }
  erase_name(f.name);
}

int io_result() {
  int s = dos().io_status;
  dos().io_status = 0;
  return s;
}

void check_io(CallSite where) {
  int s = io_result();
  if (s != 0) run_time_error(s, where);
}

void* heap_allocate(std::uint32_t n, CallSite where) {
  if (n == 0) return nullptr;
  DosState& d = dos();
  if (n > d.heap_limit - d.heap_in_use) run_time_error(203, where);
  void* p = ::operator new(n, std::nothrow);
  if (!p) run_time_error(203, where);
  d.heap_in_use += n;
  d.heap_blocks[p] = n;
  return p;
}

void heap_release(void* p, std::uint32_t n) {
  if (!p || n == 0) return;
  DosState& d = dos();
  auto block = d.heap_blocks.find(p);
  if (block == d.heap_blocks.end()) return;  // not a block of this heap
  d.heap_in_use -= block->second;
  d.heap_blocks.erase(block);
  ::operator delete(p);
}

std::uint32_t heap_bytes_in_use() { return dos().heap_in_use; }

void add_exit_procedure(ExitProcedure proc) { dos().exit_procedures.push_back(proc); }

void terminate(int exit_code) { throw ProgramEnd{exit_code}; }

void run_time_error(int number, CallSite where) {
  ErrorLocation at = error_location(where);
  char message[64];
  std::snprintf(message, sizeof message, "Runtime error %03d at %04X:%04X.\r\n", number & 0xFFFF, at.segment,
                at.offset);
  write_dos_direct(message);
  terminate(number);
}

}  // namespace pc
