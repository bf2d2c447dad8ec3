# bench/bench_frame.cpp and bench/bench_physics.cpp as browser programs (tools/web/bench.sh):
# each BM_ runs in a page and prints the benchmark library's report; their scenes are in the
# program's file system where the native build reads them, so the sources stay as they are.
if(NOT EXISTS ${SLOG_WEB_DEPS}/lib/libbenchmark.a)
  message(FATAL_ERROR "SLOG_WEB_BENCH: ${SLOG_WEB_DEPS} has no libbenchmark.a (tools/web/deps.sh --bench)")
endif()
slog_web_static(benchmark::benchmark libbenchmark.a ${web_inc})
target_compile_definitions(benchmark::benchmark INTERFACE BENCHMARK_STATIC_DEFINE)

foreach(name bench_frame bench_physics)
  add_executable(web_${name} ${CMAKE_SOURCE_DIR}/bench/${name}.cpp)
  set_target_properties(web_${name} PROPERTIES OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-web)
  target_link_libraries(web_${name} PRIVATE slog_host benchmark::benchmark)
  target_compile_definitions(web_${name} PRIVATE SLOG_BENCH_DATA="${CMAKE_SOURCE_DIR}/bench")
  target_link_options(web_${name} PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=1 -sINVOKE_RUN=1
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/bench/scenes@${CMAKE_SOURCE_DIR}/bench/scenes"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/scenes@${CMAKE_SOURCE_DIR}/assets/scenes")
endforeach()
