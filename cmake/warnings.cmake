# Warnings are errors for everything the project compiles itself.
add_library(bbstro_warnings INTERFACE)
target_compile_options(bbstro_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Werror)

if(BBSTRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
