#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and opens the viewer in a window
# on the bundled sample molecules.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
cd build/home
exec ./kaloskop
