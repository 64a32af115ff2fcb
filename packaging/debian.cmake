# The Debian package: what `cmake --install --prefix /usr` installs, as
# zorvel_<version>_amd64.deb (cpack -G DEB, or scripts/package.sh). Its
# dependencies are read from the binary by dpkg-shlibdeps.

# Debian's policy asks every package for these two under its doc folder; the
# package is native (no Debian revision), hence changelog.gz. The changelog is
# CHANGELOG.md's, rewritten in Debian's form.
set(zorvel_doc ${CMAKE_INSTALL_DATADIR}/doc/zorvel)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${zorvel_doc})
set(zorvel_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${zorvel_changelog}
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/debchangelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    > ${CMAKE_CURRENT_BINARY_DIR}/changelog
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${zorvel_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debchangelog.sh
  COMMENT "Writing the Debian changelog from CHANGELOG.md")
add_custom_target(zorvel_changelog ALL DEPENDS ${zorvel_changelog})
install(FILES ${zorvel_changelog} DESTINATION ${zorvel_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvel)
set(CPACK_PACKAGE_VENDOR "Zorvel project")
set(CPACK_PACKAGE_CONTACT "Zorvel project <zorvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour-field screen saver for X11 and Wayland desktops")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xfce4-screensaver")
# The idle mode's full screen draws through the toolkit's Wayland plugin where it is
# there, and through Xwayland where not.
if(zorvel_qt EQUAL 6)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
else()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qtwayland5)
endif()
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zorvel fills the screen with a slowly flowing field of colour: a still
landscape of three sine waves with a travelling wave moving up through it,
seen through a ramp of seven colours and drawn with OpenGL.

The package installs Zorvel as a display mode of xscreensaver,
mate-screensaver and xfce4-screensaver, and, for Wayland sessions, an entry
that starts Zorvel after a while without input.")
include(CPack)
