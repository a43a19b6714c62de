#!/bin/bash
# Starts and stops the Xvfb that the window tests share: `xvfb.bash start DIR` finds a free
# display, starts a 1024 x 768 x 24 server there and writes its name to DIR/display;
# `xvfb.bash stop DIR` ends that server.
set -u

command=${1:-}
state_dir=${2:-}
if [[ -z $command || -z $state_dir ]]; then
    echo "usage: xvfb.bash start|stop STATE_DIR" >&2
    exit 2
fi

start() {
    mkdir -p "$state_dir"
    stop quietly
    local number
    for number in 91 92 93 94 95 96 97 98 99; do
        # A lock file or socket of another server means the number is taken.
        [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
        # No window manager and no access control: the tests drive the server by themselves.
        # The server's output goes to a file, so that CTest does not wait on its pipes.
        setsid Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -ac \
            </dev/null >"$state_dir/xvfb.log" 2>&1 &
        local pid=$!
        local tries
        for ((tries = 0; tries < 100; tries++)); do
            if ! kill -0 "$pid" 2>/dev/null; then
                break  # lost a race for the number, or failed: try the next one
            fi
            if DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
                echo "$pid" >"$state_dir/pid"
                echo ":$number" >"$state_dir/display"
                echo "Xvfb on :$number (pid $pid)"
                return 0
            fi
            sleep 0.05
        done
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    echo "could not start Xvfb on any of :91 to :99; its last output:" >&2
    cat "$state_dir/xvfb.log" >&2 2>/dev/null
    return 1
}

stop() {
    local pid
    if [[ -f $state_dir/pid ]]; then
        pid=$(<"$state_dir/pid")
        # A stale file from an earlier run may name a number now taken by another process.
        if [[ $(cat "/proc/$pid/comm" 2>/dev/null) == Xvfb ]]; then
            kill "$pid" 2>/dev/null
            local tries
            for ((tries = 0; tries < 50; tries++)); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.05
            done
            kill -9 "$pid" 2>/dev/null
            [[ ${1:-} == quietly ]] || echo "stopped Xvfb (pid $pid)"
        fi
    fi
    rm -f "$state_dir/pid" "$state_dir/display"
    return 0
}

case $command in
start) start ;;
stop) stop ;;
*)
    echo "unknown command: $command" >&2
    exit 2
    ;;
esac
