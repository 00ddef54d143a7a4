# What a desktop wants besides the two programs: the menu entry, the icon at
# the menu sizes, the manual pages, the copyright file; and the Debian
# package of it all (cpack -G DEB in the build folder).
include(GNUInstallDirs)

# The icon, made at build time from the picture the show carries.
add_executable(bbstro-icon ${PROJECT_SOURCE_DIR}/tools/bbstro_icon.cpp)
target_link_libraries(bbstro-icon PRIVATE bbstro_host_common bbstro_assets bbstro_media bbstro_warnings)

set(BBSTRO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(pkg ${CMAKE_BINARY_DIR}/packaging)
set(icon_files "")
foreach(size IN LISTS BBSTRO_ICON_SIZES)
  set(icon ${pkg}/icons/${size}x${size}/bbstro.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg}/icons/${size}x${size}
    COMMAND bbstro-icon ${size} ${icon}
    DEPENDS bbstro-icon VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog, compressed as Debian keeps them; the
# version is filled in.
find_program(GZIP gzip REQUIRED)
set(BBSTRO_VERSION ${PROJECT_VERSION})
set(compressed "")
foreach(page bbstro.6 bbstro-capture.6 changelog)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${page} ${pkg}/${page} @ONLY)
  add_custom_command(OUTPUT ${pkg}/${page}.gz
    COMMAND ${GZIP} -9nf -k ${pkg}/${page}
    DEPENDS ${pkg}/${page} VERBATIM)
  list(APPEND compressed ${pkg}/${page}.gz)
endforeach()
add_custom_target(bbstro_desktop_files ALL DEPENDS ${icon_files} ${compressed})

install(FILES ${pkg}/bbstro.6.gz ${pkg}/bbstro-capture.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/bbstro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The tests of the installed tree, the package and the window (X11 and
# Wayland) are in tests/packaging.

# --- the Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bbstro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The bbstro developers")
set(CPACK_PACKAGE_CONTACT "The bbstro developers <bbstro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dial-up bulletin board advertisement show")
# The long description, below the summary line: CPack indents each line,
# and "." is a blank line between paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "bbstro plays an advertisement for a bulletin board system, the kind of
self-contained show sysops passed around in the 1990s: start-up chatter,
a 256-colour VGA picture with advert lines rising as dots and a lightning
bolt, a 50-row colour text screen gliding up and down and a typed credit
line, over OPL2 FM music, on an emulated PC at the VGA's 70.086 Hz.
.
bbstro shows it in a window; bbstro-capture records it headless to
pictures, sound and (with ffmpeg) a video.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link (SDL2, AdPlug, libpng, ...), found by
# dpkg-shlibdeps; ffmpeg only for bbstro-capture --video.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
# Only the two programs and their files: not the tests or the tools.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
