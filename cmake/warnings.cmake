# Warnings are errors for everything the project compiles itself.
add_library(bbstro_warnings INTERFACE)
target_compile_options(bbstro_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Werror
  # GCC 12 at -O3 (the Release build) reports "literal" + std::string as an
  # overlapping memcpy inside libstdc++: a false alarm of that compiler.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

if(BBSTRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
