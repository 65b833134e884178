# `make package`: a Debian package of exactly the install tree, under /usr,
# its dependencies read from the shared libraries it links (dpkg-shlibdeps).
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick developers" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A live notch in the top centre of each screen")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick turns the top centre of each screen into a black panel with small readouts, announcements, the volume and brightness overlay and a tabbed panel: media player, agenda, file shelf, clipboard history, focus timer and a small game.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# As `make install` does.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The symbols the views draw come from the Adwaita icon theme; the agenda
# reads the calendars Evolution Data Server keeps; emoji in titles and names
# are drawn in colour by Noto Color Emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme, libglib2.0-bin, evolution-data-server, fonts-noto-color-emoji")
# Without a display the app says to run it under `xvfb-run`.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb, xauth")
include(CPack)
