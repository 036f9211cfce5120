#!/usr/bin/env bash
# Configures the build folder the one way the run, test and screenshot commands all use it (warnings are
# errors in each), so a command run after another builds only what the other did not.
#   bash scripts/configure.sh [build folder]      (default: $QUILLON_BUILD_DIR, else build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${QUILLON_BUILD_DIR:-build}}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON
