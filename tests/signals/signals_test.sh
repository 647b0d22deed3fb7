#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP to a survey in each phase: the program ends
# with 128 + the signal and the partial summary (or, when the survey ended
# by itself first, 0 and the whole one), the CSV is whole, and the
# checkpoint goes on to the result of a survey never stopped.
# usage: signals_test.sh QUILLOMAR-CLI [QUILLOMAR-MPI MPIRUN]
# With the MPI program, the signal goes to rank 0 and to rank 1 of three.
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../check.sh" "$1"
MPI=${2:+$(readlink -f "$2")}
MPIRUN=${3:-}

no_time() { sed -e 's/"seconds":[0-9.]*/"seconds":T/' "$1"; }
declare -A NUMBER=([INT]=2 [TERM]=15 [HUP]=1)
ARGS=(--count 1000000)
"$CLI" survey "${ARGS[@]}" --json > whole.json

# One case: the program (cli, or the rank of quillomar-mpi), the signal, the phase.
stop_in() {
    local who=$1 sig=$2 phase=$3 name="$1 $2 in $3" status analysed
    local -a command
    rm -f c.ckpt rows.csv
    if [ "$who" = cli ]; then
        command=("$CLI" survey)
    else
        command=(bash "$HERE/../mpi/mpirun.sh" "$MPIRUN" -n 3 "$MPI")
    fi
    python3 "$HERE/signal_run.py" "$phase" "$sig" "$([ "$who" = cli ] && echo - || echo "$who")" err.txt -- \
        "${command[@]}" "${ARGS[@]}" --checkpoint c.ckpt --csv rows.csv --json --progress-every 0.000001 \
        < /dev/null > out.json
    status=$?
    analysed=$(grep -o '"analysed":[0-9]*' out.json | cut -d: -f2)
    if [ "$status" -eq 0 ]; then
        check "$name: ended by itself, whole" "$(no_time whole.json)" "$(no_time out.json)"
    else
        check "$name: status" $((128 + NUMBER[$sig])) "$status"
        check "$name: partial summary" yes "$(grep -q '"stopped":true' out.json && echo yes)"
        check "$name: last line" yes "$(grep -q "^Interrupted: $analysed of 999999 primes analysed.$" err.txt && echo yes)"
    fi
    check "$name: CSV whole" "$((analysed + 1)) " "$(wc -l < rows.csv) $(tail -c1 rows.csv | tr -d '\n')"
    "$CLI" survey "${ARGS[@]}" --checkpoint c.ckpt --json > resumed.json
    check "$name: resumed to the whole result" "$(no_time whole.json)" "$(no_time resumed.json)"
}

for sig in INT TERM HUP; do
    for phase in "counting the primes" "first pass" join rows; do
        stop_in cli "$sig" "$phase"
        if [ -n "$MPI" ]; then
            stop_in 1 "$sig" "$phase"
            [ "$sig" = TERM ] && stop_in 0 "$sig" "$phase"
        fi
    done
done
finish
