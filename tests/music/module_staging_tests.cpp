// The module's staging through "Nah" and its loading: the file's bytes, the
// chatter, the record after each kind of load, and what happens to a "Nah"
// that this run did not make, or that it did make when the run ends early.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "music/module_staging.h"
#include "music/music_player.h"
#include "music_fixture.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace fs = std::filesystem;

namespace {

// The module the programs below stage, and their record.
std::vector<std::uint8_t> TestModule = make_test_module();
// At namespace scope because pc::run_program is handed plain functions without arguments, and the
// test needs the record again once the run has ended.
ModuleRecord TestRecord;

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The count includes ".", ".." and the descriptor opendir itself holds, so only the difference
// between two calls means anything.
int open_descriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

void stage_test_module() {
  MusicModuleAddress = TestModule.data();
  stage_module();
}

void stage_and_erase() {
  stage_test_module();
  erase_temp_file();
}

// Staging with a Ctrl-Break already typed: acted on at the first chatter.
void stage_after_ctrl_break() {
  pc::current_machine().note_ctrl_break();
  stage_test_module();
}

// Staged, loaded and started, then a failure before the erase.
void fail_after_music_started() {
  stage_test_module();
  // The record outlives a run, so it is cleared first; a repeat in the same process would
  // otherwise begin with the old address and size.
  TestRecord = ModuleRecord{};
  TestRecord.FileName = pc::String255("nah");
  load_module(TestRecord);
  start_music(TestRecord.Data, TestRecord.Size, 1);
  pc::run_time_error(101);
}

int TickHandlerCalls = 0;
void count_tick() { ++TickHandlerCalls; }

using StagingTest = MusicTest;

TEST_F(StagingTest, NahHoldsTheModuleByteForByteAndChatterFollowsEveryFortiethDrawOf1) {
  // These three bytes are the ones a text-mode write or read could change or stop at; without them
  // in the module, the byte-for-byte comparison would prove less.
  ASSERT_NE(std::find(TestModule.begin(), TestModule.end(), 0x0D), TestModule.end());
  ASSERT_NE(std::find(TestModule.begin(), TestModule.end(), 0x1A), TestModule.end());
  ASSERT_NE(std::find(TestModule.begin(), TestModule.end(), 0x00), TestModule.end());
  // Which byte was the last one written when each "BLa " began.
  std::vector<std::uintmax_t> chatter_after;
  // Bytes already on disk plus those still in TempFile's buffer are the count written so far; less
  // one, that is the last byte's index. The first chatter comes with two bytes written, so it
  // records 1.
  host.on_console = [&](char ch) {
    if (ch == 'B') chatter_after.push_back(fs::file_size(dir / "Nah") + TempFile.buffered - 1);
  };

  stage_test_module();

  EXPECT_EQ(read_file("Nah"), as_string(TestModule));
  EXPECT_EQ(host.console, repeated("BLa ", 260));
  ASSERT_EQ(chatter_after.size(), 260u);
  // The positions pin the sequence of draws and not just its rate: 260 chatters in 9,653 bytes is
  // about one in 37.
  EXPECT_EQ(std::vector<std::uintmax_t>(chatter_after.begin(), chatter_after.begin() + 6),
            (std::vector<std::uintmax_t>{1, 218, 293, 314, 317, 327}));
  EXPECT_EQ(chatter_after.back(), 9630u);
  erase_temp_file();
  EXPECT_TRUE(listing().empty());
}

TEST_F(StagingTest, LoadOnAMissingFileLeavesTheRecordAsItWas) {
  // Data and Size get marker values, an address that is not from the heap and a length of 77, so
  // that any write to the record on a failed load shows.
  std::uint8_t earlier[4];
  ModuleRecord record;
  record.Data = earlier;
  record.Size = 77;
  record.FileName = pc::String255("nah");
  record.Loaded = true;

  load_module(record);

  EXPECT_FALSE(record.Loaded);
  EXPECT_EQ(record.Data, earlier);
  EXPECT_EQ(record.Size, 77);
  EXPECT_EQ(pc::heap_bytes_in_use(), 0u);
  // The failed open must leave no I/O error pending for a later check to pick up.
  EXPECT_EQ(pc::io_result(), 0);
  EXPECT_TRUE(host.console.empty());
}

TEST_F(StagingTest, LoadFindsTheStagedNahUnderTheNameNahInLowerCase) {
  MusicModuleAddress = MusicModule;
  stage_module();
  ASSERT_EQ(listing(), std::vector<std::string>{"Nah"});
  ASSERT_FALSE(fs::exists(dir / "nah"));  // the folder tells the cases apart
  ModuleRecord record;
  record.FileName = pc::String255("nah");

  load_module(record);

  ASSERT_TRUE(record.Loaded);
  ASSERT_EQ(record.Size, kMusicModuleSize);
  ASSERT_NE(record.Data, nullptr);
  EXPECT_EQ(std::memcmp(record.Data, MusicModule, kMusicModuleSize), 0);
  EXPECT_EQ(pc::heap_bytes_in_use(), kMusicModuleSize);
  release_module(record);
  erase_temp_file();
  EXPECT_TRUE(listing().empty());
}

TEST_F(StagingTest, ReleaseFreesTheBlockOnceAndKeepsItsAddress) {
  write_file("mod", as_string(TestModule));
  ModuleRecord record;
  record.FileName = pc::String255("mod");
  load_module(record);
  ASSERT_TRUE(record.Loaded);
  std::uint8_t* block = record.Data;
  // A second block keeps the heap count above zero, so a release that freed the module's block
  // twice would show as a count other than 100.
  void* other = pc::heap_allocate(100);

  release_module(record);
  EXPECT_FALSE(record.Loaded);
  EXPECT_EQ(record.Size, 0);
  EXPECT_EQ(record.Data, block);
  EXPECT_EQ(pc::heap_bytes_in_use(), 100u);

  // Data still holds the old address here, so a non-null Data does not mean there is a block to
  // free. A second release and one of a record never loaded must both change nothing.
  release_module(record);
  ModuleRecord never_loaded;
  release_module(never_loaded);
  EXPECT_EQ(pc::heap_bytes_in_use(), 100u);
  pc::heap_release(other, 100);
}

struct SizeCase {
  std::uint32_t bytes;
  bool loads;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the type's namespace;
// without it a failing case is shown as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes << " bytes"; }

class LoadSizeTest : public MusicTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoadSizeTest, OnlyFilesTheRecordCanDescribeLoad) {
  std::string bytes(GetParam().bytes, '\0');
  // Multiplying by 7 gives a pattern that repeats only every 256 bytes, so a block read short or
  // shifted by a few bytes does not compare equal.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_file("nah", bytes);
  std::uint8_t earlier[4];
  ModuleRecord record;
  record.Data = earlier;
  record.Size = 77;
  record.FileName = pc::String255("NAH");
  int descriptors = open_descriptors();

