#!/usr/bin/env bash
# The Debian packages from end to end, as a user's machine gets them:
#
#   - cpack makes them from the build tree;
#   - lintian finds no error and no warning;
#   - their files (dpkg-deb -c) are those cmake --install --prefix /usr puts
#     in place, each in one package only, and only quillomar-mpi needs MPI;
#   - apt-get installs them; each program answers --version, the menu
#     entries start their windows (under Xvfb, as from a desktop's menu),
#     quillomar-cli surveys, quillomar-survey draws its charts on Qt's
#     offscreen platform, /usr/bin/python3 imports quillomar from
#     /usr/lib/python3/dist-packages;
#   - apt-get purge removes them and leaves no file or folder of theirs.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
#
# Installs into the running system: root only (exit 77, skipped, for anyone
# else, and when a package of that name is installed already, which the
# test would remove). Whatever happens, the packages are purged on exit.
set -euo pipefail
BUILD_DIR=$1
SOURCE_DIR=$2
VERSION=$3
PACKAGES=(quillomar quillomar-mpi)

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installs packages, needs root"
    exit 77
fi
for p in "${PACKAGES[@]}"; do
    state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    case $state in
        "" | un*) ;;
        *) echo "skipped: the package $p is on this machine ($state) and would be removed"; exit 77 ;;
    esac
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillomar-package-XXXXXX")
# apt reads the packages as its own user (_apt).
chmod 755 "$WORK"
INSTALLED=
APP_PID=
source "$SOURCE_DIR/tests/xvfb.sh"
cleanup() {
    local status=$?
    if [ -n "$APP_PID" ]; then kill "$APP_PID" 2> /dev/null; wait "$APP_PID" 2> /dev/null; fi
    xvfb_stop
    if [ -n "$INSTALLED" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "${PACKAGES[@]}" \
            > /dev/null 2>&1 || echo "could not purge ${PACKAGES[*]}" >&2
    fi
    rm -rf "$WORK"
    exit $status
}
trap cleanup EXIT
# SIGTERM and Ctrl-C end the script through the cleanup too.
trap 'exit 143' TERM
trap 'exit 130' INT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $SECONDS s: $*"; }
# The files (not folders) a package holds, as absolute paths.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort; }
folders() { dpkg-deb -c "$1" | awk '$1 ~ /^d/ { sub(/^\./, "", $6); sub(/\/$/, "", $6); if ($6 != "") print $6 }'; }

step "cpack"
cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/deb" > "$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack failed"; }
ARCH=$(dpkg --print-architecture)
DEBS=()
for p in "${PACKAGES[@]}"; do
    deb=$WORK/deb/${p}_${VERSION}_$ARCH.deb
    [ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$WORK/deb")"
    DEBS+=("$deb")
done
MAIN_DEB=${DEBS[0]}
MPI_DEB=${DEBS[1]}

step "lintian"
lintian --fail-on error,warning --tag-display-limit 0 "${DEBS[@]}" || fail "lintian found faults"

step "the files against cmake --install"
DESTDIR=$WORK/install cmake --install "$BUILD_DIR" --prefix /usr > "$WORK/install.log"
(cd "$WORK/install" && find . ! -type d | sed 's|^\.||' | sort) > "$WORK/installed"
for deb in "${DEBS[@]}"; do contents "$deb"; done | sort > "$WORK/packaged"
diff -u "$WORK/installed" "$WORK/packaged" || fail "the packages hold other files than cmake --install puts in place"
[ -z "$(uniq -d "$WORK/packaged")" ] || fail "files in both packages: $(uniq -d "$WORK/packaged")"
contents "$MPI_DEB" > "$WORK/mpi-files"
grep -qx /usr/bin/quillomar-mpi "$WORK/mpi-files" || fail "quillomar-mpi is not in its package"
main_depends=$(dpkg-deb -f "$MAIN_DEB" Depends)
echo "quillomar Depends: $main_depends"
echo "quillomar Recommends: $(dpkg-deb -f "$MAIN_DEB" Recommends)"
echo "quillomar-mpi Depends: $(dpkg-deb -f "$MPI_DEB" Depends)"
case $main_depends in *mpi*) fail "the package quillomar depends on MPI: $main_depends" ;; esac
for needed in libqt6widgets6 python3-numpy "python3 (<< "; do
    case $main_depends in *"$needed"*) ;; *) fail "the package quillomar does not depend on $needed" ;; esac
done
case $(dpkg-deb -f "$MPI_DEB" Depends) in *libopenmpi*) ;; *) fail "quillomar-mpi does not depend on Open MPI" ;; esac

