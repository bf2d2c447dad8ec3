#!/bin/sh
# Builds the game's module for the browser page (slogmire.js, .wasm and .data: the engine, the
# scenes and sounds, the font) and puts it into the web folder.
#   tools/web/build.sh [OUT]     (default build-web/dist)
# The build tree is build-web (configured once, with the libraries of tools/web/deps.sh).
# JOBS limits the compile jobs (default: all cores).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-web/dist}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f "$root/build-web/CMakeCache.txt" ]; then
    prefix=$("$root/tools/web/deps.sh" | tail -n 1)
    gen=""
    command -v ninja >/dev/null 2>&1 && gen="-G Ninja"
    emcmake cmake $gen -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=Release \
        -DSLOG_WEB_DEPS="$prefix" >&2
fi
cmake --build "$root/build-web" --target slogmire_page -j"${JOBS:-$(nproc)}" >&2
mkdir -p "$out"
for f in slogmire.js slogmire.wasm slogmire.data; do
    cp "$root/build-web/page/$f" "$out/$f"
done
