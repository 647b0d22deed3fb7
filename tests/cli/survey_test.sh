#!/usr/bin/env bash
# quillomar-cli survey and partition: rows that agree with the run and the
# sibling search, the summary, the CSV file, usage errors and Ctrl-C.
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../check.sh" "$1"

# "$CLI" ARGS... with the status, standard output and standard error kept.
call() {
    "$CLI" "$@" > out.txt 2> err.txt
    status=$?
}
csv_rows() { tail -n +2 "$1"; }

# --- Usage errors: exit 2, the usage text, nothing on standard output.
while read -r args; do
    # shellcheck disable=SC2086
    call $args
    check "usage '$args' status" 2 "$status"
    check "usage '$args' text" yes "$(grep -q 'usage: quillomar-cli run' err.txt && echo yes)"
    check "usage '$args' prints nothing" "" "$(cat out.txt)"
done <<'TABLE'
survey
survey --count
survey --count 0
survey --count -5
survey --count abc
survey --count 12x
survey --count 1.5
survey --count +5
survey --count 0x10
survey --count 18446744073709551616
survey --count 99999999999999999999999999
survey --below 0
survey --below -1
survey --count 5 --below 10
survey --count 5 --from primes.txt
survey --count 5 --count 6
survey --count 5 extra
survey --csv rows.csv
survey --json
survey --count 5 --columns index
survey --count 5 --csv rows.csv --columns index,bogus
survey --count 5 --csv rows.csv --columns index,index
survey --count 5 --csv rows.csv --columns index,,prime
survey --count 5 --csv rows.csv --columns
survey --count 5 --streams-every 3
survey --count 5 --streams s.csv --streams-every 0
survey --count 5 --csv - --streams -
survey --count 5 --progress-every
survey --count 5 --progress-every 0
survey --count 5 --progress-every -1
survey --count 5 --progress-every 1e3
survey --count 5 --progress-every 31536001
partition
partition 0
partition -3
partition x
partition 100000001
partition 18446744073709551616
TABLE
call survey --count ""
check "usage empty COUNT status" 2 "$status"

# --progress-every: plain lines of their own on standard error, the first at
# once, though standard error is a file; the summary as without it.
call survey --count 30000 --progress-every 0.000001 --json
check "progress-every status" 0 "$status"
check "progress-every lines" yes "$(grep -qE '^survey of the first 30000 primes: (counting the primes|first pass|join|rows), [0-9]+% of the work' err.txt && echo yes)"
check "progress-every no escapes" "" "$(tr -d '\n' < err.txt | tr -d '[:print:]')"
check "progress-every summary" yes "$(grep -q '^{"range":"the first 30000 primes"' out.txt && echo yes)"
call survey --count 30000
check "no progress on a file without it" "" "$(cat err.txt)"

# A range that parses but needs more memory than a survey may take is
# refused before anything is generated.
for args in "--count 18446744073709551615" "--below 18446744073709551615"; do
    # shellcheck disable=SC2086
    call survey $args
    check "too large '$args' status" 1 "$status"
    check "too large '$args' says why" yes "$(grep -q '^survey: the .*primes' err.txt && echo yes)"
    check "too large '$args' prints no summary" "" "$(cat out.txt)"
done

# --- The list of --from: read as the run reads primes.txt, with its messages.
call survey --from missing.txt --csv rows.csv
check "missing list status" 1 "$status"
check "missing list message" "The specified file was not found." "$(cat err.txt)"
check "missing list: no rows file" no "$([ -e rows.csv ] && echo yes || echo no)"
printf '2 3 x 7\n' > bad.txt
call survey --from bad.txt --csv rows.csv
check "bad piece status" 1 "$status"
check "bad piece message" "'x' is not a valid integer value for Integer type." "$(cat err.txt)"
check "bad piece: no summary" "" "$(cat out.txt)"
check "bad piece: no rows file" no "$([ -e rows.csv ] && echo yes || echo no)"

