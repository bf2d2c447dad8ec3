#!/bin/sh
# Plays every tour with two builds of the game, each on a fresh store, and compares their traces
# and exit codes byte for byte: a change that must not alter behaviour shows here.
#   compare-traces.sh BASE_GAME BASE_ASSETS NEW_GAME NEW_ASSETS [TOURS_DIR] [WORK_DIR]
# Each game plays its own assets; the tours default to the new tree's tests/tours.
set -u
base=$1 base_assets=$2 new=$3 new_assets=$4
tours=${5:-$(dirname "$0")/../tests/tours}
work=${6:-${TMPDIR:-/tmp}/compare-traces.$$}
rm -rf "$work" && mkdir -p "$work"

play() {  # play GAME ASSETS TOUR OUT
    name=$(basename "$3" .txt)
    dir=$2
    case $name in engine_*) dir=$2/demo ;; esac
    SLOG_ASSETS_DIR=$dir "$1" --script "$3" --store "$4.db" --trace "$4.trace" >/dev/null 2>&1
    echo $? >"$4.exit"
}

status=0 count=0
for tour in "$tours"/*.txt; do
    name=$(basename "$tour" .txt)
    play "$base" "$base_assets" "$tour" "$work/$name.base"
    play "$new" "$new_assets" "$tour" "$work/$name.new"
    if ! cmp -s "$work/$name.base.trace" "$work/$name.new.trace" ||
       ! cmp -s "$work/$name.base.exit" "$work/$name.new.exit"; then
        echo "compare-traces: $name: the builds differ (exit $(cat "$work/$name.base.exit")" \
             "and $(cat "$work/$name.new.exit")):"
        diff "$work/$name.base.trace" "$work/$name.new.trace" | head -20
        status=1
    fi
    count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "compare-traces: no tours in $tours"; exit 1; }
[ $status -eq 0 ] && echo "compare-traces: $count tours, same traces and exit codes" &&
    rm -rf "$work"
exit $status
