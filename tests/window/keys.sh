# Keys typed into the window reach the keyboard buffer in the routine's forms: a character as
# itself, any other key as code 0 and its PC scan code. Esc then ends the demo through the end
# step, which waits for one more key.
source "$(dirname "$0")/kib_common.bash"

# xdotool's name for the key, and the codes the demo prints for it.
KEYS=(
    a "97"  A "65"  5 "53"  space "32"  Escape "27"  Return "13"  BackSpace "8"  Tab "9"
    ctrl+c "3"
    F1 "0 59"  F2 "0 60"  F5 "0 63"  F9 "0 67"  F10 "0 68"  F11 "0 133"  F12 "0 134"
    Home "0 71"  Up "0 72"  Prior "0 73"  Left "0 75"  Right "0 77"  End "0 79"
    Down "0 80"  Next "0 81"  Insert "0 82"  Delete "0 83"  KP_Delete "0 83"
)

# The demo's own key meanings are lower-case letters and Esc; Esc is sent last, on its own.
start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
names=() expected=()
for ((i = 0; i < ${#KEYS[@]}; i += 2)); do
    [[ ${KEYS[i]} == Escape ]] && continue
    names+=("${KEYS[i]}")
    expected+=("key ${KEYS[i + 1]}")
done
# Shift, Ctrl and Alt on their own are no keys of the buffer.
focus_and_type "$main" "${names[@]}" Shift_L Control_L Alt_L
wait_for_output "^${expected[-1]}\$"
sleep 0.3
mapfile -t received < <(grep '^key ' "$DEMO_OUT")
for ((i = 0; i < ${#expected[@]} || i < ${#received[@]}; i++)); do
    [[ ${received[i]:-nothing} == "${expected[i]:-nothing}" ]] ||
        fail "key $((i + 1)) (${names[i]:-none}): received '${received[i]:-nothing}'," \
            "expected '${expected[i]:-nothing}'"
done

focus_and_type "$main" Escape
wait_for_output '^key 27$'
# Keys typed before the prompt are discarded, so the next key waits until it stands.
window_geometry "$main"
SX=$WIN_X SY=$WIN_Y
expect_texts "after Esc" 30 1 "*" "Press any key to continue"
expect_running "the end step did not wait for a key"
focus_and_type "$main" b
expect_exit 1 0 "a key after Esc"
grep -q '^key 98$' "$DEMO_OUT" && fail "the key after Esc was served as a key"
echo "keys: all passed"
