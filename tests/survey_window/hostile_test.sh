#!/usr/bin/env bash
# quillomar-survey against hostile files, streams and limits, without a
# window (--export): one table, one row per case, run by tests/hostile.sh
# ($CLI is quillomar-survey).
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../check.sh" "$1"
source "$HERE/../hostile.sh"

CHARTS="differences equals siblings siblingShares optimum pattern"
# Qt's own word about a missing runtime folder stays out of the messages.
export XDG_RUNTIME_DIR=$TMP/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# An earlier good export in folder d: every chart as PNG and SVG.
exported() { "$CLI" --count 100 --pattern 50 --export d > /dev/null 2>&1; }
# Every chart of folder $1 (d) there, and no part file.
charts_whole() {
    local key dir=${1:-d}
    for key in $CHARTS; do
        [ -s "$dir/$key.png" ] && [ -s "$dir/$key.svg" ] || return 1
    done
    [ -z "$(find "$dir" -name '*.part')" ]
}
# "$CLI" "$@" with folder d a full file system that holds an earlier export
# (a private mount, gone with the command); d's entries afterwards, when the
# earlier files are unchanged, follow the output.
on_full_disk() {
    mkdir d
    unshare -m sh -c 'mount -t tmpfs -o size=16m tmpfs d || exit 99
"$1" --count 100 --pattern 50 --export d > /dev/null 2>&1 || exit 98
head -c $(($(df -B1 --output=avail d | tail -n1) - 2048)) /dev/zero > d/filler
before=$(md5sum d/*.png d/*.svg)
shift
"$@"
status=$?
[ "$before" = "$(md5sum d/*.png d/*.svg)" ] && ls -A d | tr "\n" " "
exit $status' sh "$CLI" "$@"
}

run_table <<'TABLE'
all|file size limit keeps the earlier export|exported|(ulimit -f 20; "$CLI" --count 200 --export d)|1|quillomar-survey: Cannot write d/differences.png: File too large.||same
root|full disk keeps the earlier export||on_full_disk "$CLI" --count 2000 --export d|1|quillomar-survey: Cannot write d/differences.png: No space left on device.|~^differences.png differences.svg equals.png equals.svg equalsRatio.png equalsRatio.svg filler optimum.png optimum.svg pattern.png pattern.svg quarterShare.png quarterShare.svg siblingShares.png siblingShares.svg siblings.png siblings.svg streams.png streams.svg $|true
all|a link in the folder is refused, its target kept|mkdir d; echo keep > t.txt; ln -s ../t.txt d/equals.png|"$CLI" --count 100 --export d|1|quillomar-survey: Cannot open d/equals.png: it is a symbolic link.||[ "$(cat t.txt)" = keep ] && [ -L d/equals.png ] && [ -s d/differences.svg ] && [ -z "$(find d -name '*.part')" ]
all|a second writer is refused|exported; : > d/differences.png.part|flock -n d/differences.png.part "$CLI" --count 100 --export d|1|quillomar-survey: Cannot write d/differences.png: another program is writing it.||same
all|no temporary folder needed||TMPDIR=/nonexistent "$CLI" --count 100 --export d|0|||charts_whole
all|list with ESC and NUL|printf '2 3 \033[2J\000x\n' > l.txt|"$CLI" --from l.txt --export d|1|quillomar-survey: l.txt: '\x1b[2J\x00x' is not a valid integer value for Integer type.||[ -z "$(ls -A d)" ]
all|--from names the file, not its folder|mkdir in; printf '2 3 5 7 11 13\n' > in/list.txt|"$CLI" --from in/list.txt --pattern 5 --export d|0|||charts_whole
all|--from a FIFO|mkfifo l.txt|"$CLI" --from l.txt --export d|1|quillomar-survey: l.txt: File access denied.||[ -p l.txt ]
all|a refused survey leaves no folder of its own||"$CLI" --count 100 --at 4 --export d|1|quillomar-survey: survey: 4 is not one of the analysed values of the first 100 primes.||[ ! -e d ]
all|--export onto a file|echo keep > f|"$CLI" --count 100 --export f|1|quillomar-survey: f: Not a directory.||same
all|pattern rows below 0||"$CLI" --count 100 --pattern -1 --export d|2|~^quillomar-survey: K must be a whole number from 0 to 4000, not "-1"$||same
all|count 0||"$CLI" --count 0 --export d|2|~^quillomar-survey: COUNT must be a whole number from 1 to 18446744073709551615, not "0"$||same
all|standard streams closed||"$CLI" --count 100 --export d <&- >&- 2>&-|0|||charts_whole
TABLE

finish
