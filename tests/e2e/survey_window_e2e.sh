#!/usr/bin/env bash
# End-to-end test of the installed survey window, quillomar-survey.
#   survey_window_e2e.sh --build-dir DIR --layout PROBE --clipboard E2E_CLIPBOARD --artifacts DIR
# Installs the build into a temporary prefix, checks the headless export and
# the exit statuses, then starts Xvfb and drives the window with real clicks
# (xdotool) at the positions the layout probe reports for the same display:
#   1. a survey runs to its end;
#   2. a large survey is stopped: its worker thread ("survey-worker") ends;
#   3. a chart is exported to PNG through the file dialog;
# and the window is closed during a survey, and it opens with standard error
# closed. Screenshots go to the artifacts
# directory.
#
# The script never waits a guessed time. While a survey runs it watches the
# survey's worker thread ("survey-worker") in /proc; otherwise it types a
# marker into a line edit and reads it back through the clipboard
# (E2E_CLIPBOARD): the window handles events in order, so once the marker
# comes back every click sent before it, and the end of a survey posted
# before that, has been handled and drawn.
set -euo pipefail
source "$(dirname "$0")/../xvfb.sh"

BUILD_DIR= LAYOUT= CLIPBOARD= ARTIFACTS=
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    --layout) LAYOUT=$2; shift 2 ;;
    --clipboard) CLIPBOARD=$2; shift 2 ;;
    --artifacts) ARTIFACTS=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$BUILD_DIR" ] && [ -n "$LAYOUT" ] && [ -n "$CLIPBOARD" ] && [ -n "$ARTIFACTS" ] ||
  { echo "usage: $0 --build-dir DIR --layout PROBE --clipboard E2E_CLIPBOARD --artifacts DIR" >&2; exit 2; }
for tool in Xvfb xdotool xwininfo import identify cmake; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillomar-survey-e2e-XXXXXX")
PREFIX=$WORK/prefix
APP_PID=
cleanup() {
  set +e
  if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null; fi
  xvfb_stop
  rm -rf "$WORK"
  return 0
}
trap cleanup EXIT
shot() { [ -n "${DISPLAY:-}" ] && import -window root "$ARTIFACTS/$1.png" 2>/dev/null; }
fail() { echo "FAIL: $*" >&2; shot "failure" || true; exit 1; }
step() { echo "-- $*"; }

