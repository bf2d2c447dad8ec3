#!/bin/sh
# Tests of the page, the offline worker, the web folder's assembly and tools/web-run.sh, in the
# system's headless Chromium around a test module (tests/web/fixture/): they need no compiled
# game. Installs what is missing first. Two test files at a time, whatever the cores.
set -eu
cd "$(dirname "$0")/../.."
./tools/web/install-deps.sh
exec node --test --test-concurrency=2 tests/web/
