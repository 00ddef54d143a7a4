# cmake -DSOURCE=.. -DBINARY=.. -DBOARD=.. -DNATIVE=.. -DTOOL=.. -P content_only.cmake
# The content-only tree, in which the web build makes a board's bundle
# (scripts/build-web.sh): configured with -DBBSTRO_CONTENT_ONLY and the
# native build NATIVE's content tool TOOL, it must
#   warn once of a file in the folder that is none of the board's files,
#     and not of a note (README.md);
#   make the board's bundle byte for byte as the content tool's commands
#     make it from the same files, and compile nothing;
#   take ours for a file the folder lacks;
#   refuse a bad file with the tool's one line naming it, and leave no
#     bundle.
set(tree "${BINARY}/tree")
set(board "${BINARY}/board")
set(made "${BINARY}/by-hand")
file(REMOVE_RECURSE "${BINARY}")
file(MAKE_DIRECTORY "${made}")
file(COPY "${BOARD}/" DESTINATION "${board}")
file(WRITE "${board}/notes.doc" "not a board's file\n")
file(WRITE "${board}/README.md" "a note\n")
set(bundle "${tree}/src/assets/generated/content.bundle")

function(configure)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${tree}" -G Ninja -DBBSTRO_CONTENT_ONLY=ON
      -DBBSTRO_NATIVE_BUILD=${NATIVE} -DBBSTRO_CONTENT=${board}
    RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the content-only tree failed:\n${errors}")
  endif()
  set(configure_errors "${errors}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/content_tree_steps.cmake)

function(same_bundle what expected)
  file(SHA256 "${bundle}" got)
  file(SHA256 "${expected}" want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}: the content-only tree's bundle differs from the one the content tool makes")
  endif()
endfunction()

# The warning, once, for the one file that is none of the five (CMake wraps
# its lines).
configure()
string(REGEX REPLACE "[ \n]+" " " said "${configure_errors}")
string(REGEX MATCHALL "is none of" warnings "${said}")
list(LENGTH warnings count)
set(warning "BBSTRO_CONTENT: ${board}/notes.doc is none of picture.png screen.ans music.* lines.txt handle.txt: not used")
string(FIND "${said}" "${warning}" at)
if(NOT count EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "the folder's stray file: not the one warning \"${warning}\" but:\n${configure_errors}")
endif()

# The board's bundle, as the tool's own commands make it, and nothing compiled.
build(built output)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the content-only tree failed:\n${output}")
endif()
tool_bundle(music.hsc tune.hsc ${made}/board.bundle)
same_bundle("the whole board" "${made}/board.bundle")
file(GLOB_RECURSE compiled "${tree}/*.o" "${tree}/*.a" "${tree}/*.so")
if(compiled)
  message(FATAL_ERROR "the content-only tree compiled ${compiled}")
endif()

# A folder with its lines alone: ours for the rest.
file(REMOVE "${board}/picture.png" "${board}/screen.ans" "${board}/music.hsc" "${board}/handle.txt")
configure()
build(built output)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the content-only tree of a board with its lines alone failed:\n${output}")
endif()
set(ours "${NATIVE}/src/assets/generated")
tool(bundle ${ours}/picture.rix ${ours}/text-screen.bin ${ours}/tune.hsc board-lines ${board}/lines.txt
  handle ${SOURCE}/assets/handle.txt ${made}/lines-alone.bundle)
same_bundle("the board's lines alone" "${made}/lines-alone.bundle")

# A bad handle: the tool's line, and no bundle.
file(WRITE "${board}/handle.txt" "TiDE/iN\n")
configure()
build(built output)
set(line "bbstro-content: ${board}/handle.txt: 7 characters, not 8")
string(FIND "${output}" "\n${line}\n" at)
if(built EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "a bad handle: not refused with \"${line}\":\n${output}")
endif()
if(EXISTS "${bundle}")
  message(FATAL_ERROR "a bad handle: the content-only tree left a bundle")
endif()
file(REMOVE_RECURSE "${BINARY}")
message(STATUS "content-only tree: one warning, the tool's bundle byte for byte, ours for the missing, the bad refused")
