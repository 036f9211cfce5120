#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree a desktop expects: the programs under
# bin/ and lib/quillon/, a valid menu entry, the icons in the hicolor theme (48, 64, 128 and 256 px and a
# scalable one), a valid AppStream file with its screenshot.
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
         share/icons/hicolor/scalable/apps/com.quillon_app.Quillon.svg \
         share/metainfo/com.quillon_app.Quillon.metainfo.xml; do
    expect "$f"
done
# Each icon is a PNG of its folder's size; the scalable one an SVG document.
for size in 48 64 128 256; do
    icon=share/icons/hicolor/${size}x${size}/apps/com.quillon_app.Quillon.png
    expect "$icon"
    if [ -e "$prefix/$icon" ]; then
        found=$(identify -format '%m %wx%h' "$prefix/$icon" 2>/dev/null || true)
        [ "$found" = "PNG ${size}x${size}" ] || { echo "$icon is \"$found\", not a ${size}x${size} PNG"; status=1; }
    fi
done
python3 - "$prefix/share/icons/hicolor/scalable/apps/com.quillon_app.Quillon.svg" <<'PYTHON' || status=1
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
if root.tag != "{http://www.w3.org/2000/svg}svg" or not root.get("viewBox"):
    sys.exit(f"{sys.argv[1]}: not a scalable SVG icon")
PYTHON
# The software centre's page shows the README's screenshot.
grep -q '<screenshot type="default">' "$prefix/share/metainfo/com.quillon_app.Quillon.metainfo.xml" ||
    { echo "the AppStream file has no screenshot"; status=1; }
# Nothing at the prefix root.
stray=$(find "$prefix" -maxdepth 1 -type f)
[ -z "$stray" ] || { echo "files at the prefix root: $stray"; status=1; }

desktop-file-validate "$prefix/share/applications/com.quillon_app.Quillon.desktop" || status=1
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.quillon_app.Quillon.metainfo.xml" || status=1
[ "$status" -eq 0 ] && echo "install tree: passed"
exit "$status"
