# The table runner of the hostile-case tests. Source it after check.sh (which
# sets $CLI to the program under test and the folder $TMP), define the
# helpers the rows use, then feed run_table a table, one row per line:
#
#   WHEN | NAME | SETUP | COMMAND | STATUS | STDERR | STDOUT | DISK
#
# WHEN says where the row runs: everywhere (all), not under the sanitizers
# (noasan: a limit of the address space or of the descriptors is taken by
# their run-time as much as by the program), or as root (root: a full file
# system needs a mount); a row skipped says so. Each row runs in
# a folder of its own. SETUP and COMMAND are shell text. STDERR and STDOUT
# are the command's whole output, "~REGEX" for a line that must match, or
# "-" for anything. DISK says what stays on disk: "same" for the folder as
# SETUP left it (every entry, each file's bytes and mode, a link's target),
# else shell text that must succeed in the folder afterwards. A "|" inside a
# field is written "\|".

ASAN=no
ldd "$CLI" | grep -q libasan && ASAN=yes
ROOT=no
[ "$(id -u)" -eq 0 ] && ROOT=yes

# The folder: each entry, a link's target, a file's checksum and mode.
state() {
    find . -mindepth 1 -not -name '.out' -not -name '.err' -not -name '.peak' | LC_ALL=C sort |
        while IFS= read -r f; do
            if [ -L "$f" ]; then
                echo "$f -> $(readlink "$f")"
            elif [ -f "$f" ]; then
                echo "$f $(md5sum < "$f" | cut -c1-32) $(stat -c %a "$f")"
            else
                echo "$f $(stat -c %F "$f")"
            fi
        done
}

# Peak resident memory of "$@" in KiB, into .peak.
peak() { /usr/bin/time -f %M -o .peak "$@"; }
# Whether the peak stayed below $1 KiB; under the sanitizers, whose
# quarantine holds freed memory, it is not the program's and passes.
peak_below() { [ $ASAN = yes ] || [ "$(cat .peak)" -lt "$1" ]; }

run_row() {
    local name=$1 setup=$2 command=$3 status=$4 err=$5 out=$6 disk=$7 before got stream want text start
    start=$(date +%s%N)
    mkdir "$TMP/case" && cd "$TMP/case" || exit 1
    eval "$setup"
    before=$(state)
    eval "$command" > .out 2> .err
    got=$?
    check "$name: status" "$status" "$got"
    for stream in err out; do
        if [ $stream = err ]; then want=$err; else want=$out; fi
        text=$(cat ".$stream")
        case $want in
            -) ;;
            "~"*) check "$name: std$stream" yes "$(grep -qE -- "${want#\~}" ".$stream" && echo yes || echo "no: $text")" ;;
            *) check "$name: std$stream" "$want" "$text" ;;
        esac
    done
    if [ "$disk" = same ]; then
        check "$name: the folder is as it was" "$before" "$(state)"
    else
        check "$name: on disk" yes "$(eval "$disk" && echo yes || echo "no: $(state)")"
    fi
    cd "$TMP" && rm -rf "$TMP/case"
    echo "     $name: $(( ($(date +%s%N) - start) / 1000000 )) ms"
}

run_table() {
    local line when name setup command status err out disk
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        line=${line//\\|/$'\x01'}
        IFS='|' read -r when name setup command status err out disk <<< "$line"
        setup=${setup//$'\x01'/|} command=${command//$'\x01'/|} disk=${disk//$'\x01'/|}
        if [ "$when" = noasan ] && [ $ASAN = yes ]; then echo "skip $name: a limit the sanitizers' run-time takes too"; continue; fi
        if [ "$when" = root ] && [ $ROOT = no ]; then echo "skip $name: mounting a full file system needs root"; continue; fi
        run_row "$name" "$setup" "$command" "$status" "$err" "$out" "$disk"
    done
}
