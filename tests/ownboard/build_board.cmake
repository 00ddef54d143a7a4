# cmake -DSOURCE=.. -DBINARY=.. -DBOARD=.. -DGENERATOR=.. -DCXX=.. -DC=.. -P build_board.cmake
# A build of the show's capture tool with the board's content, and only that,
# at -O2 without debug information: the quickest to compile of the optimised
# builds, and a capture of the show takes seconds with it.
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
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY}" --target bbstro-capture --parallel 2 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the board's capture tool failed")
endif()
