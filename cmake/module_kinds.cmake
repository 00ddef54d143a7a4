# The extensions of the module kinds the show carries, read from the kind
# table in src/music/module_kinds.cpp: each entry of kKinds is one line
#   {"ext", "Format name", kPlayers},
# The fuzz tree makes a target per extension; a reliability test compares the
# list with module_kinds(), so a table entry this pattern misses fails there.
function(bbstro_module_kind_extensions out)
  set(table ${PROJECT_SOURCE_DIR}/src/music/module_kinds.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} entries REGEX "^    {\"[a-z0-9]+\", \"[^\"]*\", k[A-Za-z0-9]+},$")
  set(extensions "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^    {\"([a-z0-9]+)\".*" "\\1" extension "${entry}")
    list(APPEND extensions ${extension})
  endforeach()
  set(${out} ${extensions} PARENT_SCOPE)
endfunction()
