#!/usr/bin/env bash
# Builds the program and runs it in work/ over the first 5,000 primes: the
# window where a display is available, else the command-line companion.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"${JOBS:-2}" --target quillomar-cli Quillomar quillomar_python
mkdir -p work
[ -f work/primes.txt ] || build/cli/quillomar-cli primes 5000 > work/primes.txt
cd work
if [ -x ../build/Quillomar ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec ../build/Quillomar
fi
if [ -x ../build/Quillomar ]; then
    echo "No display available: running the same analysis with quillomar-cli run instead." >&2
fi
../build/cli/quillomar-cli run
echo "Report files written to $(pwd)" >&2
