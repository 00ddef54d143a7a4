# cmake -DSOURCE=.. -DBINARY=.. -DBOARD=.. -DCXX=.. -DC=.. -DRUNS=N -P build_once.cmake
# A board's build on the default target, from a fresh folder, with as many
# jobs as the machine has cores, RUNS times with each of the Makefile and
# Ninja generators: each build must pass, and its own output must name each
# content step exactly once (a step run twice means two targets own its
# command, and in parallel the two copies race over the same files). The
# programs only, unoptimised: the content steps are what is under test.
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
if(jobs LESS 2)
  set(jobs 2)
endif()
set(steps
  "Quantising and checking ${BOARD}/picture.png"
  "Crunching and checking ${BOARD}/screen.ans"
  "Checking ${BOARD}/music.hsc"
  "Checking the advertisement lines and the handle"
  "Measuring the module"
  "Bundling the content")
set(generators "Unix Makefiles")
find_program(NINJA ninja)
if(NINJA)
  list(APPEND generators Ninja)
endif()
set(failures "")
foreach(generator IN LISTS generators)
  foreach(run RANGE 1 ${RUNS})
    set(tree "${BINARY}/${run}")
    file(REMOVE_RECURSE "${tree}")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${tree}" -G "${generator}" -DCMAKE_BUILD_TYPE=Debug
        -DCMAKE_CXX_FLAGS_DEBUG= -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
        -DBBSTRO_TESTS=OFF -DBBSTRO_BENCH=OFF -DBBSTRO_FUZZ=OFF -DBBSTRO_SANITIZE=OFF -DBBSTRO_CONTENT=${BOARD}
      RESULT_VARIABLE configured OUTPUT_QUIET)
    if(NOT configured EQUAL 0)
      message(FATAL_ERROR "${generator}, build ${run}: configuring the board's build failed")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${tree}" --parallel ${jobs}
      RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT built EQUAL 0)
      string(APPEND failures "${generator}, build ${run}: the build failed:\n${errors}\n")
    endif()
    foreach(step IN LISTS steps)
      string(REGEX MATCHALL "[^\n]*${step}[^\n]*" said "${output}")
      list(LENGTH said times)
      if(NOT times EQUAL 1)
        string(APPEND failures "${generator}, build ${run}: \"${step}\" ran ${times} times\n")
      endif()
    endforeach()
    file(REMOVE_RECURSE "${tree}")
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH generators count)
message(STATUS "${RUNS} builds with each of ${count} generators: each content step ran once, every build passed")
