#!/bin/sh
# Runs a command with a fresh, unlocked keyring daemon answering as the desktop's Secret Service. Meant to
# run on a private session bus: dbus-run-session -- sh with-keyring.sh COMMAND...
# The daemon and the command each run in a session (and process group) of their own, and both groups are
# ended when the command ends or this script is stopped: nothing started here outlives it. QUILLON_KEYRING_PID tells the
# command (and check-keyring-cleanup.sh) which process the daemon is.
set -eu
HOME=$(mktemp -d)
XDG_RUNTIME_DIR=$(mktemp -d)
export HOME XDG_RUNTIME_DIR
daemon=
command=
finish() {
    for group in $command $daemon; do
        kill -s TERM -- "-$group" 2>/dev/null || true
    done
    [ -z "$daemon" ] || wait "$daemon" 2>/dev/null || true
    rm -rf "$HOME" "$XDG_RUNTIME_DIR"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# In the foreground the daemon stays this script's child; it reads the new keyring's password from stdin.
setsid gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null <<'PASSWORD' &
quillon-test
PASSWORD
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ] || ! kill -0 "$daemon" 2>/dev/null; then
        echo "with-keyring.sh: the keyring daemon did not start" >&2
        exit 1
    fi
    sleep 0.05
done

QUILLON_KEYRING_PID=$daemon
export QUILLON_KEYRING_PID
setsid "$@" &
command=$!
status=0
wait "$command" || status=$?
exit "$status"
