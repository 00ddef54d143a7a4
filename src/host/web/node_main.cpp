// bbstro-core: the web build of the show, run under node on virtual time and
// recorded as bbstro-capture records it (host/web/virtual_host.h):
//
//   node bbstro-core.js [--content BUNDLE] [--fm-writes FILE] --out DIR [--key T[:NAME]]... [--seconds S]
//
// --fm-writes: every FM chip write of the run into FILE as well, float64
// triples (machine time ns, register, value), as the page hands them to its
// audio thread.
// The show's content comes from a content bundle (bundle/content_bundle.h),
// loaded and checked by the loader the page uses: BUNDLE, or else
// content.bundle beside bbstro-core.js, the one the build makes. DIR is made
// if it is missing. The show's temporary module file goes into the current
// folder, as with bbstro-capture. The exit status is the show's (0, a
// run-time error number, 255 after a Ctrl-Break), 124 when --seconds ran out
// first, 2 for a usage error or a bundle that cannot be read or is refused
// (with a one-line message), 1 when a file could not be written.
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bundle/content_loader.h"
#include "host/web/virtual_host.h"
#include "show/show.h"

namespace {

// Writes the folder bbstro-core.js is in, with a trailing '/', into out (of
// size bytes, 0-terminated).
EM_JS(void, script_folder, (char* out, int size), { stringToUTF8(__dirname + '/', out, size); });

// The whole file, through stdio (iostreams would add a third to the wasm).
bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string bundle_path, fm_writes;
  for (auto [flag, value] : {std::pair{"--content", &bundle_path}, std::pair{"--fm-writes", &fm_writes}}) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] != flag) continue;
      if (i + 1 == args.size()) {
        std::fprintf(stderr, "%s: %s needs a file\n", host::kVirtualHostProgram.name, flag);
        return host::kUsageStatus;
      }
      *value = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  }
  const host::ParsedOptions parsed = host::parse_capture_options(args, host::kVirtualHostProgram);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return host::kUsageStatus;
  }
  if (parsed.help) {
    std::fputs(host::capture_help(host::kVirtualHostProgram).c_str(), stdout);
    return 0;
  }
  if (bundle_path.empty()) {
    char folder[4096] = {};
    script_folder(folder, sizeof folder);
    bundle_path = std::string(folder) + "content.bundle";
  }
  std::vector<std::uint8_t> bundle;
  if (!read_file(bundle_path, bundle)) {
    std::fprintf(stderr, "%s: cannot read the content bundle %s\n", host::kVirtualHostProgram.name,
                 bundle_path.c_str());
    return host::kUsageStatus;
  }
  if (const std::string fault = load_content_bundle(bundle.data(), bundle.size()); !fault.empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", host::kVirtualHostProgram.name, bundle_path.c_str(), fault.c_str());
    return host::kUsageStatus;
  }
  std::error_code ec;
  std::filesystem::create_directories(parsed.options.out, ec);
  if (ec || !std::filesystem::is_directory(parsed.options.out)) {
    std::fprintf(stderr, "%s: cannot make the folder %s\n", host::kVirtualHostProgram.name,
                 parsed.options.out.c_str());
    return host::kUsageStatus;
  }
  return host::run_virtual(parsed.options, bbstro_main, fm_writes);
}
