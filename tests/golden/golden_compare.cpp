// golden_compare EXPECTED ACTUAL: compares the capture files in two folders
// as the golden test does (golden_files.h), for a capture made elsewhere:
// the show's core under node (tests/web/core_golden_test.sh). Prints each
// file's first difference; exits 0 when the files are equal, 1 when they
// differ, 2 for a usage error.
#include <cstdio>
#include <filesystem>
#include <string>

#include "golden_files.h"

int main(int argc, char** argv) {
  if (argc != 3 || !std::filesystem::is_directory(argv[1]) || !std::filesystem::is_directory(argv[2])) {
    std::fprintf(stderr, "usage: golden_compare EXPECTED-FOLDER ACTUAL-FOLDER\n");
    return 2;
  }
  const std::string report = golden::differences(golden::read_capture(argv[1]), golden::read_capture(argv[2]));
  std::fputs(report.c_str(), stdout);
  return report.empty() ? 0 : 1;
}
