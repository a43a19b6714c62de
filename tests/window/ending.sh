# How the demo ends: closing its window ends it at once with code 0 wherever the routine is (in
# a wait, in a message), and the end the routine asks for gives its own code promptly.
source "$(dirname "$0")/common.bash"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
close_window "$main"
expect_exit 1 0 "closing the window while the routine waits"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
focus_and_type "$main" e
dialog=$(wait_for_window '^Unhandled Error #53$') || fail "no error dialog"
close_window "$main"
expect_exit 1 0 "closing the window while a message is shown"
expect_no_window '^Unhandled Error #53$' "closing the window while a message is shown"

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
focus_and_type "$main" x
expect_exit 1 3 "the routine's end with code 3"
expect_no_window '^Window demo $' "the routine's end with code 3"
echo "ending: all passed"
