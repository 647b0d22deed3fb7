#!/bin/sh
# Runs a test program as an unprivileged user (nobody) when started as root,
# as CI does: root may write a read-only file, so the read-only faults would
# not show. Other users run the program as they are.
#
#   unprivileged.sh PROGRAM [ARGUMENT...]
#
# The checkout may lie in a folder nobody may enter (root's home, a
# mktemp -d), so nobody runs copies: PROGRAM, and the quillomar-cli that
# $QUILLOMAR_CLI names, go into a fresh folder under the temporary folder,
# open to all, with a folder of nobody's own beside them for the program's
# temporary files and as its working and home folder. All of it is removed
# afterwards.
set -u
if [ "$(id -u)" != 0 ]; then
    exec "$@"
fi
me=unprivileged.sh
nobody=65534
command -v setpriv > /dev/null || { echo "$me: setpriv (util-linux) is missing: cannot run $1 as nobody" >&2; exit 1; }
[ -f "$1" ] || { echo "$me: no program $1" >&2; exit 1; }

# The first temporary folder in which nobody can reach a folder of root's.
stage=
for base in ${TMPDIR:-} /tmp /var/tmp /dev/shm; do
    [ -d "$base" ] || continue
    stage=$(mktemp -d "$base/quillomar-nobody-XXXXXX" 2> /dev/null) || { stage=; continue; }
    chmod 755 "$stage"
    setpriv --reuid=$nobody --regid=$nobody --clear-groups -- test -x "$stage" && break
    rm -rf "$stage"
    stage=
done
[ -n "$stage" ] || { echo "$me: no temporary folder that nobody may enter (tried ${TMPDIR:-} /tmp /var/tmp /dev/shm)" >&2; exit 1; }
cleanup() { rm -rf "$stage"; }
trap cleanup EXIT

mkdir "$stage/bin" "$stage/home"
chown $nobody:$nobody "$stage/home"
chmod 700 "$stage/home"
program=$stage/bin/$(basename "$1")
cp "$1" "$program" || { echo "$me: cannot copy $1 to $stage/bin" >&2; exit 1; }
chmod 755 "$program"
shift
if [ -n "${QUILLOMAR_CLI:-}" ]; then
    cp "$QUILLOMAR_CLI" "$stage/bin/quillomar-cli" ||
        { echo "$me: cannot copy quillomar-cli ($QUILLOMAR_CLI) to $stage/bin" >&2; exit 1; }
    chmod 755 "$stage/bin/quillomar-cli"
    QUILLOMAR_CLI=$stage/bin/quillomar-cli
    export QUILLOMAR_CLI
fi

cd "$stage/home" || exit 1
setpriv --reuid=$nobody --regid=$nobody --clear-groups -- \
    env HOME="$stage/home" TMPDIR="$stage/home" "$program" "$@" &
child=$!
# A test run that is ended (ctest's timeout) ends the program too.
trap 'kill -TERM $child 2> /dev/null' TERM INT HUP
while :; do
    wait $child
    status=$?
    kill -0 $child 2> /dev/null || break
done
exit $status
