# Shared by the window tests (sourced, with the build folder as $1): a private X server, the
# demo program, polling with generous bounds, screenshots and exact pixel checks.
set -u

BUILD_DIR=${1:?usage: SCRIPT BUILD_DIR}
DEMO=$BUILD_DIR/tests/window_demo
WM_CLOSE=$BUILD_DIR/tests/wm_close
[[ -x $DEMO && -x $WM_CLOSE ]] || { echo "FAIL: $DEMO or $WM_CLOSE is not built" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.bash"

# How long a check waits for something it can observe (a window, a line of output, a pixel):
# long enough for a machine busy with other work, and only ever reached when the test fails.
WAIT_SECONDS=30

WORK=$(mktemp -d)
DEMO_PID=
DEMO_OUT=$WORK/demo.out
SHOT=$WORK/shot.rgb
# The moment the last action (keys, a click, a close) was sent: the bound of a check of how
# fast something happens runs from there.
ACTION_AT=0

# now_us: the time in microseconds.
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# poll SECONDS COMMAND...: runs COMMAND until it succeeds or SECONDS have passed.
poll() {
    local deadline=$(($(now_us) + $1 * 1000000))
    shift
    while :; do
        "$@" && return 0
        (($(now_us) < deadline)) || return 1
        sleep 0.05
    done
}

cleanup() {
    [[ -n $DEMO_PID ]] && kill "$DEMO_PID" 2>/dev/null
    stop_xvfb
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

start_xvfb "$WORK/xvfb" || fail "could not start Xvfb"
SCREEN_WIDTH=$(xdpyinfo | awk '/dimensions:/ { split($2, size, "x"); print size[1] }')

# Starts the demo with its arguments; its output goes to $DEMO_OUT.
start_demo() {
    : >"$DEMO_OUT"
    "$DEMO" "$@" >"$DEMO_OUT" 2>&1 &
    DEMO_PID=$!
    wait_for_output '^ready$'
}

# wait_for_output PATTERN: until a line of the demo's output matches.
wait_for_output() {
    poll "$WAIT_SECONDS" grep -q -- "$1" "$DEMO_OUT" ||
        fail "the demo did not print a line matching '$1' within $WAIT_SECONDS s"
}

# visible_window NAME_REGEX: prints the id of a visible window whose name matches, if any.
visible_window() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [[ -n $id ]] && echo "$id"
}

# wait_for_window NAME_REGEX: prints the id of the visible window whose name matches.
wait_for_window() { poll "$WAIT_SECONDS" visible_window "$1"; }

# no_window NAME_REGEX: no window (visible or not) has a matching name.
no_window() { [[ -z $(xdotool search --name "$1" 2>/dev/null) ]]; }

# expect_no_window NAME_REGEX WHAT: the window of a program that has ended goes within the
# bound (the X server removes it once it has served the closed connection).
expect_no_window() {
    poll "$WAIT_SECONDS" no_window "$1" || fail "$2: a window named '$1' outlived the program"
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

# has_size ID WIDTH HEIGHT: the window has that size; its geometry is set.
has_size() {
    window_geometry "$1"
    [[ $WIN_W == "$2" && $WIN_H == "$3" ]]
}

# wait_for_size ID WIDTH HEIGHT: until the window has that size, then its geometry is set.
wait_for_size() {
    poll "$WAIT_SECONDS" has_size "$@" || fail "window $1 is ${WIN_W}x$WIN_H, expected ${2}x$3"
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
    local what=$1 deadline=$(($(now_us) + WAIT_SECONDS * 1000000))
    shift
    while :; do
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
        (($(now_us) < deadline)) || break
        sleep 0.1
    done
    fail "$what: ${wrong[*]}"
}

# sent: notes the moment an action has been sent.
sent() { ACTION_AT=$(now_us); }

# focus_and_type WINDOW KEY...: gives the window the keyboard, as clicking on it would.
focus_and_type() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    xdotool key --delay 30 "$@"
    sent
}

# close_window ID: asks the window to close, as a window manager does.
close_window() {
    "$WM_CLOSE" "$1" || fail "could not ask window $1 to close"
    sent
}

# gone PID: the process has ended (a zombie not yet reaped has ended too).
gone() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [[ ${stat:0:1} == Z ]]
}

# expect_pid_exit PID NAME SECONDS CODE WHAT: the process ends within SECONDS of the last action
# sent, with exit code CODE; NAME says what it is in the failure message. Sets ENDED_MS.
expect_pid_exit() {
    local code
    while ! gone "$1"; do
        (($(now_us) - ACTION_AT <= $3 * 1000000)) ||
            fail "$5: the $2 still runs $3 s after the action"
        sleep 0.02
    done
    ENDED_MS=$((($(now_us) - ACTION_AT) / 1000))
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
