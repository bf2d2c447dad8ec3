#!/bin/sh
# Installs the Debian packages the build, the game and the tests need, when any is missing.
set -eu
PKGS="build-essential cmake pkg-config libsqlite3-dev nlohmann-json3-dev libfmt-dev \
libgtest-dev libgmock-dev libbenchmark-dev libbullet-dev \
libsdl2-dev libsdl2-mixer-dev libstb-dev libfreetype-dev fonts-dejavu-core libgl1-mesa-dri libegl1 libegl-mesa0 \
xvfb xdotool xauth python3 dpkg-dev lintian appstream file clang libclang-rt-dev"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
