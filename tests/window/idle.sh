# An idle window costs next to nothing: the demo, waiting between passes as the programs do,
# with nothing changing on its surface, wakes up about 20 times a second (the routine's pass
# delay and the window's slowed ticks) and never spins. The CPU time such wake-ups cost depends
# on how busy the machine is, so the test bounds the wake-ups, and the CPU only loosely (a
# spinning thread takes a whole core); scripts/bench measures the idle CPU on a quiet machine.
source "$(dirname "$0")/common.bash"

SECONDS_MEASURED=10
# 10 passes and 10 idle ticks a second, and some slack; ticks at the full frame rate would add 50.
WAKE_UPS_PER_SECOND=30
CPU_LIMIT_PERCENT=5

# cpu_nanoseconds PID: sets CPU_NS to the time all the process's threads have run, from the
# scheduler's own count, which is finer than the clock ticks that ps shows. A count it cannot
# read fails the test, which would otherwise pass on a sum of nothing; only a thread that has
# ended meanwhile is left out.
cpu_nanoseconds() {
    local task ns counted=0
    CPU_NS=0
    for task in /proc/"$1"/task/*; do
        if ! read -r ns _ 2>/dev/null <"$task/schedstat"; then
            [[ -d $task ]] || continue
            fail "cannot read $task/schedstat, so the CPU time cannot be measured"
        fi
        [[ $ns =~ ^[0-9]+$ ]] || fail "$task/schedstat begins with '$ns', not nanoseconds"
        CPU_NS=$((CPU_NS + ns)) counted=$((counted + 1))
    done
    ((counted > 0)) || fail "no thread of process $1 to measure the CPU time of"
}

# wake_ups PID: how often all the process's threads have gone to sleep and woken again.
wake_ups() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches:/ { sum += $2 } END { printf "%d", sum }'
}

start_demo
main=$(wait_for_window '^Window demo $') || fail "no demo window"
sleep 1.5  # the window's creation and first frames are not idling
cpu_nanoseconds "$DEMO_PID"
cpu_before=$CPU_NS wake_before=$(wake_ups "$DEMO_PID")
started=$(now_us)
sleep "$SECONDS_MEASURED"
cpu_nanoseconds "$DEMO_PID"
cpu_after=$CPU_NS wake_after=$(wake_ups "$DEMO_PID")
elapsed_us=$(($(now_us) - started))
# The demo wakes up several times a second, and every wake-up costs some time on a CPU: a count
# that did not grow measured nothing.
((wake_after > wake_before)) ||
    fail "the demo's wake-ups did not grow over $SECONDS_MEASURED s ($wake_before, then" \
        "$wake_after)"
((cpu_after > cpu_before)) ||
    fail "the demo's CPU time did not grow over $SECONDS_MEASURED s ($cpu_before ns, then" \
        "$cpu_after ns)"
rate=$(awk -v n=$((wake_after - wake_before)) -v us="$elapsed_us" 'BEGIN { printf "%.1f", n / us * 1e6 }')
percent=$(awk -v ns=$((cpu_after - cpu_before)) -v us="$elapsed_us" \
    'BEGIN { printf "%.2f", 100 * ns / 1e3 / us }')
echo "idle over $SECONDS_MEASURED s: the demo woke $rate times a second and used ${percent}% of a CPU"
awk -v r="$rate" -v limit="$WAKE_UPS_PER_SECOND" 'BEGIN { exit !(r <= limit) }' ||
    fail "an idle window woke $rate times a second, the limit is $WAKE_UPS_PER_SECOND"
awk -v p="$percent" -v limit="$CPU_LIMIT_PERCENT" 'BEGIN { exit !(p < limit) }' ||
    fail "an idle window took ${percent}% of a CPU, the limit is ${CPU_LIMIT_PERCENT}%"
focus_and_type "$main" x
expect_exit 1 3 "the end"
echo "idle: all passed"
