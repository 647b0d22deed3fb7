#!/usr/bin/env bash
# End-to-end test of the installed survey window, quillomar-survey.
#   survey_window_e2e.sh --build-dir DIR --layout PROBE --clipboard E2E_CLIPBOARD --artifacts DIR
# Installs the build into a temporary prefix, checks --help, the headless
# export in Polish and in English and the exit statuses, then starts Xvfb
# (tests/xvfb.sh) and drives the window with real clicks (xdotool) at the
# positions the layout probe reports for the same display and language:
#   1. a survey runs to its end; every tab is shot;
#   2. a row's detail opens on a double click;
#   3. a large survey is stopped: its worker thread ("survey-worker") ends;
#   4. a chart is exported to PNG through the file dialog, to a name without
#      a suffix, at the size of the size field;
#   5. the window at the smallest size it allows;
#   6. the window in English;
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
# shellcheck source=../xvfb.sh
. "$(dirname "$0")/../xvfb.sh"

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
# The window's languages: Polish on a system in any other language, English
# on an English one or where none is asked for (the C locale).
POLISH=(env -u LC_MESSAGES LANGUAGE=pl LC_ALL=C.UTF-8 LANG=C.UTF-8)
ENGLISH=(env -u LC_MESSAGES LANGUAGE=en LC_ALL=C.UTF-8 LANG=en_US.UTF-8)

mkdir -p "$ARTIFACTS"
rm -f "$ARTIFACTS"/*.png "$ARTIFACTS"/*.svg

step "install into $PREFIX"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$WORK/install.log"
for f in bin/quillomar-survey share/applications/quillomar-survey.desktop \
         share/icons/hicolor/scalable/apps/quillomar-survey.svg share/icons/hicolor/48x48/apps/quillomar-survey.png \
         share/quillomar/translations/quillomar-survey_pl.qm share/quillomar/translations/quillomar-survey_en.qm \
         share/man/man1/quillomar-survey.1.gz; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
grep -q '^Exec=quillomar-survey$' "$PREFIX/share/applications/quillomar-survey.desktop" || fail "desktop entry without Exec=quillomar-survey"
[ "$(identify -format '%wx%h' "$PREFIX/share/icons/hicolor/48x48/apps/quillomar-survey.png")" = "48x48" ] || fail "icon is not 48x48"

PROGRAM=$PREFIX/bin/quillomar-survey
LARGE=50000000

step "--help and the manual page"
unset DISPLAY WAYLAND_DISPLAY
"$PROGRAM" --help >"$WORK/help.txt" 2>"$WORK/help.err" || fail "--help exited with $?"
grep -q '^usage: quillomar-survey' "$WORK/help.txt" || fail "--help printed no usage"
[ -s "$WORK/help.err" ] && fail "--help wrote to standard error: $(cat "$WORK/help.err")"
# Every option of the usage is in the manual page.
zcat "$PREFIX/share/man/man1/quillomar-survey.1.gz" | groff -man -Tascii 2>/dev/null | col -b >"$WORK/man.txt"
for option in $(grep -o -- '--[a-z]*' "$WORK/help.txt" | sort -u); do
  grep -qF -- "$option" "$WORK/man.txt" || fail "the manual page lacks $option"
done

step "headless export, Polish, default size"
env -u QT_QPA_PLATFORM "${POLISH[@]}" "$PROGRAM" --count 100000 --pattern 2000 --export "$WORK/charts" ||
  fail "--export exited with $?"
KEYS="differences equals siblings siblingShares optimum pattern"
for key in $KEYS; do
  [ "$(identify -format '%wx%h' "$WORK/charts/$key.png")" = "1600x1000" ] || fail "$key.png is not 1600x1000"
  grep -q 'viewBox="0 0 1600 1000"' "$WORK/charts/$key.svg" || fail "$key.svg has no 1600x1000 view box"
  # No exponent notation outside the embedded pictures.
  [[ $(sed 's/data:image[^"]*//g' "$WORK/charts/$key.svg") == *e+0* ]] && fail "$key.svg holds exponent notation"
  cp "$WORK/charts/$key.png" "$ARTIFACTS/headless-pl-$key.png"