# --- The worked list of fifteen primes: every column, the summary.
"$CLI" primes 15 > p15.txt
call survey --count 15 --csv rows.csv
check "worked list status" 0 "$status"
check "worked list: nothing on standard error off a terminal" "" "$(cat err.txt)"
check "worked list rows" "index,prime,difference,equals,two,siblings,optimum
1,3,1,0,v,5,1
2,5,0,1,v,1,0
3,7,1,0,^,2,1
4,11,0,1,v,1,0
5,13,1,1,v,1,1
6,17,0,2,v,0,0
7,19,1,1,^,1,1
8,23,0,2,v,0,0
9,29,1,1,v,0,1
10,31,2,1,^,1,0
11,37,1,2,^,0,1
12,41,2,1,^,0,0
13,43,1,2,v,0,1
14,47,2,2,^,0,0" "$(cat rows.csv)"
check "rows end in LF" 0 "$(grep -c $'\r' rows.csv)"
check "worked list summary" "range:                  the first 15 primes
primes analysed:        14 of 14
largest |difference|:   2, first at 31
differences:            0: 4, 1: 7, 2: 3
  even,^:               2: 3
  even,v:               0: 4
  odd,^:                1: 3
  odd,v:                1: 4
largest equals:         2, first at 17
equals / sum 1/log q:   0.430290 at the largest equals
largest siblings:       5, first at 3
least positive states:  2: 13, 3: 1
above the optimum:      3
optimum not found:      none" "$(grep -v '^seconds:' out.txt)"
call survey --count 15 --json
check "worked list JSON" '{"range":"the first 15 primes","analysed":14,"total":14,"stopped":false,"seconds":S,"largest_abs_difference":2,"largest_abs_difference_prime":31,"difference_counts":{"0":4,"1":7,"2":3},"difference_by_parity_and_two":{"even,^":{"2":3},"even,v":{"0":4},"odd,^":{"1":3},"odd,v":{"1":4}},"largest_equals":2,"largest_equals_prime":17,"normalised_equals":0.430290071,"largest_siblings":5,"largest_siblings_prime":3,"above_optimum":3,"no_optimum_found":[],"least_positive_counts":{"2":13,"3":1}}' \
    "$(sed -e 's/"seconds":[0-9.]*/"seconds":S/' -e 's/,"walks_outside_window":[0-9]*//' out.txt)"
check "JSON is one line" 1 "$(wc -l < out.txt)"

# Columns chosen and ordered; the least positive state of 3's walk is 3
# (3 up, 2 down: states 0, 3), of every later prime's 2.
call survey --count 15 --csv cols.csv --columns least_positive,two,index,prime
check "columns status" 0 "$status"
check "columns rows" "least_positive,two,index,prime
3,v,1,3
2,v,2,5
2,^,3,7" "$(head -4 cols.csv)"
check "columns: every row" 15 "$(wc -l < cols.csv)"
call survey --from p15.txt --csv all.csv --columns index,prime,difference,equals,two,siblings,optimum
check "every usual column named: the usual file" "$(cat rows.csv)" "$(cat all.csv)"
# A list whose walks never go above 0 after the first placement: empty column.
printf '5\n-1\n-2\n' > negative.txt
call survey --from negative.txt --csv neg.csv --columns index,least_positive
check "no positive state: empty column" "index,least_positive
1,
2," "$(cat neg.csv)"

# The streams against the walks of every later prime, walked here from the
# definition: d <= 0 adds the value, d > 0 subtracts it.
"$CLI" primes 40 > p40.txt
call survey --from p40.txt --streams streams.csv --streams-every 4 --rows 3:30
check "streams status" 0 "$status"
check "streams" "$(python3 - p40.txt 3 30 4 <<'PY'
import sys
from collections import Counter
values = [int(x) for x in open(sys.argv[1]).read().split()]
first, last, every = map(int, sys.argv[2:5])
print("index,prime,state,count")
for i in range(first, last + 1, every):
    states = Counter()
    for j in range(i + 1, len(values)):
        d = 0
        for k in range(j, i, -1):
            d = d + values[k] if d <= 0 else d - values[k]
        states[d] += 1
    for s in sorted(states):
        print(f"{i},{values[i]},{s},{states[s]}")
