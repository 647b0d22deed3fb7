# An X server for the scripts that drive the window (the end-to-end test, the
# monkey test, the window benchmark). Source it from bash, then:
#
#   xvfb_start   starts Xvfb on a free display and exports DISPLAY once the
#                server accepts connections; on failure returns 1 with the
#                reason on standard error
#   xvfb_stop    ends the server (call it from the script's EXIT trap)
#
# Xvfb picks the display itself (-displayfd: the first free number, with its
# lock file taken atomically) and writes the number on a pipe once it is
# ready, so the start waits on that line and not on a guessed delay. The
# server is also told to end when the script does, however it ends.

XVFB_PID=

xvfb_start() {
    local dir display=
    command -v Xvfb > /dev/null || { echo "xvfb.sh: Xvfb is missing (Debian package xvfb)" >&2; return 1; }
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quillomar-xvfb-XXXXXX") || return 1
    mkfifo "$dir/ready"
    setpriv --pdeathsig TERM -- Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -dpi 96 \
        3> "$dir/ready" 2> "$dir/log" &
    XVFB_PID=$!
    # Ends with the number, or with nothing when the server exits first.
    read -r display < "$dir/ready"
    if [ -z "$display" ]; then
        echo "xvfb.sh: Xvfb did not start: $(cat "$dir/log")" >&2
        xvfb_stop
        rm -rf "$dir"
        return 1
    fi
    rm -rf "$dir"
    export DISPLAY=":$display"
    return 0
}

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2> /dev/null
        wait "$XVFB_PID" 2> /dev/null
        XVFB_PID=
    fi
    return 0
}
