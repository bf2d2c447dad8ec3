#!/bin/sh
# A headless run pays only for what it uses: while `slogmire --script` runs, its memory maps hold
# none of the window's, sound's or display's libraries. The script is a named pipe, so the game
# waits on it with every library it links already mapped; then the maps are read and the tour is
# written for it to play.
#   headless_libs.sh SLOGMIRE WORK_DIR
set -u
bin=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fifo="$work/tour.fifo"
mkfifo "$fifo"

fail() {
    echo "FAIL: $1"
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

"$bin" --script "$fifo" --store "$work/store.db" >"$work/out.log" 2>&1 &
pid=$!
# Mapped once the loader is done: the store's library appears, and the maps stop changing.
maps="$work/maps" last=""
i=0
while [ $i -lt 200 ]; do
    cat "/proc/$pid/maps" >"$maps" 2>/dev/null || fail "the game exited before reading its script"
    if grep -q 'libsqlite3' "$maps"; then
        [ "$(cat "$maps")" = "$last" ] && break
        last=$(cat "$maps")
    fi
    sleep 0.05
    i=$((i + 1))
done
[ $i -lt 200 ] || fail "the game never settled waiting for its script (no libsqlite3 mapped)"

found=$(grep -oE '/[^ ]*/(libSDL2|libGL|libEGL|libX11|libwayland|libasound|libpulse|libfreetype|libfontconfig)[^/ ]*$' "$maps" | sort -u)

printf '%s\n' 'expect scene Splash' >"$fifo"
wait "$pid"
rc=$?
pid=""
[ -z "$found" ] || fail "a headless run maps $(echo "$found" | tr '\n' ' ')"
[ $rc -eq 0 ] || { cat "$work/out.log"; fail "the headless run exited $rc"; }
echo "headless run maps no window, sound or display library"
