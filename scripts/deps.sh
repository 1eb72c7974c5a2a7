#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev zlib1g-dev
  libopenbabel-dev openbabel  # obabel: the 3-D test and the converter benchmark compare with it
  libgif-dev libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg
  console-setup-linux
  xvfb xdotool imagemagick x11-apps
  clang libclang-rt-14-dev clang-format
  emscripten node-acorn chromium
  desktop-file-utils appstream lintian man-db file dpkg-dev
)
# npm, for the web page's tests; a node that brings its own counts.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