  load_module(record);

  EXPECT_EQ(open_descriptors(), descriptors);  // the file was closed either way
  if (GetParam().loads) {
    ASSERT_TRUE(record.Loaded);
    ASSERT_EQ(record.Size, GetParam().bytes);
    EXPECT_EQ(std::memcmp(record.Data, bytes.data(), bytes.size()), 0);
    release_module(record);
  } else {
    EXPECT_FALSE(record.Loaded);
    EXPECT_EQ(record.Data, earlier);
    EXPECT_EQ(record.Size, 77);
    EXPECT_EQ(pc::heap_bytes_in_use(), 0u);
  }
  EXPECT_EQ(read_file("nah"), bytes);
}

// 65,535 is the largest length 16 bits hold. Cut to 16 bits, 65,536 would become 0 and 70,000
// would become 4,464, so those files must be refused, not loaded in part.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadSizeTest,
                         ::testing::Values(SizeCase{0, false}, SizeCase{1, true}, SizeCase{65535, true},
                                           SizeCase{65536, false}, SizeCase{70000, false}));

struct ForeignCase {
  const char* name;
  std::string bytes;
};
void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name << " of " << c.bytes.size() << " bytes"; }

class ForeignNahTest : public MusicTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignNahTest, EndsTheRunWithError5AndLeavesTheFileUntouched) {
  write_file(GetParam().name, GetParam().bytes);

  int code = pc::run_program(m, stage_test_module);

  EXPECT_EQ(code, 5);
  // rfind from position 0 is a prefix test: the error comes before any "BLa ", so the run stops
  // before the first chatter.
  EXPECT_EQ(host.console.rfind("Runtime error 005 at ", 0), 0u) << host.console;
  EXPECT_EQ(listing(), std::vector<std::string>{GetParam().name});
  EXPECT_EQ(read_file(GetParam().name), GetParam().bytes);
}

// One flipped bit at index 5000 keeps the length the same, so only a comparison of the contents
// can tell this file from the module.
std::string module_with_byte_changed() {
  std::string s = as_string(TestModule);
  s[5000] = static_cast<char>(s[5000] ^ 1);
  return s;
}

// Besides the changed byte and the unrelated text, the cases are one byte too long, one byte too
// short and empty, so neither a matching start nor a matching length is enough. The spellings vary
// because the name is matched in any case.
INSTANTIATE_TEST_SUITE_P(Files, ForeignNahTest,
                         ::testing::Values(ForeignCase{"Nah", module_with_byte_changed()},
                                           ForeignCase{"NAH", "my notes\r\n"},
                                           ForeignCase{"nah", as_string(TestModule) + "x"},
                                           ForeignCase{"Nah", as_string(TestModule).substr(0, kMusicModuleSize - 1)},
                                           ForeignCase{"nAh", ""}));