PY
)" "$(cat streams.csv)"
call survey --count 8 --streams - --json
check "streams on standard output, the summary on standard error" "index,prime,state,count 1" \
    "$(head -1 out.txt) $(grep -c '^{"range":' err.txt)"

# The same primes from a file: the same rows, the optimum too, since the
# list holds the first primes in order.
call survey --from p15.txt --csv from.csv --json
check "from list status" 0 "$status"
check "from list rows" "$(csv_rows rows.csv)" "$(csv_rows from.csv)"
check "from list: optimum" yes "$(grep -q '"above_optimum":3,' out.txt && echo yes)"
check "from list range" yes "$(grep -q '^{"range":"p15.txt",' out.txt && echo yes)"
# Out of order they are not the first primes: no optimum column.
printf '2 3 5 7 11 13 17 19 23 29 31 37 41 47 43\n' > swapped.txt
call survey --from swapped.txt --csv swapped.csv --json
check "swapped list: no optimum" yes "$(grep -q '"above_optimum":null,"no_optimum_found":null' out.txt && echo yes)"
check "swapped list: empty optimum column" 14 "$(csv_rows swapped.csv | grep -c ',$')"
call survey --from swapped.txt
check "swapped list: optimum not computed" "above the optimum:      not computed" "$(grep '^above the optimum:' out.txt)"

# A file name that JSON and the terminal must not take literally.
name=$'q"b\\c\x01\xff.txt'
cp p15.txt "$name"
call survey --from "$name" --json
check "odd name: JSON range" '{"range":"q\"b\\c\u0001\ufffd.txt",' "$(grep -o '^{"range":"[^,]*,' out.txt)"
check "odd name: JSON parses" 14 "$(python3 -c 'import json, sys; print(json.load(sys.stdin)["analysed"])' < out.txt)"
call survey --from "$name"
check "odd name: no control character in the summary" 'range:                  q"b\\c\x01\xff.txt' \
    "$(head -n1 out.txt)"

# --- Rows on standard output: the summary goes to standard error.
call survey --count 15 --csv -
check "rows on standard output" "$(cat rows.csv)" "$(cat out.txt)"
check "summary on standard error" "range:                  the first 15 primes" "$(head -n1 err.txt)"
call survey --count 15 --csv - --json
check "JSON on standard error" 1 "$(grep -c '^{"range":' err.txt)"

# --- Ranges that agree: --count, --below and --from the same primes.
"$CLI" primes 1000 > p1000.txt
"$CLI" survey --count 1000 --csv count.csv > /dev/null
"$CLI" survey --below 7920 --csv below.csv > /dev/null   # 7919 is the 1000th prime
"$CLI" survey --from p1000.txt --csv from.csv > /dev/null
check "1000 primes: rows" 999 "$(csv_rows count.csv | wc -l)"
check "--below as --count" "$(cat count.csv)" "$(cat below.csv)"
check "--from as --count" "$(cat count.csv)" "$(cat from.csv)"
check "optimum is the parity of the sum" "" \
    "$(csv_rows count.csv | awk -F, 'BEGIN { s = 2 } { s += $2; if ($7 != s % 2) print }')"
call survey --count 1
check "one prime is named so" "range:                  the first prime" "$(head -n1 out.txt)"
call survey --below 3 --csv -
check "one prime: no rows" "index,prime,difference,equals,two,siblings,optimum" "$(cat out.txt)"
check "one prime: 0 of 0" "primes analysed:        0 of 0" "$(grep '^primes analysed:' err.txt)"
: > empty.txt
call survey --from empty.txt --csv - --json
check "empty list status" 0 "$status"
check "empty list: no rows" 1 "$(wc -l < out.txt)"

# --- Agreement with the run and the sibling search, on lists in their own
# folders: the first 1500 primes; a shuffled list with negative values and
# duplicates; a shuffled list of distinct values with negatives.
RANDOM=8
mkdir ascending shuffled distinct
"$CLI" primes 1500 > ascending/primes.txt
for _ in $(seq 400); do echo $((RANDOM % 361 - 60)); done | paste -sd' ' > shuffled/primes.txt
seq -50 200 | while read -r v; do echo "$RANDOM $v"; done | sort -n | cut -d' ' -f2 | head -n 120 |
    paste -sd' ' > distinct/primes.txt
