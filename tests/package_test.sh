#!/bin/sh
# The Debian package as a user and a packager get it: cpack builds it from the build folder; its
# dependencies must name the libraries the game links (computed, not written by hand); lintian
# finds no error and no warning, the AppStream data validates, the binary is hardened, stripped
# and names no folder of the build machine; unpacked with dpkg-deb -x into a temporary folder it
# runs headless from there, with the working directory outside the source and build trees and no
# hint where its assets are.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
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
for lib in libsdl2 libsdl2-mixer libsqlite3 libfreetype6 libc6 libstdc++6 fonts-dejavu-core libgl1; do
    echo "$depends" | grep -q "$lib" || fail "the package does not depend on $lib"
done

# One version everywhere: the changelog's top entry, the package and the metadata's release.
version=$(sed -n '1s/^slogmire (\([^)]*\)).*/\1/p' "$source/packaging/changelog")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "the package's version is not the changelog's $version"

# Debian's checks. Notes below warnings (pedantic, info) are shown, not failed on.
lintian --version >/dev/null 2>&1 || fail "lintian is not installed (tools/install-deps.sh)"
# lintian leaves a cache file in TMPDIR at each run: the test's own folder takes it away.
if ! TMPDIR="$work" lintian --display-info --pedantic --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian reports errors or warnings"
fi
grep -v '^running with root privileges' "$work/lintian.log" || true

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/games/slogmire usr/libexec/slogmire/slogmire-window \
    usr/share/games/slogmire/scenes/build_order.txt \
    usr/share/games/slogmire/sounds/engine.wav usr/share/applications/slogmire.desktop \
    usr/share/metainfo/io.slogmire.Slogmire.metainfo.xml usr/share/man/man6/slogmire.6.gz \
    usr/share/doc/slogmire/copyright usr/share/doc/slogmire/changelog.gz; do
    [ -e "$root/$f" ] || fail "the package has no $f"
done
for size in 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/slogmire.png"
    file "$icon" | grep -q "PNG image data, $size x $size," || fail "no $size px icon in $icon"
done
[ -e "$root/usr/share/games/slogmire/demo" ] && fail "the package carries the demo scenes"

# The font links to fonts-dejavu-core's files instead of carrying a second copy.
fonts=usr/share/games/slogmire/fonts
for face in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
    [ -L "$root/$fonts/$face" ] || fail "$fonts/$face is not a link to the font package"
    target=$(realpath -m "/$fonts/$(readlink "$root/$fonts/$face")")
    dpkg-query -S "$target" 2>/dev/null | grep -q '^fonts-dejavu-core:' ||
        fail "$fonts/$face links to $target, which fonts-dejavu-core does not ship"
done

appstreamcli validate --no-net --strict --pedantic \
    "$root/usr/share/metainfo/io.slogmire.Slogmire.metainfo.xml" ||
    fail "the AppStream metadata does not validate"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/io.slogmire.Slogmire.metainfo.xml" ||
    fail "the AppStream metadata has no release $version"

# Both programs (the game and the window it runs) hardened as dpkg-buildflags asks, stripped,
# and with no trace of the machine that built them.
for game in "$root/usr/games/slogmire" "$root/usr/libexec/slogmire/slogmire-window"; do
    name=$(basename "$game")
    readelf -h "$game" | grep -q 'Type:.*DYN' || fail "$name is not a position-independent executable"
    readelf -lW "$game" | grep -q GNU_RELRO || fail "$name has no RELRO segment"
    readelf -dW "$game" | grep -q 'FLAGS.*NOW' || fail "$name does not bind its symbols at load (bind-now)"
    readelf -sW --dyn-syms "$game" | grep -q '__[a-z_]*_chk@' || fail "$name calls no fortified libc function"
    readelf -SW "$game" | grep -qE ' \.(symtab|comment|debug_[a-z]+) ' &&
        fail "$name carries symbols, debug information or a .comment section"
    for dir in "$source" "$build"; do
        grep -q -F "$dir" "$game" && fail "$name names $dir"
    done
done
# The headless game links none of the window's libraries: they are the window program's.
readelf -dW "$root/usr/games/slogmire" | grep -qE 'NEEDED.*(SDL|freetype|X11)' &&
    fail "usr/games/slogmire links a window library"

mkdir -p "$work/cwd"
# The splash, its sounds and the main menu: scenes, sounds and settings all come from the package.
tour="$work/play.txt"
printf '%s\n' 'expect scene Splash' 'wait-until scene MainMenu 9' 'expect no-trace error' >"$tour"
cd "$work/cwd"
unset SLOG_ASSETS_DIR
"$root/usr/games/slogmire" check || fail "the unpacked game does not find valid scenes"
"$root/usr/games/slogmire" --script "$tour" --store "$work/store.db" ||
    fail "the unpacked game did not play $tour"
# The window too (SDL's offscreen video, no sound card): `slogmire --window` runs the window
# program from libexec, which finds the same assets from there. The unpacked font links point
# at the font package's place, so the font may come from the system's copy.
printf '%s\n' 'expect scene Splash' >"$work/splash.txt"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$root/usr/games/slogmire" --window \
    --script "$work/splash.txt" --store "$work/window.db" 2>"$work/window.log" ||
    { cat "$work/window.log"; fail "the unpacked game's window did not play $work/splash.txt"; }
echo "package ok: $(basename "$deb")"
