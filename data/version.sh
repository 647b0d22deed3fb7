#!/bin/sh
# Fails unless every place that states the version states VERSION: the
# manual pages' title lines, the newest release of the metainfo, each
# PROGRAM's --version ("<name> VERSION") and, when PYTHON is set, the
# __version__ of the package quillomar that PYTHON imports.
#
#   version.sh VERSION DATA_DIR [PROGRAM...]
set -u
version=$1
dir=$2
shift 2
status=0
fail() { echo "$*"; status=1; }

for page in "$dir"/man/*.1; do
    title=$(grep -m1 '^\.TH ' "$page")
    case $title in
        *"\"Quillomar $version\""*) ;;
        *) fail "$page: the title line does not state Quillomar $version: $title" ;;
    esac
done
# AppStream lists the releases newest first.
newest=$(grep -m1 -o '<release [^>]*version="[^"]*"' "$dir"/*.metainfo.xml | sed 's/.*version="\([^"]*\)"/\1/')
[ "$newest" = "$version" ] || fail "the metainfo's newest release is \"$newest\", not $version"
for program in "$@"; do
    out=$("$program" --version 2>&1)
    [ "$out" = "$(basename "$program") $version" ] || fail "$program --version: \"$out\""
done
if [ -n "${PYTHON:-}" ]; then
    out=$("$PYTHON" -c 'import quillomar; print(quillomar.__version__)' 2>&1)
    [ "$out" = "$version" ] || fail "quillomar.__version__: \"$out\""
fi
exit $status
