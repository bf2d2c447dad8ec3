#!/bin/sh
# Plays every headless tour with the native runner and with the web build's runner under
# node, each on a fresh store, and compares each pair of traces with tools/trace-diff.
#
#   tools/web/tours.sh [NATIVE_BUILD [WEB_BUILD]]     (defaults: build, build-web)
#
# Builds what is missing or out of date first (the web build's libraries through
# tools/web/deps.sh). Prints one line per tour (exit codes, wall times, what trace-diff
# says) and the totals; exits 1 when a tour fails on the web or its traces differ. The traces
# stay in WEB_BUILD/tour-traces/.
set -eu
cd "$(dirname "$0")/../.."
native=${1:-build}
web=${2:-build-web}
JOBS=${JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" -j"$JOBS" --target slogmire >/dev/null
if [ ! -f "$web/CMakeCache.txt" ]; then
    deps=$(tools/web/deps.sh | tail -n 1)
    gen=""
    command -v ninja >/dev/null 2>&1 && gen="-G Ninja"
    emcmake cmake $gen -S . -B "$web" -DCMAKE_BUILD_TYPE=Release -DSLOG_WEB_DEPS="$deps" >/dev/null
fi
cmake --build "$web" -j"$JOBS" --target slogmire >/dev/null

out=$web/tour-traces
rm -rf "$out" && mkdir -p "$out"
now() { date +%s%N; }
secs() { awk "BEGIN { printf \"%.2f\", $1 / 1e9 }"; }
status=0 count=0 native_ns=0 web_ns=0
for tour in tests/tours/*.txt; do
    name=$(basename "$tour" .txt)
    assets=$PWD/assets
    case $name in engine_*) assets=$PWD/assets/demo ;; esac
    for side in native web; do
        if [ $side = native ]; then bin=$native/src/slogmire; else bin=$web/src/slogmire; fi
        start=$(now)
        set +e
        SLOG_ASSETS_DIR=$assets "$bin" --script "$tour" --store "$out/$name.$side.db" \
            --trace "$out/$name.$side.trace" >"$out/$name.$side.out" 2>&1
        rc=$?
        set -e
        ns=$(($(now) - start))
        eval "${side}_rc=\$rc ${side}_t=\$ns"
        eval "${side}_ns=\$((${side}_ns + ns))"
    done
    diff_out=$(tools/trace-diff "$out/$name.native.trace" "$out/$name.web.trace" 2>&1) && agree=1 || agree=0
    summary=$(printf '%s\n' "$diff_out" | grep -v '^trace-diff:' | grep -v '^  ' | tr '\n' ';' | sed 's/;$//; s/;/; /g')
    printf '%-20s native %d (%s s)  web %d (%s s)  %s\n' "$name" "$native_rc" \
        "$(secs "$native_t")" "$web_rc" "$(secs "$web_t")" "$summary"
    if [ "$web_rc" -ne 0 ] || [ "$web_rc" -ne "$native_rc" ] || [ $agree -eq 0 ]; then
        [ "$web_rc" -ne 0 ] && sed 's/^/    /' "$out/$name.web.out" | tail -n 5
        [ $agree -eq 0 ] && printf '%s\n' "$diff_out" | sed 's/^/    /' | head -n 30
        status=1
    fi
    count=$((count + 1))
done
echo "$count tours: native $(secs "$native_ns") s, web under node $(secs "$web_ns") s" \
    "(wall, one at a time)"
[ $status -eq 0 ] && echo "every tour passes under node and its trace agrees with the native one"
exit $status
