# Fails when an #include runs upward: every file under SOURCE_DIR (the src
# folder) may include only headers of its own folder and of the folders
# below it. The layers, from the top:
#
#   show                         the entry, the start-up, the closing
#   bundle                       the content bundle: the blocks' checks, its
#                                reader and the web build's loader (it stands
#                                on music for the module check)
#   gfx   textmode   music       the phases and the music
#   base                         loop counter, screen modes, retrace wait
#   assets                       the carried blocks
#   platform                     the emulated PC
#
# The hosts sit beside the show: they run it on a machine of theirs, and
# only their programs' entry files name the show. media (PNG and WAV
# writing) stands on its own.
#
#   cmake -DSOURCE_DIR=<src> -P check_includes.cmake
#
# Each rule is PATH=FOLDERS: a file whose path under SOURCE_DIR starts with
# PATH may include headers of FOLDERS; the longest PATH wins. A folder of
# SOURCE_DIR without a rule fails too, so a new one gets its place here.
cmake_minimum_required(VERSION 3.25)

set(rules
  "platform=platform"
  "assets=assets,platform"
  "base=base,platform"
  "gfx=gfx,base,assets,platform"
  "textmode=textmode,base,assets,platform"
  "music=music,base,assets,platform"
  "show=show,gfx,textmode,music,assets,base,platform"
  "bundle=bundle,music,assets,platform"
  "media=media"
  "host=host,media,assets,platform"
  "host/sdl/main.cpp=host,show,media,assets,platform"
  "host/headless/main.cpp=host,show,media,assets,platform"
  "host/web/node_main.cpp=host,show,bundle,media,assets,platform"
  "host/web/page_main.cpp=host,show,bundle,media,assets,platform")

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_includes: SOURCE_DIR '${SOURCE_DIR}' is not a folder")
endif()

# The folders of SOURCE_DIR, the only include roots that are checked.
file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()

set(faults "")
foreach(folder IN LISTS folders)
  set(has_rule FALSE)
  foreach(rule IN LISTS rules)
    string(REGEX MATCH "^([^=]+)=" _ "${rule}")
    if(CMAKE_MATCH_1 STREQUAL folder)
      set(has_rule TRUE)
    endif()
  endforeach()
  if(NOT has_rule)
    list(APPEND faults "src/${folder}: a folder with no layer in check_includes.cmake")
  endif()
endforeach()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp"
     "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h.in")
list(SORT files)
set(checked 0)
foreach(file IN LISTS files)
  # The longest rule whose path starts the file's path.
  set(allowed "")
  set(best 0)
  foreach(rule IN LISTS rules)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${rule}")
    set(path "${CMAKE_MATCH_1}")
    set(folders_allowed "${CMAKE_MATCH_2}")
    string(LENGTH "${path}" length)
    if((file STREQUAL path OR file MATCHES "^${path}/") AND length GREATER best)
      set(best ${length})
      string(REPLACE "," ";" allowed "${folders_allowed}")
    endif()
  endforeach()
  if(best EQUAL 0)
    continue()  # in a folder without a rule: reported above
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^/\">]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[\"<]([^/\">]+)/[^\">]*[\">]" _ "${line}")
    set(root "${CMAKE_MATCH_1}")
    if(root IN_LIST folders AND NOT root IN_LIST allowed)
      string(STRIP "${line}" line)
      string(REPLACE ";" " " shown "${allowed}")
      list(APPEND faults "src/${file}: ${line} runs upward (allowed: ${shown})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "${count} include(s) out of layer:\n  ${text}")
endif()
message(STATUS "includes of ${checked} files keep to their layers")
