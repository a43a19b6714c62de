# Shared by the window tests of the real programs (sourced, with the build folder as $1): a
# program folder of its own, the surface on the screen, and text cells read back through the
# console font.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"

# The start-up palette: attribute 0 is the background of every text cell.
CREAM=255,251,207    # 0
BLUE=0,0,170         # 1
GREEN=0,170,0        # 2
CYAN=0,170,170       # 3
RED=170,0,0          # 4
BROWN=170,85,0       # 6
GREY=170,170,170     # 7
DARK_GREY=85,85,85   # 8
LIGHT_RED=255,85,85  # 12
MAGENTA=255,85,255   # 13
WHITE=255,255,255    # 14
BLACK=0,0,0          # 15

FONT=/usr/share/consolefonts/default8x16.psf.gz
GLYPHS=$WORK/glyphs
PROGRAM=
PROGRAM_DIR=
PROGRAM_PID=
PROGRAM_OUT=$WORK/program.out

kib_cleanup() {
    [[ -n $PROGRAM_PID ]] && kill "$PROGRAM_PID" 2>/dev/null
    cleanup
}
trap kib_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    local out
    for out in "$PROGRAM_OUT" "$DEMO_OUT"; do
        if [[ -s $out ]]; then
            echo "--- $out:" >&2
            cat "$out" >&2
        fi
    done
    exit 1
}

# The font as 4096 numbers, one a line: 256 glyphs in code page 437 order, 16 rows each, the
# leftmost pixel in bit 7 (a PSF1 file: 2 magic bytes, mode, height 16, then the glyphs).
[[ $(zcat "$FONT" 2>/dev/null | head -c 4 | od -An -tx1 | tr -d ' ') == 3604??10 ]] ||
    fail "$FONT is not an 8 x 16 PSF1 font"
zcat "$FONT" | od -An -v -tu1 -j4 -N4096 | tr -s ' ' '\n' | grep -v '^$' >"$GLYPHS"

# program_folder NAME: a fresh folder with a copy of build/bin/NAME in it, as $PROGRAM_DIR; the
# program finds its settings and relative FrameLog paths in the folder that holds it.
program_folder() {
    local built=$BUILD_DIR/bin/$1
    [[ -x $built ]] || fail "$built is not built"
    PROGRAM_DIR=$(mktemp -d "$WORK/folder.XXXXXX")
    cp "$built" "$PROGRAM_DIR/" || fail "could not copy $built"
    PROGRAM=$PROGRAM_DIR/$1
}

# start_program FROM_FOLDER [ARG...]: starts the copy with FROM_FOLDER as the folder it is
# started from; its output goes to $PROGRAM_OUT.
start_program() {
    local from=$1
    shift
    : >"$PROGRAM_OUT"
    (cd "$from" && exec "$PROGRAM" "$@") </dev/null >"$PROGRAM_OUT" 2>&1 &
    PROGRAM_PID=$!
}

# program_window TITLE_REGEX HEIGHT: waits for the program's window at 640 x HEIGHT; sets WINDOW
# and (SX, SY), the screen point of the surface's top-left pixel, at the bottom of the window.
program_window() {
    WINDOW=$(wait_for_window "$1") || fail "no visible window whose title matches '$1'"
    poll "$WAIT_SECONDS" has_size "$WINDOW" 640 "$2" ||
        fail "the window is ${WIN_W}x$WIN_H, not 640x$2"
    SX=$WIN_X SY=$((WIN_Y + WIN_H - 480))
}

# kibplot_folder LOG [DOT_RADIUS]: a Kibplot folder whose settings name LOG (linked in as
# frames.log) and plot device 1 with dots of DOT_RADIUS (default 2).
kibplot_folder() {
    program_folder kibplot
    printf '%s\r\n' . frames.log 1 "${2:-2}" I Supply,1,0 Load,1,0 Backup,1,0 Current,1,0 \
        Inside,1,0 Outside,1,0 >"$PROGRAM_DIR/Kibplot.set"
    ln "$1" "$PROGRAM_DIR/frames.log" || fail "could not link $1 into $PROGRAM_DIR"
}

# A replay of small dots is over in a fraction of a second, faster than a busy machine lets a
# test see it: a log of device 1's frames only, drawn with rings of radius LONG_REPLAY_RADIUS,
# takes seconds to replay on any machine.
LONG_REPLAY_RADIUS=200

# long_replay_log FILE: writes such a log to FILE.
long_replay_log() {
    "$BUILD_DIR/bin/framegen" --device 1 --lines 300000 --output "$1" ||
        fail "framegen could not write $1"
}