done
grep -q 'Udział' "$WORK/charts/optimum.svg" || fail "optimum.svg is not in Polish"
grep -q 'pierwsze 100.*000 liczb pierwszych' "$WORK/charts/equals.svg" || fail "equals.svg has no caption"

step "headless export, English, --size 1200x750 --axis log"
env -u QT_QPA_PLATFORM "${ENGLISH[@]}" "$PROGRAM" --below 1000000 --size 1200x750 --axis log --export "$WORK/charts-en" ||
  fail "--export in English exited with $?"
for key in $KEYS; do
  [ "$(identify -format '%wx%h' "$WORK/charts-en/$key.png")" = "1200x750" ] || fail "$key.png is not 1200x750"
  cp "$WORK/charts-en/$key.png" "$ARTIFACTS/headless-en-$key.png"
done
grep -q 'Share' "$WORK/charts-en/optimum.svg" || fail "optimum.svg is not in English"
grep -q 'the primes below 1,000,000' "$WORK/charts-en/equals.svg" || fail "the English caption is missing"
grep -q 'Udział' "$WORK/charts-en/optimum.svg" && fail "the English export holds Polish"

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

"${POLISH[@]}" "$LAYOUT" >"$WORK/layout" 2>"$WORK/layout.log" || fail "layout probe: $(cat "$WORK/layout.log")"
"${ENGLISH[@]}" "$LAYOUT" >"$WORK/layout-en" 2>"$WORK/layout-en.log" || fail "layout probe: $(cat "$WORK/layout-en.log")"
LAYOUT_FILE=$WORK/layout
at() { awk -v n="$1" '$1 == n { print $2, $3; found = 1; exit } END { if (!found) exit 1 }' "$LAYOUT_FILE" || fail "no control $1"; }

