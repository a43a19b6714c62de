# The error and critical messages as dialogs of their own: Yes (by "y", Enter or a click) lets
# the program go on, No (by "n" or by closing the dialog) ends it, and OK ends it after a
# critical error. Keys typed while a message is shown never reach the keyboard buffer.
source "$(dirname "$0")/common.bash"

ERROR_CAPTION='^Unhandled Error #53$'

# raise_error MAIN_ID: the demo's failing step; prints the dialog's id.
raise_error() {
    focus_and_type "$1" e
    wait_for_window "$ERROR_CAPTION" || fail "no dialog titled 'Unhandled Error #53'"
}

# button_middle DIALOG_ID INDEX COUNT: sets BUTTON_X and BUTTON_Y, on the screen, to the middle
# of button INDEX of the COUNT centred at the bottom; the dialog's geometry is set too.
button_middle() {
    window_geometry "$1"
    local row_width=$((80 * $3 + 16 * ($3 - 1)))
    BUTTON_X=$((WIN_X + (WIN_W - row_width) / 2 + 96 * $2 + 40))
    BUTTON_Y=$((WIN_Y + WIN_H - 16 - 12))
}

# click_button DIALOG_ID INDEX COUNT: clicks button INDEX of the COUNT centred at the bottom.
click_button() {
    button_middle "$@"
    xdotool mousemove --sync "$BUTTON_X" "$BUTTON_Y" click 1
    sent
}

# press_and_release X1 Y1 X2 Y2: presses the left button at one point of the screen, moves
# with it held to the other and releases it there.
press_and_release() {
    xdotool mousemove --sync "$1" "$2" mousedown 1 sleep 0.1 mousemove --sync "$3" "$4" \
        sleep 0.1 mouseup 1
    sent
}

# expect_went_on COUNT WHAT: the demo has gone on after COUNT errors and no dialog is left.
went_on() { (($(grep -c '^went on$' "$DEMO_OUT") == $1)); }
no_dialog() { [[ -z $(xdotool search --onlyvisible --name "$ERROR_CAPTION") ]]; }

expect_went_on() {
    poll "$WAIT_SECONDS" went_on "$1" || fail "$2: the demo did not go on"
    poll "$WAIT_SECONDS" no_dialog || fail "$2: the dialog stays"
    expect_running "$2"
}

# expect_unanswered COUNT WHAT: for a while after the last action, the demo has still gone on
# only COUNT times, and the dialog stays. An answer comes within a few frames; this waits many.
UNANSWERED_US=1500000
expect_unanswered() {
    local until=$((ACTION_AT + UNANSWERED_US))
    while (($(now_us) < until)); do
        went_on "$1" || fail "$2: the demo went on"
        visible_window "$ERROR_CAPTION" >/dev/null || fail "$2: the dialog is gone"
        sleep 0.1
    done
    expect_running "$2"
}

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"

dialog=$(raise_error "$main") || exit 1
window_geometry "$dialog"
((WIN_W >= 240 && WIN_H >= 100)) || fail "the dialog is only ${WIN_W}x$WIN_H"
# Typed into the dialog: z means nothing there, y answers Yes.
focus_and_type "$dialog" z y
expect_went_on 1 "y in the dialog"

# Typed into the program's window while the message is shown: the message takes it.
dialog=$(raise_error "$main") || exit 1
focus_and_type "$main" y
expect_went_on 2 "y in the program's window"

dialog=$(raise_error "$main") || exit 1
focus_and_type "$dialog" Return
expect_went_on 3 "Enter"

dialog=$(raise_error "$main") || exit 1
click_button "$dialog" 0 2
expect_went_on 4 "a click on Yes"

# A button answers only when pressed and released on it: a press released elsewhere, or a
# release after a press elsewhere, answers nothing, and a click after them still does.
dialog=$(raise_error "$main") || exit 1
button_middle "$dialog" 0 2
yes_x=$BUTTON_X yes_y=$BUTTON_Y
button_middle "$dialog" 1 2
no_x=$BUTTON_X no_y=$BUTTON_Y
blank_x=$((WIN_X + WIN_W / 2)) blank_y=$((WIN_Y + 8))  # in the margin above the text
press_and_release "$yes_x" "$yes_y" "$blank_x" "$blank_y"
expect_unanswered 4 "pressed on Yes, released beside it"
press_and_release "$yes_x" "$yes_y" "$no_x" "$no_y"
expect_unanswered 4 "pressed on Yes, released on No"
press_and_release "$blank_x" "$blank_y" "$yes_x" "$yes_y"
expect_unanswered 4 "pressed beside Yes, released on it"
press_and_release "$no_x" "$no_y" "$yes_x" "$yes_y"
expect_unanswered 4 "pressed on No, released on Yes"
click_button "$dialog" 0 2
expect_went_on 5 "a click on Yes after presses released elsewhere"

grep -q '^key 122$' "$DEMO_OUT" && fail "a key typed into the message reached the buffer"
grep -q '^key 121$' "$DEMO_OUT" && fail "the answer y reached the buffer"

dialog=$(raise_error "$main") || exit 1
focus_and_type "$dialog" n
expect_exit 1 0 "n"
grep -c '^went on$' "$DEMO_OUT" | grep -qx 5 || fail "the program went on after No"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
dialog=$(raise_error "$main") || exit 1
click_button "$dialog" 1 2
expect_exit 1 0 "a click on No"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
dialog=$(raise_error "$main") || exit 1
close_window "$dialog"
expect_exit 1 0 "closing the error dialog"

# The critical message: one OK button; n means nothing there, Enter or closing is OK.
for answer in Return close click; do
    start_demo
    main=$(wait_for_window '^Window demo $') || fail "no demo window"
    focus_and_type "$main" c
    dialog=$(wait_for_window '^Critical Error$') || fail "no dialog titled 'Critical Error'"
    focus_and_type "$dialog" n y
    sleep 0.3
    expect_running "n or y in the critical message"
    case $answer in
    Return) focus_and_type "$dialog" Return ;;
    close) close_window "$dialog" ;;
    click) click_button "$dialog" 0 1 ;;
    esac
    expect_exit 1 0 "the critical message answered by $answer"
done
echo "messages: all passed"
