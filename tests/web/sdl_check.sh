#!/bin/sh
# Opens sdl_check.html in headless Chromium (software WebGL) and checks what the page reports.
# Skipped (exit 77) without Chromium or without the driver's packages (tools/web/install-deps.sh).
#   sdl_check.sh DIR        (DIR holds sdl_check.html and sdl_check.js)
set -u
here=$(cd "$(dirname "$0")" && pwd)
command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
    { echo "no chromium: skipped"; exit 77; }
[ -d "$here/../../tools/web/node_modules/puppeteer-core" ] || { echo "no driver packages: skipped"; exit 77; }
exec node "$here/sdl_check.mjs" "$1"
