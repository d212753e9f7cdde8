# The installed game and the Debian package CPack makes of it (./package.sh). The layout:
#   <prefix>/games/quorvane                             the game, stripped in the package
#   <prefix>/share/quorvane/resources/                  what it reads (found from the executable's place)
#   <prefix>/share/applications/<id>.desktop            the menu entry
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/<id>.png  the icon, at the generated sizes
#   <prefix>/share/metainfo/<id>.metainfo.xml           the software centres' description
#   <prefix>/share/doc/quorvane/                        the licence and the third-party notice

# Settings to change before the game is published: its site (the metainfo's links and screenshot
# and the package's homepage; a placeholder until the game has one) and who answers for the package.
set(QUORVANE_HOMEPAGE "https://quorvane.org" CACHE STRING "The game's web site (a placeholder until it has one)")
set(QUORVANE_MAINTAINER "The Quorvane team <team@quorvane.org>" CACHE STRING "The package's maintainer")
# The reverse-DNS id the desktop entry, the icon and the metainfo go by (lower case, as AppStream
# asks). Not a setting: desktops and software centres know the game by it.
set(QUORVANE_APP_ID org.quorvane.quorvane)
# Debian keeps games apart from other programs; `-DQUORVANE_INSTALL_BINDIR=bin` puts it beside them.
set(QUORVANE_INSTALL_BINDIR games CACHE STRING "Where the executable goes, under the install prefix")

install(TARGETS quorvane RUNTIME DESTINATION ${QUORVANE_INSTALL_BINDIR})
# Development and preview scenes stay out of an installed game.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane/resources
  PATTERN "Scenes/Dev" EXCLUDE)

# The desktop entry starts the installed executable by its full path: /usr/games is not on every
# PATH (root's, for one).
set(QUORVANE_EXEC ${CMAKE_INSTALL_PREFIX}/${QUORVANE_INSTALL_BINDIR}/quorvane)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvane.desktop.in ${CMAKE_BINARY_DIR}/${QUORVANE_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvane.metainfo.xml.in ${CMAKE_BINARY_DIR}/${QUORVANE_APP_ID}.metainfo.xml
  @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${QUORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${QUORVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The same icons the window shows, made by tools/imagegen into resources/Images/Icon/.
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/Images/Icon/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${QUORVANE_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane)

# The package. Its dependencies are read off the executable's libraries by dpkg-shlibdeps, plus the
# font the game draws with, which it finds at run time; xdg-utils opens the supporters' page.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvane team")
set(CPACK_PACKAGE_CONTACT ${QUORVANE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUORVANE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual 3D fruit-throwing game for touch screens")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Each round gives you one kind of fruit and two to four targets on pedestals: swipe up to throw,\n"
  "knock the targets down, and climb the ranks. Hold the fruit to make it crazy: a crazy orange\n"
  "bounces, a crazy banana bursts into more bananas, a crazy apple brings an apple rain.\n"
  "Made for phones held upright; plays with a mouse in a portrait window.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# Stripped in the package; the debug information goes to a package of its own (quorvane-dbgsym,
# a .ddeb beside the .deb, under /usr/lib/debug/.build-id/), which debuggers find by the
# executable's build id. CPack splits it off itself, so the install must not strip first.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
include(CPack)
