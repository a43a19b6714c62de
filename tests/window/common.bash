# Shared by the window tests (sourced, with the build folder and the Xvfb state folder as $1 and
# $2): the display, the demo program, screenshots and exact pixel checks.
set -u

BUILD_DIR=${1:?usage: SCRIPT BUILD_DIR XVFB_STATE_DIR}
XVFB_DIR=${2:?usage: SCRIPT BUILD_DIR XVFB_STATE_DIR}
DEMO=$BUILD_DIR/tests/window_demo
WM_CLOSE=$BUILD_DIR/tests/wm_close
[[ -r $XVFB_DIR/display ]] || { echo "FAIL: no Xvfb display in $XVFB_DIR" >&2; exit 1; }
DISPLAY=$(<"$XVFB_DIR/display")
export DISPLAY
[[ -x $DEMO && -x $WM_CLOSE ]] || { echo "FAIL: $DEMO or $WM_CLOSE is not built" >&2; exit 1; }

WORK=$(mktemp -d)
DEMO_PID=
DEMO_OUT=$WORK/demo.out
SHOT=$WORK/shot.rgb
SCREEN_WIDTH=$(xdpyinfo | awk '/dimensions:/ { split($2, size, "x"); print size[1] }')

cleanup() {
    [[ -n $DEMO_PID ]] && kill "$DEMO_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -s $DEMO_OUT ]]; then
        echo "--- the demo printed:" >&2
        cat "$DEMO_OUT" >&2
    fi
    exit 1
}

# Starts the demo with its arguments; its output goes to $DEMO_OUT.
start_demo() {
    : >"$DEMO_OUT"
    "$DEMO" "$@" >"$DEMO_OUT" 2>&1 &
    DEMO_PID=$!
    wait_for_output '^ready$'
}

# wait_for_output PATTERN [SECONDS]: until a line of the demo's output matches.
wait_for_output() {
    local tries
    for ((tries = 0; tries < ${2:-5} * 20; tries++)); do
        grep -q -- "$1" "$DEMO_OUT" && return 0
        sleep 0.05
    done
    fail "the demo did not print a line matching '$1'"
}

# wait_for_window NAME_REGEX: prints the id of the visible window whose name matches.
wait_for_window() {
    local tries id
    for ((tries = 0; tries < 100; tries++)); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        if [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# window_geometry ID: sets WIN_X, WIN_Y (on the screen), WIN_W and WIN_H.
window_geometry() {
    local info
    info=$(xwininfo -id "$1") || fail "no window $1"
    WIN_X=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
    WIN_Y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
    WIN_W=$(awk '/Width:/ { print $2 }' <<<"$info")
    WIN_H=$(awk '/Height:/ { print $2 }' <<<"$info")
}

# wait_for_size ID WIDTH HEIGHT: until the window has that size, then its geometry is set.
wait_for_size() {
    local tries
    for ((tries = 0; tries < 40; tries++)); do
        window_geometry "$1"
        [[ $WIN_W == "$2" && $WIN_H == "$3" ]] && return 0
        sleep 0.05
    done
    fail "window $1 is ${WIN_W}x$WIN_H, expected ${2}x$3"
}

screenshot() {
    import -window root -depth 8 "rgb:$SHOT" 2>/dev/null ||
        fail "import could not take a screenshot"
}

# pixel X Y: "R,G,B" of the screen point (X, Y) in the last screenshot.
pixel() {
    if (($1 < 0 || $2 < 0 || $1 >= SCREEN_WIDTH)); then
        echo "off-screen"
        return
    fi
    local offset=$((($2 * SCREEN_WIDTH + $1) * 3))
    od -An -tu1 -j "$offset" -N3 "$SHOT" | awk '{ print $1 "," $2 "," $3 }'
}

# expect_pixels WHAT X Y RGB [X Y RGB ...]: screen points, retried while the window catches up
# (a key is served within a pass and shown at the next frame).
expect_pixels() {
    local what=$1 tries
    shift
    for ((tries = 0; tries < 30; tries++)); do
        screenshot
        local -a points=("$@") wrong=()
        while ((${#points[@]} >= 3)); do
            local actual
            actual=$(pixel "${points[0]}" "${points[1]}")
            [[ $actual == "${points[2]}" ]] ||
                wrong+=("(${points[0]},${points[1]}) is $actual, expected ${points[2]}")
            points=("${points[@]:3}")
        done
        ((${#wrong[@]} == 0)) && return 0
        sleep 0.1
    done
    fail "$what: ${wrong[*]}"
}

# focus_and_type WINDOW KEY...: gives the window the keyboard, as clicking on it would.
focus_and_type() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key --delay 30 "$@"
}

# expect_pid_exit PID NAME SECONDS CODE WHAT: the process ends within SECONDS with exit code
# CODE; NAME says what it is in the failure message.
expect_pid_exit() {
    local tries code
    for ((tries = 0; tries < $3 * 20; tries++)); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$1" 2>/dev/null && fail "$5: the $2 still runs after $3 s"
    wait "$1"
    code=$?
    [[ $code == "$4" ]] || fail "$5: the $2 ended with code $code, expected $4"
}

# expect_exit SECONDS CODE WHAT: the demo ends within SECONDS with exit code CODE.
expect_exit() {
    expect_pid_exit "$DEMO_PID" demo "$@"
    DEMO_PID=
}

expect_running() {
    kill -0 "$DEMO_PID" 2>/dev/null || fail "$1: the demo ended"
}