TEST_F(StagingTest, ALeftoverWithTheModulesBytesIsWrittenOverAndErased) {
  write_file("NAH", as_string(TestModule));

  int code = pc::run_program(m, stage_and_erase);

  EXPECT_EQ(code, 0);
  // The same 260 chatters as in an empty folder: the leftover is staged again in full, not taken
  // as already done.
  EXPECT_EQ(host.console, repeated("BLa ", 260));
  EXPECT_TRUE(listing().empty());
}

struct LinkCase {
  const char* target;
  bool target_exists;
  std::string target_bytes;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << "link to " << c.target; }

class SymlinkNahTest : public MusicTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SymlinkNahTest, IsNotFollowed) {
  fs::path target = dir / GetParam().target;
  if (GetParam().target_exists) write_file(GetParam().target, GetParam().target_bytes);
  fs::create_symlink(target, dir / "Nah");

  int code = pc::run_program(m, stage_test_module);

  EXPECT_EQ(code, 5);
  EXPECT_TRUE(fs::is_symlink(dir / "Nah"));
  EXPECT_EQ(fs::exists(target), GetParam().target_exists);
  if (GetParam().target_exists) {
    EXPECT_EQ(read_file(GetParam().target), GetParam().target_bytes);
  }
}

// "copy" holds exactly the module's bytes, so it would pass as a leftover if the link were
// followed. "missing" dangles, and a create through the link would bring its target into being.
INSTANTIATE_TEST_SUITE_P(Links, SymlinkNahTest,
                         ::testing::Values(LinkCase{"precious", true, "keep me"},
                                           LinkCase{"copy", true, as_string(TestModule)},
                                           LinkCase{"missing", false, ""}));

// Runs the staging in a child process (its own limits and user) and gives
// its exit code, or 99 when the console did not begin with `message`.
int stage_in_child(pc::Machine& m, MusicHost& host, const std::string& message, void (*prepare)()) {
  // The child's lowered limits and user cannot be raised again, hence a process of its own. Its
  // host is a copy, so the console has to be checked before it exits, and _exit keeps it from
  // running on into the test's TearDown, which would remove the folder the parent still inspects.
  pid_t pid = fork();
  if (pid == 0) {
    prepare();
    int code = pc::run_program(m, stage_test_module);
    _exit(host.console.find(message) == std::string::npos ? 99 : code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code; -1 matches none of the expected ones.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StagingTest, AFolderTheUserMayNotWriteToEndsTheRunWithError5) {
  // TearDown gives the owner all permissions back before it removes the folder.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  int code = stage_in_child(m, host, "Runtime error 005 at ", [] {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(98);  // root writes anywhere
  });
  EXPECT_EQ(code, 5);
  EXPECT_TRUE(listing().empty());
}

TEST_F(StagingTest, AFullDiskEndsTheRunWithError101AndErasesNah) {
  int code = stage_in_child(m, host, "Runtime error 101 at ", [] {
    // By default SIGXFSZ kills the process; ignored, it lets the write past the limit fail with an
    // error the program can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};  // files stop growing at 1,000 bytes
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(listing().empty());
}

TEST_F(StagingTest, ACtrlBreakDuringTheChatterErasesNah) {
  int code = pc::run_program(m, stage_after_ctrl_break);

  EXPECT_EQ(code, 255);
  EXPECT_TRUE(host.console.ends_with("^C\r\n")) << host.console;
  EXPECT_TRUE(listing().empty());
}

TEST_F(StagingTest, ARunTimeErrorAfterTheStartStopsThePlayerAndErasesNah) {
  // A known handler on the tick, so the test can tell that the vector found before the music was
  // put back.
  pc::set_interrupt_vector(0x1C, count_tick);

  int code = pc::run_program(m, fail_after_music_started);

  EXPECT_EQ(code, 101);
  EXPECT_FALSE(music_playing());
  EXPECT_EQ(pc::get_interrupt_vector(0x1C), count_tick);
  std::vector<std::uint8_t> regs = registers_after(host.opl);
  // 20h to DFh is the range stop_music clears, so zeros here show that the player was stopped and
  // not just abandoned.
  for (int r = 0x20; r <= 0xDF; ++r) EXPECT_EQ(regs[r], 0) << "register " << std::hex << r;
  EXPECT_TRUE(listing().empty());
  // The run ended before the program could release its block, so the test does it.
  release_module(TestRecord);
}

}  // namespace
