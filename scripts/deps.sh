#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev googletest
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libprimesieve-dev libcli11-dev
  qt6-l10n-tools qt6-translations-l10n
  xvfb xauth xdotool x11-utils imagemagick
  clang libclang-rt-14-dev
  bc time util-linux fonts-dejavu-core python3
  desktop-file-utils appstream groff-base man-db
  python3-dev pybind11-dev python3-numpy python3-pandas python3-matplotlib python3-pytest
  libopenmpi-dev openmpi-bin
  dpkg-dev file lintian python3-nbclient python3-nbformat python3-ipykernel python3-matplotlib-inline libgmp-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
