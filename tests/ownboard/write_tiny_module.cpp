// write_tiny_module imf OUT: writes a small module of the kind
// (support/tiny_modules.h) for the scripts that build a board with it.
#include <iostream>
#include <string>

#include "support/test_files.h"
#include "support/tiny_modules.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "imf") {
    std::cerr << "usage: write_tiny_module imf OUT\n";
    return 2;
  }
  return test_files::write_file(argv[2], tiny_modules::imf()) ? 0 : 1;
}