# log_open FILE: the program has a descriptor open on FILE.
log_open() {
    local fd inode
    inode=$(stat -c %i "$1")
    for fd in /proc/"$PROGRAM_PID"/fd/*; do
        [[ $(stat -L -c %i "$fd" 2>/dev/null) == "$inode" ]] && return 0
    done
    return 1
}

# replay_started LOG: the program runs and has its FrameLog open.
replay_started() {
    expect_program_running "before the replay"
    log_open "$1"
}

# bytes_read: how many bytes the program has read from files so far (reads at an offset
# included, which leave a descriptor's position alone).
bytes_read() { awk '/^rchar:/ { print $2 }' "/proc/$PROGRAM_PID/io" 2>/dev/null; }

# at X Y: the screen point of surface pixel (X, Y).
at() { echo $((SX + $1)) $((SY + $2)); }

# expect_at WHAT X Y RGB [X Y RGB ...]: surface pixels, told by their surface coordinates.
expect_at() {
    local what=$1 points=() wrong=() actual deadline=$(($(now_us) + WAIT_SECONDS * 1000000))
    shift
    local -a given=("$@")
    while :; do
        screenshot
        points=("${given[@]}") wrong=()
        while ((${#points[@]} >= 3)); do
            actual=$(pixel $((SX + points[0])) $((SY + points[1])))
            [[ $actual == "${points[2]}" ]] ||
                wrong+=("(${points[0]},${points[1]}) is $actual, expected ${points[2]}")
            points=("${points[@]:3}")
        done
        ((${#wrong[@]} == 0)) && return 0
        (($(now_us) < deadline)) || break
        sleep 0.1
    done
    local IFS=$'\n'
    fail "$what, surface pixels:"$'\n'"${wrong[*]}"
}

# The awk program behind the text checks. Its first input is the glyph file, its second the
# pixels ("R G B" a line) of the screen lines from the cells' top. It prints: the number of
# pixels that differ from the expected text (glyph pixels in FG, "*" for any one colour, the
# rest of each cell in BG), what the cells read (the pixels not in BG matched against every
# glyph, "?" where none matches) and the colours of those pixels, separated by tabs. Pixels
# off the screen are left out of both.
CELLS_AWK='
NR == FNR { glyph_row[NR - 1] = $1 + 0; next }
{
    p = FNR - 1
    x = p % W - X0
    if (x >= 0 && x < 8 * N) pixel[int(x / 8), int(p / W) + SKIP, x % 8] = $1 "," $2 "," $3
}
END {
    for (code = 0; code < 256; code++) {
        printable = code >= 32 && code < 127
        key = ""
        for (r = 0; r < 16; r++) key = key " " glyph_row[code * 16 + r]
        if (printable || !(key in by_pattern)) by_pattern[key] = printable ? sprintf("%c", code) : "?"
    }
    expected = split(CODES, code_of, " ")
    bad = 0; fg = FG; text = ""; colours = ""
    for (c = 0; c < N; c++) {
        key = ""
        for (r = 0; r < 16; r++) {
            bits = 0
            for (b = 0; b < 8; b++) {
                if (!((c, r, b) in pixel)) continue
                colour = pixel[c, r, b]
                if (colour != BG) {
                    bits += 2 ^ (7 - b)
                    if (!(colour in seen)) { seen[colour] = 1; colours = colours " " colour }
                }
                if (!expected) continue
                if (int(glyph_row[code_of[c + 1] * 16 + r] / 2 ^ (7 - b)) % 2) {
                    if (fg == "*" && colour != BG) fg = colour
                    if (colour != fg) bad++
                } else if (colour != BG) {
                    bad++
                }
            }
            key = key " " bits
        }
        text = text ((key in by_pattern) ? by_pattern[key] : "?")
    }
    printf "%d\t%s\t%s\n", bad, text, colours
}'

# read_cells X Y COUNT FG BG [TEXT]: the line of CELLS_AWK for COUNT text cells of the last
# screenshot, the first with its top-left pixel at the screen point (X, Y).
read_cells() {
    local x=$1 y=$2 count=$3 fg=$4 bg=$5 text=${6-} codes=() code i skip=0 first=$2
    for ((i = 0; i < ${#text}; i++)); do
        printf -v code '%d' "'${text:i:1}"
        codes+=("$code")
    done
    if ((y < 0)); then
        skip=$((-y)) first=0
    fi
    tail -c +$((first * SCREEN_WIDTH * 3 + 1)) "$SHOT" |
        head -c $(((16 - skip) * SCREEN_WIDTH * 3)) | od -An -v -tu1 -w3 |
        awk -v W="$SCREEN_WIDTH" -v X0="$x" -v N="$count" -v FG="$fg" -v BG="$bg" \
            -v SKIP="$skip" -v CODES="${codes[*]}" "$CELLS_AWK" "$GLYPHS" -
}

# expect_cells WHAT BG PLACE X Y RGB TEXT [PLACE X Y RGB TEXT ...]: the cells from the screen
# point (X, Y) on show TEXT in RGB on BG; PLACE names them in a failure. Retried while the
# window catches up.
expect_cells() {
    local what=$1 bg=$2 deadline=$(($(now_us) + WAIT_SECONDS * 1000000))
    shift 2
    while :; do
        screenshot
        local -a items=("$@") wrong=()
        while ((${#items[@]} >= 5)); do
            local result fields
            result=$(read_cells "${items[1]}" "${items[2]}" "${#items[4]}" "${items[3]}" "$bg" \
                "${items[4]}")
            IFS=$'\t' read -r -a fields <<<"$result"
            [[ ${fields[0]} == 0 ]] || wrong+=("${items[0]}: expected '${items[4]}' in \
${items[3]}, it reads '${fields[1]}' in${fields[2]:- no colour}")
            items=("${items[@]:5}")
        done
        ((${#wrong[@]} == 0)) && return 0
        (($(now_us) < deadline)) || break
        sleep 0.1
    done
    local IFS=$'\n'
    fail "$what:"$'\n'"${wrong[*]}"
}

# expect_texts_at WHAT BG X Y RGB TEXT [X Y RGB TEXT ...]: text cells anywhere on the screen,
# from the screen point (X, Y) on.
expect_texts_at() {
    local what=$1 bg=$2 items=()
    shift 2
    while (($# >= 4)); do
        items+=("at ($1,$2)" "$1" "$2" "$3" "$4")
        shift 4
    done
    expect_cells "$what" "$bg" "${items[@]}"
}

# expect_texts WHAT ROW COL RGB TEXT [ROW COL RGB TEXT ...]: the surface's text cells from
# (ROW, COL) on show TEXT in RGB on attribute 0.
expect_texts() {
    local what=$1 items=()
    shift
    while (($# >= 4)); do
        items+=("row $1 column $2" $((SX + 8 * ($2 - 1))) $((SY + 16 * ($1 - 1))) "$3" "$4")
        shift 4
    done
    expect_cells "$what" "$CREAM" "${items[@]}"
}

# expect_program_exit SECONDS CODE WHAT: the program ends within SECONDS of the last action sent,
# with exit code CODE.
expect_program_exit() {
    expect_pid_exit "$PROGRAM_PID" program "$@"
    PROGRAM_PID=
}

expect_program_running() {
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$1: the program ended"
}

# end_with_esc: Esc brings the prompt to the bottom row, and the next key ends the program with
# code 0.
end_with_esc() {
    focus_and_type "$WINDOW" Escape
    expect_texts "after Esc" 30 1 "*" "Press any key to continue"
    expect_program_running "the end step did not wait for a key"
    focus_and_type "$WINDOW" space
    expect_program_exit 2 0 "a key after Esc"
}

# Everything a program started by start_marked_program starts in turn inherits its environment,
# so this mark finds the program's children and theirs even once the program has gone and they
# belong to another parent.
PROGRAM_MARK=kib-test-$$-$RANDOM

# start_marked_program FROM_FOLDER [ARG...]: start_program with KIB_TEST_MARK=$PROGRAM_MARK in
# the program's environment.
start_marked_program() {
    KIB_TEST_MARK=$PROGRAM_MARK start_program "$@"
}

# marked_processes: the ids of the running processes that bear $PROGRAM_MARK.
marked_processes() {
    local file
    for file in $(grep -lzx -- "KIB_TEST_MARK=$PROGRAM_MARK" /proc/[0-9]*/environ 2>/dev/null); do
        file=${file#/proc/}
        echo "${file%/environ}"
    done
}

