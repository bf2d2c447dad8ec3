# The web build's own tests, run under node: every headless tour, played by the WebAssembly
# runner on a fresh store (the unit tests run natively).
enable_testing()
if(TARGET slogmire)
  file(GLOB tours CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tours/*.txt)
  foreach(tour ${tours})
    get_filename_component(tname ${tour} NAME_WE)
    set(tour_assets ${CMAKE_SOURCE_DIR}/assets)
    if(tname MATCHES "^engine_")
      set(tour_assets ${CMAKE_SOURCE_DIR}/assets/demo)
    endif()
    set(out ${CMAKE_BINARY_DIR}/tours/${tname})
    add_test(NAME tour_store.${tname} COMMAND sh -c "rm -rf '${out}' && mkdir -p '${out}'")
    # COMMAND slogmire runs under CMAKE_CROSSCOMPILING_EMULATOR (node).
    add_test(NAME tour.${tname} COMMAND slogmire --script ${tour} --store ${out}/store.db
      --trace ${out}/trace.txt)
    set_tests_properties(tour.${tname} PROPERTIES ENVIRONMENT "SLOG_ASSETS_DIR=${tour_assets}")
    set_tests_properties(tour_store.${tname} PROPERTIES FIXTURES_SETUP fresh_${tname})
    set_tests_properties(tour.${tname} PROPERTIES FIXTURES_REQUIRED fresh_${tname})
    # tools/web/tours.sh plays these same runs and compares their traces too: the test command
    # leaves them out here (ctest -LE node_tour).
    set_tests_properties(tour_store.${tname} tour.${tname} PROPERTIES LABELS node_tour)
  endforeach()

  # Scene errors thrown and caught at the dispatch points (exceptions as the build has them).
  set(err_assets ${CMAKE_BINARY_DIR}/scene-errors-assets)
  file(COPY ${CMAKE_SOURCE_DIR}/assets/demo/scenes DESTINATION ${err_assets})
  file(READ ${CMAKE_SOURCE_DIR}/assets/demo/scenes/DemoField.json field)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/assets/demo/scenes/DemoField.json)
  string(FIND "${field}" "\"counter\": \"Canvas/Count\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "assets/demo/scenes/DemoField.json: no counter reference to unset for tour.scene_errors")
  endif()
  string(REPLACE "\"counter\": \"Canvas/Count\"" "\"counter\": null" field "${field}")
  file(WRITE ${err_assets}/scenes/DemoField.json "${field}")
  set(out ${CMAKE_BINARY_DIR}/tours/scene_errors)
  add_test(NAME tour_store.scene_errors COMMAND sh -c "rm -rf '${out}' && mkdir -p '${out}'")
  add_test(NAME tour.scene_errors COMMAND slogmire --script ${CMAKE_SOURCE_DIR}/tests/web/scene_errors.txt
    --store ${out}/store.db --trace ${out}/trace.txt)
  set_tests_properties(tour.scene_errors PROPERTIES ENVIRONMENT "SLOG_ASSETS_DIR=${err_assets}"
    FIXTURES_REQUIRED fresh_scene_errors)
  set_tests_properties(tour_store.scene_errors PROPERTIES FIXTURES_SETUP fresh_scene_errors)
endif()

# The browser host's libraries in headless Chromium: WebGL 2, Web Audio, a WAV through the
# mixer, a FreeType glyph, and touch, mouse, keyboard and gamepad events (tests/web).
set(web_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(EXISTS ${web_font})
  set(check_dir ${CMAKE_BINARY_DIR}/sdl_check)
  add_executable(sdl_check ${CMAKE_SOURCE_DIR}/tests/web/sdl_check.c)
  target_link_libraries(sdl_check PRIVATE PkgConfig::SDL2_MIXER PkgConfig::FREETYPE slog_web_gl)
  target_link_options(sdl_check PRIVATE -sSINGLE_FILE=1 "SHELL:--embed-file ${web_font}@/font.ttf")
  set_target_properties(sdl_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${check_dir})
  configure_file(${CMAKE_SOURCE_DIR}/tests/web/sdl_check.html ${check_dir}/sdl_check.html COPYONLY)
  add_test(NAME web_sdl_check COMMAND sh ${CMAKE_SOURCE_DIR}/tests/web/sdl_check.sh ${check_dir})
  set_tests_properties(web_sdl_check PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
