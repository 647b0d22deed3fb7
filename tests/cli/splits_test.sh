#!/usr/bin/env bash
# quillomar-cli splits: the rows and their format, where the summary goes,
# one row, a list file, the listed splits, usage and file errors, Ctrl-C.
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../check.sh" "$1"

call() {
    "$CLI" "$@" > out.txt 2> err.txt
    status=$?
}

# --- Usage errors: exit 2, the usage text, nothing on standard output.
while read -r args; do
    # shellcheck disable=SC2086
    call $args
    check "usage '$args' status" 2 "$status"
    check "usage '$args' text" yes "$(grep -q 'usage: quillomar-cli run' err.txt && echo yes)"
    check "usage '$args' prints nothing" "" "$(cat out.txt)"
done <<'TABLE'
splits
splits --json
splits --count 0
splits --count -3
splits --count 1.5
splits --count 13941
splits --at 0
splits --count 10 --at 11
splits --count 10 --from list.txt
splits --count 41 --list
splits --at 41 --list
splits --at 5 --list --csv -
splits --count 5 --threads x
splits --count 5 extra
TABLE

# --- The rows on standard output, the summary on standard error.
call splits --count 20
check "count status" 0 "$status"
check "count header" "n,value,optimum,splits,digits" "$(head -n1 out.txt)"
check "count rows" 20 "$(tail -n +2 out.txt | wc -l)"
check "count: the first rows" "1,2,2,1,1 2,3,1,1,1 3,5,0,1,1" "$(sed -n 2,4p out.txt | tr '\n' ' ' | sed 's/ $//')"
check "count: the last row" "20,71,1,4698,4" "$(tail -n1 out.txt)"
check "count: the summary" "rows:                   20 of 20" "$(grep '^rows:' err.txt)"
check "count: the growth" yes "$(grep -qE '^growth: +splits / \(2\^n / sqrt\(2π·Σv²/4\)\) = 0\.97[0-9]+ at n 20$' err.txt && echo yes)"

# --csv FILE: the same rows in the file, the summary on standard output;
# --json: the summary as one object.
call splits --count 20 --csv rows.csv --json
check "csv status" 0 "$status"
"$CLI" splits --count 20 2> /dev/null > rows_out.csv
check "csv: the file holds the rows" "" "$(cmp rows.csv rows_out.csv)"
check "json" "20 20 False modular 1 4" "$(python3 -c 'import json,sys; j=json.load(open("out.txt")); print(j["rows"], j["last"]["n"], j["stopped"], j["method"], j["moduli"], j["last"]["digits"])')"

# --at N: the row of a longer count; alone, of the first N primes.
"$CLI" splits --count 70 2> /dev/null | grep '^64,' > want.txt
call splits --count 70 --at 64
check "at: one row" "$(cat want.txt)" "$(tail -n +2 out.txt)"
call splits --at 64
check "at alone" "$(cat want.txt)" "$(tail -n +2 out.txt)"

# --- A list: duplicates and a list that cannot split evenly (all values even).
printf '4 4\n6 2 10\n' > list.txt
call splits --from list.txt
check "list status" 0 "$status"
check "list rows" "1,4,4,1,1 2,4,0,1,1 3,6,2,1,1 4,2,0,1,1 5,10,2,3,1" "$(tail -n +2 out.txt | tr '\n' ' ' | sed 's/ $//')"
check "list: named after its file" "values:                 list.txt" "$(grep '^values:' err.txt)"
while IFS='|' read -r name content message; do
    printf -- "$content" > bad.txt
    call splits --from bad.txt
    check "list $name status" 1 "$status"
    check "list $name message" "$message" "$(cat err.txt)"
    check "list $name prints nothing" "" "$(cat out.txt)"
done <<'TABLE'
zero|3 0 5\n|Cannot count the splits of bad.txt: value 2 is 0; the values must be positive.
negative|-7\n|Cannot count the splits of bad.txt: value 1 is -7; the values must be positive.
TABLE
printf '3 4\n' > bad.txt
call splits --from bad.txt --at 3
check "list: --at beyond it" "Cannot count the splits of bad.txt: --at 3 is beyond its 2 values." "$(cat err.txt)"
call splits --from missing.txt
check "list: a missing file status" 1 "$status"

# --- --list: the splits of the first 8 primes, the greedy one marked once.
call splits --at 8 --list
check "list splits status" 0 "$status"
check "list splits: heading" "n 8 (value 19): 6 optimal splits, difference 1" "$(head -n1 out.txt)"
check "list splits: lines" 6 "$(tail -n +2 out.txt | grep -c '|')"
check "list splits: greedy" "  19 11 7 2 | 17 13 5 3   greedy" "$(grep greedy out.txt)"
# A greedy split that is not optimal is shown apart.
printf '3 3 2 2 2\n' > greedy.txt
call splits --from greedy.txt --at 5 --list
check "list: greedy not optimal" "  greedy, difference 2:  3 2 2 | 3 2" "$(grep greedy out.txt)"

# --- The CSV file is never written through a link.
echo keep > target.txt
ln -s target.txt link.csv
call splits --count 5 --csv link.csv
check "csv link status" 1 "$status"
check "csv link: target kept" keep "$(cat target.txt)"

# --- Ctrl-C pending from the start: no row, the summary, the last line.
python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
os.kill(os.getpid(), signal.SIGINT)
os.execv(sys.argv[1], sys.argv[1:])' "$CLI" splits --count 1000 --csv rows.csv > out.txt 2> err.txt
check "Ctrl-C status" 130 $?
check "Ctrl-C: only the header" "n,value,optimum,splits,digits" "$(cat rows.csv)"
check "Ctrl-C: the last line" "Interrupted: 0 of 1000 rows counted." "$(tail -n1 err.txt)"

# Ctrl-C once the first row has come through a FIFO: every row written is
# whole and final, and the summary counts them.
mkfifo rows.fifo
"$CLI" splits --count 1200 --threads 1 --csv - > rows.fifo 2> err.txt &
pid=$!
exec 3< rows.fifo
read -r header <&3
read -r first <&3
kill -INT $pid
cat <&3 > rest.csv
exec 3<&-
wait $pid
status=$?
done_rows=$(($(wc -l < rest.csv) + 1))
check "Ctrl-C mid-count: the first row" "1,2,2,1,1" "$first"
check "Ctrl-C mid-count: whole rows" "" "$(tail -c1 rest.csv | tr -d '\n')"
if [ $status -eq 130 ]; then
    check "Ctrl-C mid-count: the summary counts the rows" yes \
        "$(grep -q "^rows: *$done_rows of 1200 (stopped early)" err.txt && echo yes)"
    check "Ctrl-C mid-count: the last line" "Interrupted: $done_rows of 1200 rows counted." "$(tail -n1 err.txt)"
    "$CLI" splits --count "$done_rows" 2> /dev/null | tail -n +3 > want.csv
    check "Ctrl-C mid-count: the rows are final" "" "$(cmp want.csv rest.csv)"
else
    check "Ctrl-C mid-count: ended by itself, whole" "0 1200" "$status $done_rows"
fi

finish
