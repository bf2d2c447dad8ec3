#!/bin/sh
# Opens sdl_check.html in headless Chromium (software WebGL) and checks what the page
# reports. Skipped (exit 77) without Chromium.
#   sdl_check.sh DIR        (DIR holds sdl_check.html and sdl_check.js)
set -u
browser=$(command -v chromium || command -v chromium-browser) || { echo "no chromium: skipped"; exit 77; }
dir=$(cd "$1" && pwd)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
page=$("$browser" --headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
    --user-data-dir="$profile" --autoplay-policy=no-user-gesture-required --touch-events=enabled \
    --virtual-time-budget=20000 --dump-dom "file://$dir/sdl_check.html" 2>"$profile/log")
result=$(printf '%s\n' "$page" | tr '\n' '\001' | sed 's/.*<pre id="result">//; s/<\/pre>.*//' | tr '\001' '\n')
printf '%s\n' "$result"
status=0
for want in "gl OpenGL ES 3.0" "audio emscripten" "wav played" "glyph DejaVu Sans" \
    "touch 1/1 (as mouse 1) mouse 1 key-up 1 pad 1 (game controller) button 1 A 1"; do
    case $result in
    *"$want"*) ;;
    *) echo "sdl_check: missing '$want'"; status=1 ;;
    esac
done
[ $status -ne 0 ] && tail -n 20 "$profile/log"
exit $status
