# An idle window costs next to nothing: the demo, waiting between passes as the programs do,
# with nothing changing on its surface, takes well below 1% of a CPU over 10 seconds.
source "$(dirname "$0")/common.bash"

SECONDS_MEASURED=10
LIMIT_PERCENT=1

# cpu_nanoseconds PID: the time all the process's threads have run, from the scheduler's own
# count, which is finer than the clock ticks that ps shows.
cpu_nanoseconds() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d", sum }'
}

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
sleep 1.5  # the window's creation and first frames are not idling
xvfb_pid=$(<"$XVFB_DIR/pid")
demo_before=$(cpu_nanoseconds "$DEMO_PID") xvfb_before=$(cpu_nanoseconds "$xvfb_pid")
sleep "$SECONDS_MEASURED"
demo_after=$(cpu_nanoseconds "$DEMO_PID") xvfb_after=$(cpu_nanoseconds "$xvfb_pid")
percent() { awk -v ns="$1" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f", 100 * ns / 1e9 / s }'; }
demo_percent=$(percent $((demo_after - demo_before)))
xvfb_percent=$(percent $((xvfb_after - xvfb_before)))
echo "idle over $SECONDS_MEASURED s: the demo used ${demo_percent}% of a CPU" \
    "(ps -o time: $(ps -o time= -p "$DEMO_PID") in all), the X server ${xvfb_percent}%"
awk -v p="$demo_percent" -v limit="$LIMIT_PERCENT" 'BEGIN { exit !(p < limit) }' ||
    fail "an idle window took ${demo_percent}% of a CPU, the limit is ${LIMIT_PERCENT}%"
focus_and_type "$main" x
expect_exit 1 3 "the end"
echo "idle: all passed"
