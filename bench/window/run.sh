#!/usr/bin/env bash
# Runs bench_window offscreen and, where Xvfb is installed, in a real X server.
set -u
BENCH=${1:?path of bench_window}
shift
# A 10,000-prime run writes about 600 MB; in RAM the figures measure the
# programs rather than the disk's write-back.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ] && [ "$(df -Pm /dev/shm | awk 'NR==2{print $4}')" -gt 3000 ]; then
  export TMPDIR=/dev/shm
fi
echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$BENCH" "$@"
source "$(dirname "$0")/../../tests/xvfb.sh"
trap xvfb_stop EXIT
if command -v Xvfb >/dev/null && xvfb_start; then
  echo "== Xvfb"
  QT_QPA_PLATFORM=xcb "$BENCH" "$@"
fi
