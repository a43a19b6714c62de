# What other clients of the display can do to the demo's windows. A window that another client
# destroys is a closed window: the program's ends the program at once with code 0, a message's is
# answered as closing it answers. A watched window that is gone before the watch's request
# reaches the server ends nothing, and Pause and Break go on working. A lost connection (the
# client killed, the server ended) ends the program with code 1 and one line saying so. A server
# with no room for the watch's connection is said once, and the program works without it.
source "$(dirname "$0")/common.bash"

HOLD_CONNECTIONS=$BUILD_DIR/tests/hold_connections
[[ -x $HOLD_CONNECTIONS ]] || fail "$HOLD_CONNECTIONS is not built"
MAIN_TITLE='^Window demo $'
ERROR_CAPTION='^Unhandled Error #53$'

# destroy ID: destroys the window from another client, as xdotool's windowclose does.
destroy() {
    xdotool windowclose "$1" || fail "xdotool could not destroy window $1"
    sent
}

start_main() {
    start_demo
    MAIN=$(wait_for_window "$MAIN_TITLE") || fail "no demo window"
}

# message KEY CAPTION_REGEX: the message the key raises; sets DIALOG.
message() {
    focus_and_type "$MAIN" "$1"
    DIALOG=$(wait_for_window "$2") || fail "no message titled '$2'"
}

expect_said() {
    local count
    count=$(grep -c -x -F -- "$1" "$DEMO_OUT")
    [[ $count == "$2" ]] || fail "$3: the demo said '$1' $count times, expected $2"
}

# went_on COUNT: the demo has gone on after COUNT errors.
went_on() { (($(grep -c '^went on$' "$DEMO_OUT") == $1)); }

destroyed_main() {
    start_main
    destroy "$MAIN"
    expect_exit 1 0 "the program's window destroyed"
    echo "ok: the program's window destroyed: ended after $ENDED_MS ms"

    start_main
    message e "$ERROR_CAPTION"
    destroy "$MAIN"
    expect_exit 1 0 "the program's window destroyed while a message is shown"
    expect_no_window "$ERROR_CAPTION" "the program's window destroyed while a message is shown"
    echo "ok: the program's window destroyed while a message is shown"
}

# A question destroyed is answered No, which ends the program; a notice is answered OK, which
# ends it after a critical error.
destroyed_message() {
    start_main
    message e "$ERROR_CAPTION"
    destroy "$DIALOG"
    expect_exit 1 0 "an error message destroyed"
    expect_said "went on" 0 "an error message destroyed"
    echo "ok: an error message destroyed is answered No: ended after $ENDED_MS ms"

    start_main
    message c '^Critical Error$'
    destroy "$DIALOG"
    expect_exit 1 0 "a critical message destroyed"
    echo "ok: a critical message destroyed is answered OK: ended after $ENDED_MS ms"
}

gone_before_watched() {
    start_main
    focus_and_type "$MAIN" g
    wait_for_output '^watched a gone window$'
    # The messages after it are watched, and answered at once.
    local round
    for ((round = 1; round <= 3; round++)); do
        message e "$ERROR_CAPTION"
        focus_and_type "$DIALOG" y
        poll "$WAIT_SECONDS" went_on "$round" ||
            fail "message $round after the gone window: the demo did not go on"
    done
    expect_running "a gone window watched"
    # Break on a message window, watched after the gone one, still ends the program.
    message e "$ERROR_CAPTION"
    focus_and_type "$DIALOG" ctrl+Pause
    expect_exit 1 0 "Ctrl+Break on a message after a gone window was watched"
    echo "ok: a window gone before the watch's request ends nothing; Break still works"
}

lost_connection() {
    start_main
    xdotool windowkill "$MAIN" || fail "xdotool could not kill the demo's client"
    sent
    expect_exit 1 1 "the demo's connection killed"
    expect_said "window_demo: lost the connection to the display $DISPLAY" 1 \
        "the demo's connection killed"
    echo "ok: the demo's connection killed: ended with code 1 after $ENDED_MS ms"

    start_main
    message e "$ERROR_CAPTION"
    local display=$DISPLAY
    stop_xvfb
    sent
    expect_exit 5 1 "the X server ended"
    expect_said "window_demo: lost the connection to the display $display" 1 "the X server ended"
    echo "ok: the X server ended while a message was shown: ended with code 1"
}

no_second_connection() {
    # The watch's is the program's second connection; this server has room for one.
    start_xvfb "$WORK/xvfb-full" 1024x768x24 -maxclients 64 || fail "could not start Xvfb"
    coproc HOLD { "$HOLD_CONNECTIONS" 2>"$WORK/hold.err"; }
    local line
    read -r -t "$WAIT_SECONDS" line <&"${HOLD[0]}" && [[ $line == ready* ]] ||
        fail "hold_connections did not fill the server: $(cat "$WORK/hold.err")"
    # Xlib says that the server is full, without a line end: the demo's standard error is
    # read apart.
    local errors=$WORK/demo.err
    : >"$DEMO_OUT"
    "$DEMO" >"$DEMO_OUT" 2>"$errors" &
    DEMO_PID=$!
    wait_for_output '^ready$'
    local said="window_demo: the display cannot be opened a second time; Pause, Ctrl+Break and a"
    said+=" window destroyed by another program are not noticed"
    poll "$WAIT_SECONDS" grep -q -x -F -- "$said" "$errors" ||
        fail "without a second connection, the demo did not say so: $(cat "$errors")"
    # Room for the test's own clients.
    echo release >&"${HOLD[1]}"
    read -r -t "$WAIT_SECONDS" line <&"${HOLD[0]}" || fail "hold_connections released nothing"
    MAIN=$(wait_for_window "$MAIN_TITLE") || fail "no demo window without a second connection"
    message e "$ERROR_CAPTION"
    focus_and_type "$DIALOG" y
    wait_for_output '^went on$'
    (($(grep -c -x -F -- "$said" "$errors") == 1)) ||
        fail "without a second connection, the demo said so more than once: $(cat "$errors")"
    close_window "$MAIN"
    expect_exit 1 0 "closing the window without a second connection"
    echo "ok: without a second connection, said once; the demo works and closes"
}

destroyed_main
destroyed_message
gone_before_watched
lost_connection
no_second_connection
echo "other_clients: all passed"
