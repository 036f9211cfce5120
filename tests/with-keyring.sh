#!/bin/sh
# Runs a command with a fresh, unlocked keyring daemon answering as the desktop's Secret Service. Meant to
# run on a private session bus: dbus-run-session -- sh with-keyring.sh COMMAND...
set -eu
HOME=$(mktemp -d)
XDG_RUNTIME_DIR=$(mktemp -d)
export HOME XDG_RUNTIME_DIR
printf 'quillon-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
exec "$@"
