// The one module check's cost on a file: module_check_bench FILE [KIND]
// checks FILE as a module of KIND (by default its extension) and prints the
// check's first line, its wall time and the process's peak resident memory,
// for bench/module_check_bench.sh to run on the worst inputs found;
// module_check_bench --kinds lists the kinds' extensions.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/module_check.h"
#include "music/module_kinds.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: module_check_bench FILE [KIND]\n");
    return 2;
  }
  const std::string path = argv[1];
  if (path == "--kinds") {
    for (const ModuleKind& kind : module_kinds()) std::printf("%s\n", std::string(kind.extension).c_str());
    return 0;
  }
  std::string extension = argc > 2 ? argv[2] : path.substr(path.find_last_of('.') + 1);
  const ModuleKind* kind = find_module_kind(extension);
  if (kind == nullptr) {
    std::fprintf(stderr, "%s: no kind %s\n", path.c_str(), extension.c_str());
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> faults = module_faults(*kind, bytes.data(), bytes.size());
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s (%s, %zu bytes): %.1f ms, peak %ld KB: %s\n", path.c_str(), std::string(kind->extension).c_str(),
              bytes.size(), ms, usage.ru_maxrss, faults.empty() ? "passes" : faults.front().c_str());
  return 0;
}
