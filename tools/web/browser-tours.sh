#!/bin/sh
# Plays every tour (tests/tours/ and tests/window_tours/) in the web build inside headless
# Chromium through tools/web-run.sh, and the same script with the native window
# (`--window --script` on SDL's offscreen driver), each on a fresh store, and compares each pair
# of traces with tools/trace-diff: the browser runs the window's code path, so that is the
# native trace to hold it against.
#
#   tools/web/browser-tours.sh [NATIVE_BUILD [OUT]]     (defaults: build, build-web/browser-tours)
#
# JOBS tours at a time (default: the cores, at most 4: each is a browser). Prints one line per
# tour (exit codes, wall times, what trace-diff says) and exits 1 when a tour fails in the
# browser or its trace does not agree with the native one. The web folder is built when missing.
set -eu
cd "$(dirname "$0")/../.."
root=$PWD
if [ "${1:-}" = --one ]; then
    # One tour: $2 the script, $3 the native binary, $4 its assets, $5 the output folder.
    tour=$2 bin=$3 build_assets=$4 dir=$5
    name=$(basename "$tour" .txt)
    assets=$build_assets
    case $name in engine_*) assets=$root/assets/demo ;; esac
    rm -rf "$dir" && mkdir -p "$dir/native" "$dir/web"
    now() { date +%s%N; }
    start=$(now)
    set +e
    (cd "$dir/native" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SLOG_ASSETS_DIR=$assets \
        "$bin" --window --script "$root/$tour" --store store.db --trace trace.txt >out.txt 2>&1)
    native_rc=$?
    mid=$(now)
    web_assets=
    case $name in engine_*) web_assets=$root/assets/demo ;; esac
    # A window tour is written for the window's size (1280 x 720): where the keys' focus goes
    # depends on where the buttons lie, so the page gets that size too.
    size=
    case $tour in */window_tours/*) size="--size 1280 720" ;; esac
    (cd "$dir/web" && SLOG_ASSETS_DIR=$web_assets "$root/tools/web-run.sh" $size "$root/$tour" \
        trace.txt >out.txt 2>&1)
    web_rc=$?
    end=$(now)
    diff_out=$("$root/tools/trace-diff" "$dir/native/trace.txt" "$dir/web/trace.txt" 2>&1)
    agree=$?
    set -e
    summary=$(printf '%s\n' "$diff_out" | grep -v '^trace-diff:' | grep -v '^  ' | tr '\n' ';' |
        sed 's/;$//; s/;/; /g')
    secs() { awk "BEGIN { printf \"%.1f\", $1 / 1e9 }"; }
    {
        printf '%-22s native %d (%s s)  web %d (%s s)  %s\n' "$name" "$native_rc" \
            "$(secs $((mid - start)))" "$web_rc" "$(secs $((end - mid)))" "$summary"
        if [ "$web_rc" -ne 0 ] || [ "$web_rc" -ne "$native_rc" ] || [ $agree -ne 0 ]; then
            [ "$web_rc" -ne 0 ] && tail -n 5 "$dir/web/out.txt" | sed 's/^/    /'
            [ $agree -ne 0 ] && printf '%s\n' "$diff_out" | head -n 30 | sed 's/^/    /'
            echo failed >"$dir/failed"
        fi
    } >"$dir/report.txt"
    exit 0
fi

native=${1:-build}
out=${2:-build-web/browser-tours}
cores=$(nproc)
JOBS=${JOBS:-$((cores < 4 ? cores : 4))}
[ -x "$native/src/slogmire" ] || { echo "browser-tours: no $native/src/slogmire: build it first" >&2; exit 2; }
build_assets=$root/$native/src/assets
[ -d "$build_assets" ] || build_assets=$root/assets
[ -f build-web/dist/slogmire.wasm ] || ./tools/web.sh build
rm -rf "$out" && mkdir -p "$out"
start=$(date +%s)
ls tests/tours/*.txt tests/window_tours/*.txt | awk -v o="$out" '{
    n = $0; sub(/.*\//, "", n); sub(/\.txt$/, "", n)
    d = ($0 ~ /window_tours/) ? "window-" n : n
    print $0 " " o "/" d }' |
    xargs -P "$JOBS" -n 2 sh -c "'$0' --one \"\$1\" '$root/$native/src/slogmire' '$build_assets' \"\$2\"" \
        "$root/tools/web/browser-tours.sh"
status=0 count=0
for report in "$out"/*/report.txt; do
    cat "$report"
    count=$((count + 1))
    [ -f "$(dirname "$report")/failed" ] && status=1
done
echo "$count tours in the browser in $(($(date +%s) - start)) s ($JOBS at a time)"
[ $status -eq 0 ] && echo "every tour passes in the browser and its trace agrees with the native window's"
exit $status
