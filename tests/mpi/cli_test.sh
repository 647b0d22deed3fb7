#!/usr/bin/env bash
# quillomar-mpi against quillomar-cli survey: with RANKS ranks, the same
# CSV and summary (text and JSON, time aside) byte for byte; with "faults",
# bad arguments reported once, a rank that fails or is killed mid-run named
# with its cause, checkpoints that go on with fewer ranks.
# usage: cli_test.sh QUILLOMAR-CLI QUILLOMAR-MPI MPIRUN (RANKS | faults)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../check.sh" "$1"
MPI=$(readlink -f "$2")
MPIRUN=$3
MODE=$4

# mpirun reads standard input for rank 0: not the tables here.
mpi() { bash "$HERE/mpirun.sh" "$MPIRUN" "$@" < /dev/null; }
no_time() { sed -e 's/"seconds":[0-9.]*/"seconds":T/' -e 's/^seconds: .*/seconds: T/' "$1"; }

"$CLI" primes 3000 > list.txt
printf '7\n5\n5\n11\n1\n' > odd.txt

if [ "$MODE" != faults ]; then
    while read -r args; do
        # shellcheck disable=SC2086
        "$CLI" survey $args --csv one.csv --json > one.json 2> one.err
        one=$?
        # shellcheck disable=SC2086
        mpi -n "$MODE" "$MPI" $args --csv many.csv --json > many.json 2> many.err
        check "'$args' status" "$one" "$?"
        check "'$args' CSV" yes "$(cmp -s one.csv many.csv && echo yes)"
        check "'$args' JSON" "$(no_time one.json)" "$(no_time many.json)"
        check "'$args' errors" "$(cat one.err)" "$(cat many.err)"
    done <<'TABLE'
--count 1
--count 2
--count 30000
--below 100000
--count 2500000
--from list.txt
--from odd.txt
--count 30000 --columns least_positive,index,siblings
--from odd.txt --columns index,least_positive
TABLE
    # The streams, written by rank 0 from the walks the join keeps.
    "$CLI" survey --count 30000 --streams one.csv --streams-every 997 > /dev/null
    mpi -n "$MODE" "$MPI" --count 30000 --streams many.csv --streams-every 997 > /dev/null
    check "streams" yes "$(cmp -s one.csv many.csv && echo yes)"
    # The summary as text.
    for args in "--count 30000" "--from odd.txt"; do
        # shellcheck disable=SC2086
        "$CLI" survey $args > one.txt
        # shellcheck disable=SC2086
        mpi -n "$MODE" "$MPI" $args > many.txt
        check "'$args' text" "$(no_time one.txt)" "$(no_time many.txt)"
    done
    # Rows on standard output, the summary on standard error.
    "$CLI" survey --count 20000 --csv - > one.csv 2> one.err
    mpi -n "$MODE" "$MPI" --count 20000 --csv - > many.csv 2> many.err
    check "rows on standard output" yes "$(cmp -s one.csv many.csv && echo yes)"
    check "summary on standard error" "$(no_time one.err)" "$(no_time many.err)"
    # Progress lines of their own, though rank 0's standard error is a pipe.
    mpi -n "$MODE" "$MPI" --count 30000 --progress-every 0.000001 > many.txt 2> many.err
    check "progress-every status" 0 "$?"
    check "progress-every lines" yes "$(grep -qE '^survey of the first 30000 primes: [a-z ]+, [0-9]+% of the work' many.err && echo yes)"
    finish
    exit
fi

# --- Bad arguments: rank 0 alone says so, exit 2, nothing written.
while read -r args; do
    # shellcheck disable=SC2086
    mpi -n 3 "$MPI" $args > out.txt 2> err.txt
    check "usage '$args' status" 2 "$?"
    check "usage '$args' said once" 1 "$(grep -c '^quillomar-mpi: ' err.txt)"
    check "usage '$args' prints nothing" "" "$(cat out.txt)"
done <<'TABLE'
--count x
--count 5 --below 7
--csv rows.csv
TABLE

# --- A rank that fails (out of memory): its error, naming it, once; exit 1.
mpi -n 3 -x QUILLOMAR_MPI_TEST_FAULT=2:fail "$MPI" --count 3000000 --json > out.txt 2> err.txt
check "failed rank: status" 1 "$?"
check "failed rank: named once" 1 "$(grep -c '^survey: rank 2: I/O error 8\.$' err.txt)"
check "failed rank: no summary" "" "$(cat out.txt)"

# --- A rank killed in the first pass: the job ends, mpirun names the rank
# and the signal; rank 0 stops as at Ctrl-C and the next job, with fewer
# ranks, goes on from its checkpoint. The CSV is the old one, or (when rank
# 0 stopped within mpirun's grace) the first rows, whole: never a mix.
"$CLI" survey --count 3500000 --csv one.csv --json > one.json
echo "old rows" > k.csv
mpi -n 3 -x QUILLOMAR_MPI_TEST_FAULT=1:kill-steps "$MPI" --count 3500000 --csv k.csv --checkpoint k.ckpt \
    > out.txt 2> err.txt
status=$?
check "killed rank: status not 0" yes "$([ "$status" -ne 0 ] && echo yes)"
check "killed rank: named with its signal" 1 "$(grep -c 'rank 1 .*signal 9' err.txt)"
check "killed rank: the old CSV or the first rows" yes \
    "$( { [ "$(cat k.csv)" == "old rows" ] || cmp -s k.csv <(head -n "$(wc -l < k.csv)" one.csv); } && echo yes)"
mpi -n 2 "$MPI" --count 3500000 --checkpoint k.ckpt --json > many.json
check "killed rank: resumed with 2 ranks" "$(no_time one.json)" "$(no_time many.json)"

# --- A checkpoint written by 3 ranks, rank 0 killed once its first chunk of
# rows is saved, goes on with 2 ranks (rows again, or the summary from the
# rows saved) and with quillomar-cli.
mpi -n 3 -x QUILLOMAR_MPI_TEST_FAULT=0:kill-rows "$MPI" --count 3500000 --checkpoint c.ckpt --json > out.txt 2> err.txt
status=$?
check "killed rank 0: status not 0" yes "$([ "$status" -ne 0 ] && echo yes)"
check "killed rank 0: named with its signal" 1 "$(grep -c 'rank 0 .*signal 9' err.txt)"
check "killed rank 0: no summary" "" "$(cat out.txt)"
cp c.ckpt c2.ckpt
cp c.ckpt c3.ckpt
mpi -n 2 "$MPI" --count 3500000 --checkpoint c.ckpt --csv many.csv --json > many.json
check "3 ranks, then 2: CSV" yes "$(cmp -s one.csv many.csv && echo yes)"
check "3 ranks, then 2: JSON" "$(no_time one.json)" "$(no_time many.json)"
mpi -n 2 "$MPI" --count 3500000 --checkpoint c2.ckpt --json > many.json
check "3 ranks, then 2: JSON from the rows saved" "$(no_time one.json)" "$(no_time many.json)"
"$CLI" survey --count 3500000 --checkpoint c3.ckpt --json > two.json
check "3 ranks, then quillomar-cli" "$(no_time one.json)" "$(no_time two.json)"
finish
