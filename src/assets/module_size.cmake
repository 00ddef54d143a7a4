# cmake -DMODULE=tune.hsc -DKIND=hsc -DTEMPLATE=music_module_size.h.in -DOUT=music_module_size.h -P module_size.cmake
# Writes the staging count, the length of the module the show carries, into
# its header, measured on the module the build made, and the module's kind
# (the extension of the music file it came from). The header is rewritten
# only when the length or the kind changes, so a new module of the same
# length and kind rebuilds only the module's own block.
file(SIZE "${MODULE}" BBSTRO_MODULE_SIZE)
set(BBSTRO_MODULE_KIND "${KIND}")
configure_file("${TEMPLATE}" "${OUT}.new" @ONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
