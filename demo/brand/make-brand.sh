#!/bin/sh
# Lays the sample brand into a Quillon program folder, or takes it out again.
#   make-brand.sh BUILD_DIR PROGRAM_DIR          brand the folder (copies Quillon there if missing)
#   make-brand.sh --unbranded PROGRAM_DIR        remove the brand files: the folder runs unbranded
set -eu
here=$(cd "$(dirname "$0")" && pwd)
brand_files="dbsettings.dat banner1.dat banner2.dat mainskin.dat main.ico"

if [ "${1:-}" = "--unbranded" ] && [ $# -eq 2 ]; then
    for f in $brand_files; do rm -f "$2/$f"; done
    exit 0
fi
if [ $# -ne 2 ]; then
    sed -n '2,4p' "$0" >&2
    exit 2
fi
build=$1
target=$2
mkdir -p "$target"
[ -x "$target/Quillon" ] || cp "$build/app/Quillon" "$target/"
cp "$here/banner1.dat" "$here/banner2.dat" "$here/main.ico" "$target/"
"$build/tools/quillon-skin" pack "$here/skin.qss" "$target/mainskin.dat"
# The brand is encrypted with the program folder's pass phrase (its quillon.ini, or the built-in one).
if [ -f "$target/quillon.ini" ]; then
    "$build/tools/quillon-data" --settings "$target/quillon.ini" encrypt "$here/dbsettings.txt" "$target/dbsettings.dat"
else
    "$build/tools/quillon-data" encrypt "$here/dbsettings.txt" "$target/dbsettings.dat"
fi
