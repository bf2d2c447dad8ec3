#!/bin/sh
# The web build's benchmarks beside the native ones of the same checkout and run: the engine
# frame of the 1,000-object scene (bench_frame BM_Frame) and the vehicle step (bench_physics
# BM_Vehicle, BM_VehicleTrailer), compiled to WebAssembly and run in headless Chromium; then the
# web folder's first visit: what the browser transfers, compressed, and the time from the
# page's first byte to the splash drawn. Never run by the tests (timings on a shared machine).
#
#   tools/web/bench.sh [ROUNDS]   (default 5 rounds of each benchmark, 5 visits)
#
# Both sides of a benchmark run pinned to the same core (SLOG_BENCH_CPU, default the last
# one), the browser with all its processes; the figures are the medians of the rounds'
# wall times. The page's visits are not pinned (a browser and its server). Builds what is
# missing or out of date first: build-bench (native, Release), build-web-bench (the benchmark
# programs, with tools/web/deps.sh --bench) and the web folder (tools/web.sh build). The
# reports stay in the web tree's results/ folder. JOBS limits the compile jobs.
#
# SLOG_WEB_EXCEPTIONS=wasm builds the benchmark programs with WebAssembly's own exceptions
# instead of the page's JavaScript ones (in build-web-bench-wasm): what the engine's frame
# would cost without the JavaScript round trip of every call that may throw.
set -eu
cd "$(dirname "$0")/../.."
reps=${1:-5}
case $reps in '' | *[!0-9]* | 0) echo "bench.sh: ROUNDS must be a positive number, not '$reps'" >&2; exit 2 ;; esac
JOBS=${JOBS:-$(nproc)}
cpu=${SLOG_BENCH_CPU:-$(($(nproc) - 1))}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
say() { echo "bench: $*" >&2; }

./tools/web/install-deps.sh >&2
if [ ! -f build-bench/CMakeCache.txt ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSLOG_WINDOW=OFF -DSLOG_BENCH=ON >&2
fi
say "building the native benchmarks"
cmake --build build-bench -j"$JOBS" --target bench_frame bench_physics >/dev/null

eh=${SLOG_WEB_EXCEPTIONS:-js}
case $eh in js) web=build-web-bench ;; wasm) web=build-web-bench-wasm ;;
*) echo "bench.sh: SLOG_WEB_EXCEPTIONS is js or wasm, not '$eh'" >&2; exit 2 ;; esac
prefix=$(tools/web/deps.sh --bench | tail -n 1)
if [ ! -f $web/CMakeCache.txt ] || ! grep -qx "SLOG_WEB_DEPS:PATH=$prefix" $web/CMakeCache.txt; then
    gen=""
    command -v ninja >/dev/null 2>&1 && gen="-G Ninja"
    [ -f $web/CMakeCache.txt ] && gen=""  # the generator stays as configured
    emcmake cmake $gen -S . -B $web -DCMAKE_BUILD_TYPE=Release -DSLOG_WEB_DEPS="$prefix" \
        -DSLOG_WEB_BENCH=ON -DSLOG_WEB_EXCEPTIONS=$eh >&2
fi
say "building the benchmarks for the browser ($eh exceptions)"
cmake --build $web -j"$JOBS" --target web_bench_frame web_bench_physics >/dev/null
say "building the web folder"
JOBS=$JOBS ./tools/web.sh build >/dev/null

out=$web/results
rm -rf "$out" && mkdir -p "$out"
# A second of warm-up: the browser compiles the module once more in its optimising tier in
# the background, and the first repetitions must not time the first tier.
args="--benchmark_min_warmup_time=1 --benchmark_format=json"
# The two sides take turns, one repetition each, so that the machine's drift in load reaches
# both alike.
run() {  # run PROGRAM FILTER
    say "$1: $reps rounds of native and browser (core $cpu)"
    i=1
    while [ $i -le "$reps" ]; do
        taskset -c "$cpu" "build-bench/bench/$1" --benchmark_filter="$2" $args >"$out/$1.native.$i.json" ||
            { echo "bench.sh: native $1 failed" >&2; exit 1; }
        taskset -c "$cpu" node tools/web/bench.mjs program $web/bench-web "$1" \
            --benchmark_filter="$2" $args >"$out/$1.web.$i.json" 2>"$out/$1.web.$i.log" ||
            { tail -n 20 "$out/$1.web.$i.log" >&2; echo "bench.sh: $1 in the browser failed" >&2; exit 1; }
        i=$((i + 1))
    done
}
run bench_frame '^BM_Frame$'
run bench_physics '^BM_Vehicle(Trailer)?$'
say "the page's first visits"
node tools/web/bench.mjs page build-web/dist "$reps" >"$out/page.json"

chromium --version 2>/dev/null | head -n 1 || true
echo "medians of $reps rounds, wall time, both sides on core $cpu; web: $eh exceptions"
node tools/web/bench-report.mjs table "$out" bench_frame:BM_Frame/10000 bench_physics:BM_Vehicle \
    bench_physics:BM_VehicleTrailer
node tools/web/bench-report.mjs page "$out/page.json"