# The folders each package would make: those that are not there yet.
for deb in "${DEBS[@]}"; do folders "$deb"; done | sort -u | while read -r d; do
    [ -e "$d" ] || echo "$d"
done > "$WORK/new-folders"

step "apt-get install"
INSTALLED=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 \
    "${DEBS[@]}" > "$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get install failed"; }

step "the installed programs"
# A clean environment: nothing of the build tree or the caller's Python.
CLEAN=(env -i PATH=/usr/bin:/bin HOME="$WORK/home" LANG=C.UTF-8)
mkdir -p "$WORK/home"
for program in Quillomar quillomar-cli quillomar-survey quillomar-mpi; do
    [ "$(command -v "$program")" = /usr/bin/$program ] || fail "$program is not /usr/bin/$program"
    out=$("${CLEAN[@]}" "$program" --version 2>&1) || fail "$program --version exited with $?: $out"
    [ "$out" = "$program $VERSION" ] || fail "$program --version: $out"
done
(cd "$WORK/home" && "${CLEAN[@]}" quillomar-cli survey --count 1000 --json > "$WORK/survey.json") ||
    fail "quillomar-cli survey exited with $?"
grep -q '"analysed":999,' "$WORK/survey.json" || fail "quillomar-cli survey: $(cat "$WORK/survey.json")"
"${CLEAN[@]}" man -w quillomar-cli | grep -qx /usr/share/man/man1/quillomar-cli.1.gz || fail "man does not find quillomar-cli(1)"
# Qt's offscreen platform, its fonts and the translations as installed.
"${CLEAN[@]}" quillomar-survey --count 1000 --export "$WORK/charts" --size 400x300 > "$WORK/export.log" 2>&1 ||
    fail "quillomar-survey --export exited with $?: $(cat "$WORK/export.log")"
for chart in differences pattern; do
    [ "$(head -c 8 "$WORK/charts/$chart.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "quillomar-survey --export drew no $chart.png"
done

step "import quillomar"
out=$(cd "$WORK/home" && "${CLEAN[@]}" /usr/bin/python3 -c \
    'import quillomar; print(quillomar.__file__); print(quillomar.__version__); print(quillomar.summary(count=100)["analysed"])' 2>&1) ||
    fail "import quillomar: $out"
[ "$out" = "$(printf '%s\n' /usr/lib/python3/dist-packages/quillomar/__init__.py "$VERSION" 99)" ] ||
    fail "import quillomar: $out"

step "the menu entries start the windows"
xvfb_start || fail "no X server"
for entry in quillomar quillomar-survey; do
    desktop=/usr/share/applications/$entry.desktop
    command=$(sed -n 's/^Exec=//p' "$desktop")
    class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    if [ -z "$command" ] || [ -z "$class" ]; then fail "$desktop has no Exec or no StartupWMClass"; fi
    # shellcheck disable=SC2086 # the Exec line's words, as a menu splits them
    "${CLEAN[@]}" DISPLAY="$DISPLAY" $command > "$WORK/$entry.log" 2>&1 &
    APP_PID=$!
    # xdotool waits for the window itself; the timeout only ends a hang.
    timeout 120 xdotool search --sync --onlyvisible --classname "^$class\$" > /dev/null ||
        fail "$command showed no window of class $class: $(cat "$WORK/$entry.log")"
    kill "$APP_PID"
    wait "$APP_PID" 2> /dev/null || true
    APP_PID=
done
[ -s "$WORK/home/Quillomar/primes.txt" ] || fail "Quillomar --desktop made no ~/Quillomar/primes.txt"

step "apt-get purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "${PACKAGES[@]}" > "$WORK/apt.log" 2>&1 ||
    { cat "$WORK/apt.log"; fail "apt-get purge failed"; }
INSTALLED=
for p in "${PACKAGES[@]}"; do
    state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    case $state in "" | un*) ;; *) fail "$p is still known to dpkg after the purge: $state" ;; esac
done
left=$(while read -r f; do [ -e "$f" ] || [ -L "$f" ] && echo "$f"; done < "$WORK/packaged"; true)
[ -z "$left" ] || fail "left after the purge: $left"
left=$(while read -r d; do [ -e "$d" ] && echo "$d"; done < "$WORK/new-folders"; true)
# shellcheck disable=SC2086 # one folder a line
[ -z "$left" ] || fail "folders left after the purge: $(find $left | head -20)"
echo "-- $SECONDS s: passed"
