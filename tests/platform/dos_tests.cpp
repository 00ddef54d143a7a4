// DOS files on real files: case-insensitive names, the text file's buffer,
// the untyped file's reads, erase, and the error numbers of failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/dos.h"
#include "scripted_host.h"

namespace fs = std::filesystem;

namespace {

// These tests run the DOS file routines against real files in a temporary directory and compare
// the status from io_result with what is really on disk. Every test gets a fresh directory, which
// the machine uses as its DOS directory, and removes it afterwards. Reading io_result also clears
// it, so each expected failure is read before the next operation is tried.
struct DosTest : ::testing::Test {
  RecordingHost host;
  pc::Machine m{host};
  pc::MachineScope scope{m};
  fs::path dir;

  void SetUp() override {
    // Process number and test name together keep tests running in parallel out of each other's
    // files.
    dir = fs::temp_directory_path() / ("bbstro-dos-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    m.dos.directory = dir.string();
  }
  void TearDown() override {
    // One test takes away write permission, without which the directory's contents could not be
    // removed.
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  // Binary mode keeps every byte as stored; a file that cannot be opened reads as an empty string.
  std::string read(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
};

// The 128th character, i = 127, sends the first block to disk and the 256th the second. The last
// 300 - 256 = 44 wait in the buffer until close.
TEST_F(DosTest, TextFileReachesTheDiskInBlocksOf128AndTheRestAtClose) {
  pc::TextFile f;
  pc::assign(f, "Nah");
  pc::rewrite(f);
  ASSERT_EQ(pc::io_result(), 0);
  for (int i = 0; i < 300; ++i) {
    pc::write_char(f, static_cast<std::uint8_t>(i));
    if (i == 126) {
      EXPECT_EQ(fs::file_size(dir / "Nah"), 0u);
    }
    if (i == 127) {
      EXPECT_EQ(fs::file_size(dir / "Nah"), 128u);
    }
  }
  EXPECT_EQ(fs::file_size(dir / "Nah"), 256u);
  pc::close(f);
  EXPECT_EQ(pc::io_result(), 0);
  std::string bytes = read("Nah");
  ASSERT_EQ(bytes.size(), 300u);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[13]), 13);  // 0Dh unchanged
  EXPECT_EQ(bytes[0], 0);
}

TEST_F(DosTest, UntypedFileFindsTheNameInAnyCaseAndReadsExactly) {
  std::ofstream(dir / "Nah", std::ios::binary) << "0123456789";
  pc::UntypedFile f;
  pc::assign(f, "nah");
  pc::reset(f);
  ASSERT_EQ(pc::io_result(), 0);
  EXPECT_EQ(pc::file_size(f), 10u);
  char buf[16] = {};
  pc::block_read(f, buf, 4);
  EXPECT_EQ(pc::io_result(), 0);
  EXPECT_EQ(std::string(buf, 4), "0123");
  pc::block_read(f, buf, 10);  // only 6 left
  EXPECT_EQ(pc::io_result(), 100);
  pc::close(f);
  EXPECT_EQ(pc::io_result(), 0);
  // Erase works on the closed file through its assigned name, and finds "Nah" from "nah" just as
  // reset did.
  pc::erase(f);
  EXPECT_EQ(pc::io_result(), 0);
  EXPECT_FALSE(fs::exists(dir / "Nah"));
}

TEST_F(DosTest, FailuresGiveDosErrorNumbers) {
  pc::UntypedFile missing;
  pc::assign(missing, "absent");
  pc::reset(missing);
  EXPECT_EQ(pc::io_result(), 2);
  pc::erase(missing);
  EXPECT_EQ(pc::io_result(), 2);
  // The reset failed, so the file is not open, and asking its size gives 103 rather than 2.
  pc::file_size(missing);
  EXPECT_EQ(pc::io_result(), 103);

  fs::create_directory(dir / "Sub");
  pc::TextFile d;
  // The lower-case name must match the directory "Sub"; otherwise rewrite would create a separate
  // file "sub" and succeed.
  pc::assign(d, "sub");
  pc::rewrite(d);
  EXPECT_EQ(pc::io_result(), 5);
  pc::erase(d);
  EXPECT_EQ(pc::io_result(), 5);
  EXPECT_TRUE(fs::is_directory(dir / "Sub"));
}

TEST_F(DosTest, ASymbolicLinkIsNeitherFollowedNorReplaced) {
  std::ofstream(dir / "target") << "keep";
  fs::create_symlink(dir / "target", dir / "Nah");
  pc::TextFile f;
  pc::assign(f, "Nah");
  pc::rewrite(f);
  // Refused with access denied, leaving both the link and the file it points to as they were.
  EXPECT_EQ(pc::io_result(), 5);
  EXPECT_EQ(read("target"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir / "Nah"));
}

TEST_F(DosTest, RewriteNewRefusesAnExistingFileInAnyCase) {
  std::ofstream(dir / "NAH") << "theirs";
  pc::TextFile f;
  pc::assign(f, "Nah");
  pc::rewrite_new(f);
  EXPECT_EQ(pc::io_result(), 5);
  EXPECT_EQ(read("NAH"), "theirs");
  pc::assign(f, "Other");
  pc::rewrite_new(f);
  EXPECT_EQ(pc::io_result(), 0);
  pc::close(f);
  EXPECT_TRUE(fs::exists(dir / "Other"));
}

TEST_F(DosTest, AnUncheckedFailureStopsLaterOperationsUntilItIsRead) {
  pc::UntypedFile missing;
  pc::assign(missing, "absent");
  pc::reset(missing);
  pc::TextFile f;
  pc::assign(f, "new");
  pc::rewrite(f);  // skipped: the earlier status is still pending
  EXPECT_FALSE(fs::exists(dir / "new"));
  // The status is still the first failure's 2, not one from the skipped rewrite; this read clears
  // it, so the next gives 0.
  EXPECT_EQ(pc::io_result(), 2);
  EXPECT_EQ(pc::io_result(), 0);
}

TEST_F(DosTest, ReadOnlyDirectoryGivesAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
  // Read and search permission stay so that names can still be looked up; creating the file is
  // what fails.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  pc::TextFile f;
  pc::assign(f, "Nah");
  pc::rewrite(f);
  EXPECT_EQ(pc::io_result(), 5);
}

TEST_F(DosTest, HeapGivesBlocksUntilItsLimitThenError203) {
  void* a = pc::heap_allocate(9653);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pc::heap_bytes_in_use(), 9653u);
  // The caller passes the size again on release, and the same 9653 brings the count back to 0.
  pc::heap_release(a, 9653);
  EXPECT_EQ(pc::heap_bytes_in_use(), 0u);
  EXPECT_EQ(pc::heap_allocate(0), nullptr);
  // No run_program is around this call to turn the ending into an exit code, so it surfaces as a
  // ProgramEnd exception.
  EXPECT_THROW(pc::heap_allocate(m.dos.heap_limit + 1), pc::ProgramEnd);
}

}  // namespace
