# cmake -DCTEST=ctest -DBINARY=<build> -P labels_test.cmake
# The test sets as ctest selects them by label: every test has one of the
# labels, `ctest -L unit` selects none of the tests labelled window, program,
# package or board, and those labels hold the tests that need them.
cmake_minimum_required(VERSION 3.25)
set(labels unit golden window program package board)

# The names ctest lists for the arguments, into out.
function(listed out)
  execute_process(COMMAND ${CTEST} --test-dir ${BINARY} -N ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest -N ${ARGN} failed")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^Test +#[0-9]+: ([^ ]+).*$" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

listed(all)
list(LENGTH all count)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest lists no test")
endif()
set(labelled "")
foreach(label IN LISTS labels)
  listed(set_${label} -L "^${label}$")
  list(APPEND labelled ${set_${label}})
endforeach()
listed(set_unit_as_run -L unit)

set(faults "")
foreach(name IN LISTS all)
  if(NOT name IN_LIST labelled)
    list(APPEND faults "${name} has none of the labels ${labels}")
  endif()
endforeach()
foreach(label window program package board)
  foreach(name IN LISTS set_${label})
    if(name IN_LIST set_unit_as_run)
      list(APPEND faults "ctest -L unit runs ${name}, a ${label} test")
    endif()
  endforeach()
endforeach()

# Tests that must carry a label, every one of them the build has.
set(expected
  "window:packaging.window" "window:packaging.wayland_window" "window:XRenderWindow." "window:WindowProgram." "window:WindowStopped."
  "program:CaptureProgram." "program:VideoProgram." "program:CaptureSignalled." "program:BadBoardFile."
  "package:packaging.install_tree" "package:packaging.debian_package"
  "board:OwnBoard.BuildsTheShowWithTheExampleBoard" "board:BoardCapture."
  "golden:GoldenCapture." "unit:ModuleCheck." "unit:IncludeLayers.")
foreach(pair IN LISTS expected)
  string(REGEX REPLACE ":.*" "" label "${pair}")
  string(REGEX REPLACE "^[a-z]+:" "" part "${pair}")
  string(REPLACE "." "\\." pattern "${part}")
  foreach(name IN LISTS all)
    if(name MATCHES "${pattern}" AND NOT name IN_LIST set_${label})
      list(APPEND faults "${name}: not labelled ${label}")
    endif()
  endforeach()
endforeach()
foreach(label IN LISTS labels)
  list(LENGTH set_${label} n)
  message(STATUS "${label}: ${n} tests")
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