mkdir -p "$ARTIFACTS"
rm -f "$ARTIFACTS"/*.png "$ARTIFACTS"/*.svg

step "install into $PREFIX"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$WORK/install.log"
for f in bin/quillomar-survey share/applications/quillomar-survey.desktop \
         share/icons/hicolor/scalable/apps/quillomar-survey.svg share/icons/hicolor/48x48/apps/quillomar-survey.png; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
grep -q '^Exec=quillomar-survey$' "$PREFIX/share/applications/quillomar-survey.desktop" || fail "desktop entry without Exec=quillomar-survey"
[ "$(identify -format '%wx%h' "$PREFIX/share/icons/hicolor/48x48/apps/quillomar-survey.png")" = "48x48" ] || fail "icon is not 48x48"

PROGRAM=$PREFIX/bin/quillomar-survey
LARGE=50000000

step "headless export"
unset DISPLAY WAYLAND_DISPLAY
env -u QT_QPA_PLATFORM "$PROGRAM" --count 400 --pattern 300 --export "$WORK/charts" || fail "--export exited with $?"
for key in differences equals siblings optimum pattern; do
  [ "$(identify -format '%wx%h' "$WORK/charts/$key.png")" = "1200x800" ] || fail "$key.png is not 1200x800"
  grep -q 'viewBox="0 0 1200 800"' "$WORK/charts/$key.svg" || fail "$key.svg has no 1200x800 view box"
  cp "$WORK/charts/$key.png" "$ARTIFACTS/headless-$key.png"
done
set +e
"$PROGRAM" --count 0 --export "$WORK/x" 2>"$WORK/usage.log"; STATUS=$?
set -e
[ "$STATUS" -eq 2 ] || fail "--count 0 exited with $STATUS, not 2"
grep -q '^usage: quillomar-survey' "$WORK/usage.log" || fail "no usage text for --count 0"
set +e
"$PROGRAM" --from "$WORK/missing/primes.txt" --export "$WORK/x" 2>"$WORK/missing.log"; STATUS=$?
set -e
[ "$STATUS" -eq 1 ] || fail "a missing --from file exited with $STATUS, not 1"
grep -q "$WORK/missing/primes.txt: The specified file was not found." "$WORK/missing.log" || fail "missing file: $(cat "$WORK/missing.log")"
echo "headless export and exit statuses as they should be"

step "start Xvfb"
xvfb_start || fail "no X server"
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$WORK/xdg; mkdir -m 700 "$XDG_RUNTIME_DIR"
echo "display $DISPLAY"

"$LAYOUT" >"$WORK/layout" 2>"$WORK/layout.log" || fail "layout probe: $(cat "$WORK/layout.log")"
at() { awk -v n="$1" '$1 == n { print $2, $3; found = 1 } END { if (!found) exit 1 }' "$WORK/layout" || fail "no control $1"; }

start_app() {
  "$PROGRAM" "$@" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillomar – przegląd$' | head -1) || fail "no survey window"
  [ -n "$WID" ] || fail "no survey window"
  local size expected
  size=$(xwininfo -id "$WID" | awk '/Width:/{w=$2}/Height:/{h=$2}END{print w"x"h}')
  expected=$(awk '$1 == "window" { print $2 "x" $3 }' "$WORK/layout")
  [ "$size" = "$expected" ] || fail "window is $size, the probe laid out $expected"
  settle
}
click() { xdotool mousemove --window "$WID" $(at "$1") click 1; }
type_into() {
  click "$1"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 20 "$2"
}
# The text of line edit $1: click it, select all, copy, read the clipboard.
field_text() {
  click "$1"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  "$CLIPBOARD"
}
# Returns once the window is idle and has handled every event sent before: a
# marker typed into the pattern's row count comes back through the
# clipboard. The field is disabled while a survey runs, so a marker typed
# then is lost and the next one is typed; one that comes back means the
# survey's end was taken in. The markers are row counts from 1001 on, which
# only the pattern picture of the next survey sees.
MARKS=1000
settle() {
  local i got=
  for i in $(seq 600); do
    MARKS=$((MARKS + 1))
    type_into spnPattern "$MARKS"
    got=$(field_text spnPattern)
    [ "$got" = "$MARKS" ] && return 0
  done
  fail "the marker came back as '$got'"
}
workers() { grep -lx 'survey-worker' /proc/"$APP_PID"/task/*/comm 2>/dev/null | wc -l; }
# Waits until the survey's worker thread exists (1) or is gone (0).
wait_worker() {
  local i
  for i in $(seq 1200); do [ "$(workers)" -eq "$1" ] && return 0; sleep 0.05; done
  fail "the worker thread count stayed at $(workers), expected $1"
}
# Waits until the worker has used at least $1 clock ticks of CPU time.
wait_worker_cpu() {
  local i tid
  for i in $(seq 1200); do
    tid=$(grep -lx 'survey-worker' /proc/"$APP_PID"/task/*/comm 2>/dev/null | head -1 | xargs -r dirname)
    [ -n "$tid" ] || fail "no worker thread"
    [ "$(awk '{ print $14 + $15 }' "$tid/stat")" -ge "$1" ] && return 0
    sleep 0.05
  done
  fail "the worker used no CPU time"
}

step "1. a survey to its end"
start_app --count 2000 --pattern 400
shot "01-start"
click btnStart
settle          # the survey ended by itself, taken in and drawn
shot "02-differences"
click tab1; settle; shot "03-equals"
click tab2; settle; shot "04-siblings"
click tab3; settle; shot "05-optimum"
click tab4; settle; shot "06-pattern"
click tab5; settle; shot "07-rows"
click tab0; settle

step "2. Stop during a large survey"
type_into edtCount "$LARGE"
click btnStart
wait_worker 1
wait_worker_cpu 100   # a second of work
shot "08-running"
click btnStop
wait_worker 0
settle
shot "09-stopped"
kill -0 "$APP_PID" || fail "the program ended at Stop"

step "3. export the chart shown to PNG"
click png_differences
DIALOG=$(timeout 60 xdotool search --sync --onlyvisible --name 'Eksport PNG' | head -1) || fail "no file dialog"
shot "10-file-dialog"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$WORK/stopped-differences.png"
xdotool key --clearmodifiers Return
# The export runs in the click's handler, once the dialog has closed.
for _ in $(seq 1200); do xdotool search --onlyvisible --name 'Eksport PNG' >/dev/null 2>&1 || break; done
settle
[ -s "$WORK/stopped-differences.png" ] || fail "the export wrote nothing"
[ ! -e "$WORK/stopped-differences.png.part" ] || fail "the export left its part file"
identify "$WORK/stopped-differences.png" >/dev/null || fail "the export is no PNG"
cp "$WORK/stopped-differences.png" "$ARTIFACTS/11-exported-differences.png"
echo "exported $(identify -format '%wx%h' "$WORK/stopped-differences.png")"

step "4. close during a survey"
click btnStart
wait_worker 1
xdotool key --clearmodifiers ctrl+q
set +e
timeout 60 tail --pid="$APP_PID" -f /dev/null
wait "$APP_PID"; STATUS=$?
set -e
APP_PID=
[ "$STATUS" -eq 0 ] || fail "closed during a survey: exit status $STATUS"
echo "closed during a survey: the program ended with status 0"

step "5. standard error closed: the window opens all the same"
"$PROGRAM" --count 100 >"$WORK/app.log" 2>&- &
APP_PID=$!
WID=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quillomar – przegląd$' | head -1) || fail "no survey window with standard error closed"
settle
xdotool key --clearmodifiers ctrl+q
set +e
timeout 60 tail --pid="$APP_PID" -f /dev/null
wait "$APP_PID"; STATUS=$?
set -e
APP_PID=
[ "$STATUS" -eq 0 ] || fail "with standard error closed: exit status $STATUS"
echo "screenshots in $ARTIFACTS"
