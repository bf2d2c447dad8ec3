# The Debian package: the game in the games folder, its assets in the shared data folder (found
# as ../share/games/slogmire from the binary), a desktop entry, icons, AppStream metadata, a
# manual page, the copyright notes and the changelog. `cpack -G DEB` in the build folder makes
# it; the dependencies come from the linked libraries.
if(NOT TARGET slogmire)
  return()
endif()

include(GNUInstallDirs)

# The version and date of a release are those of the changelog's top entry.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog)
list(GET changelog 0 top)
if(NOT top MATCHES "^slogmire \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line names no version: ${top}")
endif()
set(SLOG_VERSION ${CMAKE_MATCH_1})
if(NOT SLOG_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's top entry is ${SLOG_VERSION}, the project's version "
    "(CMakeLists.txt) ${PROJECT_VERSION}: a release names one version in both")
endif()
set(signoff)
foreach(line ${changelog})
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(signoff ${CMAKE_MATCH_0})
    set(day ${CMAKE_MATCH_1})
    set(month ${CMAKE_MATCH_2})
    set(year ${CMAKE_MATCH_3})
    break()
  endif()
endforeach()
if(NOT signoff)
  message(FATAL_ERROR "packaging/changelog: the top entry has no sign-off line with a date")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${month} m)
if(m LESS 0)
  message(FATAL_ERROR "packaging/changelog: no month '${month}' in the top entry's date")
endif()
math(EXPR m "${m} + 1")
string(LENGTH "${day}" len)
if(len EQUAL 1)
  set(day 0${day})
endif()
if(m LESS 10)
  set(m 0${m})
endif()
set(SLOG_RELEASE_DATE ${year}-${m}-${day})
# The text of the top entry, for the metadata's release note.
set(note)
list(LENGTH changelog count)
math(EXPR last "${count} - 1")
foreach(i RANGE 1 ${last})
  list(GET changelog ${i} line)
  if(line MATCHES "^ -- ")
    break()
  endif()
  string(REGEX REPLACE "^ +\\* *| +$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line)
    string(APPEND note " ${line}")
  endif()
endforeach()
string(STRIP "${note}" SLOG_RELEASE_NOTE)

# Where the software centres find the screenshots (docs/screenshot-*.png), once published.
set(SLOG_SCREENSHOT_URL "https://example.org/slogmire/screenshots" CACHE STRING
  "Web address of the folder holding docs/screenshot-*.png, for the AppStream metadata")
configure_file(${CMAKE_SOURCE_DIR}/packaging/io.slogmire.Slogmire.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/package/io.slogmire.Slogmire.metainfo.xml @ONLY)

# Compressed as Debian's tools do: the best compression and no name or time stamp inside.
set(package_gz)
foreach(pair "changelog;changelog.gz" "slogmire.6;slogmire.6.gz")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/${to}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/${from} > ${CMAKE_BINARY_DIR}/package/${to}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${from})
  list(APPEND package_gz ${CMAKE_BINARY_DIR}/package/${to})
endforeach()
add_custom_target(slog_package_files ALL DEPENDS ${package_gz})

# The font: Debian has it in fonts-dejavu-core, so the package links to that package's files
# (a dependency below) instead of carrying a second copy.
if(TARGET slog_window)
  set(font_dest ${CMAKE_INSTALL_DATADIR}/games/slogmire/fonts)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package/fonts)
  foreach(face DejaVuSans.ttf DejaVuSans-Bold.ttf)
    file(RELATIVE_PATH target /usr/${font_dest} ${SLOG_FONT_DIR}/${face})
    file(CREATE_LINK ${target} ${CMAKE_BINARY_DIR}/package/fonts/${face} SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/package/fonts/${face} DESTINATION ${font_dest})
  endforeach()
endif()

install(TARGETS slogmire RUNTIME DESTINATION games)
set(programs games/slogmire)
# The window's program, which `slogmire` runs for the window (see window_program).
if(TARGET slogmire-window)
  install(TARGETS slogmire-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/slogmire)
  list(APPEND programs ${CMAKE_INSTALL_LIBEXECDIR}/slogmire/slogmire-window)
endif()
# As Debian strips: no symbols, and neither the compiler's .comment nor a bare .note section.
foreach(program ${programs})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR \"strip failed on ${program}\")
      endif()
    endif()")
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/games/slogmire
  PATTERN demo EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/slogmire.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  set(icon ${CMAKE_SOURCE_DIR}/packaging/slogmire-${size}.png)
  if(size EQUAL 128)
    set(icon ${CMAKE_SOURCE_DIR}/packaging/slogmire.png)
  endif()
  install(FILES ${icon} RENAME slogmire.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/package/io.slogmire.Slogmire.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/slogmire)
install(FILES ${CMAKE_BINARY_DIR}/package/slogmire.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slogmire)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Slogmire developers <dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Off-road truck game: ten missions through mud and water")
# Lines of at most 80 columns (Debian's limit for the long description).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Drive heavy trucks through mud, water crossings, a landslide and a tunnel\n"
  "in ten scripted missions, haul a trailer through the same levels and park\n"
  "in ten yards. Coins earned in the levels buy further trucks in the garage.\n"
  "Played with the mouse or a touch screen on the on-screen controls, or with\n"
  "keys or a pad.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the game loads at run time without linking: the GL library (through SDL) and the font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package test: build it, check it as Debian's tools would, unpack it and play it headless
# from there. Only for the hardened build that is packaged (not under the sanitizers, whose
# runtime would become a dependency).
if(SLOG_HARDENED)
  add_test(NAME package_deb
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(package_deb PROPERTIES TIMEOUT 300)
endif()
