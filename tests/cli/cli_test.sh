#!/usr/bin/env bash
# The command-line contract of quillomar-cli: output formats, exit statuses
# and messages, Ctrl-C as Pause, failed writes to standard output, the
# terminal.
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../check.sh" "$1"

# primes COUNT: ten to a line, blanks between, LF ends.
"$CLI" primes 23 > p.txt; check "primes status" 0 $?
check "primes text" "$(printf '2 3 5 7 11 13 17 19 23 29\n31 37 41 43 47 53 59 61 67 71\n73 79 83\n')" "$(cat p.txt)"
check "primes ends in LF" "0a" "$(tail -c1 p.txt | od -An -tx1 | tr -d ' ')"
check "primes 0 is empty" "0" "$("$CLI" primes 0 | wc -c)"
check "primes 10 lines" "1" "$("$CLI" primes 10 | wc -l)"

# Usage errors exit 2.
for args in "" "primes" "primes abc" "primes -5" "frobnicate" "run extra" "siblings 7a" "siblings"; do
    # shellcheck disable=SC2086
    "$CLI" $args > /dev/null 2> err.txt
    check "usage '$args' status" 2 $?
    grep -q "usage: quillomar-cli run" err.txt || { echo "FAIL usage text for '$args'"; failures=$((failures + 1)); }
done

# System errors exit 1 with the error box's text.
mkdir missing && cd missing
"$CLI" run > out.txt 2> err.txt; check "missing primes.txt status" 1 $?
check "missing primes.txt message" "The specified file was not found." "$(cat err.txt)"
check "report files created" 8 "$(ls | grep -c -E '(Primes|Odds)\.txt$')"
printf '2 3 x 7\n' > primes.txt
"$CLI" run > out.txt 2> err.txt; check "bad piece status" 1 $?
check "bad piece message" "'x' is not a valid integer value for Integer type." "$(cat err.txt)"
check "bad piece: the run did not start" "" "$(cat out.txt)"
cd ..

# run: the log on standard output, nothing on standard error off a terminal.
mkdir small && cd small && "$CLI" primes 15 > primes.txt
"$CLI" run > out.txt 2> err.txt; check "run status" 0 $?
check "run log lines" 14 "$(wc -l < out.txt)"
check "run log first" "              3|   1|       0" "$(head -1 out.txt)"
check "no progress off a terminal" 0 "$(wc -c < err.txt)"
check "pure flow" "$(printf 'v^\r\nvv^\r')" "$(head -2 FlowPurePrimes.txt)"
cd ..

# Ctrl-C acts as Pause: the step in progress completes, exit 130, and a last
# line on standard error says how far the run came. The signal goes once the
# first log lines have come through a FIFO: the run is under way.
mkdir interrupted && cd interrupted && "$CLI" primes 20000 > primes.txt && mkfifo log
"$CLI" run > log 2> err.txt &
pid=$!
exec 3< log
read -r _ <&3
kill -INT $pid
cat <&3 > /dev/null
exec 3<&-
wait $pid; check "interrupted status" 130 $?
lines=$(($(wc -l < ShortPrimes.txt) - 1))
check "interrupted before the end" 1 "$((lines > 0 && lines < 19999))"
check "every step whole" "$lines" "$(wc -l < FlowPurePrimes.txt)"
check "the last line counts the primes analysed" "Interrupted: $lines of 19999 primes analysed." "$(tail -n1 err.txt)"
cd ..

# A failed write to standard output is an error, however short the output.
mkdir full && cd full && "$CLI" primes 40 > primes.txt
for args in "primes 10" "primes 100000000000" "run" "--version" "--help" "siblings 3"; do
    # shellcheck disable=SC2086
    "$CLI" $args > /dev/full 2> err.txt
    check "'$args' > /dev/full status" 1 $?
    check "'$args' > /dev/full message" "Cannot write standard output: No space left on device." "$(cat err.txt)"
done
cd ..

# --version and help: the project's version; arguments named as what they are.
check "--version" "quillomar-cli $(sed -n 's/^project(Quillomar VERSION \([0-9.]*\).*/\1/p' "$HERE/../../CMakeLists.txt")" \
    "$("$CLI" --version)"
for sub in primes siblings survey partition; do
    "$CLI" $sub --help > help.txt; check "$sub --help status" 0 $?
    check "$sub --help names no TEXT" 0 "$(grep -c TEXT help.txt)"
done

# At a terminal: the progress line never runs into a log line; what stays on
# the screen is the log, then the count after Ctrl-C.
mkdir terminal && cd terminal && "$CLI" primes 20000 > primes.txt
python3 "$HERE/pty_run.py" --interrupt-after "|" --transcript raw.txt -- "$CLI" run > screen.txt
check "terminal Ctrl-C status" 130 $?
lines=$(($(wc -l < ShortPrimes.txt) - 1))
check "terminal: progress was drawn" yes "$(grep -q -a '(1/20000)' raw.txt && echo yes)"
check "terminal: the screen is the log lines, then the count" \
    "$(tail -n +2 ShortPrimes.txt | tr -d '\r'; echo "Interrupted: $lines of 19999 primes analysed.")" "$(cat screen.txt)"
cd ..

finish
