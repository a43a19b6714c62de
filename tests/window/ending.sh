# How the demo ends: closing its window ends it at once with code 0 wherever the routine is (in
# a wait, in a message), and the end the routine asks for gives its own code promptly.
source "$(dirname "$0")/common.bash"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
"$WM_CLOSE" "$main" || fail "could not ask the window to close"
expect_exit 1 0 "closing the window while the routine waits"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
focus_and_type "$main" e
dialog=$(wait_for_window '^Unhandled Error #53$') || fail "no error dialog"
"$WM_CLOSE" "$main" || fail "could not ask the window to close"
expect_exit 1 0 "closing the window while a message is shown"
[[ -z $(xdotool search --name '^Unhandled Error #53$') ]] || fail "the dialog outlived the program"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
focus_and_type "$main" x
expect_exit 1 3 "the routine's end with code 3"
sleep 0.1
[[ -z $(xdotool search --name '^Window demo $') ]] || fail "the window outlived the program"
echo "ending: all passed"
