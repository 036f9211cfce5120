#!/usr/bin/env bash
# Builds Quillon, lays out a sample program folder under the build folder and starts Quillon on it.
#   bash scripts/run.sh            sample data, unbranded
#   bash scripts/run.sh --brand    the same with the sample brand
#   bash scripts/run.sh --fresh    lay the sample folder out anew (drops changes made in an earlier run)
# With sudo, only the missing packages are installed as root; the rest runs as the user who ran sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
brand=0
fresh=0
for arg in "$@"; do
    case "$arg" in
    --brand) brand=1 ;;
    --fresh) fresh=1 ;;
    *) echo "usage: bash scripts/run.sh [--brand] [--fresh]" >&2; exit 2 ;;
    esac
done

build=${QUILLON_BUILD_DIR:-build}
bash scripts/deps.sh

# Started through sudo: the packages are installed as root above, and everything else runs as the user who
# asked. The web engine keeps its sandbox (it has none as root) and the files made belong to that user.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    # An earlier run as root may have left its build and sample folder behind: they become the user's.
    [ -e "$build" ] && find "$build" -uid 0 -exec chown -h "$SUDO_USER:" {} +
    where=$build
    [ -e "$where" ] || where=$(dirname "$where")
    if ! runuser -u "$SUDO_USER" -- test -r CMakeLists.txt -a -w "$where"; then
        echo "$SUDO_USER cannot build Quillon in $root ($where is not writable for $SUDO_USER)." >&2
        exit 1
    fi
    exec runuser -u "$SUDO_USER" -- bash "$root/scripts/run.sh" "$@"
fi

# Only the programs started here: the test command builds the tests in the same folder afterwards.
bash scripts/configure.sh "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target Quillon Updater quillon-data quillon-skin

program="$root/$build/demo-program"
[ "$fresh" = 1 ] && rm -rf "$program"
mkdir -p "$program"
# The sample folder is a portable copy: everything it keeps stays in it.
touch "$program/portable.ini"
for exe in app/Quillon updater/Updater tools/quillon-data; do
    [ -x "$build/$exe" ] && cp -f "$build/$exe" "$program/"
done
data_tool="$program/quillon-data"
[ -f "$program/Projects.dat" ] || cp demo/Projects.dat "$program/Projects.dat"
# Home opens the sample pages; the update check finds no server here and stays quiet.
[ -f "$program/quillon.ini" ] || printf '[Settings]\r\nBrowserHomeURL=http://127.0.0.1:8765/\r\n' > "$program/quillon.ini"
if [ ! -f "$program/Directories.dat" ] && [ -f demo/Directories.txt ] && [ -x "$data_tool" ]; then
    "$data_tool" encrypt demo/Directories.txt "$program/Directories.dat"
fi
rm -f "$program/dbsettings.dat"
if [ "$brand" = 1 ] && [ -f demo/brand/dbsettings.txt ] && [ -x "$data_tool" ]; then
    "$data_tool" encrypt demo/brand/dbsettings.txt "$program/dbsettings.dat"
    for f in demo/brand/banner*.dat demo/brand/mainskin.dat demo/brand/main.ico; do
        [ -f "$f" ] && cp -f "$f" "$program/"
    done
    [ -x "$build/tools/quillon-skin" ] && "$build/tools/quillon-skin" pack demo/brand/skin.qss "$program/mainskin.dat"
fi

# The sample submission pages, served on this machine only.
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ -d demo/pages ]; then
    php -S 127.0.0.1:8765 -t demo/pages >/dev/null 2>&1 &
    pids+=($!)
    echo "Sample submission pages: http://127.0.0.1:8765/"
fi
# The sample brand's news comes from the reference news service.
if [ "$brand" = 1 ]; then
    php -S 127.0.0.1:8766 -t server >/dev/null 2>&1 &
    pids+=($!)
    echo "Sample news service: http://127.0.0.1:8766/"
fi

echo "Program folder: $program"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$program/Quillon"
else
    shot="$root/$build/quillon-screenshot.png"
    echo "No display: starting Quillon under Xvfb and saving a screenshot."
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        "$1/Quillon" & pid=$!
        sleep 10
        import -window root "$2"
        kill $pid' _ "$program" "$shot"
    echo "Screenshot: $shot"
fi
