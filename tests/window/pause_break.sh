# Pause and Ctrl+Break in Kibplot's window. Pause holds the routine: a line appended to the
# FrameLog is not shown after a reload period; the next key (Esc, which must not reach the
# keyboard buffer, where it would end the program) lets it go on, and the next reload shows
# the line. Ctrl+Break ends the program within a second, with code 0 and no process left,
# during a long replay, while it is paused and while an error message is shown; so does a key
# of its own whose keysym is Break.
source "$(dirname "$0")/kib_common.bash"

trap 'kill_marked; kib_cleanup' EXIT

KIBPLOT_TITLE='^Kibplot V0\.02 29/06/16$'
ERROR_CAPTION='^Unhandled Error #53$'
OLD_LINE='0930|01A021800400C00FFF1234AB|'
NEW_LINE='0931|01A021800400C00FFF1234AB|'
# Kibplot reloads about every 10 s; a pause this long covers one reload at least.
RELOAD_PERIOD_SECONDS=13

# kibplot_with_line: Kibplot on a FrameLog of one line, once its panel shows that line.
kibplot_with_line() {
    LOG=$WORK/small.log
    printf '%s\r\n' "$OLD_LINE" >"$LOG"
    kibplot_folder "$LOG"
    start_marked_program "$WORK"
    program_window "$KIBPLOT_TITLE" 500
    expect_texts "the first reload" 29 10 "*" "Raw $OLD_LINE"
}

pause_holds_the_reload() {
    kibplot_with_line
    focus_and_type "$WINDOW" Pause
    printf '%s\r\n' "$NEW_LINE" >>"$PROGRAM_DIR/frames.log"
    sleep "$RELOAD_PERIOD_SECONDS"
    expect_program_running "paused"
    expect_texts "a reload period after Pause" 29 10 "*" "Raw $OLD_LINE"
    focus_and_type "$WINDOW" Escape
    expect_texts "the reload after the key" 29 10 "*" "Raw $NEW_LINE"
    # An Esc that reached the keyboard buffer would be taken in the first pass after the key,
    # and the end step would put its prompt on the bottom row; ten passes on it would be shown.
    sleep 1
    screenshot
    local bad
    IFS=$'\t' read -r bad _ <<<"$(read_cells "$SX" $((SY + 16 * 29)) 25 "*" "$CREAM" \
        "Press any key to continue")"
    ((bad != 0)) || fail "Esc after Pause reached the keyboard buffer: the end step's prompt" \
        "is on the bottom row"
    echo "ok: Pause held the reload; Esc let it go on and stayed out of the keyboard buffer"
    end_with_esc
}

# A pause does not stop the window: closing it still ends the program at once.
close_while_paused() {
    kibplot_with_line
    focus_and_type "$WINDOW" Pause
    sleep 1
    close_program_window "$WINDOW"
    expect_ended 1 0 "closing the window while paused"
    echo "ok: closing the window while paused: ended after $ENDED_MS ms"
}

break_during_replay() {
    local big=$WORK/big.log size read
    long_replay_log "$big"
    kibplot_folder "$big" "$LONG_REPLAY_RADIUS"
    start_marked_program "$WORK"
    WINDOW=$(wait_for_window "$KIBPLOT_TITLE") || fail "no visible Kibplot window"
    size=$(stat -c %s "$big")
    poll "$WAIT_SECONDS" replay_started "$PROGRAM_DIR/frames.log" ||
        fail "Ctrl+Break during a replay: the FrameLog was not opened within $WAIT_SECONDS s"
    read=$(bytes_read)
    ((read < size)) || fail "Ctrl+Break during a replay: the replay was over first"
    before_ending
    focus_and_type "$WINDOW" ctrl+Pause
    expect_ended 1 0 "Ctrl+Break during a replay"
    echo "ok: Ctrl+Break during a replay (about $((read * 100 / size))% read): ended after" \
        "$ENDED_MS ms"
}

break_while_paused() {
    kibplot_with_line
    focus_and_type "$WINDOW" Pause
    sleep 1
    before_ending
    focus_and_type "$WINDOW" ctrl+Pause
    expect_ended 1 0 "Ctrl+Break while paused"
    echo "ok: Ctrl+Break while paused: ended after $ENDED_MS ms"
}

break_in_message() {
    program_folder kibplot
    start_marked_program "$WORK"
    wait_for_window "$KIBPLOT_TITLE" >/dev/null || fail "no visible Kibplot window"
    local dialog
    dialog=$(wait_for_window "$ERROR_CAPTION") || fail "no dialog titled 'Unhandled Error #53'"
    before_ending
    focus_and_type "$dialog" ctrl+Pause
    expect_ended 1 0 "Ctrl+Break while a message is shown"
    expect_no_window "Unhandled Error" "Ctrl+Break while a message is shown"
    echo "ok: Ctrl+Break while a message is shown: ended after $ENDED_MS ms"
}

# A key whose own keysym is Break ends the program without Ctrl. The test's server has no such
# key: a keycode that has no keysym is given Break alone, before the program starts, and is
# pressed by its number, so that nothing else (Pause, a modifier) comes with it.
break_key() {
    local code
    code=$(xmodmap -pke | awk '$1 == "keycode" && NF == 3 { spare = $2 } END { print spare }')
    [[ -n $code ]] ||
        fail "the Break key: xmodmap (x11-xserver-utils) found no keycode without a keysym"
    xmodmap -e "keycode $code = Break" || fail "the Break key: xmodmap could not map $code"
    [[ $(xmodmap -pke | awk -v code="$code" '$1 == "keycode" && $2 == code { print $4 }') == \
        Break ]] || fail "the Break key: keycode $code does not read Break"
    kibplot_with_line
    before_ending
    focus_and_type "$WINDOW" "$code"
    expect_ended 1 0 "the Break key (keycode $code)"
    echo "ok: the Break key (keycode $code): ended after $ENDED_MS ms"
}

pause_holds_the_reload
close_while_paused
break_during_replay
break_while_paused
break_in_message
break_key
echo "pause_break: all passed"
