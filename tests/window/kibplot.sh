# Kibplot as a user runs it: its title, the chart of the selected device drawn from the FrameLog
# that its settings name, the latest frame's panel, and the end by Esc and one more key.
source "$(dirname "$0")/kib_common.bash"

program_folder kibplot
# Device 1, rings of radius 2, channel 3 read directly, every channel 1:1. The FrameLog's path
# is the folder "." joined to the name with a backslash.
printf '%s\r\n' . frames.log 1 2 I Supply,1,0 Load,1,0 Backup,1,0 Current,1,0 Inside,1,0 \
    Outside,1,0 >"$PROGRAM_DIR/Kibplot.set"
# 03:00, device 1: plotted at x 35 + 180 / 2.5 = 107. 12:00, device 2: not plotted. 15:00,
# device 1 without its end marker: not plotted. 09:30, device 1, switch code 2, sequence 26,
# written shifted: plotted at x 263 with the counts 800 400 C00 FFF 123 4AB (hexadecimal).
printf '%s\r\n' \
    '0300|005001500200380100600700|' \
    '1200|006002900900900900900900|' \
    '1500|007001900900900900900900' \
    '0930.pqAprqxpptppCppFFFqrstAB.' >"$PROGRAM_DIR/frames.log"

# Started from another folder: the program finds its files beside itself all the same.
start_program "$WORK"
program_window '^Kibplot V0\.02 29/06/16$' 500

expect_at "the chart box, its grid and ticks" \
    400 50 $WHITE  34 6 $WHITE  612 299 $WHITE \
    33 100 $DARK_GREY  613 100 $DARK_GREY  100 5 $DARK_GREY \
    100 300 $DARK_GREY  33 5 $DARK_GREY  613 300 $DARK_GREY \
    32 100 $CREAM  614 100 $CREAM  100 4 $CREAM  100 301 $CREAM \
    500 280 $GREY  500 216 $GREY  500 152 $GREY  500 88 $GREY \
    500 25 $GREY  500 24 $WHITE  500 26 $WHITE \
    32 280 $GREY  33 280 $GREY  613 25 $GREY  614 280 $CREAM \
    35 301 $DARK_GREY  35 303 $DARK_GREY  59 302 $DARK_GREY \
    611 302 $DARK_GREY  36 302 $CREAM \
    78 360 $GREEN  78 358 $GREEN  78 359 $CREAM \
    342 408 $DARK_GREY  342 406 $DARK_GREY  342 407 $CREAM

# Values 1:1: y = 280 - value / 16, channel 3: 280 - value / 5. At 03:00 the values 0x500,
# 0x200, 0x380, 0x100, 0x600, 0x700 give rows 200, 248, 224, 228.8, 184 and 168; at 09:30
# 0x800, 0x400, 0xC00 give 152, 216 and 88 (over the grid lines, drawn before the dots),
# 0xFFF on channel 3 lies above the surface, 0x123 and 0x4AB give 261.8125 and 205.3125, and
# the switch mark stands at 280 + 4 x 2.
expect_at "the dots" \
    107 200 $GREEN  107 248 $LIGHT_RED  107 224 $GREY \
    107 229 $MAGENTA  107 184 $BLUE  107 168 $CYAN  107 284 $WHITE \
    263 152 $GREEN  263 150 $GREEN  265 152 $GREEN  263 149 $WHITE \
    263 216 $LIGHT_RED  263 88 $GREY  263 86 $GREY  263 85 $WHITE \
    263 262 $BLUE  263 205 $CYAN \
    263 288 $DARK_GREY  263 286 $DARK_GREY  263 289 $WHITE \
    323 136 $WHITE  395 136 $WHITE

expect_texts "the static texts" \
    22 10 $RED "Legend:" \
    23 12 $GREEN "Ch 0 Supply" 24 12 $LIGHT_RED "Ch 1 Load" 25 12 $GREY "Ch 2 Backup" \
    23 45 $MAGENTA "Ch 3 Current" 24 45 $BLUE "Ch 4 Inside" 25 45 $CYAN "Ch 5 Outside" \
    26 45 $DARK_GREY "Switch Error" 26 12 $DARK_GREY "File: frames.log" \
    30 70 $BROWN "Esc to quit" \
    20 4 $BLACK "00    02    04    06    08    10    12    14    16    18    20    22     hrs" \
    18 1 $BLACK "0  0" 6 1 $BLACK "4 12" 2 1 $BLACK "  16" 1 1 $BLACK "A V" 6 78 $BLACK "35"

# The last line's panel: read as written, then unshifted; 2048 / 256 = 8 V, 4095 / 256 A,
# 291 x 55 / 4096 = 3.907 and 1195 x 55 / 4096 = 16.046 degrees.
expect_texts "the latest frame" \
    28 10 $RED "Latest frame:" \
    29 10 $GREY "$(printf '%-50s' 'Raw 0930.pqAprqxpptppCppFFFqrstAB.')" \
    30 10 $GREY "$(printf '%-50s' 'Hex 0930.01A021800400C00FFF1234AB.')" \
    23 28 $GREEN " 8.00 V  " 24 28 $LIGHT_RED " 4.00 V  " 25 28 $GREY "12.00 V  " \
    23 61 $MAGENTA "16.00 A " 24 61 $BLUE " 3.91 C " 25 61 $CYAN "16.05 C " \
    23 69 $GREY "Seq    26 " 24 69 $GREY "Dev     1" 25 69 $GREY "Sw      2" \
    26 69 $GREY "Time 0930"

end_with_esc
echo "kibplot: all passed"
