# The reader of the board's file table, src/assets/board_files.txt (its
# columns are described there): every part of the build that knows a board's
# files takes them from here.
#
# Included by the top CMakeLists.txt, it sets
#   BBSTRO_BOARD_KEYS         the kinds' keys, in kind order
#   BBSTRO_BOARD_FILES        their file names, in the same order
#   BBSTRO_BOARD_<KEY>_FILE, _LARGEST, _TEXT, _TYPED, _ACCEPT, _DROP, _WHAT
#                             each row's columns (yes/no columns as ON/OFF)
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

file(STRINGS ${BBSTRO_BOARD_TABLE} board_table_lines)
set(BBSTRO_BOARD_KEYS "")
set(BBSTRO_BOARD_FILES "")
set(board_row_pattern "^([a-z]+) +([a-z]+\\.[a-z]+) +([0-9]+) +(yes|no) +(yes|no) +([^ ]+) +([^ ]+) +([^ ].*)$")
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
  set(BBSTRO_BOARD_${key}_LARGEST ${CMAKE_MATCH_3})
  foreach(column 4:TEXT 5:TYPED)
    string(REPLACE ":" ";" column ${column})
    list(GET column 0 group)
    list(GET column 1 name)
    if(CMAKE_MATCH_${group} STREQUAL "yes")
      set(BBSTRO_BOARD_${key}_${name} ON)
    else()
      set(BBSTRO_BOARD_${key}_${name} OFF)
    endif()
  endforeach()
  set(BBSTRO_BOARD_${key}_ACCEPT "${CMAKE_MATCH_6}")
  set(BBSTRO_BOARD_${key}_DROP "${CMAKE_MATCH_7}")
  set(BBSTRO_BOARD_${key}_WHAT "${CMAKE_MATCH_8}")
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
    string(APPEND rows "  Object.freeze({ ${fields} }),\n")
    math(EXPR kind "${kind} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${path} @ONLY CONTENT
"// A board's files, one entry a kind in kind order (the kind the board
// maker's core takes a file as). Made by cmake/board_files.cmake from
// src/assets/board_files.txt, whose columns these are.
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
    string(APPEND rows "    {\"${BBSTRO_BOARD_${key}_FILE}\", ${BBSTRO_BOARD_${key}_LARGEST}u, ${text}},\n")
  endforeach()
  list(JOIN keys ", " keys)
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
  const char* file;       // its name in a board's folder
  std::uint64_t largest;  // the most bytes it may have
  bool text;              // refused unless it is text
};
inline constexpr BoardFileRow kBoardFiles[kBoardFileKinds] = {
${rows}};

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
