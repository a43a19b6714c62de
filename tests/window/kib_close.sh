# Closing the window of Kibplot or Kibraw ends the process within a second, with code 0 and no
# process of its own left, wherever the routine is: in Kibplot's start-up wait, in the middle of
# the replay of a large FrameLog, or while an error message is shown; and No in a message ends
# the program at once. A window destroyed by another client is a closed window, and a killed
# client ends its program with code 1.
source "$(dirname "$0")/kib_common.bash"

trap 'kill_marked; kib_cleanup' EXIT

KIBPLOT_TITLE='^Kibplot V0\.02 29/06/16$'
KIBRAW_TITLE='^Kibraw V0\.00 03/07/16  frames\.log$'
ERROR_CAPTION='^Unhandled Error #53$'

# A replay of small dots is over in a fraction of a second, faster than a busy machine lets a
# test see it: the big log holds device 1's frames only, and the replays of it draw them with
# rings of radius 200, which takes seconds in either program on any machine.
BIG_LOG=$WORK/big.log
BIG_RADIUS=200
"$BUILD_DIR/bin/framegen" --device 1 --lines 300000 --output "$BIG_LOG" ||
    fail "framegen could not write $BIG_LOG"

# close_during_replay WHAT TITLE_REGEX: waits until the program reads its frames.log, checks
# the replay is still under way and closes the window.
close_during_replay() {
    local log=$PROGRAM_DIR/frames.log size read window
    window=$(wait_for_window "$2") || fail "$1: no visible window whose title matches '$2'"
    size=$(stat -c %s "$log")
    poll "$WAIT_SECONDS" replay_started "$log" ||
        fail "$1: the program did not open its FrameLog within $WAIT_SECONDS s"
    read=$(bytes_read)
    log_open "$log" && ((read < size)) ||
        fail "$1: the replay was over before the close ($read bytes read of $size)"
    close_program_window "$window"
    expect_ended 1 0 "$1"
    echo "ok: $1 (FrameLog read to about $((read * 100 / size))%): ended after $ENDED_MS ms"
}

# error_53_message: a Kibplot without its settings file, whose first reload shows error 53;
# sets MAIN and DIALOG.
error_53_message() {
    program_folder kibplot
    start_marked_program "$WORK"
    MAIN=$(wait_for_window "$KIBPLOT_TITLE") || fail "no visible Kibplot window"
    DIALOG=$(wait_for_window "$ERROR_CAPTION") || fail "no dialog titled 'Unhandled Error #53'"
}

# expect_no_dialog WHAT: no window of the message outlives the program.
expect_no_dialog() { expect_no_window "Unhandled Error" "$1"; }

close_in_startup_wait() {
    local small=$WORK/small.log window attempt in_wait=no
    printf '%s\r\n' '0930|01A021800400C00FFF1234AB|' >"$small"
    # The routine's 1 s wait runs while the window is being made, and a busy machine may take
    # most of it to show the window; then the try is made again, and the last one closes the
    # window all the same, early in the start-up.
    for ((attempt = 1; attempt <= 3; attempt++)); do
        kibplot_folder "$small"
        start_marked_program "$WORK"
        window=$(wait_for_window "$KIBPLOT_TITLE") || fail "no visible Kibplot window"
        # The menu bar comes after the wait and makes the window 20 pixels higher.
        window_geometry "$window"
        [[ $WIN_W == 640 && $WIN_H == 480 ]] && in_wait=yes
        [[ $in_wait == yes || $attempt == 3 ]] && break
        echo "the start-up wait was over before the window was found; again"
        kill "$PROGRAM_PID"
        wait "$PROGRAM_PID" 2>/dev/null
        PROGRAM_PID=
    done
    close_program_window "$window"
    expect_ended 1 0 "closing Kibplot early in its start-up"
    echo "ok: closing Kibplot early in its start-up (in its wait: $in_wait): ended after" \
        "$ENDED_MS ms"
}

close_kibplot_in_replay() {
    kibplot_folder "$BIG_LOG" "$BIG_RADIUS"
    start_marked_program "$WORK"
    close_during_replay "closing Kibplot during a replay" "$KIBPLOT_TITLE"
}

