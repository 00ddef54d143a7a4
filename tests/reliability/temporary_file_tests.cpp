// The temporary module file where the disk or the folder is against it: a
// folder the program may not write to, a disk that fills up, and a "Nah"
// that is already there (someone else's file, a symbolic link, a directory,
// a leftover of an earlier run). Each run is made in a child process, so a
// case can lower the file size limit or give up root's rights on its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "probe_host.h"

namespace fs = std::filesystem;
using namespace reliability;

namespace {

const std::string kPrecious = "someone else's notes\n";

void write_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a run in a child process reports back.
struct ChildRun {
  int code = -1;
  bool music = false;
  bool graphics = false;
  bool notes_off = false;
  std::string console;
};

struct Limits {
  bool unprivileged = false;  // run as nobody when the tests run as root
  rlim_t largest_file = RLIM_INFINITY;
};

// Runs the show with two keys in folder, in a forked child under limits.
ChildRun run_in_child(const fs::path& folder, const Limits& limits) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (limits.largest_file != RLIM_INFINITY) {
      // Past the limit a write fails with EFBIG, as on a full disk, once
      // the signal the kernel sends for it is ignored.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit r{limits.largest_file, limits.largest_file};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(90);
    }
    if (limits.unprivileged && ::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(91);
    }
    ProbeHost host;
    host.add(key_at(10));
    host.add(key_at(20, '\r', pc::scan::kEnter));
    const int code = host.run(folder);
    const std::string report = std::to_string(code) + " " + (host.any_music() ? "1" : "0") + " " +
                               (host.first_in_mode(19) >= 0 ? "1" : "0") + " " + (host.all_notes_off() ? "1" : "0") +
                               "\n" + host.console;
    std::size_t at = 0;
    while (at < report.size()) {
      const ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
  ChildRun r;
  int music = 0, graphics = 0, notes_off = 0, used = 0;
  if (std::sscanf(report.c_str(), "%d %d %d %d\n%n", &r.code, &music, &graphics, &notes_off, &used) != 4) {
    ADD_FAILURE() << "no report from the child: " << report;
    return r;
  }
  r.music = music != 0;
  r.graphics = graphics != 0;
  r.notes_off = notes_off != 0;
  r.console = report.substr(static_cast<std::size_t>(used));
  return r;
}

struct StartCase {
  const char* name;
  void (*prepare)(const fs::path& folder);
  Limits limits;
  int code;                       // the program's exit code
  std::vector<std::string> left;  // the folder's listing at the end
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const StartCase kStartCases[] = {
    // clang-format off
    {"read_only_folder", [](const fs::path& f) { fs::permissions(f, fs::perms(0555)); }, {true, RLIM_INFINITY}, 5, {}},
    // The disk takes 4 KiB of the module's 9,653 bytes; the part written is
    // erased again.
    {"full_disk", [](const fs::path&) {}, {false, 4096}, 101, {}},
    {"someone_elses_file", [](const fs::path& f) { write_bytes(f / "Nah", kPrecious); }, {}, 5, {"Nah"}},
    {"someone_elses_file_of_the_modules_size",
     [](const fs::path& f) { write_bytes(f / "Nah", std::string(kMusicModuleSize, 'x')); }, {}, 5, {"Nah"}},
    {"someone_elses_file_in_lower_case", [](const fs::path& f) { write_bytes(f / "nah", kPrecious); }, {}, 5, {"nah"}},
    {"read_only_file_of_ours",
     [](const fs::path& f) {
       write_bytes(f / "Nah", std::string(reinterpret_cast<const char*>(MusicModule), kMusicModuleSize));
       fs::permissions(f / "Nah", fs::perms(0444));
     },
     {true, RLIM_INFINITY}, 5, {"Nah"}},
    {"link_to_a_file",
     [](const fs::path& f) {
       write_bytes(f / "precious", kPrecious);
       fs::create_symlink(f / "precious", f / "Nah");
     },
     {}, 5, {"Nah", "precious"}},
    {"link_to_our_module",
     [](const fs::path& f) {
       write_bytes(f / "precious", std::string(reinterpret_cast<const char*>(MusicModule), kMusicModuleSize));
       fs::create_symlink(f / "precious", f / "Nah");
     },
     {}, 5, {"Nah", "precious"}},
    {"dangling_link", [](const fs::path& f) { fs::create_symlink(f / "nowhere", f / "Nah"); }, {}, 5, {"Nah"}},
    {"link_to_a_directory",
     [](const fs::path& f) {
       fs::create_directory(f / "sub");
       fs::create_symlink(f / "sub", f / "Nah");
     },
     {}, 5, {"Nah", "sub"}},
    {"directory",
     [](const fs::path& f) {
       fs::create_directory(f / "Nah");
       write_bytes(f / "Nah" / "precious", kPrecious);
     },
     {}, 5, {"Nah"}},
    // A leftover of an earlier run that was killed: the same bytes as the
    // module, written over and erased as usual.
    {"leftover_of_ours",
     [](const fs::path& f) {
       write_bytes(f / "Nah", std::string(reinterpret_cast<const char*>(MusicModule), kMusicModuleSize));
     },
     {}, 0, {}},
    // clang-format on
};

class TemporaryFileAtTheStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(TemporaryFileAtTheStart, EndsWithItsRunTimeErrorAndLeavesWhatWasThere) {
  const StartCase& c = GetParam();
  ScratchFolder dos;
  c.prepare(dos.path);
  // What was there before, byte for byte, and where links pointed.
  std::vector<std::pair<fs::path, std::string>> before;
  for (const auto& e : fs::recursive_directory_iterator(dos.path)) {
    if (e.is_symlink()) {
      before.emplace_back(e.path(), "link to " + fs::read_symlink(e.path()).string());
    } else if (e.is_regular_file()) {
      before.emplace_back(e.path(), read_bytes(e.path()));
    }
  }

  const ChildRun r = run_in_child(dos.path, c.limits);
  fs::permissions(dos.path, fs::perms(0755));

  EXPECT_EQ(r.code, c.code) << r.console;
  EXPECT_EQ(listing(dos.path), c.left);
  // What is still there is as it was (the listing says what must be there).
  for (const auto& [path, was] : before) {
    if (!fs::exists(fs::symlink_status(path))) continue;
    const std::string now = fs::is_symlink(path) ? "link to " + fs::read_symlink(path).string() : read_bytes(path);
    EXPECT_TRUE(now == was) << path << " was changed";
  }
  EXPECT_TRUE(r.notes_off);
  if (c.code != 0) {
    EXPECT_EQ(r.console.substr(0, 8), "BLa BLa ");
    char message[32];
    std::snprintf(message, sizeof message, "Runtime error %03d at ", c.code);
    EXPECT_NE(r.console.find(message), std::string::npos) << r.console;
    EXPECT_FALSE(r.graphics) << "the run ends before the graphics";
    EXPECT_FALSE(r.music);
  } else {
    EXPECT_TRUE(r.graphics);
    EXPECT_TRUE(r.music);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryFileAtTheStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

}  // namespace
