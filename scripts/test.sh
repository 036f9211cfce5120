#!/usr/bin/env bash
# Builds Quillon and runs every test; ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${QUILLON_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON
cmake --build "$build" -j"$(nproc)"
bash scripts/check-layers.sh "$build"
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 600
