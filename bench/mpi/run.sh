#!/usr/bin/env bash
# The survey across MPI ranks on this machine: the time of quillomar-mpi
# with 1, 2 and 4 ranks, against quillomar-cli survey, with the processor
# time of all its ranks, its peak resident memory (the largest of its ranks)
# and the load average around it. Figures, not a test: ranks beyond the
# cores share them, and on a busy machine more threads win a larger share
# of the cores, so the processor time is the steadier figure.
# usage: bench/mpi/run.sh BUILD_DIR [BELOW [RANKS...]]
#        THREADS=N bench/mpi/run.sh ...   (N worker threads per rank)
set -euo pipefail
BUILD=$(readlink -f "$1")
BELOW=${2:-1000000000}
shift $(($# >= 2 ? 2 : 1))
RANKS=("${@:-1 2 4}")
read -r -a RANKS <<< "${RANKS[*]}"
THREADS_ARG=()
[ -n "${THREADS:-}" ] && THREADS_ARG=(--threads "$THREADS")
# Each rank runs threads: bound to one core (mpirun's default for up to two
# ranks) they would share it.
MPIRUN=(mpirun --oversubscribe --bind-to none)
[ "$(id -u)" -eq 0 ] && MPIRUN+=(--allow-run-as-root)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

echo "primes below $BELOW, $(nproc) cores, threads per rank: ${THREADS:-one per core}"
printf '%-14s %10s %12s %10s  %s\n' program seconds "cpu seconds" "peak MiB" "load average before -> after"
run() {
    local name=$1
    shift
    local before
    before=$(cut -d' ' -f1-3 /proc/loadavg)
    "$@" > "$TMP/out.json" 2> "$TMP/err.txt" < /dev/null
    local seconds kb cpu
    seconds=$(sed -n 's/.*"seconds":\([0-9.]*\).*/\1/p' "$TMP/out.json")
    kb=$(sed -n 's/^peak \([0-9]*\) .*/\1/p' "$TMP/err.txt" | sort -n | tail -1)
    cpu=$(sed -n 's/^peak [0-9]* cpu \([0-9.]*\) \([0-9.]*\)$/\1 \2/p' "$TMP/err.txt" | awk '{s += $1 + $2} END {printf "%.2f", s}')
    printf '%-14s %10s %12s %10s  %s -> %s\n' "$name" "$seconds" "$cpu" "$((kb / 1024))" "$before" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
run quillomar-cli /usr/bin/time -f 'peak %M cpu %U %S' "$BUILD/cli/quillomar-cli" survey --below "$BELOW" "${THREADS_ARG[@]}" --json
for n in "${RANKS[@]}"; do
    run "mpi, $n ranks" "${MPIRUN[@]}" -n "$n" /usr/bin/time -f 'peak %M cpu %U %S' "$BUILD/mpi/quillomar-mpi" \
        --below "$BELOW" "${THREADS_ARG[@]}" --json
done
