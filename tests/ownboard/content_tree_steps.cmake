# The steps the content-only tree's tests share (content_only.cmake,
# board_music.cmake), included by both: building the tree (${tree}),
# running the native content tool (${TOOL}), which must succeed, and the
# board's bundle as the tool's own commands make it.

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

# The bundle of the board in ${board} as the content tool's commands make it
# from its files, the blocks in ${made}: its music file `music`, whose block
# is ${made}/`block`; into `out`.
function(tool_bundle music block out)
  tool(board-picture ${board}/picture.png ${made}/picture.rix)
  tool(board-screen ${board}/screen.ans ${made}/screen.bin)
  tool(board-module ${board}/${music} ${made}/${block})
  tool(bundle ${made}/picture.rix ${made}/screen.bin ${made}/${block} board-lines ${board}/lines.txt
    board-handle ${board}/handle.txt ${out})
endfunction()
