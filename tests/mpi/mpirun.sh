#!/usr/bin/env bash
# mpirun as the tests use it: more ranks than cores allowed, and as root
# when the tests run as root (CI does).
set -euo pipefail
MPIRUN=$1
shift
ARGS=(--oversubscribe)
[ "$(id -u)" -eq 0 ] && ARGS+=(--allow-run-as-root)
exec "$MPIRUN" "${ARGS[@]}" "$@"
