#!/bin/sh
# Installs what is missing, builds, and runs every test: once normally, once under
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run), the SDK
# stand-ins' threads once more under ThreadSanitizer (a small build of their tests only), the
# web build's tours under node, then each fuzz target for SLOG_FUZZ_SECONDS (default 60; 0
# skips them).
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
JOBS=${JOBS:-$(nproc)}
# Batched builds (see SLOG_BATCHED in CMakeLists.txt): half the build on two cores.
BATCHED="-DSLOG_BATCHED=ON"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $BATCHED
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure -j"$JOBS" --timeout 600)
# -O1, as the sanitizers' own docs advise: the same checks, the tests in half the time of -O0.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DSLOG_SANITIZE=ON -DSLOG_BENCH=OFF $BATCHED
cmake --build build-asan -j"$JOBS"
(cd build-asan && ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j"$JOBS" --timeout 900)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLOG_TSAN=ON
cmake --build build-tsan -j"$JOBS"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$JOBS" --timeout 300)
# The web build (WebAssembly, libraries from Debian's source packages cached per machine):
# every headless tour under node beside the native run, traces compared; its own checks; the
# page, its offline worker and the browser driver; then every tour in headless Chromium through
# tools/web-run.sh, each trace compared with the native window's. SLOG_WEB=0 skips it.
if [ "${SLOG_WEB:-1}" != 0 ]; then
    ./tools/web/install-deps.sh
    JOBS=$JOBS ./tools/web/tours.sh build build-web
    # Its own checks (the tours under node ran just above, traces compared), with every program
    # they run built: tours.sh builds only the runner.
    cmake --build build-web -j"$JOBS"
    (cd build-web && ctest --output-on-failure -j"$JOBS" --timeout 300 -LE node_tour)
    JOBS=$JOBS ./tools/web.sh build
    SLOG_WEB_REAL=1 ./tools/web/test.sh
    JOBS=$JOBS ./tools/web/browser-tours.sh build
fi
FUZZ_SECONDS=${SLOG_FUZZ_SECONDS:-60}
if [ "$FUZZ_SECONDS" -gt 0 ]; then
    # Only the fuzz targets and the libraries they test; clang for libFuzzer.
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLOG_FUZZ=ON $BATCHED
    cmake --build build-fuzz -j"$JOBS" --target fuzz_all
    if [ "$JOBS" -ge 2 ]; then  # two at a time: each target is one process
        ./fuzz/run.sh "$FUZZ_SECONDS" build-fuzz scene settings ads &
        first=$!
        ./fuzz/run.sh "$FUZZ_SECONDS" build-fuzz script store physics || { wait $first; exit 1; }
        wait $first
    else
        ./fuzz/run.sh "$FUZZ_SECONDS" build-fuzz
    fi
fi
echo "all tests passed"
