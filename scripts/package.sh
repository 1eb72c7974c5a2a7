#!/usr/bin/env bash
# Builds a Release with the default options into build-package/ and makes
# the Debian package there: build-package/kaloskop_VERSION_ARCH.deb, its
# Depends from the libraries the programs link. Debian's hardening flags
# go in where dpkg-buildflags is at hand.
set -euo pipefail
cd "$(dirname "$0")/.."
flags=()
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  flags=(-DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)")
fi
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DKALOSKOP_TESTS=OFF "${flags[@]}" "$@"
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls build-package/kaloskop_*.deb
