# The Debian package: `cpack` in a build folder makes
# tessavo_VERSION_amd64.deb from what `cmake --install` installs (both
# programs, make-sample, the desktop entry, the icon, the AppStream
# metadata, the man pages and the bash completion). Its Depends come from
# dpkg-shlibdeps, which reads the shared libraries the programs link, so
# the list follows the build and is never written by hand.

set(TESSAVO_PACKAGE_CONTACT "Tessavo developers <tessavo@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESSAVO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "centres a planet in every frame of a video and writes the crops")
# One string: each line break becomes a continuation line of the control
# file's Description, whose first line is the summary above.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessavo stabilises planetary video. It finds the planet in every frame of a\n"
    "capture (AVI, SER, any video FFmpeg reads, folders of PNG/JPEG pictures),\n"
    "cuts a fixed window around it, drops the frames spoiled by cloud and writes\n"
    "the cut-outs as a new AVI or SER video, ready for stacking. It comes as a\n"
    "Qt window (tessavo, in Russian) and a command line (tessavo-cli).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The standard Debian file name: tessavo_2.2.0_amd64.deb.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window finds its translations of Qt's own texts in qt6-translations-l10n
# at run time (app/QtRussian.cpp); without them it still runs, in part English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the files the package installs; the build and test trees stay out.
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/;/out/;/\\\\.git/")

include(CPack)
