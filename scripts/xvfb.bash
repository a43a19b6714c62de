# Starts and stops a private Xvfb (sourced by the window tests and scripts/run-demo).
#   start_xvfb STATE_DIR [WIDTHxHEIGHTxDEPTH [OPTION...]]
#                                               sets DISPLAY (exported) and XVFB_PID; the
#                                               options go to the server
#   stop_xvfb                                   ends that server
# The server picks a free display number itself and writes it to a descriptor once it accepts
# clients (-displayfd), so no number is guessed and no other X server on the machine is met.
# -noreset: an Xvfb resets itself whenever its last client leaves, and a program that connects
# at that moment cannot open the display; the window tests start and end many clients.

XVFB_PID=

# xvfb_alive: the server runs (a zombie not yet reaped has ended).
xvfb_alive() {
    local stat
    { read -r stat <"/proc/$XVFB_PID/stat"; } 2>/dev/null || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

start_xvfb() {
    local state_dir=$1 screen=${2:-1024x768x24} fd line= deadline
    shift $(($# < 2 ? $# : 2))
    mkdir -p "$state_dir" || return 1
    : >"$state_dir/display"
    exec {fd}>"$state_dir/display"
    # No window manager and no access control: the tests drive the server by themselves. The
    # server's output goes to a file, so that CTest does not wait on its pipes; setsid keeps it
    # out of the caller's process group and its signals.
    setsid Xvfb -displayfd "$fd" -noreset -screen 0 "$screen" -nolisten tcp -ac "$@" \
        </dev/null >"$state_dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    exec {fd}>&-
    # Generous: a busy machine may take seconds to start a server.
    deadline=$((${EPOCHREALTIME//[!0-9]/} + 60000000))
    while :; do
        # read succeeds only on a whole line: the number is complete once its line end is there.
        if read -r line <"$state_dir/display" 2>/dev/null && [[ $line =~ ^[0-9]+$ ]]; then
            export DISPLAY=":$line"
            return 0
        fi
        if ! xvfb_alive; then
            echo "Xvfb ended before it took a display; its output:" >&2
            cat "$state_dir/xvfb.log" >&2
            XVFB_PID=
            return 1
        fi
        if ((${EPOCHREALTIME//[!0-9]/} > deadline)); then
            echo "Xvfb took no display within 60 s; its output:" >&2
            cat "$state_dir/xvfb.log" >&2
            stop_xvfb
            return 1
        fi
        sleep 0.02
    done
}

stop_xvfb() {
    [[ -n $XVFB_PID ]] || return 0
    local tries
    kill "$XVFB_PID" 2>/dev/null || true
    for ((tries = 0; tries < 250; tries++)); do
        xvfb_alive || break
        sleep 0.02
    done
    kill -9 "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
    return 0
}