for list in ascending shuffled distinct; do
    cd $list
    "$CLI" run > /dev/null
    "$CLI" survey --from primes.txt --csv rows.csv > /dev/null
    check "$list: a row per short record" "$(($(wc -l < ShortPrimes.txt) - 1))" "$(csv_rows rows.csv | wc -l)"
    check "$list: prime, difference, equals" \
        "$(tail -n +2 ShortPrimes.txt | tr -d '\r' | awk -F'|' '{ print $1 + 0 "," $2 + 0 "," $3 + 0 }')" \
        "$(csv_rows rows.csv | cut -d, -f2-4)"
    # The pure flow begins where 2 went; its record went to FlowDownPrimes.txt for v.
    check "$list: where 2 went" "$(tr -d '\r' < FlowPurePrimes.txt | cut -c1)" "$(csv_rows rows.csv | cut -d, -f5)"
    check "$list: the Down file" "$(($(wc -l < FlowDownPrimes.txt) - 1))" \
        "$(($(csv_rows rows.csv | grep -c ',v,') * 2))"
    cd ..
done
# Siblings as `quillomar-cli siblings P` counts them: every row of the
# distinct list, and a sample of the ascending one.
for list in distinct ascending; do
    cd $list
    rows=$(csv_rows rows.csv)
    [ $list = ascending ] && rows=$(echo "$rows" | awk -F, 'NR <= 30 || NR % 97 == 0')
    expected="" got=""
    while IFS=, read -r _ prime _ _ _ siblings _; do
        expected+="$("$CLI" siblings "$prime" | head -n1) "
        got+="$prime($siblings) "
    done <<< "$rows"
    check "$list: siblings" "$expected" "$got"
    cd ..
done

# --- partition PRIME: the greedy pans of the run, and a split reaching the
# survey's optimum, each pan's sum that of its primes.
call partition 47
check "partition 47 status" 0 "$status"
check "partition 47 greedy" "greedy, difference 2
  upper 165: 47 37 31 19 17 7 5 2
  lower 163: 43 41 29 23 13 11 3" "$(head -n3 out.txt)"
check "partition 47 optimal" "optimal, difference 0" "$(sed -n 4p out.txt)"
# PRIME and the survey row of the same prime: the pans hold each prime up to
# PRIME once, their sums are right, the differences are the survey's.
for prime in 47 1021 7919; do
    call partition $prime
    row=$(grep -m1 ",$prime," count.csv)
    check "partition $prime pans" \
        "$(awk -v p=$prime 'NR > 0 { for (i = 1; i <= NF; i++) if ($i <= p) print $i }' RS='[ \n]' p1000.txt | sort -n)" \
        "$(sed -n '/^  upper\|^  lower/p' out.txt | tail -n2 | cut -d: -f2 | tr ' ' '\n' | grep . | sort -n)"
    check "partition $prime sums" "" "$(awk -F': ' '/^  (upper|lower)/ { n = split($2, a, " "); s = 0; for (i = 1; i <= n; i++) s += a[i]; split($1, h, " "); if (s != h[2]) print }' out.txt)"
    check "partition $prime greedy difference" "greedy, difference $(echo "$row" | cut -d, -f3)" "$(sed -n 1p out.txt)"
    optimal=$(sed -n 's/^optimal, difference -\{0,1\}//p' out.txt)
    check "partition $prime optimum" "$(echo "$row" | cut -d, -f7)" "$optimal"
done

