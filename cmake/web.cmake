# The web build of the show's core: configure the top CMakeLists.txt with
#
#   emcmake cmake -S . -B build-web/core -G Ninja -DBBSTRO_WEB=ON \
#     -DBBSTRO_NATIVE_BUILD=build -DBBSTRO_ADPLUG_WEB=build-web/adplug \
#     -DBBSTRO_PNG_WEB=build-web/png
#
# (scripts/build-web.sh does this). It builds the show (src/show, gfx,
# textmode, music, assets, base) and the emulated PC (src/platform) as the
# native build does, from the same CMake folders, the node host and the
# browser page (src/host/web), and the board maker's core (tools/maker: the
# content tools that judge a sysop's files); no window, no X, no threads, no
# tests.
#
# BBSTRO_NATIVE_BUILD: a native build folder with the content tools built
#   (bbstro-content, psf_to_cpp): they make the carried blocks and the fonts
#   here as they do there, since nothing compiled for the web runs at build
#   time.
# BBSTRO_ADPLUG_WEB: AdPlug's HSC player and Nuked OPL emulator with
#   libbinio, compiled for the web (libadplug-web.a and its include folder,
#   see web/debian-source/adplug/CMakeLists.txt).
# BBSTRO_PNG_WEB: libpng and zlib compiled for the web (libpng-web.a,
#   libz-web.a and their include folder, see web/debian-source/png/CMakeLists.txt), for the
#   PNG reader (src/media) that the board maker's picture check uses.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "BBSTRO_WEB builds with emscripten: configure with emcmake cmake")
endif()
foreach(var BBSTRO_NATIVE_BUILD BBSTRO_ADPLUG_WEB BBSTRO_PNG_WEB)
  if(NOT ${var})
    message(FATAL_ERROR "BBSTRO_WEB needs ${var} (see cmake/web.cmake)")
  endif()
  get_filename_component(${var} "${${var}}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
endforeach()

# The native content tools, run by the build as in the native tree.
include(${CMAKE_CURRENT_LIST_DIR}/native_tools.cmake)

# AdPlug for the web under the name the native build gives libadplug-dev's.
set(adplug_web_library ${BBSTRO_ADPLUG_WEB}/libadplug-web.a)
if(NOT EXISTS ${adplug_web_library})
  message(FATAL_ERROR "${adplug_web_library} is missing: run scripts/build-web.sh")
endif()
add_library(PkgConfig::ADPLUG INTERFACE IMPORTED)
set_target_properties(PkgConfig::ADPLUG PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${BBSTRO_ADPLUG_WEB}/include;${BBSTRO_ADPLUG_WEB}/include/libbinio"
  INTERFACE_LINK_LIBRARIES ${adplug_web_library})

# libpng and zlib for the web under the names find_package gives Debian's.
foreach(file png z)
  if(NOT EXISTS ${BBSTRO_PNG_WEB}/lib${file}-web.a)
    message(FATAL_ERROR "${BBSTRO_PNG_WEB}/lib${file}-web.a is missing: run scripts/build-web.sh")
  endif()
endforeach()
add_library(PNG::PNG STATIC IMPORTED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(PNG::PNG PROPERTIES IMPORTED_LOCATION ${BBSTRO_PNG_WEB}/libpng-web.a
  INTERFACE_INCLUDE_DIRECTORIES ${BBSTRO_PNG_WEB}/include)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${BBSTRO_PNG_WEB}/libz-web.a
  INTERFACE_INCLUDE_DIRECTORIES ${BBSTRO_PNG_WEB}/include)
set_property(TARGET PNG::PNG PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# The show ends by throwing: C++ exceptions on, compiled and linked
# (without them a throw aborts). Not -fwasm-exceptions: with asyncify, which
# the page will need, it breaks the optimiser.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(BBSTRO_BENCH OFF CACHE BOOL "" FORCE)

# The link runs emscripten's JavaScript optimiser, which needs Debian's node
# modules (acorn); a newer node on PATH does not look for them by itself. So
# that `cmake --build` links without it in the environment:
set(BBSTRO_NODE_MODULES /usr/share/nodejs CACHE PATH "Where the system's node modules are (acorn)")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${BBSTRO_NODE_MODULES}")
