#!/usr/bin/env bash
# quillomar-cli against hostile files, streams and limits: one table, one
# row per case, run by tests/hostile.sh ($CLI is the program).
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../check.sh" "$1"
source "$HERE/../hostile.sh"

HEADER=index,prime,difference,equals,two,siblings,optimum
csv100() { "$CLI" survey --count 100 --csv k.csv > /dev/null && chmod 640 k.csv; }
csv_of() { "$CLI" survey --count "$1" --csv - 2> /dev/null; }
# Every report file empty or ending in CR LF.
reports_whole() {
    local f
    for f in ShortPrimes LongPrimes FlowPrimes FlowPurePrimes FlowReversePrimes FlowUpPrimes FlowDownPrimes Odds; do
        [ ! -s "$f.txt" ] || [ "$(tail -c2 "$f.txt" | od -An -tx1 | tr -d ' ')" = 0d0a ] || return 1
    done
}
# Runs "$CLI" "$@" with Ctrl-C pending from the start: the signal is sent
# while it is blocked, and both survive the exec.
interrupted() {
    python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
os.kill(os.getpid(), signal.SIGINT)
os.execv(sys.argv[1], sys.argv[1:])' "$CLI" "$@"
}
# A reader that stopped reading (see stalled_reader.py): "$CLI" "$@" writes
# into FIFO f (with --csv f, or with --csv - when the first word is stdout)
# until it is stuck, then gets Ctrl-C; what it wrote goes to rows.txt.
stalled() {
    local to=
    [ "$1" = stdout ] && { to=stdout; shift; }
    python3 "$HERE/stalled_reader.py" $to f rows.txt -- "$CLI" "$@"
}
# After stalled: rows.txt holds the header and whole rows, as many as the
# last line says reached the file ("took only the first J rows").
stalled_rows_agree() {
    local rows
    rows=$(($(wc -l < rows.txt) - 1))
    [ "$(head -n1 rows.txt)" = $HEADER ] && [ -z "$(tail -c1 rows.txt | tr -d '\n')" ] &&
        tail -n1 .err | grep -q "took only the first $rows rows\.$"
}
# "$CLI" "$@" with the folder m a file system of 64 KiB that an earlier
# survey filled with k.csv (a private mount, gone with the command); m's
# entries and k.csv's checksum afterwards are printed after the output.
on_full_disk() {
    mkdir m
    unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs m || exit 99
"$1" survey --count 1000 --csv m/k.csv > /dev/null || exit 98
before=$(md5sum < m/k.csv)
shift
"$@"
status=$?
[ "$before" = "$(md5sum < m/k.csv)" ] && ls -A m
exit $status' sh "$CLI" "$@"
}

# A completed checkpoint of the first 3000 primes, c.ckpt, and its copy.
ckpt3000() { "$CLI" survey --count 3000 --checkpoint c.ckpt > /dev/null && cp c.ckpt c.orig; }
# "$@" with this folder read-only: a read-only bind mount as root (a private
# mount, gone with the command), else the folder's mode.
read_only() {
    if [ $ROOT = yes ]; then
        unshare -m sh -c 'mount --bind . . && mount -o remount,ro,bind . . && cd "$PWD" && exec "$@"' sh "$@"
    else
        local status
        chmod 555 .
        "$@"
        status=$?
        chmod 755 .
        return $status
    fi
}
# "$@" with folder m a full file system of 64 KiB (a private mount, gone
# with the command); m's entries afterwards follow the output.
on_full_folder() {
    mkdir m
    unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs m || exit 99
cat /dev/zero > m/filler 2> /dev/null
"$@"
status=$?
ls -A m
exit $status' sh "$@"
}

