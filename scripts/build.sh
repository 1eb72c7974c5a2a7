#!/usr/bin/env bash
# Configures and builds into build/ (extra arguments go to cmake): the
# project's own build, with the benchmarks and with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALOSKOP_WERROR=ON -DKALOSKOP_BENCH=ON "$@"
cmake --build build -j"$(nproc)"
