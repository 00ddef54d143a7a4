# The reader of the board's file table, src/assets/board_files.txt (its
# columns are described there): every part of the build that knows a board's
# files takes them from here.
#
# A row whose file is NAME.* (the music) is a file NAME.<ext> for each
# kind of music module the show carries: the kinds' table,
# src/music/module_kinds.cpp (kKinds), read here by a strict pattern, gives
# the extensions; its accept column "*" stands for every ".ext" of them and
# its drop column "*" for a name that ends in any of them.
#
# Included by the top CMakeLists.txt, it sets
#   BBSTRO_BOARD_KEYS         the kinds' keys, in kind order
#   BBSTRO_BOARD_FILES        their file names, in the same order (NAME.* as it stands)
#   BBSTRO_BOARD_<KEY>_FILE, _LARGEST, _TEXT, _TYPED, _ACCEPT, _DROP, _WHAT
#                             each row's columns (yes/no columns as ON/OFF;
#                             "*" expanded)
#   BBSTRO_BOARD_<KEY>_KINDS  for a NAME.* row, the extensions it may have;
#                             else empty
#   BBSTRO_MODULE_KINDS       the module kinds' extensions, in the table's order
#   BBSTRO_MODULE_KINDS_TABLE the file they are read from
# and writes, when they change,
#   ${BBSTRO_BOARD_FILES_HEADER}  content/board_files.h for the content tools
#   ${BBSTRO_BOARD_FILES_JS}      js/board_files.js, the board maker's page module
#                                 (the web build: <build>/web/js/board_files.js)
# A change to the table configures the build again.
#
# Run as a script, it writes the page module alone, for a test that has no
# build folder:
#   cmake -DBOARD_FILES_JS=OUT.js [-DBOARD_TABLE=TABLE] -P cmake/board_files.cmake
# (TABLE: another table, for a test of this reader).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(BBSTRO_BOARD_TABLE ${CMAKE_CURRENT_LIST_DIR}/../src/assets/board_files.txt)
if(CMAKE_SCRIPT_MODE_FILE AND BOARD_TABLE)
  set(BBSTRO_BOARD_TABLE ${BOARD_TABLE})
endif()
get_filename_component(BBSTRO_BOARD_TABLE ${BBSTRO_BOARD_TABLE} ABSOLUTE)
get_filename_component(BBSTRO_MODULE_KINDS_TABLE ${CMAKE_CURRENT_LIST_DIR}/../src/music/module_kinds.cpp ABSOLUTE)

# The module kinds: the rows of kKinds, {"ext", "name", players}, one a
# line, between its opening and its closing brace.
file(STRINGS ${BBSTRO_MODULE_KINDS_TABLE} kinds_lines)
set(BBSTRO_MODULE_KINDS "")
set(kinds_state before)
foreach(line IN LISTS kinds_lines)
  if(kinds_state STREQUAL "before")
    if(line STREQUAL "const ModuleKind kKinds[] = {")
      set(kinds_state in)
    endif()
  elseif(kinds_state STREQUAL "in")
    if(line STREQUAL "};" OR line STREQUAL "}")  # a list may take the semicolon for its separator
      set(kinds_state after)
    elseif(line MATCHES "^    \\{\"([a-z0-9]+)\", \"[^\"]*\", k[A-Za-z0-9]+\\},$")
      list(APPEND BBSTRO_MODULE_KINDS ${CMAKE_MATCH_1})
    else()
      message(FATAL_ERROR "${BBSTRO_MODULE_KINDS_TABLE}: not a row of kKinds: ${line}")
    endif()
  endif()
endforeach()
if(NOT kinds_state STREQUAL "after" OR NOT BBSTRO_MODULE_KINDS)
  message(FATAL_ERROR "${BBSTRO_MODULE_KINDS_TABLE}: no table kKinds of module kinds found "
                      "(looked for its rows between \"const ModuleKind kKinds[] = {\" and \"};\")")
endif()
list(JOIN BBSTRO_MODULE_KINDS "|" kinds_alternatives)
list(TRANSFORM BBSTRO_MODULE_KINDS PREPEND "." OUTPUT_VARIABLE kinds_dotted)
list(JOIN kinds_dotted "," kinds_accept)

