#!/bin/sh
# Plays a script in the web build inside headless Chromium and writes its trace; exits 0, 1 or 2
# as the native runner does, 3 when the browser or the module crashes or hangs.
#   tools/web-run.sh [--screenshot FILE] [--size W H] [--profile DIR] SCRIPT TRACE
# Builds the web folder first when it is missing (docs/web.md; SLOG_WEB_DIR serves another).
set -eu
tools=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$tools")
dist=$root/build-web/dist
need_build() { [ -z "${SLOG_WEB_DIR:-}" ] && ! { [ -f "$dist/index.html" ] && [ -f "$dist/sw.js" ] && [ -f "$dist/slogmire.wasm" ]; }; }
need_driver() { ! cmp -s "$tools/web/package-lock.json" "$tools/web/node_modules/.slog-lock" 2>/dev/null; }
if need_driver || need_build; then
    mkdir -p "$root/build-web"
    # Runs in parallel share one install and one build.
    if ! (
        flock 9
        if need_driver; then "$tools/web/install-driver.sh" >&2 || exit 1; fi
        if need_build; then "$tools/web.sh" build >&2 || exit 1; fi
    ) 9>"$root/build-web/.web-run.lock"; then
        echo "web-run: the web build or its driver could not be made (above)" >&2
        exit 3
    fi
fi
exec node "$tools/web/run.mjs" "$@"
