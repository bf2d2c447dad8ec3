#!/bin/sh
# Tests of the page, the offline worker, the web folder's assembly and tools/web-run.sh, in the
# system's headless Chromium around a test module (tests/web/fixture/), and of the real game's
# web folder (build-web/dist: saved progress, offline, tilt, a hidden page), which
# ./tools/web.sh build makes: without it those are skipped, and with SLOG_WEB_REAL=1 (as
# tools/test.sh runs this) they fail. Installs what is missing first. Two test files at a time,
# whatever the cores.
set -eu
cd "$(dirname "$0")/../.."
./tools/web/install-deps.sh
exec node --test --test-concurrency=2 tests/web/
