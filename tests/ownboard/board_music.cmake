# cmake -DSOURCE=.. -DBINARY=.. -DBOARD=.. -DNATIVE=.. -DTOOL=.. -DWRITER=.. -DKINDS=.. [-DMODULES=..]
#       -P board_music.cmake
# A board's music of another kind than HSC-Tracker, and the folder rules
# around it, through the board build's rule in a content-only tree (the
# tree in which the web build makes a board's bundle: the native build's
# rule, run with NATIVE's content tool TOOL, compiling nothing). It must
#   take music.imf (written by WRITER), in the case the sysop gave its
#     extension, into the bundle with the kind imf, byte for byte as the
#     tool's commands make it, and compile its kind and length into the
#     module's header;
#   take our own tune written as a module of another kind (MODULES/tune.rad,
#     .imf, .dro, when the build writes them) for each of them that is a
#     kind the show carries (KINDS, the table's extensions);
#   refuse two music files, naming both, before anything is made;
#   refuse a music file of no carried kind with the tool's line naming the
#     kinds, and leave no bundle;
#   refuse a picture that is no PNG with the line that tells how to make
#     one.
cmake_minimum_required(VERSION 3.25)
set(tree "${BINARY}/tree")
set(board "${BINARY}/board")
set(made "${BINARY}/by-hand")
file(REMOVE_RECURSE "${BINARY}")
file(MAKE_DIRECTORY "${made}")
file(COPY "${BOARD}/" DESTINATION "${board}")
file(REMOVE "${board}/music.hsc")
set(bundle "${tree}/src/assets/generated/content.bundle")
set(header "${tree}/src/assets/generated/include/assets/music_module_size.h")

function(configure result errors)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${tree}" -G Ninja -DBBSTRO_CONTENT_ONLY=ON
      -DBBSTRO_NATIVE_BUILD=${NATIVE} -DBBSTRO_CONTENT=${board}
    RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  set(${result} ${configured} PARENT_SCOPE)
  set(${errors} "${said}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/content_tree_steps.cmake)

# The board's tree configured and built with its music file, whose bundle
# and header must say the kind.
function(expect_board_with music kind)
  configure(configured errors)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "a board with ${music}: configuring failed:\n${errors}")
  endif()
  build(built output)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "a board with ${music}: building failed:\n${output}")
  endif()
  tool_bundle(${music} music.${kind} ${made}/board.bundle)
  file(SHA256 "${bundle}" got)
  file(SHA256 "${made}/board.bundle" want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "a board with ${music}: the tree's bundle differs from the one the content tool makes")
  endif()
  # The module's section: its tag, its length (the kind's length byte, the
  # kind's characters and the module), then the kind.
  file(READ "${bundle}" bytes HEX)
  file(SIZE "${board}/${music}" size)
  string(LENGTH "${kind}" kind_length)
  math(EXPR section "1 + ${kind_length} + ${size}")
  set(length_hex "")
  foreach(shift 0 8 16 24)
    math(EXPR byte "(${section} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" byte "${byte}")
    string(LENGTH "${byte}" digits)
    if(digits EQUAL 1)
      set(byte "0${byte}")
    endif()
    string(APPEND length_hex "${byte}")
  endforeach()
  string(HEX "MODL" tag)
  string(HEX "${kind}" kind_hex)
  string(TOLOWER "${tag}${length_hex}0${kind_length}${kind_hex}" expected)
  string(FIND "${bytes}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "a board with ${music}: the bundle has no module section of the kind ${kind} "
                        "(looked for ${expected})")
  endif()
  file(READ "${header}" text)
  foreach(constant "kMusicModuleSize = ${size};" "kMusicModuleKind = \"${kind}\";")
    string(FIND "${text}" "${constant}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "a board with ${music}: the module's header does not say ${constant}:\n${text}")
    endif()
  endforeach()
  message(STATUS "a board with ${music}: its bundle and header carry the kind ${kind}")
endfunction()

execute_process(COMMAND ${WRITER} imf "${board}/music.imf" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "${WRITER} could not write the IMF song")
endif()
expect_board_with(music.imf imf)
file(RENAME "${board}/music.imf" "${board}/music.IMF")
expect_board_with(music.IMF imf)
file(RENAME "${board}/music.IMF" "${board}/music.imf")

# Our tune written as other kinds: each a board's music.
foreach(kind rad imf dro)
  if(MODULES AND EXISTS "${MODULES}/tune.${kind}" AND kind IN_LIST KINDS)
    file(REMOVE "${board}/music.imf")
    file(COPY_FILE "${MODULES}/tune.${kind}" "${board}/music.${kind}")
    expect_board_with(music.${kind} ${kind})
    file(REMOVE "${board}/music.${kind}")
    execute_process(COMMAND ${WRITER} imf "${board}/music.imf")
  endif()
endforeach()
file(COPY_FILE "${board}/music.imf" "${board}/music.rad")

# Two music files: refused at once, naming both.
configure(configured errors)
set(line "BBSTRO_CONTENT: ${board}: music.imf and music.rad: a board has one music file")
string(FIND "${errors}" "${line}" at)
if(configured EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "two music files: not refused with \"${line}\":\n${errors}")
endif()
file(REMOVE "${board}/music.rad")

# A music file of no carried kind: the tool's line, naming the kinds, and no
# bundle.
file(RENAME "${board}/music.imf" "${board}/music.mod")
file(REMOVE "${bundle}")  # the one made of the board's earlier music
configure(configured errors)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "a music.mod: configuring failed:\n${errors}")
endif()
build(built output)
set(line "bbstro-content: ${board}/music.mod: .mod is not a kind of music the show plays (adlib, dro, hsc, ")
string(FIND "${output}" "\n${line}" at)
if(built EQUAL 0 OR at EQUAL -1 OR NOT output MATCHES "wlf\\)\n")
  message(FATAL_ERROR "a music.mod: not refused with \"${line}...\":\n${output}")
endif()
if(EXISTS "${bundle}")
  message(FATAL_ERROR "a music.mod: the tree left a bundle")
endif()
file(REMOVE "${board}/music.mod")

# A JPEG picture in place of the PNG: refused, telling how to make the PNG.
file(RENAME "${board}/picture.png" "${board}/picture.JPG")
configure(configured errors)
string(CONCAT line "BBSTRO_CONTENT: ${board}/picture.JPG: the board build takes the picture as a PNG; "
                  "make one with: convert picture.JPG picture.png")
string(FIND "${errors}" "${line}" at)
if(configured EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "a picture.JPG: not refused with \"${line}\":\n${errors}")
endif()
file(REMOVE_RECURSE "${BINARY}")
message(STATUS "board music: taken with their kinds; two music files, music.mod and picture.JPG refused")
