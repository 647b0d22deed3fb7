#!/usr/bin/env bash
# The survey across MPI ranks on this machine: the time of quillomar-mpi
# with 1, 2 and 4 ranks, against quillomar-cli survey, with the processor
# time of all its ranks, its peak resident memory (the largest of its ranks)
# and the load average around it. Figures, not a test: ranks beyond the
# cores share them, and on a busy machine more threads win a larger share
# of the cores, so the processor time is the steadier figure. The kernel
# shares the cores between sessions first (autogroup), and mpirun starts
# every rank in a session of its own: quillomar-cli gets one too (setsid).
# usage: bench/mpi/run.sh BUILD_DIR [BELOW [RANKSxTHREADS...]]
#        (default: the primes below 10^9; 1x2 2x1 4x1, quillomar-cli with 2)
set -euo pipefail
BUILD=$(readlink -f "$1")
BELOW=${2:-1000000000}
shift $(($# >= 2 ? 2 : 1))
RUNS=("$@")
[ ${#RUNS[@]} -gt 0 ] || RUNS=(1x2 2x1 4x1)
# Each rank runs threads: bound to one core (mpirun's default for up to two
# ranks) they would share it.
MPIRUN=(mpirun --oversubscribe --bind-to none)
[ "$(id -u)" -eq 0 ] && MPIRUN+=(--allow-run-as-root)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

echo "primes below $BELOW, $(nproc) cores"
printf '%-24s %10s %12s %10s  %s\n' program seconds "cpu seconds" "peak MiB" "load average before -> after"
run() {
    local name=$1
    shift
    local before
    before=$(cut -d' ' -f1-3 /proc/loadavg)
    rm -f "$TMP"/time.*
    "$@" > "$TMP/out.json" 2> "$TMP/err.txt" < /dev/null
    local seconds kb cpu
    seconds=$(sed -n 's/.*"seconds":\([0-9.]*\).*/\1/p' "$TMP/out.json")
    kb=$(cat "$TMP"/time.* | sed -n 's/^peak \([0-9]*\) .*/\1/p' | sort -n | tail -1)
    cpu=$(cat "$TMP"/time.* | sed -n 's/^peak [0-9]* cpu \([0-9.]*\) \([0-9.]*\)$/\1 \2/p' | awk '{s += $1 + $2} END {printf "%.2f", s}')
    printf '%-24s %10s %12s %10s  %s -> %s\n' "$name" "$seconds" "$cpu" "$((kb / 1024))" "$before" \
        "$(cut -d' ' -f1-3 /proc/loadavg)"
}
# Each process's figures in a file of its own (ranks' lines would mix).
TIME=(sh -c 'exec /usr/bin/time -o "$0.$$" -f "peak %M cpu %U %S" "$@"' "$TMP/time")
run "quillomar-cli, 2 threads" setsid -w "${TIME[@]}" "$BUILD/cli/quillomar-cli" survey --below "$BELOW" --threads 2 --json
for r in "${RUNS[@]}"; do
    n=${r%x*}
    t=${r#*x}
    run "mpi, $n ranks x $t" "${MPIRUN[@]}" -n "$n" "${TIME[@]}" "$BUILD/mpi/quillomar-mpi" --below "$BELOW" \
        --threads "$t" --json
done
