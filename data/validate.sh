#!/bin/sh
# Fails when desktop-file-validate, appstreamcli or groff has anything to say
# about the desktop entries, the metainfo or the manual pages in folder $1.
set -u
dir=$1
status=0
for f in "$dir"/*.desktop; do
    out=$(desktop-file-validate "$f" 2>&1) || status=1
    [ -z "$out" ] || { echo "$out"; status=1; }
done
for f in "$dir"/*.metainfo.xml; do
    appstreamcli validate --no-net --pedantic "$f" || status=1
done
for f in "$dir"/man/*.1; do
    out=$(groff -man -ww -z -Tutf8 "$f" 2>&1) || status=1
    [ -z "$out" ] || { echo "$f: $out"; status=1; }
done
exit $status
