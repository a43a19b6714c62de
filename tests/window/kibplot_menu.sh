# Kibplot's menu bar: the strip with both names above the unchanged surface; pressing and
# holding an item starts its command once, through the desktop's opener, in the program's folder.
source "$(dirname "$0")/kib_common.bash"

STRIP=192,192,192
# The strip is 20 pixels high; "Edit setup file" spans x 0 to 133 and "Help" 134 to 179, each
# name drawn 7 pixels from its item's left edge, its glyphs' top on y 2.
EDIT_X=60 HELP_X=157

program_folder kibplot
printf '%s\r\n' . frames.log 1 2 I Supply,1,0 Load,1,0 Backup,1,0 Current,1,0 Inside,1,0 \
    Outside,1,0 >"$PROGRAM_DIR/Kibplot.set"
printf '%s\r\n' '0930|01A021800400C00FFF1234AB|' >"$PROGRAM_DIR/frames.log"
FOLDER=$(cd "$PROGRAM_DIR" && pwd -P)

# A stand-in for the desktop's opener, first on the PATH: it records its folder and arguments.
OPENED=$WORK/opened
mkdir "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$(pwd -P) \$*" >>"$OPENED"
EOF
chmod +x "$WORK/bin/xdg-open"
: >"$OPENED"
export PATH=$WORK/bin:$PATH

start_program "$WORK"
program_window '^Kibplot V0\.02 29/06/16$' 500

# w X Y: the screen point of window pixel (X, Y).
w() { echo $((WIN_X + $1)) $((WIN_Y + $2)); }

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

expect_texts_at "the menu strip" $STRIP \
    $(w 7 2) $BLACK "Edit setup file" $(w 141 2) $BLACK "Help"
expect_pixels "the menu strip" $(w 2 10) $STRIP  $(w 300 10) $STRIP  $(w 638 19) $STRIP
expect_surface "at start"

opened_count() { wc -l <"$OPENED"; }
opened_more_than() { (($(opened_count) > $1)); }

# press_item X: the mouse button pressed on the strip at X and held until the command has
# started the opener, then held five polls more (it must start once only), released; then the
# pointer leaves for the surface, since --sync would wait for ever on a move to where it is.
press_item() {
    local before
    before=$(opened_count)
    xdotool mousemove --sync $(w "$1" 10) mousedown 1
    poll "$WAIT_SECONDS" opened_more_than "$before"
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

press_item $HELP_X
expect_opened "$FOLDER KibHelp.htm"
press_item $HELP_X
expect_opened "$FOLDER KibHelp.htm" "$FOLDER KibHelp.htm"
press_item $EDIT_X
expect_opened "$FOLDER KibHelp.htm" "$FOLDER KibHelp.htm" "$FOLDER Kibplot.set"

expect_surface "after the menu commands"
end_with_esc
echo "kibplot_menu: all passed"
