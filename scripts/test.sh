#!/usr/bin/env bash
# Builds and runs every test: a normal build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer. Each phase says how long
# it took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=${JOBS:-2}
# A compiler cache makes a second run of the builds short.
LAUNCHER=()
command -v ccache > /dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
phase() {
    local start=$SECONDS
    "$@"
    echo "== $((SECONDS - start)) s: $*"
}

phase cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}"
phase cmake --build build -j"$JOBS"
(cd build && phase ctest -j"$JOBS" --output-on-failure --timeout 900)

phase cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLOMAR_SANITIZE=ON "${LAUNCHER[@]}"
phase cmake --build build-asan -j"$JOBS"
# The sanitizer build runs every test but the end-to-end tests (label e2e),
# the fuzzers (fuzz) and the slow reliability tests (slow: the kill test and
# the monkey test), which run once, in the normal build; it does not build
# them either.
(cd build-asan && phase ctest -j"$JOBS" --output-on-failure --timeout 900 -LE 'e2e|fuzz|slow')
echo "== $SECONDS s in all"
