# cmake -DSOURCE=<source> -DWORK=<scratch> -DGENERATOR=<generator> -P options_test.cmake
# The plain configure of the README's install section on a machine without
# GoogleTest or Google Benchmark (their packages hidden from find_package):
# it succeeds, says in one line each that the tests and the benchmarks are
# not built, and leaves them out.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
set(faults "")
if(NOT status EQUAL 0)
  list(APPEND faults "the configure failed: ${err}")
endif()
foreach(line "GoogleTest not found: the tests are not built (BBSTRO_TESTS=OFF)"
             "Google Benchmark not found: the benchmarks are not built (BBSTRO_BENCH=OFF)")
  string(FIND "${out}" "-- ${line}\n" at)
  if(at EQUAL -1)
    list(APPEND faults "no line \"${line}\"")
  endif()
endforeach()
foreach(folder tests bench)
  if(EXISTS "${WORK}/${folder}")
    list(APPEND faults "${folder} is configured")
  endif()
endforeach()
file(STRINGS "${WORK}/CMakeCache.txt" cached REGEX "^BBSTRO_(TESTS|BENCH):")
if(NOT cached STREQUAL "BBSTRO_TESTS:BOOL=OFF;BBSTRO_BENCH:BOOL=OFF" AND
   NOT cached STREQUAL "BBSTRO_BENCH:BOOL=OFF;BBSTRO_TESTS:BOOL=OFF")
  list(APPEND faults "the cache holds ${cached}")
endif()
file(REMOVE_RECURSE "${WORK}")
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
