// Where a call was made, for the address the run-time error exit prints.
// As a default argument, `CallSite where = CallSite::here()` takes the
// caller's source file and line. It is built on __builtin_FILE and
// __builtin_LINE, which GCC and clang both have: std::source_location needs
// __builtin_source_location under libstdc++ 12, which clang 14 lacks.
#pragma once

namespace pc {

struct CallSite {
  const char* file;
  unsigned line;

  static constexpr CallSite here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

}  // namespace pc
