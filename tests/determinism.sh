#!/bin/sh
# Every tour played twice, each time on a fresh store file: the two traces must be the same,
# byte for byte (the SDK stand-ins' threads and the clock included).
#   determinism.sh SLOGMIRE TOURS_DIR ASSETS_DIR WORK_DIR
set -u
game=$1 tours=$2 assets=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
status=0 count=0
for tour in "$tours"/*.txt; do
    name=$(basename "$tour" .txt)
    dir=$assets
    case $name in engine_*) dir=$assets/demo ;; esac
    for run in 1 2; do
        SLOG_ASSETS_DIR=$dir "$game" --script "$tour" --store "$work/$name.$run.db" \
            --trace "$work/$name.$run.trace" >/dev/null 2>&1
        echo $? >"$work/$name.$run.exit"
    done
    if ! cmp -s "$work/$name.1.trace" "$work/$name.2.trace" ||
       ! cmp -s "$work/$name.1.exit" "$work/$name.2.exit"; then
        echo "determinism: $name: the two runs differ:"
        diff "$work/$name.1.trace" "$work/$name.2.trace" | head -20
        status=1
    fi
    count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "determinism: no tours in $tours"; exit 1; }
[ $status -eq 0 ] && echo "determinism: $count tours, each played twice, same traces"
exit $status