run_table <<'TABLE'
all|a checkpoint written again keeps its mode|"$CLI" survey --count 1000 --checkpoint c.ckpt > /dev/null; chmod 640 c.ckpt|"$CLI" survey --count 1000 --checkpoint c.ckpt|0||-|[ "$(stat -c %a c.ckpt)" = 640 ] && [ -z "$(ls c.ckpt.* 2>/dev/null)" ]
all|a file of /proc as the CSV: said plainly||"$CLI" survey --count 15 --csv /proc/version|1|Cannot write /proc/version: no file can be made in its folder for the new content.||same
all|a value not in the range prints no header first||"$CLI" survey --count 100 --at 2 --csv -|1|survey: 2 is not one of the analysed values of the first 100 primes.||same
all|rows beyond the last are refused as --at is||"$CLI" survey --count 100 --rows 200:300|1|survey: row 200 is beyond the last row of the first 100 primes, 99.||same
all|--checkpoint-every alone is refused||"$CLI" survey --count 10 --checkpoint-every 5|2|~^quillomar-cli: give --checkpoint-every only with --checkpoint$||same
all|an option given twice is said plainly||"$CLI" survey --count 10 --count 11|2|~^quillomar-cli: --count given more than once$||same
all|a negative --at beyond 64 bits keeps its sign||"$CLI" survey --count 10 --at -9223372036854775809|2|~^quillomar-cli: NUMBER must be a whole number from -9223372036854775808 to 9223372036854775807, not "-9223372036854775809"$||same
all|partition of a number that is not a prime||"$CLI" partition 100|1|partition: 100 is not a prime.||same
all|a damaged checkpoint's message ends in a period|printf 'garbage' > g.ckpt|"$CLI" survey --count 10 --checkpoint g.ckpt|1|checkpoint g.ckpt: damaged (its length).||same
all|refused survey keeps the CSV|csv100|"$CLI" survey --count 18446744073709551615 --csv k.csv|1|survey: the first 18446744073709551615 primes reach beyond 2^62, the largest value the survey takes.||same
all|bad list keeps the CSV|csv100; printf '2 3 x\n' > bad.txt|"$CLI" survey --from bad.txt --csv k.csv|1|'x' is not a valid integer value for Integer type.||same
all|missing list keeps the CSV|csv100|"$CLI" survey --from none.txt --csv k.csv|1|The specified file was not found.||same
all|file size limit keeps the CSV|csv100|(ulimit -f 8; "$CLI" survey --count 100000 --csv k.csv)|1|Cannot write k.csv: File too large.||same
root|full disk keeps the CSV||on_full_disk "$CLI" survey --count 100000 --csv m/k.csv|1|Cannot write m/k.csv: No space left on device.|k.csv|true
all|second writer refused|csv100; : > k.csv.part|flock -n k.csv.part "$CLI" survey --count 15 --csv k.csv|1|Cannot write k.csv: another program is writing it.||same
all|part file of a killed writer taken over|csv100; echo junk > k.csv.part|"$CLI" survey --count 15 --csv k.csv|0||-|[ "$(cat k.csv)" = "$(csv_of 15)" ] && [ ! -e k.csv.part ] && [ "$(stat -c %a k.csv)" = 640 ]
all|part file a link|csv100; echo keep > t.txt; ln -s t.txt k.csv.part|"$CLI" survey --count 15 --csv k.csv|1|Cannot open k.csv.part: it is a symbolic link.||same
all|part file with another link|csv100; echo keep > t.txt; ln t.txt k.csv.part|"$CLI" survey --count 15 --csv k.csv|1|Cannot open k.csv.part: not a file of its own.||same
all|CSV a link|echo keep > t.txt; ln -s t.txt k.csv|"$CLI" survey --count 15 --csv k.csv|1|Cannot open k.csv: it is a symbolic link.||same
all|CSV a dangling link|ln -s nowhere k.csv|"$CLI" survey --count 15 --csv k.csv|1|Cannot open k.csv: it is a symbolic link.||same
all|CSV a FIFO without a reader|mkfifo k.csv|"$CLI" survey --count 15 --csv k.csv|1|Cannot open k.csv: a FIFO with no reader.||same
all|CSV a directory|mkdir k.csv|"$CLI" survey --count 15 --csv k.csv|1|Cannot open k.csv: Is a directory.||same
all|CSV in a missing folder||"$CLI" survey --count 15 --csv no/k.csv|1|Cannot write no/k.csv: No such file or directory.||same
all|CSV named empty||"$CLI" survey --count 5 --csv ""|2|~^quillomar-cli: FILE of --csv must be a file name or -, not ""$||same
all|CSV on a full device||"$CLI" survey --count 15 --csv /dev/full|1|Cannot write /dev/full: No space left on device.||same
all|a write error stops the survey|csv100|"$CLI" survey --count 100000 --csv /dev/full|1|Cannot write /dev/full: No space left on device.||same
all|checkpoint in a missing folder refused before any work|csv100|"$CLI" survey --count 100000 --checkpoint no/c.ckpt --csv k.csv|1|checkpoint no/c.ckpt: cannot create a temporary file beside it: No such file or directory.||same
root|checkpoint on a full disk: the result kept, the failure told||on_full_folder "$CLI" survey --count 100000 --checkpoint m/c.ckpt --csv k.csv|1|checkpoint m/c.ckpt: cannot write: No space left on device.|~^primes analysed: +99999 of 99999$|[ "$(cat k.csv)" = "$(csv_of 100000)" ] && [ "$(tail -n1 .out)" = filler ]
all|completed checkpoint read-only: its rows|ckpt3000|read_only "$CLI" survey --count 3000 --checkpoint c.ckpt --rows 5:6 --csv -|0|-|-|[ "$(cat .out)" = "$(csv_of 3000 \| sed -n '1p;6,7p')" ] && cmp -s c.ckpt c.orig
all|completed checkpoint read-only: its summary|ckpt3000|read_only "$CLI" survey --count 3000 --checkpoint c.ckpt|0||~^primes analysed: +2999 of 2999$|same
all|rows from a completed checkpoint leave it as it was|ckpt3000|"$CLI" survey --count 3000 --checkpoint c.ckpt --rows 200:300 --csv r.csv|0||-|cmp -s c.ckpt c.orig && [ "$(cat r.csv)" = "$(csv_of 3000 \| sed -n '1p;201,301p')" ]
all|a prime's row from a completed checkpoint leaves it as it was|ckpt3000|"$CLI" survey --count 3000 --checkpoint c.ckpt --at 7919 --json|0||~"analysed":1,"total":1,"stopped":false|same
all|temporary files of killed writers removed, no other|ckpt3000; head -c 100 c.ckpt > c.ckpt.Ab12Cd; : > c.ckpt.Zz99yy; echo keep > c.ckpt.keep01; ln -s c.ckpt c.ckpt.lnk001; head -c 100 c.ckpt > c.ckpt.Ab12Cde|"$CLI" survey --count 3000 --checkpoint c.ckpt|0||-|[ ! -e c.ckpt.Ab12Cd ] && [ ! -e c.ckpt.Zz99yy ] && [ "$(cat c.ckpt.keep01)" = keep ] && [ -L c.ckpt.lnk001 ] && [ -e c.ckpt.Ab12Cde ] && cmp -s c.ckpt c.orig
all|Ctrl-C once every row is made: status, text and JSON agree||python3 "$HERE/interrupt_at_end.py" f 3000 -- "$CLI" survey --count 3000 --csv f --json|0||~"analysed":2999,"total":2999,"stopped":false|true
all|CSV and checkpoint one name|echo keep > x|"$CLI" survey --count 100 --csv x --checkpoint ./x|2|~^quillomar-cli: --csv and --checkpoint must name two files, not both "x"$||same
all|CSV and checkpoint one file under two names|echo keep > x; ln x y|"$CLI" survey --count 100 --csv x --checkpoint y|2|~^quillomar-cli: --csv and --checkpoint must name two files, not both "x"$||same
all|list with ESC and NUL|printf '2 3 \033[2J\000x\n' > l.txt|"$CLI" survey --from l.txt|1|'\x1b[2J\x00x' is not a valid integer value for Integer type.||same
all|list named with a C1 control|"$CLI" primes 15 > "$(printf '\302\233.txt')"|"$CLI" survey --from "$(printf '\302\233.txt')"|0||~^range: +\\u009b\.txt$|same
all|list named with a raw 0x9B byte|"$CLI" primes 15 > "$(printf '\233.txt')"|"$CLI" survey --from "$(printf '\233.txt')"|0||~^range: +\\x9b\.txt$|same
all|JSON of a C1 control and a raw byte|"$CLI" primes 15 > "$(printf '\302\233\233.txt')"|"$CLI" survey --json --from "$(printf '\302\233\233.txt')"|0||~^\{"range":"\\u009b\\ufffd\.txt",|same
all|Ctrl-C while a long list loads|"$CLI" primes 160000 > big.txt|interrupted survey --from big.txt --csv k.csv|130|Interrupted: 0 of 159999 primes analysed.|~^primes analysed: +0 of 159999 \(stopped early\)$|[ "$(cat k.csv)" = $HEADER ] && [ ! -e k.csv.part ]
all|Ctrl-C at a FIFO whose reader stopped||stalled survey --count 200000 --csv f|130|~^Interrupted: [0-9]+ of 199999 primes analysed; f took only the first [0-9]+ rows\.$|-|stalled_rows_agree && [ -p f ]
all|Ctrl-C at standard output that stopped||stalled stdout survey --count 200000 --csv -|130|~^Interrupted: [0-9]+ of 199999 primes analysed; standard output took only the first [0-9]+ rows\.$|-|stalled_rows_agree
all|Ctrl-C at a streams FIFO whose reader stopped, without a CSV||stalled survey --count 3000 --streams f|130|~^Interrupted: 2999 of 2999 primes analysed; f took only the first [0-9]+ rows\.$|-|[ -p f ] && [ "$(head -n1 rows.txt)" = index,prime,state,count ]
all|a pipe's reader gone: quiet SIGPIPE||"$CLI" survey --count 100000 --csv - \| head -n1|141||index,prime,difference,equals,two,siblings,optimum|same
all|a pipe's reader gone, SIGPIPE ignored before||(trap '' PIPE; "$CLI" primes 10000000 \| head -n1)|141||2 3 5 7 11 13 17 19 23 29|same
all|partition 0||"$CLI" partition 0|2|~^quillomar-cli: PRIME must be a whole number from 3 to 100000000, not "0"$||same
all|partition 1||"$CLI" partition 1|2|~^quillomar-cli: PRIME must be a whole number from 3 to 100000000, not "1"$||same
all|partition 2||"$CLI" partition 2|2|~^quillomar-cli: PRIME must be a whole number from 3 to 100000000, not "2"$||same
all|search over a 256 MiB line|"$CLI" primes 10 > primes.txt; "$CLI" run > /dev/null; "$CLI" siblings 3 > expected.txt; truncate -s 256M FlowPurePrimes.txt|peak "$CLI" siblings 3|0||-|cmp -s .out expected.txt && peak_below 65536
all|search over a file of one 256 MiB line|"$CLI" primes 10 > primes.txt; "$CLI" run > /dev/null; rm FlowPurePrimes.txt; truncate -s 256M FlowPurePrimes.txt|peak "$CLI" siblings 3|0||3(0)|peak_below 65536
noasan|too few descriptors for the run|"$CLI" primes 100 > primes.txt|(ulimit -n 14; "$CLI" run)|1|Too many open files.||reports_whole && [ "$(cat primes.txt)" = "$("$CLI" primes 100)" ]
noasan|memory limit on a survey|csv100|(ulimit -v 200000; "$CLI" survey --count 100000000 --csv k.csv)|1|I/O error 8.||same
noasan|memory limit on a long list|"$CLI" primes 3000000 > big.txt|(ulimit -v 25000; "$CLI" survey --from big.txt)|1|I/O error 8.||same
TABLE

finish
