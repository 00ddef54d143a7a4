# The content tools of a native build, BBSTRO_NATIVE_BUILD, under the names
# the native tree gives them (bbstro-content, psf_to_cpp), for a tree whose
# build runs them but does not build them: the web build, whose compiled
# code cannot run at build time, and the content-only tree, which compiles
# nothing.
get_filename_component(BBSTRO_NATIVE_BUILD "${BBSTRO_NATIVE_BUILD}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
foreach(tool bbstro-content:tools/bbstro-content psf_to_cpp:src/platform/psf_to_cpp)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 name)
  list(GET tool 1 path)
  if(NOT EXISTS ${BBSTRO_NATIVE_BUILD}/${path})
    message(FATAL_ERROR "${BBSTRO_NATIVE_BUILD}/${path} is missing: build it first "
                        "(cmake --build ${BBSTRO_NATIVE_BUILD} --target ${name})")
  endif()
  add_executable(${name} IMPORTED)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${BBSTRO_NATIVE_BUILD}/${path})
endforeach()
