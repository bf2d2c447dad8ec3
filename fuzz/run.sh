#!/bin/sh
# Runs the fuzz targets, each for SECONDS (default 60), on corpora seeded from the repository's
# own files. The targets come from a build configured with -DSLOG_FUZZ=ON (see the README).
#   fuzz/run.sh [SECONDS] [BUILD_DIR] [TARGET...]     targets: scene script settings store ads physics
# New inputs that grow coverage stay in BUILD_DIR/corpus/TARGET for the next run; a crash is
# written as BUILD_DIR/crash/TARGET/crash-* and fails the run.
set -eu
cd "$(dirname "$0")/.."
SECS=${1:-60}
BUILD=${2:-build-fuzz}
[ $# -gt 2 ] && shift 2 || set --
TARGETS=${*:-scene script settings store ads physics}
status=0
for t in $TARGETS; do
    corpus="$BUILD/corpus/$t"
    crash="$BUILD/crash/$t"
    mkdir -p "$corpus" "$crash"
    case $t in
        scene) seeds="assets/scenes/*.json assets/demo/scenes/*.json tests/host/scenes/*.json tests/host/broken/*.json" ;;
        script) seeds="tests/tours/*.txt tests/window_tours/*.txt" ;;
        settings) seeds="assets/settings*.json tests/host/settings/*.json" ;;
        store) seeds="fuzz/seeds/store/* tests/store/files/*" ;;
        ads) seeds="fuzz/seeds/ads/*" ;;
        physics) seeds="fuzz/seeds/physics/*" ;;
        *) echo "unknown fuzz target '$t'" >&2; exit 2 ;;
    esac
    for f in $seeds; do cp "$f" "$corpus/seed-$(basename "$f" | tr ' ' '_')"; done
    echo "fuzz $t: $SECS s"
    if ! "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECS" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$crash/" "$corpus" \
        >"$BUILD/fuzz-$t.log" 2>&1; then
        tail -40 "$BUILD/fuzz-$t.log" >&2
        echo "fuzz $t: FAILED (inputs in $crash)" >&2
        status=1
    else
        grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$BUILD/fuzz-$t.log" | tail -2
    fi
done
exit $status
