#!/bin/sh
# Installs every Debian package the project needs. Safe to run again: it asks apt only for what is
# missing. As root it installs; otherwise it prints the command to run.
set -eu

packages="
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libogg-dev libvorbis-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-ipafont fonts-ipafont-gothic fonts-ipafont-mincho
  libimgui-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev ffmpeg
  libpixman-1-dev liblua5.4-dev
  xvfb xauth imagemagick sox
"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing; install them with:"
    echo "  sudo apt-get install -y --no-install-recommends$missing"
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q </dev/null
apt-get install -y -q --no-install-recommends $missing </dev/null
