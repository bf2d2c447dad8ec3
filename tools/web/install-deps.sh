#!/bin/sh
# Installs what the web build, its driver and its tests need, when any of it is missing: Debian
# packages (the compiler, the browser, the tools, the packages whose copyright files the web
# folder carries), node where there is none, and the driver pinned by package-lock.json.
set -eu
cd "$(dirname "$0")/../.."
PKGS="emscripten cmake make python3 openssl chromium dpkg-dev util-linux fonts-dejavu-core \
libsdl2-dev libsdl2-mixer-dev libbullet-dev libsqlite3-dev nlohmann-json3-dev libstb-dev libfmt-dev"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Any node from 18 on does; Debian's only where there is none.
command -v node >/dev/null || missing="$missing nodejs"
command -v npm >/dev/null || missing="$missing npm"
if [ -n "$missing" ]; then
    echo "installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
fi
if ! cmp -s tools/web/package-lock.json tools/web/node_modules/.slog-lock 2>/dev/null; then
    ./tools/web/install-driver.sh
fi
