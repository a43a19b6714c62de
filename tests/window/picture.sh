# The demo's picture in the window: exact palette colours at 1:1, the title, a palette change
# that recolours what is drawn, and full screen on Alt+Enter; on both ways of presenting.
source "$(dirname "$0")/common.bash"

CREAM=255,251,207   # attribute 0 after the programs' start-up entries
BLUE=0,0,170        # attribute 1 at start
RED=170,0,0         # attribute 4
LIGHT_GREEN=85,255,85
WHITE=255,255,255   # attribute 14, set to 3F3F3F
BLACK=0,0,0         # attribute 15, set to 0
BRIGHT_RED=255,0,0  # attribute 1 after the demo sets it to 00003F

# at X Y: the screen point of surface pixel (X, Y), the surface's top-left at (SX, SY).
at() { echo $((SX + $1)) $((SY + $2)); }

not_640_wide() {
    window_geometry "$1"
    [[ $WIN_W != 640 ]]
}

for mode in automatic --draw-pixels; do
    if [[ $mode == automatic ]]; then options=(); else options=("$mode"); fi
    start_demo "${options[@]}" -iconic a b
    # The arguments are the program's own: freeglut must not take -iconic as its option.
    id=$(wait_for_window '^Window demo -iconic a b$') ||
        fail "$mode: no visible window titled 'Window demo -iconic a b'"
    window_geometry "$id"
    [[ $WIN_W == 640 && $WIN_H == 480 ]] || fail "$mode: the window is ${WIN_W}x$WIN_H, not 640x480"
    SX=$WIN_X SY=$WIN_Y
    expect_pixels "$mode: the picture" \
        $(at 50 300) $CREAM  $(at 639 479) $CREAM \
        $(at 100 100) $BLUE  $(at 199 149) $BLUE  $(at 99 100) $CREAM  $(at 200 149) $CREAM \
        $(at 100 99) $CREAM  $(at 199 150) $CREAM \
        $(at 350 125) $RED  $(at 550 125) $LIGHT_GREEN  $(at 150 225) $WHITE  $(at 350 225) $BLACK

    focus_and_type "$id" p
    wait_for_output '^palette$'
    expect_pixels "$mode: after the palette change" \
        $(at 100 100) $BRIGHT_RED  $(at 199 149) $BRIGHT_RED  $(at 99 100) $CREAM \
        $(at 350 125) $RED  $(at 50 300) $CREAM

    focus_and_type "$id" t
    wait_for_window '^Window demo retitled$' >/dev/null || fail "$mode: the title did not change"

    # Full screen: the largest whole scale that fits, centred on black; Alt+Enter is no key.
    focus_and_type "$id" alt+Return
    poll "$WAIT_SECONDS" not_640_wide "$id"
    [[ $WIN_W -ge 640 && $WIN_H -ge 480 && $WIN_W != 640 ]] ||
        fail "$mode: full screen left the window ${WIN_W}x$WIN_H"
    scale=$((WIN_W / 640 < WIN_H / 480 ? WIN_W / 640 : WIN_H / 480))
    SX=$((WIN_X + (WIN_W - 640 * scale) / 2)) SY=$((WIN_Y + (WIN_H - 480 * scale) / 2))
    expect_pixels "$mode: full screen" \
        $((SX - 1)) $((SY + 10)) $BLACK  $((SX + 10)) $((SY - 1)) $BLACK \
        $(at 0 10) $CREAM  $(at $((100 * scale)) $((100 * scale))) $BRIGHT_RED \
        $(at $((100 * scale - 1)) $((100 * scale))) $CREAM \
        $(at $((350 * scale)) $((125 * scale))) $RED
    focus_and_type "$id" alt+Return
    wait_for_size "$id" 640 480
    SX=$WIN_X SY=$WIN_Y
    expect_pixels "$mode: back in the window" $(at 100 100) $BRIGHT_RED $(at 99 100) $CREAM
    grep -q '^key 13$' "$DEMO_OUT" && fail "$mode: Alt+Enter reached the keyboard buffer"

    focus_and_type "$id" x
    expect_exit 1 3 "$mode: end_now(3)"
    echo "ok: $mode"
done
echo "picture: all passed"