file(STRINGS ${BBSTRO_BOARD_TABLE} board_table_lines)
set(BBSTRO_BOARD_KEYS "")
set(BBSTRO_BOARD_FILES "")
set(board_row_pattern "^([a-z]+) +([a-z]+\\.([a-z]+|\\*)) +([0-9]+) +(yes|no) +(yes|no) +([^ ]+) +([^ ]+) +([^ ].*)$")
foreach(line IN LISTS board_table_lines)
  if(line MATCHES "^#" OR line MATCHES "^ *$")
    continue()
  endif()
  if(NOT line MATCHES "${board_row_pattern}")
    message(FATAL_ERROR "${BBSTRO_BOARD_TABLE}: not a row of the table: ${line}")
  endif()
  set(key ${CMAKE_MATCH_1})
  if(key IN_LIST BBSTRO_BOARD_KEYS OR CMAKE_MATCH_2 IN_LIST BBSTRO_BOARD_FILES)
    message(FATAL_ERROR "${BBSTRO_BOARD_TABLE}: ${key} (${CMAKE_MATCH_2}) is in the table twice")
  endif()
  list(APPEND BBSTRO_BOARD_KEYS ${key})
  list(APPEND BBSTRO_BOARD_FILES ${CMAKE_MATCH_2})
  set(BBSTRO_BOARD_${key}_FILE ${CMAKE_MATCH_2})
  set(any_kind OFF)
  if(CMAKE_MATCH_3 STREQUAL "*")
    set(any_kind ON)
  endif()
  set(BBSTRO_BOARD_${key}_LARGEST ${CMAKE_MATCH_4})
  foreach(column 5:TEXT 6:TYPED)
    string(REPLACE ":" ";" column ${column})
    list(GET column 0 group)
    list(GET column 1 name)
    if(CMAKE_MATCH_${group} STREQUAL "yes")
      set(BBSTRO_BOARD_${key}_${name} ON)
    else()
      set(BBSTRO_BOARD_${key}_${name} OFF)
    endif()
  endforeach()
  set(BBSTRO_BOARD_${key}_ACCEPT "${CMAKE_MATCH_7}")
  set(BBSTRO_BOARD_${key}_DROP "${CMAKE_MATCH_8}")
  set(BBSTRO_BOARD_${key}_WHAT "${CMAKE_MATCH_9}")
  set(BBSTRO_BOARD_${key}_KINDS "")
  if(any_kind)
    set(BBSTRO_BOARD_${key}_KINDS ${BBSTRO_MODULE_KINDS})
    foreach(column ACCEPT:kinds_accept DROP:kinds_drop)
      string(REPLACE ":" ";" column ${column})
      list(GET column 0 name)
      list(GET column 1 value)
      if(name STREQUAL "DROP")
        set(kinds_drop "\\.(${kinds_alternatives})$")
      endif()
      if(BBSTRO_BOARD_${key}_${name} STREQUAL "*")
        set(BBSTRO_BOARD_${key}_${name} "${${value}}")
      endif()
    endforeach()
  elseif(BBSTRO_BOARD_${key}_ACCEPT STREQUAL "*" OR BBSTRO_BOARD_${key}_DROP STREQUAL "*")
    message(FATAL_ERROR "${BBSTRO_BOARD_TABLE}: ${key}: \"*\" stands for the module kinds only in a row "
                        "whose file is NAME.*")
  endif()
endforeach()
if(NOT BBSTRO_BOARD_KEYS)
  message(FATAL_ERROR "${BBSTRO_BOARD_TABLE}: no rows")
endif()

