# The menu strip: set by the routine, it stands above the surface (which stays 1:1 below it)
# with the item names; the mouse button held on an item highlights it for the routine's polls.
source "$(dirname "$0")/common.bash"

GREY=192,192,192
BLACK=0,0,0
CREAM=255,251,207
BLUE=0,0,170
# The strip is 20 pixels high; items follow each other, each with 7 pixels on either side of
# its name: "Edit setup file" spans x 0 to 133, "Help" 134 to 179. Both names start with a
# glyph whose third row is set from its left edge (E: 11111110, H: 11000110), drawn at y 4.

# w X Y: the screen point of window pixel (X, Y).
w() { echo $((WIN_X + $1)) $((WIN_Y + $2)); }

menu_lines() { grep '^menu [0-9]' "$DEMO_OUT" | paste -sd, -; }

menu_lines_are() { [[ $(menu_lines) == "$1" ]]; }

# expect_menu_lines LINES WHAT: the routine's polls saw these highlight changes so far.
expect_menu_lines() {
    poll "$WAIT_SECONDS" menu_lines_are "$1" ||
        fail "$2: the routine saw '$(menu_lines)', expected '$1'"
}

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
focus_and_type "$main" m
wait_for_output '^menu bar$'
wait_for_size "$main" 640 500
expect_pixels "the strip and the surface below it" \
    $(w 2 10) $GREY  $(w 2 19) $GREY  $(w 638 1) $GREY \
    $(w 7 4) $BLACK  $(w 13 4) $BLACK  $(w 14 4) $GREY  $(w 7 3) $GREY \
    $(w 141 4) $BLACK  $(w 142 4) $BLACK  $(w 143 4) $GREY \
    $(w 300 20) $CREAM  $(w 100 120) $BLUE  $(w 99 120) $CREAM  $(w 100 119) $CREAM \
    $(w 199 169) $BLUE  $(w 200 169) $CREAM  $(w 639 499) $CREAM

# Held on "Edit setup file": inverted, and the routine sees item 0.
xdotool mousemove --sync $(w 60 10) mousedown 1
expect_menu_lines "menu 0 on" "pressed on item 0"
expect_pixels "item 0 highlighted" \
    $(w 2 10) $BLACK  $(w 7 4) $GREY  $(w 141 4) $BLACK  $(w 136 10) $GREY
# Moved onto "Help" while held: the highlight follows.
xdotool mousemove --sync $(w 157 10)
expect_menu_lines "menu 0 on,menu 0 off,menu 1 on" "moved onto item 1"
expect_pixels "item 1 highlighted" \
    $(w 2 10) $GREY  $(w 7 4) $BLACK  $(w 136 10) $BLACK  $(w 141 4) $GREY
# Released: nothing highlighted.
xdotool mouseup 1
expect_menu_lines "menu 0 on,menu 0 off,menu 1 on,menu 1 off" "released"
expect_pixels "nothing highlighted" $(w 2 10) $GREY  $(w 136 10) $GREY

# A press that starts on the surface, or beside the items, highlights nothing, even when
# the mouse then moves onto an item.
for start in "300 300" "400 10"; do
    xdotool mousemove --sync $(w $start) mousedown 1
    xdotool mousemove --sync $(w 60 10)
    sleep 0.3
    xdotool mouseup 1
    expect_menu_lines "menu 0 on,menu 0 off,menu 1 on,menu 1 off" "a press at $start"
done

focus_and_type "$main" r
wait_for_output '^command CMD /C start KibHelp.htm$'

focus_and_type "$main" u
wait_for_output '^no menu bar$'
wait_for_size "$main" 640 480
expect_pixels "no strip" $(w 100 100) $BLUE  $(w 99 100) $CREAM  $(w 300 10) $CREAM
focus_and_type "$main" x
expect_exit 1 3 "the end"
echo "menu: all passed"
