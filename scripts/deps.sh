#!/usr/bin/env bash
# Installs the Debian packages Quillon needs to build, test and run, when any is missing.
set -euo pipefail
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin libgl-dev
    qt6-l10n-tools
    libqt6sql6-sqlite
    libsecret-1-dev libsodium-dev zlib1g-dev libpsl-dev publicsuffix
    xvfb xauth openbox imagemagick librsvg2-bin fonts-dejavu-core desktop-file-utils appstream
    php-cli p7zip-full gnome-keyring dbus openssl strace poppler-utils
    libbenchmark-dev libssl-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages need root: run this command as root (or with sudo)." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
