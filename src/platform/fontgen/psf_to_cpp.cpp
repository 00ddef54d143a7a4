// Build tool: turns a gzipped PSF1 console font (Debian's console-data) into
// a C++ array of its first 256 glyphs, in the font's own (CP437) order.
//   psf_to_cpp FONT.psf.gz HEIGHT SYMBOL OUT.cpp
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Loads the whole decompressed font and checks its header and size before opening the output, so a
// rejected font leaves an existing output file untouched.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: psf_to_cpp FONT.psf.gz HEIGHT SYMBOL OUT.cpp\n");
    return 2;
  }
  const int height = std::atoi(argv[2]);
  gzFile in = gzopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "psf_to_cpp: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> data;
  unsigned char buf[4096];
  int n;
  while ((n = gzread(in, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  gzclose(in);
  // The size test comes first because indexes 0, 1 and 3 are read from this header.
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) {
    std::fprintf(stderr, "psf_to_cpp: %s is not a PSF1 font\n", argv[1]);
    return 1;
  }
  const int charsize = data[3];
  // Height 16 needs 4 + 256 * 16 = 4100 bytes, which keeps the output loop inside data; later
  // bytes are ignored.
  if (charsize != height || data.size() < 4 + 256u * static_cast<unsigned>(charsize)) {
    std::fprintf(stderr, "psf_to_cpp: %s has %d-line glyphs, expected %d\n", argv[1], charsize, height);
    return 1;
  }
  std::FILE* out = std::fopen(argv[4], "w");
  if (!out) return 1;
  std::fprintf(out, "// Generated from %s by psf_to_cpp; GPL-2.0-or-later like its source.\n", argv[1]);
  // A namespace-scope const has internal linkage in C++, so the extern declaration must precede
  // the definition for other files to link to the array.
  std::fprintf(out, "#include <cstdint>\nnamespace pc {\nextern const std::uint8_t %s[%d];\n", argv[3], 256 * height);
  std::fprintf(out, "const std::uint8_t %s[%d] = {", argv[3], 256 * height);
  for (int i = 0; i < 256 * height; ++i) {
    std::fprintf(out, "%s0x%02x,", i % 16 == 0 ? "\n" : "", data[4 + static_cast<unsigned>(i)]);
  }
  std::fprintf(out, "\n};\n}  // namespace pc\n");
  // Closing flushes the last buffered output, so its failure must also give a non-zero exit
  // status.
  return std::fclose(out) == 0 ? 0 : 1;
}
