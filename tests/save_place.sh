#!/bin/sh
# The game's processes and its save place, as a player or a packager meets them:
#   save_place.sh SLOGMIRE WORK_DIR two_games|window_headless|refusals
# two_games: a second game on the store of a running one exits 2 with one line naming the file,
# and the first's progress is all in the file. window_headless: the window and headless runs
# without --store keep one store under the XDG data folder, and adopt the window's old one once.
# refusals: what the command line, the store and the reset cannot honour ends with exit 2 and a
# message naming it.
set -u
bin=$1
work=$2
what=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export HOME="$work/home"
unset XDG_DATA_HOME
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

fail() {
    echo "FAIL: $1"
    for f in "$work"/*.err; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
    [ -n "${first:-}" ] && kill -CONT "$first" 2>/dev/null && kill "$first" 2>/dev/null
    exit 1
}

# Runs the game on SCRIPT_TEXT (the rest of the arguments are the game's), saving stderr in
# NAME.err; returns its exit status.
play() {
    name=$1
    text=$2
    shift 2
    printf '%s\n' "$text" >"$name.txt"
    "$bin" --script "$name.txt" "$@" 2>"$name.err"
}

# Waits up to 60 s for a line containing $2 in file $1 while process $3 runs.
wait_for() {
    n=0
    while [ $n -lt 6000 ]; do
        grep -q "$2" "$1" 2>/dev/null && return 0
        kill -0 "$3" 2>/dev/null || return 1
        sleep 0.01
        n=$((n + 1))
    done
    return 1
}

case $what in
two_games)
    # The first game earns a reward, is stopped while it holds the store, and goes on after the
    # second was turned away. Its long wait keeps it holding the store for half a second or so of
    # real time (headless, 300 s of game time take milliseconds), so the stop comes in time.
    printf '%s\n' 'store Run 1' 'wait-until scene MainMenu 9' 'select mission 0' \
        'load SampleScene' 'wait 0.1' 'call GamePlay1.Complete_Level' 'wait 3.1' 'wait 3000' \
        'store After 1' >first.txt
    "$bin" --script first.txt --store store.db --trace first.trace 2>first.err &
    first=$!
    wait_for first.trace " store TotalCash 1500" $first || fail "the first game earned nothing"
    kill -STOP $first
    for mode in headless window; do
        flag=
        [ $mode = window ] && flag=--window
        play second 'expect scene Splash' $flag --store store.db
        code=$?
        [ $code -eq 2 ] || fail "the second game ($mode) exited $code, not 2"
        [ "$(wc -l <second.err)" -eq 1 ] || fail "the second game ($mode) said more than one line"
        grep -q "\"store.db\" is in use: another game holds it" second.err ||
            fail "the second game's message ($mode) does not name the store"
    done
    kill -CONT $first
    wait $first || fail "the first game failed (exit $?)"
    first=
    play check 'expect store Run 1
expect store TotalCash 1500
expect store Level0 1
expect store After 1' --store store.db || fail "the first game's progress is not all in the file"
    ;;
window_headless)
    play window 'store Window 7' --window || fail "the window did not play (exit $?)"
    [ -f "$HOME/.local/share/slogmire/store.db" ] ||
        fail "the window kept no store under ~/.local/share/slogmire"
    play headless 'expect store Window 7
store Headless 8' || fail "a headless run does not read the window's store"
    play window2 'expect store Headless 8' --window || fail "the window does not read it back"
    # The XDG variable moves the place for both.
    export XDG_DATA_HOME="$work/xdg"
    play window3 'store Xdg 9' --window || fail "the window did not play under XDG_DATA_HOME"
    play headless2 'expect store Xdg 9
expect store Window 0' || fail "the headless run does not read the window's XDG store"
    [ -f "$work/xdg/slogmire/store.db" ] || fail "no store under \$XDG_DATA_HOME/slogmire"
    # A store at the window's old place is adopted once, and said once.
    unset XDG_DATA_HOME
    old="$HOME/.local/share/Slogmire/Slogmire"
    mkdir -p "$old"
    play old 'store Old 5' --store "$old/store.db" || fail "could not write the old store"
    play adopt 'expect store Old 0' || fail "the run after the old store appeared failed"
    grep -q "kept the saved progress in .*(not merged)" adopt.err || fail "the adoption was not said"
    [ -f "$HOME/.local/share/slogmire/store.db.old-place" ] || fail "the old store was not kept"
    [ -f "$old/store.db" ] && fail "the old store is still at the old place"
    play again 'expect store Headless 8' || fail "the kept store lost its progress"
    [ -s again.err ] && fail "the adoption was said twice"
    ;;
refusals)
    mkdir folder
    for args in "--script folder" "--settings folder" "--store folder" "--trace folder" \
        "--seconds 9.3e12" "--store --trace t.txt" "--script /dev/zero"; do
        # shellcheck disable=SC2086
        "$bin" --headless $args 2>out.err
        code=$?
        [ $code -eq 2 ] || fail "'$args' exited $code, not 2"
        value=${args##* }
        [ "$args" = "--store --trace t.txt" ] && value=--trace
        grep -q -- "$value" out.err || fail "'$args' does not name $value"
    done
    head -c 17000000 /dev/zero | tr '\0' '#' >big.txt
    "$bin" --script big.txt 2>out.err
    [ $? -eq 2 ] && grep -q "big.txt: larger than 16 MiB" out.err || fail "a 17 MB script ran"
    mkdir ro && play ro 'store Coins 1' --store ro/store.db || fail "could not write ro/store.db"
    chmod a-w ro/store.db ro
    if [ "$(id -u)" -ne 0 ]; then  # root writes anyway
        play rofail 'store Coins 2' --store ro/store.db
        [ $? -eq 2 ] || fail "a store that cannot be written did not exit 2"
        grep -q "ro/store.db" rofail.err || fail "the message does not name the store"
        ls ro | grep -q corrupt && fail "a store that cannot be written was set aside"
    fi
    chmod u+w ro ro/store.db
    # The reset needs a terminal or --yes, and refuses while a game runs.
    play progress 'store TotalCash 4000
store Policy0 1' || fail "could not write progress"
    "$bin" --reset-progress </dev/null 2>reset.err
    [ $? -eq 2 ] && grep -q "needs --yes" reset.err || fail "--reset-progress without a terminal"
    # A headless game plays 300 s of its time in a few milliseconds: the holder waits far longer
    # than the check needs and is stopped as it starts, then ended once the reset has been tried.
    printf '%s\n' 'wait 1000000' >hold.txt
    "$bin" --script hold.txt --trace hold.trace 2>hold.err &
    first=$!
    wait_for hold.trace " scene Splash " $first || fail "the holding game did not start"
    kill -STOP $first
    "$bin" --reset-progress --yes 2>reset.err
    code=$?
    kill -CONT $first
    kill $first
    wait $first
    first=
    [ $code -eq 2 ] && grep -q "another game holds it" reset.err ||
        fail "--reset-progress ran beside a game (exit $code)"
    "$bin" --reset-progress --yes >reset.out 2>reset.err || fail "--reset-progress --yes failed"
    play after 'expect store TotalCash 0
expect store Policy0 1' || fail "the reset did not clear the coins or lost the policy"
    ;;
*)
    echo "unknown part '$what'"
    exit 2
    ;;
esac
echo "save_place $what: ok"
