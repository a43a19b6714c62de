# Kibplot's menu bar: the strip with both names above the unchanged surface; pressing and
# holding an item starts its command once, through the desktop's opener, in the program's folder.
# A press and release that begin and end while a reload runs start nothing, since the routine
# polls its items only between reloads.
source "$(dirname "$0")/kib_common.bash"

KIBPLOT_TITLE='^Kibplot V0\.02 29/06/16$'
STRIP=192,192,192
# The strip is 20 pixels high; "Edit setup file" spans x 0 to 133 and "Help" 134 to 179, each
# name drawn 7 pixels from its item's left edge, its glyphs' top on y 2. A highlighted item is
# drawn inverted: black, with the name in the strip's grey.
EDIT_X=60 HELP_X=157 HELP_BLANK_X=136

# A stand-in for the desktop's opener, first on the PATH: it records its folder and arguments.
OPENED=$WORK/opened
mkdir "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<END
#!/bin/sh
echo "\$(pwd -P) \$*" >>"$OPENED"
END
chmod +x "$WORK/bin/xdg-open"
export PATH=$WORK/bin:$PATH

# kibplot_with_menu LOG [DOT_RADIUS]: Kibplot started on LOG, once its window has the strip;
# the opener has not been started yet. Sets FOLDER, the program's folder.
kibplot_with_menu() {
    kibplot_folder "$@"
    FOLDER=$(cd "$PROGRAM_DIR" && pwd -P)
    : >"$OPENED"
    start_program "$WORK"
    program_window "$KIBPLOT_TITLE" 500
}

# w X Y: the screen point of window pixel (X, Y).
w() { echo $((WIN_X + $1)) $((WIN_Y + $2)); }

opened_count() { wc -l <"$OPENED"; }
opened_more_than() { (($(opened_count) > $1)); }

# press_item X: the mouse button pressed on the strip at X and held until the command has
# started the opener, then held five polls more (it must start once only), released; then the
# pointer leaves for the surface, since --sync would wait for ever on a move to where it is.
press_item() {
    local before
    before=$(opened_count)
    xdotool mousemove --sync $(w "$1" 10) mousedown 1
    poll "$WAIT_SECONDS" opened_more_than "$before" ||
        fail "the button held on the strip at x $1 did not start the opener within" \
            "$WAIT_SECONDS s"
    sleep 0.5
    xdotool mouseup 1 mousemove --sync $(at 320 400)
}

# expect_opened LINE...: the opener has been started for exactly these, in this order, and
# starts nothing more.
opened_is() { [[ $(<"$OPENED") == "$1" ]]; }

expect_opened() {
    local expected
    expected=$(printf '%s\n' "$@")
    poll "$WAIT_SECONDS" opened_is "$expected"
    sleep 0.3
    [[ $(<"$OPENED") == "$expected" ]] ||
        fail "the opener was started for:"$'\n'"$(<"$OPENED")"$'\n'"expected:"$'\n'"$expected"
}

# The surface 1:1 below the strip: the box, a grid line, the 09:30 dots of 0x800 and 0x400, and
# the panel of the only line, whose "Latest frame:" keeps the colour the static screen left.
expect_surface() {
    expect_at "$1: the surface" \
        400 50 $WHITE  33 100 $DARK_GREY  32 100 $CREAM  100 4 $CREAM \
        500 216 $GREY  263 152 $GREEN  263 216 $LIGHT_RED  263 149 $WHITE
    expect_texts "$1: the panel" \
        28 10 $BLACK "Latest frame:" 29 10 $GREY "Raw 0930|01A021800400C00FFF1234AB|" \
        23 28 $GREEN " 8.00 V  " 23 69 $GREY "Seq    26 "
}

menu_commands() {
    local log=$WORK/small.log
    printf '%s\r\n' '0930|01A021800400C00FFF1234AB|' >"$log"
    kibplot_with_menu "$log"

    expect_texts_at "the menu strip" $STRIP \
        $(w 7 2) $BLACK "Edit setup file" $(w 141 2) $BLACK "Help"
    expect_pixels "the menu strip" $(w 2 10) $STRIP  $(w 300 10) $STRIP  $(w 638 19) $STRIP
    expect_surface "at start"

    press_item $HELP_X
    expect_opened "$FOLDER KibHelp.htm"
    press_item $HELP_X
    expect_opened "$FOLDER KibHelp.htm" "$FOLDER KibHelp.htm"
    press_item $EDIT_X
    expect_opened "$FOLDER KibHelp.htm" "$FOLDER KibHelp.htm" "$FOLDER Kibplot.set"

    expect_surface "after the menu commands"
    end_with_esc
    expect_no_window "$KIBPLOT_TITLE" "after the menu commands"
    echo "ok: the menu strip and its commands"
}

# replay_under_way LOG SIZE: the program has LOG open and has read less than its SIZE bytes.
replay_under_way() {
    local read
    read=$(bytes_read)
    log_open "$1" && ((read < $2))
}

log_closed() { ! log_open "$1"; }

# "Help" pressed and released while the first reload replays a long log: the window shows the
# highlight come and go, the replay is still under way after the release, and once the reload
# is over the polls that follow start nothing. Held after the reload, "Help" starts the opener,
# so the menu works in the same run.
menu_during_reload() {
    local log=$WORK/long.log size read
    long_replay_log "$log"
    size=$(stat -c %s "$log")
    kibplot_with_menu "$log" "$LONG_REPLAY_RADIUS"
    poll "$WAIT_SECONDS" replay_under_way "$PROGRAM_DIR/frames.log" "$size" ||
        fail "a press during a reload: the replay was not seen under way within $WAIT_SECONDS s"
    xdotool mousemove --sync $(w $HELP_X 10) mousedown 1
    expect_pixels "Help pressed during a reload" $(w $HELP_BLANK_X 10) $BLACK
    xdotool mouseup 1 mousemove --sync $(at 320 400)
    expect_pixels "Help released during a reload" $(w $HELP_BLANK_X 10) $STRIP
    read=$(bytes_read)
    log_open "$PROGRAM_DIR/frames.log" && ((read < size)) ||
        fail "a press during a reload: the replay was over before the release ($read bytes" \
            "read of $size)"
    # The replay lasts seconds; a busy machine may stretch it a great deal.
    poll $((4 * WAIT_SECONDS)) log_closed "$PROGRAM_DIR/frames.log" ||
        fail "a press during a reload: the FrameLog was still open $((4 * WAIT_SECONDS)) s on"
    # About ten passes, each polling both items.
    sleep 1
    [[ ! -s $OPENED ]] ||
        fail "a press and release during a reload started the opener for:"$'\n'"$(<"$OPENED")"
    press_item $HELP_X
    expect_opened "$FOLDER KibHelp.htm"
    echo "ok: a press and release during a reload (FrameLog read to about" \
        "$((read * 100 / size))%) started nothing; held after it, Help started once"
    kill "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=
}

menu_commands
menu_during_reload
echo "kibplot_menu: all passed"
