#!/usr/bin/env bash
# Builds the web page: installs what it needs (Debian's emscripten), does
# the native build (build/: the font and the data files come from its host
# tools), then the browser build, and lays the site out in build-web/site/.
#   bash scripts/web.sh             build
#   bash scripts/web.sh --serve     build, then serve the site on 127.0.0.1
#   bash scripts/web.sh --test      build, then hold the page to the native
#                                   program in headless Chromium (tests/web)
#   bash scripts/web.sh --measure   the same, and measure speed and sizes
# KALOSKOP_WEB_PORT chooses the port to serve on (8080); KALOSKOP_CHROMIUM
# the browser for the tests (chromium on PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0 test=0 measure=()
for arg in "$@"; do
  case "$arg" in
    --serve) serve=1 ;;
    --test) test=1 ;;
    --measure) test=1 measure=(--measure) ;;
    *) echo "usage: bash scripts/web.sh [--serve | --test | --measure]" >&2; exit 2 ;;
  esac
done

bash scripts/deps.sh
bash scripts/build.sh

# Debian's emscripten runs its tools on the system's node, which finds the
# modules they need (acorn) only through NODE_PATH. Its system libraries
# come prebuilt; nothing is downloaded.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# emcmake's default emulator flag is refused by current node.
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DKALOSKOP_WERROR=ON \
  -DKALOSKOP_NATIVE_BUILD="$PWD/build" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=node;--no-experimental-fetch"
cmake --build build-web -j"$(nproc)"
echo "web: the page is in build-web/site/ (index.html)"

if [ "$test" = 1 ]; then
  # puppeteer-core drives the system's Chromium and downloads no browser;
  # its exact version is in tests/web/package.json, and no lock file is
  # written.
  mkdir -p build-web/node
  cp tests/web/package.json build-web/node/
  (cd build-web/node && npm install --no-package-lock --no-audit --no-fund --loglevel=error)
  NODE_PATH="$PWD/build-web/node/node_modules" node tests/web/run.cjs --site build-web/site \
    --native build/home/kaloskop --work build-web/test "${measure[@]}"
fi

if [ "$serve" = 1 ]; then
  port=${KALOSKOP_WEB_PORT:-8080}
  echo "web: serving on http://127.0.0.1:$port/ (Ctrl+C ends)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"
fi
