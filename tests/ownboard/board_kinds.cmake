# cmake -DSOURCE=.. -DBINARY=.. -DBOARD=.. -DGENERATOR=.. -DCXX=.. -DC=.. -DMODULES=.. -DKINDS=..
#       -DSCRIPT=NAME -P board_kinds.cmake
# The example board with its music replaced by our tune written as each
# kind of KINDS (MODULES/tune.<kind>, as bbstro_test_modules writes them),
# each built as a board's show (-DBBSTRO_CONTENT, the same options as
# build_board.cmake's) and recorded: for each kind, BINARY/<kind>/capture is
# board_capture's run of the golden key script SCRIPT (tests/golden/
# scripts.txt: its keys and time limit), with its five capture files and
# audio.wav, and BINARY/<kind>/content.bundle the bundle the show was built
# with (which the web core plays for the same files). One tree serves every
# kind: the board folder keeps its path and only its music changes, so a
# kind after the first remakes the content and links again.
cmake_minimum_required(VERSION 3.25)
set(tree "${BINARY}/tree")
set(board "${BINARY}/board")

file(STRINGS "${SOURCE}/tests/golden/scripts.txt" lines REGEX "^${SCRIPT} ")
if(NOT lines)
  message(FATAL_ERROR "no key script ${SCRIPT} in tests/golden/scripts.txt")
endif()
string(REPLACE " " ";" words "${lines}")
list(POP_FRONT words name seconds)
set(options --seconds ${seconds})
foreach(key IN LISTS words)
  list(APPEND options --key ${key})
endforeach()

foreach(kind IN LISTS KINDS)
  set(module "${MODULES}/tune.${kind}")
  if(NOT EXISTS "${module}")
    message(FATAL_ERROR "${module} is missing (the target bbstro_test_modules writes it)")
  endif()
  file(REMOVE_RECURSE "${board}")
  file(COPY "${BOARD}/" DESTINATION "${board}")
  file(REMOVE "${board}/music.hsc")
  file(COPY_FILE "${module}" "${board}/music.${kind}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${tree}" -G "${GENERATOR}"
      -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
      -DBBSTRO_SANITIZE=OFF -DBBSTRO_BENCH=OFF -DBBSTRO_FUZZ=OFF -DBBSTRO_CONTENT=${board}
    RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE said)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "a board with music.${kind}: configuring failed:\n${said}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${tree}" --target board_capture --parallel 6
    RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "a board with music.${kind}: building board_capture failed:\n${output}")
  endif()
  set(out "${BINARY}/${kind}")
  file(REMOVE_RECURSE "${out}")
  file(MAKE_DIRECTORY "${out}")
  file(COPY_FILE "${tree}/src/assets/generated/content.bundle" "${out}/content.bundle")
  execute_process(COMMAND "${tree}/tests/ownboard/board_capture" "${out}/capture" ${options}
    RESULT_VARIABLE recorded ERROR_VARIABLE said)
  if(NOT recorded EQUAL 0)
    message(FATAL_ERROR "a board with music.${kind}: board_capture failed: ${said}")
  endif()
  file(READ "${out}/capture/status.txt" status)
  string(STRIP "${status}" status)
  message(STATUS "a board with music.${kind}: ${SCRIPT} recorded in ${out}/capture (status ${status})")
endforeach()
