#!/usr/bin/env bash
# Checks the house rules that the compiler cannot: widget-free code (a folder's top, a program's main.cpp
# aside) never includes a ui/ folder or app/, only app/ defines the main window's functions, and, given a build folder, the
# Updater links no web engine. Prints every breach and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
failed=0

breach() {
    echo "layer check: $1" >&2
    failed=1
}

for folder in crypto store workspace brand browser news updater; do
    while IFS= read -r hit; do
        breach "widget-free file includes from ui/ or app/: $hit"
    done < <(grep -nE '#include *[<"]([a-z]+/ui/|app/|QtWidgets/|QtWebEngine)' \
                 $(find "$folder" -path "$folder/ui" -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) ! -name main.cpp -print))
done

while IFS= read -r hit; do
    breach "a TfrmMain function defined outside app/: $hit"
done < <(grep -rnE '^[A-Za-z_].*\bTfrmMain::[A-Za-z_]+\(' --include='*.cpp' \
             crypto store workspace brand browser news updater tools)

if [ -n "$build" ] && [ -x "$build/updater/Updater" ]; then
    if ldd "$build/updater/Updater" | grep -qi webengine; then
        breach "Updater links the web engine"
    fi
fi

[ "$failed" -eq 0 ] && echo "layer check: passed"
exit "$failed"
