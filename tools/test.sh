#!/bin/sh
# Installs what is missing, builds, and runs every test: once normally, once under
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run), and the SDK
# stand-ins' threads once more under ThreadSanitizer (a small build of their tests only).
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
JOBS=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure -j"$JOBS" --timeout 600)
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSLOG_SANITIZE=ON -DSLOG_BENCH=OFF
cmake --build build-asan -j"$JOBS"
(cd build-asan && ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j"$JOBS" --timeout 900)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLOG_TSAN=ON
cmake --build build-tsan -j"$JOBS"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$JOBS" --timeout 300)
echo "all tests passed"
