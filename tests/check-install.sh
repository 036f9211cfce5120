#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree a desktop expects: the programs under
# bin/ and lib/quillon/, a valid menu entry, the icon in the hicolor theme, a valid AppStream file.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() {
    if [ -e "$prefix/$1" ]; then echo "ok: $1"; else echo "MISSING: $1"; status=1; fi
}
for f in bin/Quillon bin/quillon-data bin/quillon-skin lib/quillon/Updater \
         share/applications/com.quillon_app.Quillon.desktop \
         share/icons/hicolor/64x64/apps/com.quillon_app.Quillon.png \
         share/metainfo/com.quillon_app.Quillon.metainfo.xml; do
    expect "$f"
done
# Nothing at the prefix root.
stray=$(find "$prefix" -maxdepth 1 -type f)
[ -z "$stray" ] || { echo "files at the prefix root: $stray"; status=1; }

desktop-file-validate "$prefix/share/applications/com.quillon_app.Quillon.desktop" || status=1
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.quillon_app.Quillon.metainfo.xml" || status=1
[ "$status" -eq 0 ] && echo "install tree: passed"
exit "$status"
