#!/bin/sh
# The Debian package as a user gets it: cpack builds it from the build folder, its dependencies
# must name the libraries the game links (computed, not written by hand), and unpacked with
# dpkg-deb -x into a temporary folder it runs headless from there, with the working directory
# outside the source and build trees and no hint where its assets are.
#   package_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $1"
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$work"/out/slogmire_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package in $work/out"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2 libsdl2-mixer libsqlite3 libc6 libstdc++6 fonts-dejavu-core libgl1; do
    echo "$depends" | grep -q "$lib" || fail "the package does not depend on $lib"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/games/slogmire usr/share/games/slogmire/scenes/build_order.txt \
    usr/share/games/slogmire/sounds/engine.wav usr/share/applications/slogmire.desktop \
    usr/share/icons/hicolor/128x128/apps/slogmire.png \
    usr/share/metainfo/io.slogmire.Slogmire.metainfo.xml; do
    [ -e "$root/$f" ] || fail "the package has no $f"
done
[ -e "$root/usr/share/games/slogmire/demo" ] && fail "the package carries the demo scenes"

mkdir -p "$work/cwd"
# The splash, its sounds and the main menu: scenes, sounds and settings all come from the package.
tour="$work/play.txt"
printf '%s\n' 'expect scene Splash' 'wait-until scene MainMenu 9' 'expect no-trace error' >"$tour"
cd "$work/cwd"
unset SLOG_ASSETS_DIR
"$root/usr/games/slogmire" check || fail "the unpacked game does not find valid scenes"
"$root/usr/games/slogmire" --script "$tour" --store "$work/store.db" ||
    fail "the unpacked game did not play $tour"
echo "package ok: $(basename "$deb")"