# kill_marked: ends what is left of the processes that bear $PROGRAM_MARK.
kill_marked() {
    local pid
    for pid in $(marked_processes); do
        kill "$pid" 2>/dev/null
    done
}

# descendants PID: the ids of the processes below PID, children first.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# before_ending: notes the program's children; call it just before the request that must end
# the program.
before_ending() {
    PROGRAM_CHILDREN=$(descendants "$PROGRAM_PID")
}

# close_program_window ID: asks the window to close, as a window manager does, after
# before_ending.
close_program_window() {
    before_ending
    close_window "$1"
}

# expect_ended SECONDS CODE WHAT: the program has ended within SECONDS of the last action sent,
# with exit code CODE, and left no process it started. Sets ENDED_MS.
expect_ended() {
    local left pid=$PROGRAM_PID child
    expect_pid_exit "$PROGRAM_PID" "program (pid $PROGRAM_PID)" "$1" "$2" "$3"
    PROGRAM_PID=
    [[ -e /proc/$pid ]] && fail "$3: pid $pid still exists after the program ended"
    left=$( (marked_processes; for child in $PROGRAM_CHILDREN; do
        [[ -e /proc/$child ]] && echo "$child"; done) | sort -un)
    [[ -z $left ]] ||
        fail "$3: the program (pid $pid) left processes behind:"$'\n'"$(ps -o pid,ppid,args -p \
"$(echo $left | tr ' ' ,)")"
}