# start_app TITLE ENV... -- ARGS...
start_app() {
  local title=$1; shift
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  "${envs[@]}" "$PROGRAM" "$@" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -1) || fail "no window $title"
  [ -n "$WID" ] || fail "no window $title"
  local size expected
  size=$(xwininfo -id "$WID" | awk '/Width:/{w=$2}/Height:/{h=$2}END{print w"x"h}')
  expected=$(awk '$1 == "window" { print $2 "x" $3 }' "$LAYOUT_FILE")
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
# The survey's threads: its worker and the helpers the worker starts, which
# take its name and come and go with the survey's phases.
workers() { grep -lx 'survey-worker' /proc/"$APP_PID"/task/*/comm 2>/dev/null | wc -l; }
# Waits until the survey runs (1: a worker thread exists) or has ended (0).
wait_worker() {
  local i
  for i in $(seq 1200); do
    if [ "$1" -eq 0 ]; then [ "$(workers)" -eq 0 ] && return 0; else [ "$(workers)" -ge 1 ] && return 0; fi
    sleep 0.05
  done
  fail "the worker thread count stayed at $(workers), expected $1"
}
# The program's CPU time in clock ticks, over every thread it has had.
cpu_ticks() { awk '{ print $14 + $15 }' /proc/"$APP_PID"/stat; }
# Waits until the program has used $1 more clock ticks of CPU time (the
# window idles meanwhile: the survey's work).
wait_worker_cpu() {
  local i from
  from=$(cpu_ticks)
  for i in $(seq 1200); do
    [ "$(workers)" -ge 1 ] || fail "no worker thread"
    [ "$(cpu_ticks)" -ge $((from + $1)) ] && return 0
    sleep 0.05
  done
  fail "the worker used no CPU time"
}
close_app() {
  click lblProgress   # the window has the keyboard
  xdotool key --clearmodifiers ctrl+q
  set +e
  timeout 60 tail --pid="$APP_PID" -f /dev/null
  wait "$APP_PID"; STATUS=$?
  set -e
  APP_PID=
  [ "$STATUS" -eq 0 ] || fail "the window ended with status $STATUS"
}

step "1. a survey to its end"
start_app 'Quillomar – przegląd' "${POLISH[@]}" -- --count 20000 --pattern 1000
shot "01-start"
click btnStart
wait_worker 0   # ends by itself
settle          # taken in and drawn
shot "02-differences"
# Every tab: the charts, the pattern (tab8) and, last, the rows (tab9).
for t in 1 2 3 4 5 6 7 8 9; do
  click "tab$t"; settle; shot "$(printf '%02d' $((t + 2)))-tab$t"
done

step "2. a row's detail on a double click"
xdotool mousemove --window "$WID" $(at tblRows) click --repeat 2 --delay 80 1
DETAIL=$(timeout 60 xdotool search --sync --onlyvisible --name '^Liczba ' | head -1) || fail "no row detail"
shot "10-row-detail"
xdotool windowfocus --sync "$DETAIL"
xdotool key --clearmodifiers Escape
for _ in $(seq 1200); do xdotool search --onlyvisible --name '^Liczba ' >/dev/null || break; done
xdotool search --onlyvisible --name '^Liczba ' >/dev/null && fail "the row detail did not close on Escape"
settle
click tab0; settle

step "3. Stop during a large survey"
type_into edtCount "$LARGE"
click btnStart
wait_worker 1
wait_worker_cpu 100   # a second of work
shot "11-running"
click btnStop
wait_worker 0
settle
shot "12-stopped"
kill -0 "$APP_PID" || fail "the program ended at Stop"

step "4. export the chart shown to PNG, to a name without a suffix"
type_into edtExportSize "1000x640"
click png_differences
DIALOG=$(timeout 60 xdotool search --sync --onlyvisible --name 'Eksport PNG' | head -1) || fail "no file dialog"
shot "13-file-dialog"
xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$WORK/stopped-differences"
xdotool key --clearmodifiers Return
# The export runs in the click's handler, once the dialog has closed.
for _ in $(seq 1200); do xdotool search --onlyvisible --name 'Eksport PNG' >/dev/null 2>&1 || break; done
settle
[ -s "$WORK/stopped-differences.png" ] || fail "the export wrote nothing (or without the suffix)"
[ ! -e "$WORK/stopped-differences.png.part" ] || fail "the export left its part file"
[ "$(identify -format '%wx%h' "$WORK/stopped-differences.png")" = "1000x640" ] || fail "the export is not 1000x640"
cp "$WORK/stopped-differences.png" "$ARTIFACTS/14-exported-differences.png"
shot "15-export-message"

step "5. the smallest window"
read -r MIN_W MIN_H < <(awk '$1 == "minimum" { print $2, $3 }' "$LAYOUT_FILE")
xdotool windowsize "$WID" "$MIN_W" "$MIN_H"
settle
import -window "$WID" "$ARTIFACTS/16-smallest-differences.png"
# The tabs stay where they were: the window shrank to the right and down.
click tab9; settle
import -window "$WID" "$ARTIFACTS/17-smallest-rows.png"
click tab8; settle
import -window "$WID" "$ARTIFACTS/18-smallest-pattern.png"
close_app
echo "the Polish window: done"

step "6. the window in English, closed during a survey"
LAYOUT_FILE=$WORK/layout-en
start_app 'Quillomar – survey' "${ENGLISH[@]}" -- --count 20000 --pattern 1000 --axis log
click btnStart
wait_worker 0
settle
shot "19-english-differences"
click tab1; settle; shot "20-english-equals-log"
click tab9; settle; shot "21-english-rows"
type_into edtCount "$LARGE"
click btnStart
wait_worker 1
close_app
echo "closed during a survey: the program ended with status 0"

step "7. standard error closed: the window opens all the same"
LAYOUT_FILE=$WORK/layout
"${POLISH[@]}" "$PROGRAM" --count 100 >"$WORK/app.log" 2>&- &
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
