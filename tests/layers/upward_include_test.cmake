# The layer check itself: a scratch tree with one upward include in it (gfx
# including the show) and one folder without a layer must fail, naming both;
# the same tree without them must pass.
#
#   cmake -DCHECK=<check_includes.cmake> -DWORK=<scratch folder> -P upward_include_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/gfx" "${WORK}/src/show" "${WORK}/src/base" "${WORK}/src/platform")
file(WRITE "${WORK}/src/platform/ports.h" "#pragma once\n")
file(WRITE "${WORK}/src/base/retrace.h" "#pragma once\n#include \"platform/ports.h\"\n")
file(WRITE "${WORK}/src/show/show.h" "#pragma once\n#include \"gfx/palette.h\"\n")
file(WRITE "${WORK}/src/gfx/palette.h" "#pragma once\n#include <cstdint>\n#include \"base/retrace.h\"\n")

function(run_check out_result out_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK}/src -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

run_check(result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a tree that keeps to its layers was refused:\n${text}")
endif()

file(WRITE "${WORK}/src/gfx/palette.cpp" "#include \"gfx/palette.h\"\n  #  include \"show/show.h\"\n")
file(MAKE_DIRECTORY "${WORK}/src/extra")
run_check(result text)
if(result EQUAL 0)
  message(FATAL_ERROR "an upward include passed the check:\n${text}")
endif()
if(NOT text MATCHES "src/gfx/palette.cpp: #  include \"show/show.h\" runs upward")
  message(FATAL_ERROR "the check did not name the upward include:\n${text}")
endif()
if(NOT text MATCHES "src/extra: a folder with no layer")
  message(FATAL_ERROR "the check did not name the folder without a layer:\n${text}")
endif()
if(text MATCHES "show/show.h: |gfx/palette.h: #include \"base")
  message(FATAL_ERROR "the check refused an include that keeps to its layer:\n${text}")
endif()
file(REMOVE_RECURSE "${WORK}")
