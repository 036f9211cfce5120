#!/usr/bin/env bash
# Checks the house rules that the compiler cannot: widget-free code (a folder's top, a program's main.cpp
# aside) never includes a ui/ folder or app/, base/ includes nothing of the program's other folders, records/
# and workspace/ nothing above the store, only app/ defines the main window's functions, and, given a build folder, the
# Updater links no web engine. Prints every breach and exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
failed=0

breach() {
    echo "layer check: $1" >&2
    failed=1
}

for folder in base crypto store records workspace brand browser news updater; do
    while IFS= read -r hit; do
        breach "widget-free file includes from ui/ or app/: $hit"
    done < <(grep -nE '#include *[<"]([a-z]+/ui/|app/|QtWidgets/|QtWebEngine)' \
                 $(find "$folder" -path "$folder/ui" -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) ! -name main.cpp -print))
done

# base/ is under everything: it knows no store, no records, no other folder of the program.
while IFS= read -r hit; do
    breach "base/ includes from a layer above it: $hit"
done < <(grep -nE '#include *"(crypto|store|records|workspace|brand|browser|news|updater|app|tools)/' \
             $(find base -type f \( -name '*.h' -o -name '*.cpp' \)))

# The records and the workspace are widget-free and below every panel.
while IFS= read -r hit; do
    breach "records/ or workspace/ includes from a layer above it: $hit"
done < <(grep -nE '#include *"(brand|browser|news|updater|app)/' \
             $(find records workspace -type f \( -name '*.h' -o -name '*.cpp' \)))

while IFS= read -r hit; do
    breach "a TfrmMain function defined outside app/: $hit"
done < <(grep -rnE '^[A-Za-z_].*\bTfrmMain::[A-Za-z_]+\(' --include='*.cpp' \
             base crypto store records workspace brand browser news updater tools)

if [ -n "$build" ] && [ -x "$build/updater/Updater" ]; then
    if ldd "$build/updater/Updater" | grep -qi webengine; then
        breach "Updater links the web engine"
    fi
fi

[ "$failed" -eq 0 ] && echo "layer check: passed"
exit "$failed"
