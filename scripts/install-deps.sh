#!/usr/bin/env bash
# Installs every Debian 12 package the toolkit needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache qt6-base-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev libasound2-dev
  libsqlite3-dev libv4l-dev libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core
  xvfb xauth xdotool x11-apps imagemagick ffmpeg python3 python3-olefile
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  graphviz libgraphviz-dev
  pybind11-dev python3-dev python3-numpy python3-distributed python3-matplotlib python3-pytest
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
