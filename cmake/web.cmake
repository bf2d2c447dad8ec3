# The web build: the same sources compiled with emscripten (`emcmake cmake -S . -B build-web`).
# Third-party libraries come from tools/web/deps.sh's cache, given as SLOG_WEB_DEPS (run
# here when not given), as imported targets of the names the native look-ups create; the
# emscripten sysroot's own SDL (1.2) and its ports are never used.

set(SLOG_WEB_DEPS "" CACHE PATH "Prefix of the web build's libraries (tools/web/deps.sh)")
if(NOT SLOG_WEB_DEPS)
  message(STATUS "SLOG_WEB_DEPS not given: running tools/web/deps.sh")
  execute_process(COMMAND sh ${CMAKE_SOURCE_DIR}/tools/web/deps.sh
    OUTPUT_VARIABLE deps_out OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE deps_rc)
  if(NOT deps_rc EQUAL 0)
    message(FATAL_ERROR "tools/web/deps.sh failed (exit ${deps_rc}); its messages are above")
  endif()
  string(REGEX REPLACE ".*\n" "" deps_out "${deps_out}")
  set(SLOG_WEB_DEPS "${deps_out}" CACHE PATH "" FORCE)
endif()

set(SLOG_WEB_EXCEPTIONS "js" CACHE STRING
  "How the web build throws and catches: js (emscripten's JavaScript unwinding) or wasm")
set_property(CACHE SLOG_WEB_EXCEPTIONS PROPERTY STRINGS js wasm)

set(web_inc ${SLOG_WEB_DEPS}/include)
set(web_lib ${SLOG_WEB_DEPS}/lib)
foreach(f include/sqlite3.h include/SDL2/SDL.h include/SDL2/SDL_mixer.h
    include/bullet/btBulletDynamicsCommon.h include/freetype2/ft2build.h
    include/nlohmann/json.hpp include/fmt/format.h include/stb/stb_image_write.h
    lib/libsqlite3.a lib/libSDL2.a lib/libSDL2_mixer.a lib/libLinearMath.a
    lib/libBulletCollision.a lib/libBulletDynamics.a lib/libfreetype.a)
  if(NOT EXISTS ${SLOG_WEB_DEPS}/${f})
    message(FATAL_ERROR "SLOG_WEB_DEPS (${SLOG_WEB_DEPS}) has no ${f}: build it with tools/web/deps.sh")
  endif()
endforeach()

function(slog_web_static name lib)
  add_library(${name} STATIC IMPORTED)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${web_lib}/${lib}
    INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

slog_web_static(PkgConfig::SQLITE3 libsqlite3.a ${web_inc})

slog_web_static(slog_web_linearmath libLinearMath.a ${web_inc}/bullet)
slog_web_static(slog_web_bulletcollision libBulletCollision.a ${web_inc}/bullet)
slog_web_static(slog_web_bulletdynamics libBulletDynamics.a ${web_inc}/bullet)
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_link_libraries(PkgConfig::BULLET INTERFACE slog_web_bulletdynamics
  slog_web_bulletcollision slog_web_linearmath)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${web_inc})
add_library(fmt::fmt-header-only INTERFACE IMPORTED)
target_include_directories(fmt::fmt-header-only INTERFACE ${web_inc})
target_compile_definitions(fmt::fmt-header-only INTERFACE FMT_HEADER_ONLY=1)
# stb's headers for the window (natively it finds them in /usr/include).
add_library(slog_web_stb INTERFACE IMPORTED)
target_include_directories(slog_web_stb INTERFACE ${web_inc})

# No threads in the web build: the SDK stand-ins answer through the main loop there.
add_library(Threads::Threads INTERFACE IMPORTED)

# For the browser host. SDL's Web Audio back end calls these runtime functions from its
# JavaScript; they are not kept unless asked for (by file: a '$' on a command line is the
# shell's).
slog_web_static(PkgConfig::SDL2 libSDL2.a ${web_inc}/SDL2)
file(WRITE ${CMAKE_BINARY_DIR}/sdl_library_funcs.txt "$autoResumeAudioContext\n$dynCall\n")
target_link_options(PkgConfig::SDL2 INTERFACE
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl_library_funcs.txt)
slog_web_static(PkgConfig::SDL2_MIXER libSDL2_mixer.a ${web_inc}/SDL2)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE PkgConfig::SDL2)
slog_web_static(PkgConfig::FREETYPE libfreetype.a ${web_inc}/freetype2)
# WebGL 2 only (the renderer's GLES 3.0 subset).
add_library(slog_web_gl INTERFACE IMPORTED)
target_link_options(slog_web_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# The web build's libc++ keeps coroutines in <experimental/coroutine> (platform/engine/coro.h);
# its clang says so once per file.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Every dispatch point catches scene errors, so the whole program catches exceptions.
if(SLOG_WEB_EXCEPTIONS STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
elseif(SLOG_WEB_EXCEPTIONS STREQUAL "js")
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
else()
  message(FATAL_ERROR "SLOG_WEB_EXCEPTIONS is js or wasm, not '${SLOG_WEB_EXCEPTIONS}'")
endif()

# emcc's JavaScript steps at link time need Debian's node modules (the machine's node may be
# another one), whatever the caller's environment.
set(slog_node_path "$ENV{NODE_PATH}")
if(NOT slog_node_path)
  set(slog_node_path /usr/share/nodejs)
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${slog_node_path}")

# node runs emscripten 3.1.6's output only without its own fetch (it trips the loader).
find_program(SLOG_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${SLOG_NODE};--no-experimental-fetch" CACHE STRING
  "How the build's tests run its programs" FORCE)

# slog_web_node_program(TARGET): a command-line program for node, reading and writing the
# real file system, with the caller's environment and exit code.
function(slog_web_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tools/web/node_env.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/tools/web/node_env.js)
  # A launcher beside it, so scripts run it as they run the native binary.
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>
    CONTENT "#!/bin/sh\nexec '${SLOG_NODE}' --no-experimental-fetch '$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
endfunction()