# A JavaScript string literal of the value.
function(board_js_string value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(bbstro_write_board_files_js path)
  set(rows "")
  set(kind 0)
  foreach(key IN LISTS BBSTRO_BOARD_KEYS)
    set(fields "kind: ${kind}")
    foreach(column key:key file:FILE accept:ACCEPT drop:DROP what:WHAT)
      string(REPLACE ":" ";" column ${column})
      list(GET column 0 field)
      list(GET column 1 name)
      if(name STREQUAL "key")
        board_js_string("${key}" value)
      else()
        board_js_string("${BBSTRO_BOARD_${key}_${name}}" value)
      endif()
      string(APPEND fields ", ${field}: ${value}")
      if(field STREQUAL "file")
        string(APPEND fields ", largest: ${BBSTRO_BOARD_${key}_LARGEST}")
        foreach(flag text:TEXT typed:TYPED)
          string(REPLACE ":" ";" flag ${flag})
          list(GET flag 0 flag_field)
          list(GET flag 1 flag_name)
          if(BBSTRO_BOARD_${key}_${flag_name})
            string(APPEND fields ", ${flag_field}: true")
          else()
            string(APPEND fields ", ${flag_field}: false")
          endif()
        endforeach()
      endif()
    endforeach()
    if(BBSTRO_BOARD_${key}_KINDS)
      list(JOIN BBSTRO_BOARD_${key}_KINDS "\", \"" kinds)
      string(APPEND fields ", kinds: Object.freeze([\"${kinds}\"])")
    else()
      string(APPEND fields ", kinds: null")
    endif()
    string(APPEND rows "  Object.freeze({ ${fields} }),\n")
    math(EXPR kind "${kind} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${path} @ONLY CONTENT
"// A board's files, one entry a kind in kind order (the kind the board
// maker's core takes a file as). Made by cmake/board_files.cmake from
// src/assets/board_files.txt, whose columns these are; kinds: for the file
// NAME.* (the music), the extensions it may have (the module kinds of
// src/music/module_kinds.cpp), else null.
const BBSTRO_BOARD_FILES = Object.freeze([
${rows}]);
if (typeof module === \"object\") module.exports = { BBSTRO_BOARD_FILES };
")
endfunction()

function(bbstro_write_board_files_header path)
  set(keys "")
  set(rows "")
  list(LENGTH BBSTRO_BOARD_KEYS count)
  foreach(key IN LISTS BBSTRO_BOARD_KEYS)
    list(APPEND keys ${key})
    if(BBSTRO_BOARD_${key}_TEXT)
      set(text true)
    else()
      set(text false)
    endif()
    if(BBSTRO_BOARD_${key}_KINDS)
      set(any_kind true)
    else()
      set(any_kind false)
    endif()
    string(APPEND rows "    {\"${BBSTRO_BOARD_${key}_FILE}\", ${BBSTRO_BOARD_${key}_LARGEST}u, ${text}, ${any_kind}},\n")
  endforeach()
  list(JOIN keys ", " keys)
  list(JOIN BBSTRO_MODULE_KINDS " " module_kinds)
  file(CONFIGURE OUTPUT ${path} @ONLY CONTENT
"// A board's files, one row a kind. Made by cmake/board_files.cmake from
// src/assets/board_files.txt, whose columns these are.
#pragma once

#include <cstdint>

namespace content {

// The kinds, in the table's order: the number a kind has is its row.
enum class BoardFile { ${keys} };
inline constexpr int kBoardFileKinds = ${count};

struct BoardFileRow {
  const char* file;       // its name in a board's folder; NAME.* for any_kind
  std::uint64_t largest;  // the most bytes it may have
  bool text;              // refused unless it is text
  bool any_kind;          // NAME.<ext>, ext one of kBoardModuleKinds
};
inline constexpr BoardFileRow kBoardFiles[kBoardFileKinds] = {
${rows}};

// The module kinds' extensions as the build read them from
// src/music/module_kinds.cpp, apart by spaces: the extensions the board
// build takes for music.*.
inline constexpr const char* kBoardModuleKinds = \"${module_kinds}\";

}  // namespace content
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(BOARD_FILES_JS)
    bbstro_write_board_files_js(${BOARD_FILES_JS})
  endif()
  return()
endif()

set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BBSTRO_BOARD_TABLE})
set(BBSTRO_BOARD_FILES_HEADER ${PROJECT_BINARY_DIR}/generated/include/content/board_files.h)
bbstro_write_board_files_header(${BBSTRO_BOARD_FILES_HEADER})
if(BBSTRO_WEB)
  set(BBSTRO_BOARD_FILES_JS ${PROJECT_BINARY_DIR}/web/js/board_files.js)
  bbstro_write_board_files_js(${BBSTRO_BOARD_FILES_JS})
endif()
