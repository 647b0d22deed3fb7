#!/bin/bash
# Compares the answers of two builds of quillomar-cli byte for byte: every
# row as CSV and the summary as JSON, for ranges that reach the lowest chunk,
# several chunks, a list (shuffled, negated and repeated values) and, unless
# QUICK is set, every prime below 2^32 (summary and a slice of rows). Not a
# test: a check to run by hand after a change to the survey's engine.
#
#   bench/survey/same_answers.sh OLD_CLI NEW_CLI
set -euo pipefail
OLD=${1:?usage: same_answers.sh OLD_CLI NEW_CLI}
NEW=${2:?usage: same_answers.sh OLD_CLI NEW_CLI}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

# A fixed list: the first primes, shuffled, about one in eight negated and
# one in sixteen repeated.
/usr/bin/python3 - "$DIR/list.txt" <<'PY'
import random, sys
n = 20000
sieve = bytearray([1]) * 6000000
sieve[0] = sieve[1] = 0
for i in range(2, 2450):
    if sieve[i]:
        sieve[i * i::i] = bytearray(len(sieve[i * i::i]))
primes = [i for i in range(len(sieve)) if sieve[i]][:n]
rng = random.Random(20261213)
rng.shuffle(primes)
out = []
for p in primes:
    r = rng.randrange(16)
    if r == 1:
        p = primes[rng.randrange(len(primes))]
    elif r % 8 == 0:
        p = -p
    out.append(p)
with open(sys.argv[1], "w") as f:
    f.write("\n".join(map(str, out)) + "\n")
PY

failed=0
# The CSV of the rows (when asked) and the summary without its time.
answers() {
    local cli=$1 out=$2
    shift 2
    "$cli" survey "$@" --json | sed 's/"seconds":[0-9.e+-]*,//' >"$out.json"
    if [ -e "$out.csv" ]; then md5sum <"$out.csv" >>"$out.json"; rm -f "$out.csv"; fi
}
check() {
    local name=$1 rows=$2
    shift 2
    local a=() b=()
    if [ "$rows" = rows ]; then a=(--csv "$DIR/old.csv"); b=(--csv "$DIR/new.csv"); fi
    answers "$OLD" "$DIR/old" "$@" "${a[@]}"
    answers "$NEW" "$DIR/new" "$@" "${b[@]}"
    if cmp -s "$DIR/old.json" "$DIR/new.json"; then
        echo "same:      $name"
    else
        echo "DIFFERENT: $name"
        diff "$DIR/old.json" "$DIR/new.json" | head -5 || true
        failed=1
    fi
}
check "first 1,000 primes" rows --count 1000
check "primes below 10^6" rows --below 1000000
check "first 3,000,000 primes, one thread" rows --count 3000000 --threads 1
check "first 3,000,000 primes, two threads" rows --count 3000000 --threads 2
check "a list of 20,000 values" rows --from "$DIR/list.txt"
if [ -z "${QUICK:-}" ]; then
    check "primes below 2^32, summary" summary --below 4294967296
    check "primes below 2^32, rows 200,000,000 to 200,500,000" rows --below 4294967296 --rows 200000000:200500000
fi
exit $failed
