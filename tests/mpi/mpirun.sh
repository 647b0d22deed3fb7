#!/usr/bin/env bash
# mpirun as the tests use it: more ranks than cores allowed, each rank's
# threads on any core, and as root when the tests run as root (CI does).
set -euo pipefail
MPIRUN=$1
shift
ARGS=(--oversubscribe --bind-to none)
[ "$(id -u)" -eq 0 ] && ARGS+=(--allow-run-as-root)
exec "$MPIRUN" "${ARGS[@]}" "$@"
