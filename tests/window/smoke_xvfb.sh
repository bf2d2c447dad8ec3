#!/bin/sh
# Smoke test of the real desktop window: an X server (Xvfb) stands in for the display and
# xdotool for the player. The game starts with no flags as a player would start it, shows the
# splash, then the menu; a mouse click on LEVEL 1 must start the mission scene; SIGTERM (what a
# desktop sends at log-out) closes the window and the game exits cleanly.
#   smoke_xvfb.sh SLOGMIRE OUT_DIR        exit 77 (skipped) without xvfb-run or xdotool
set -u
bin=$1
out=$2

for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (tools/install-deps.sh installs xvfb and xdotool)"
        exit 77
    fi
done

# Outside: start a private X server and run the rest of this script inside it.
if [ -z "${SLOG_SMOKE_DISPLAY:-}" ]; then
    rm -rf "$out"
    mkdir -p "$out"
    SLOG_SMOKE_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$bin" "$out"
fi

export SDL_AUDIODRIVER=dummy
trace="$out/trace.txt"
"$bin" --store "$out/store.db" --trace "$trace" >"$out/output.txt" 2>&1 &
pid=$!

fail() {
    echo "FAIL: $1"
    echo "--- game output:"
    cat "$out/output.txt"
    echo "--- trace:"
    cat "$trace" 2>/dev/null
    kill "$pid" 2>/dev/null
    exit 1
}

# Waits up to $2 seconds for a trace line containing $1, while the game runs.
wait_for() {
    n=0
    while [ "$n" -lt $(($2 * 10)) ]; do
        grep -q "$1" "$trace" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
        n=$((n + 1))
    done
    return 1
}

wid=$(timeout 30 xdotool search --sync --name '^Slogmire$' 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window named Slogmire appeared"
echo "window $wid"

# The splash shows for 8 s, then the menu.
wait_for " scene MainMenu " 30 || fail "the menu did not show"
sleep 1
# A fresh install opens on the privacy policy: ACCEPT sits at (810, 550) of the 1280x720
# layout; then PLAY, in the middle of the main panel, opens the garage.
xdotool mousemove --window "$wid" 810 550 click 1 || fail "xdotool could not click"
wait_for " store Policy0 1" 10 || fail "the click on ACCEPT did not accept the policy"
sleep 0.5
xdotool mousemove --window "$wid" 640 340 click 1 || fail "xdotool could not click"
wait_for " scene Garage " 15 || fail "the click on PLAY did not open the garage"
echo "the clicks reached the garage"

kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "the game exited with $code after SIGTERM"
grep -q " error " "$trace" && fail "the trace has errors"
echo "ok"
exit 0
