# The steps the content-only tree's tests share (content_only.cmake,
# board_music.cmake), included by both: building the tree (${tree}) and
# running the native content tool (${TOOL}), which must succeed.

function(build result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${tree}" RESULT_VARIABLE built OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  set(${result} ${built} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

function(tool)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "bbstro-content ${ARGN}: ${errors}")
  endif()
endfunction()