close_kibraw_in_replay() {
    program_folder kibraw
    printf '%s\r\n' ALL "$BIG_RADIUS" Supply,1 Load,0 Backup,0 Current,0 Inside,1 Outside,0 \
        >"$PROGRAM_DIR/Kibraw.set"
    ln "$BIG_LOG" "$PROGRAM_DIR/frames.log" || fail "could not link $BIG_LOG"
    start_marked_program "$WORK" frames.log
    close_during_replay "closing Kibraw during a replay" "$KIBRAW_TITLE"
}

close_during_message() {
    error_53_message
    close_program_window "$MAIN"
    expect_ended 1 0 "closing Kibplot's window while a message is shown"
    expect_no_dialog "closing Kibplot's window while a message is shown"
    echo "ok: closing Kibplot's window while a message is shown: ended after $ENDED_MS ms"
}

answer_no() {
    error_53_message
    before_ending
    focus_and_type "$DIALOG" n
    expect_ended 1 0 "No in a message"
    expect_no_dialog "No in a message"
    expect_no_window "$KIBPLOT_TITLE" "No in a message"
    echo "ok: No in a message: ended after $ENDED_MS ms"
}

# Another client's doing: a window destroyed is a closed window, for either program and for a
# message, which is answered as closing it answers (No: the program ends); a killed connection
# ends the program with code 1 and a line saying so.
destroy_window() {
    before_ending
    xdotool windowclose "$1" || fail "xdotool could not destroy window $1"
    sent
}

destroyed_windows() {
    local small=$WORK/small.log
    printf '%s\r\n' '0930|01A021800400C00FFF1234AB|' >"$small"
    kibplot_folder "$small"
    start_marked_program "$WORK"
    program_window "$KIBPLOT_TITLE" 500
    destroy_window "$WINDOW"
    expect_ended 1 0 "Kibplot's window destroyed"
    echo "ok: Kibplot's window destroyed: ended after $ENDED_MS ms"

    error_53_message
    destroy_window "$DIALOG"
    expect_ended 1 0 "Kibplot's message destroyed"
    expect_no_window "$KIBPLOT_TITLE" "Kibplot's message destroyed"
    echo "ok: Kibplot's message destroyed is answered No: ended after $ENDED_MS ms"

    program_folder kibraw
    printf '%s\r\n' ALL "$BIG_RADIUS" Supply,1 Load,0 Backup,0 Current,0 Inside,1 Outside,0 \
        >"$PROGRAM_DIR/Kibraw.set"
    ln "$BIG_LOG" "$PROGRAM_DIR/frames.log" || fail "could not link $BIG_LOG"
    start_marked_program "$WORK" frames.log
    WINDOW=$(wait_for_window "$KIBRAW_TITLE") || fail "no visible Kibraw window"
    poll "$WAIT_SECONDS" replay_started "$PROGRAM_DIR/frames.log" ||
        fail "Kibraw did not open its FrameLog within $WAIT_SECONDS s"
    destroy_window "$WINDOW"
    expect_ended 1 0 "Kibraw's window destroyed during a replay"
    echo "ok: Kibraw's window destroyed during a replay: ended after $ENDED_MS ms"
}

# killed NAME TITLE_REGEX [ARG...]: the program in $PROGRAM_DIR, its client killed.
killed() {
    local name=$1 title=$2 window
    shift 2
    start_marked_program "$WORK" "$@"
    window=$(wait_for_window "$title") || fail "no visible $name window"
    before_ending
    xdotool windowkill "$window" || fail "xdotool could not kill $name's client"
    sent
    expect_ended 1 1 "$name's client killed"
    local said="$name: lost the connection to the display $DISPLAY"
    (($(grep -c -x -F -- "$said" "$PROGRAM_OUT") == 1)) ||
        fail "$name's client killed: it did not say '$said' once"
    echo "ok: $name's client killed: ended with code 1 after $ENDED_MS ms"
}

killed_clients() {
    program_folder kibplot
    killed kibplot "$KIBPLOT_TITLE"
    program_folder kibraw
    printf '%s\r\n' '0930|01A021800400C00FFF1234AB|' >"$PROGRAM_DIR/frames.log"
    killed kibraw "$KIBRAW_TITLE" frames.log
}

close_in_startup_wait
close_kibplot_in_replay
close_during_message
answer_no
close_kibraw_in_replay
destroyed_windows
killed_clients
echo "kib_close: all passed"
