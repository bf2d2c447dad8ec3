# The Debian package: the game in the games folder, its assets in the shared data folder (found
# as ../share/games/slogmire from the binary), a desktop entry, an icon and AppStream metadata.
# `cpack -G DEB` in the build folder makes it; the dependencies come from the linked libraries.
if(NOT TARGET slogmire)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS slogmire RUNTIME DESTINATION games)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION share/games/slogmire
  PATTERN demo EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/slogmire.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/slogmire.png
  DESTINATION share/icons/hicolor/128x128/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/io.slogmire.Slogmire.metainfo.xml
  DESTINATION share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slogmire)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Slogmire developers <dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Off-road truck game: ten missions through mud and water")
set(CPACK_PACKAGE_DESCRIPTION
  "Drive heavy trucks through mud, water crossings, a landslide and a tunnel in ten scripted\n missions, with on-screen controls, keys or a pad.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the game loads at run time without linking: the GL library (through SDL) and the font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package test: build it, check its dependencies, unpack it and play it headless from
# there (not under the sanitizers, whose runtime would become a dependency).
if(NOT SLOG_SANITIZE)
  add_test(NAME package_deb
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package_deb PROPERTIES TIMEOUT 300)
endif()
