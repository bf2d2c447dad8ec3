#!/bin/sh
# Installs what is missing, builds, and starts the game in its window.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target slogmire
exec ./build/src/slogmire "$@"
