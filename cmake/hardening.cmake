# The flags Debian builds its packages with (dpkg-buildflags, hardening=+all: fortified libc
# calls, stack protector, format checks, full RELRO with immediate binding; GCC makes PIE by
# default), for the optimised builds that `cpack` packages. The source and build trees' paths are
# mapped out of the game's objects, so the binary names no folder of the machine that built it.
# Sanitizer and debug builds keep their own flags (fortify needs optimisation), and so do builds
# for another platform (the web build's toolchain is not Debian's).
if(SLOG_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug" OR CMAKE_CROSSCOMPILING OR EMSCRIPTEN)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

function(slog_buildflags var name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${name}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # The build type sets optimisation and debug information; the path maps are our own below
  # (dpkg maps the folder it runs in).
  list(FILTER flags EXCLUDE REGEX "^-g$|^-O[0-9s]?$|^-ffile-prefix-map=")
  set(${var} ${flags} PARENT_SCOPE)
endfunction()

slog_buildflags(hardening_cppflags CPPFLAGS)
slog_buildflags(hardening_cflags CFLAGS)
slog_buildflags(hardening_cxxflags CXXFLAGS)
slog_buildflags(hardening_ldflags LDFLAGS)
add_compile_options(${hardening_cppflags}
  "$<$<COMPILE_LANGUAGE:C>:${hardening_cflags}>"
  "$<$<COMPILE_LANGUAGE:CXX>:${hardening_cxxflags}>")
add_link_options(${hardening_ldflags})
# For the game's own code (src/ applies them): tests find their fixtures through __FILE__.
set(SLOG_PATH_MAP_OPTIONS -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
set(SLOG_HARDENED ON)
