#!/usr/bin/env bash
# Remakes docs/screenshot.png: the sample program folder under Xvfb, the full sample form opened and filled.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${QUILLON_BUILD_DIR:-build}
bash scripts/configure.sh "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target readme_shot quillon-data
folder=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$folder"' EXIT
cp demo/Projects.dat "$folder/"
"$build/tools/quillon-data" encrypt demo/Directories.txt "$folder/Directories.dat"
printf '[Settings]\r\nUpdateBaseURL=http://127.0.0.1:9/\r\n' > "$folder/quillon.ini"
php -S 127.0.0.1:8765 -t demo/pages >/dev/null 2>&1 &
server=$!
sleep 1
xvfb-run -a -s "-screen 0 1000x720x24" "$build/tests/readme_shot" "$folder" docs/screenshot.png
echo "docs/screenshot.png"
