#!/bin/sh
# with-keyring.sh ends what it starts: after its command ends, the keyring daemon and a process the command
# left behind are gone, and so are the daemon's folders.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$(dbus-run-session -- sh "$here/with-keyring.sh" \
    sh -c 'sleep 600 >/dev/null 2>&1 & echo "$! $QUILLON_KEYRING_PID $HOME $XDG_RUNTIME_DIR"')
set -- $out
left=$1 daemon=$2 home=$3 runtime=$4

# A process that ended but was not collected (its parent gone) counts as ended.
running() {
    [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" | grep -q '^Z'
}
status=0
for pid in "$left" "$daemon"; do
    if running "$pid"; then
        echo "process $pid ($(cat "/proc/$pid/comm")) still runs" >&2
        kill -KILL "$pid" 2>/dev/null || true
        status=1
    fi
done
for folder in "$home" "$runtime"; do
    if [ -e "$folder" ]; then
        echo "$folder is still there" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "the keyring daemon ($daemon) and the command's process ($left) ended"
exit "$status"