# --- The CSV file (the hostile cases are in hostile_test.sh): a longer file
# is replaced whole, a device and a FIFO with a reader are written as they
# are.
seq 100000 > long.csv
call survey --count 15 --csv long.csv
check "a longer file is truncated" "$(cat rows.csv)" "$(cat long.csv)"
call survey --count 15 --csv /dev/null
check "a device is written" 0 "$status"
# The shell holds the FIFO open for reading (and writing, so that the open
# does not wait) before the survey opens it, then reads the bytes it wrote.
mkfifo read.fifo
exec 4<> read.fifo
call survey --count 15 --csv read.fifo
check "a FIFO with a reader: status" 0 "$status"
timeout 60 head -c "$(wc -c < rows.csv)" <&4 > from-fifo.csv
exec 4>&-
check "a FIFO with a reader gets the rows" "$(cat rows.csv)" "$(cat from-fifo.csv)"
"$CLI" survey --count 15 > /dev/full 2> err.txt
check "summary to a full standard output status" 1 $?
check "summary to a full standard output message" "Cannot write standard output: No space left on device." "$(cat err.txt)"

# --- Ctrl-C: the survey stops early, prints the summary of what it did and a
# last line that counts it, exit 130. The survey starts with Ctrl-C already
# pending: the signal is sent while it is blocked, and both the mask and the
# pending signal survive the exec.
"$CLI" primes 100001 > big.txt
python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
os.kill(os.getpid(), signal.SIGINT)
os.execv(sys.argv[1], sys.argv[1:])' "$CLI" survey --from big.txt --csv rows.csv > out.txt 2> err.txt
check "Ctrl-C status" 130 $?
done_rows=$(csv_rows rows.csv | wc -l)
check "Ctrl-C: stopped early" yes "$([ "$done_rows" -lt 100000 ] && echo yes)"
check "Ctrl-C: the summary counts the rows" "primes analysed:        $done_rows of 100000 (stopped early)" \
    "$(grep '^primes analysed:' out.txt)"
check "Ctrl-C: the last line" "Interrupted: $done_rows of 100000 primes analysed." "$(tail -n1 err.txt)"
# Ctrl-C once the first rows have come through a FIFO: the rows written and
# the summary agree. (A survey that ends by itself just before the signal
# is not a failure: then it is whole.)
mkfifo rows.fifo
"$CLI" survey --count 2000000 --csv - > rows.fifo 2> err.txt &
pid=$!
exec 3< rows.fifo
read -r header <&3
kill -INT $pid
cat <&3 > rest.csv
exec 3<&-
wait $pid
status=$?
done_rows=$(wc -l < rest.csv)
check "Ctrl-C mid-survey: the header" "index,prime,difference,equals,two,siblings,optimum" "$header"
if [ $status -eq 130 ]; then
    check "Ctrl-C mid-survey: the summary counts the rows" yes \
        "$(grep -q "^primes analysed: *$done_rows of 1999999" err.txt && echo yes)"
    check "Ctrl-C mid-survey: the last line" "Interrupted: $done_rows of 1999999 primes analysed." "$(tail -n1 err.txt)"
else
    check "Ctrl-C mid-survey: ended by itself, whole" "0 1999999" "$status $done_rows"
fi
check "Ctrl-C mid-survey: whole rows" "" "$(tail -c1 rest.csv | tr -d '\n')"

# The same from the keyboard of a terminal, where the summary and the last
# line share the screen.
python3 "$HERE/pty_run.py" --interrupt-after "survey of" -- "$CLI" survey --count 20000000 > screen.txt
status=$?
check "terminal Ctrl-C: summary" "range:                  the first 20000000 primes" "$(head -n1 screen.txt)"
if [ $status -eq 130 ]; then
    check "terminal Ctrl-C: last line" yes \
        "$(tail -n1 screen.txt | grep -q '^Interrupted: [0-9]* of 19999999 primes analysed.$' && echo yes)"
else
    # It ended by itself before the key reached it: then it is whole.
    check "terminal: a survey that ended by itself" 0 "$status"
    check "terminal: whole" yes "$(grep -q '^primes analysed: *19999999 of 19999999$' screen.txt && echo yes)"
fi
# At a terminal without Ctrl-C, the progress line is gone when the summary shows.
python3 "$HERE/pty_run.py" -- "$CLI" survey --count 1000 > screen.txt
check "terminal: the screen holds the summary alone" "$(grep -v '^seconds:' < <("$CLI" survey --count 1000))" \
    "$(grep -v '^seconds:' screen.txt)"

finish
