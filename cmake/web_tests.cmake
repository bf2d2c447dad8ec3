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
  endforeach()
endif()
