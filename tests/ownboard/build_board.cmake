# cmake -DSOURCE=.. -DBINARY=.. -DBOARD=.. -DGENERATOR=.. -DCXX=.. -DC=.. -P build_board.cmake
# A build with the board's content as a person makes one (docs/own-board.md):
# configured with -DBBSTRO_CONTENT, the default target built (the programs,
# the icon, the manual pages and the tests that hold for any board), then
# installed into a scratch folder, BINARY/install. It is built at -O2
# without debug information, the quickest to compile of the optimised
# builds, and without the benchmarks; a capture of the show takes seconds
# with it.
if(EXISTS "${BINARY}/CMakeCache.txt")
  file(STRINGS "${BINARY}/CMakeCache.txt" cached_board REGEX "^BBSTRO_CONTENT:")
  if(NOT cached_board STREQUAL "BBSTRO_CONTENT:PATH=${BOARD}")
    file(REMOVE_RECURSE "${BINARY}")
  endif()
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
    -DBBSTRO_SANITIZE=OFF -DBBSTRO_BENCH=OFF -DBBSTRO_FUZZ=OFF -DBBSTRO_CONTENT=${BOARD}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the board's build failed")
endif()
# The test runs alone (RUN_SERIAL): as many jobs as the machine has cores,
# up to eight.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_PHYSICAL_CORES)
if(cores GREATER 8)
  set(cores 8)
elseif(cores LESS 1)
  set(cores 1)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY}" --parallel ${cores} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the board's default target failed")
endif()
file(REMOVE_RECURSE "${BINARY}/install")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BINARY}" --prefix "${BINARY}/install" RESULT_VARIABLE installed
  OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "installing the board's build failed")
endif()
