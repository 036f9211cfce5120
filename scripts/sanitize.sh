#!/usr/bin/env bash
# Builds Quillon with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own
# (build-sanitize, or QUILLON_SANITIZE_DIR) and runs the tests under them. Arguments go to ctest, so
#   scripts/sanitize.sh -R 'tst_news|tst_http'
# runs a few; QUILLON_SANITIZE_TARGETS="tst_newsnotice tst_http" builds only those targets. Any report from
# Quillon's own code fails the test it came from; the web engine's own known reports (it is not built with
# the sanitizers) are suppressed by scripts/sanitize-leaks.supp and scripts/sanitize-undefined.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${QUILLON_SANITIZE_DIR:-build-sanitize}
sanitizers="-fsanitize=address,undefined"
# Warnings are not errors here: GCC's own checks (array bounds, null) see the sanitizers' extra code and warn
# about it; the ordinary build keeps every warning an error.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=OFF \
    -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
if [[ -n "${QUILLON_SANITIZE_TARGETS:-}" ]]; then
    # shellcheck disable=SC2086 # a list of target names
    cmake --build "$build" -j"$(nproc)" --target $QUILLON_SANITIZE_TARGETS
else
    cmake --build "$build" -j"$(nproc)"
fi
cd "$build"
export QT_QPA_PLATFORM=offscreen
# halt_on_error: the first report ends the test as a failure. detect_odr_violation is off because the web
# engine and Qt's own libraries define the same symbols by design; new_delete_type_mismatch is off because the
# web engine's own code frees blocks with another size than it made them (reported inside
# libQt6WebEngineCore alone, on every page load), which an address-sanitizer suppression file cannot name.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_odr_violation=0:new_delete_type_mismatch=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitize-undefined.supp"
ctest --output-on-failure --timeout 1200 "$@"
