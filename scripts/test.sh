#!/usr/bin/env bash
# Builds Quillon and runs every test; ends with CTest's summary. It shares the run command's build folder
# and configuration (scripts/configure.sh), so after a run only the tests are built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${QUILLON_BUILD_DIR:-build}
bash scripts/configure.sh "$build"
cmake --build "$build" -j"$(nproc)"
bash scripts/check-layers.sh "$build"
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 600
