# Kibraw as a user runs it: the FrameLog named on its command line, relative to the program's
# own folder, in its title; the raw counts of all devices with two low-byte traces; the panel of
# the latest frame; and the end by Esc and one more key.
source "$(dirname "$0")/kib_common.bash"

program_folder kibraw
# All devices, rings of radius 2, the low-byte traces of channels 0 and 4.
printf '%s\r\n' ALL 2 Supply,1 Load,0 Backup,0 Current,0 Inside,1 Outside,0 \
    >"$PROGRAM_DIR/Kibraw.set"
# 03:00, device 5: at x 35 + 180 / 2.5 = 107, the counts 0x4D3 0x200 0x380 0x100 0x655 0x700.
# 09:30, device 1, switch code 2, sequence 26, decimal with its first fields shifted: at x 263,
# the counts 2048 1024 3072 4095 291 1195.
printf '%s\r\n' \
    '0300|0070054D3200380100655700|' \
    '0930<pprv ppss rptx qprt spwr 4095 0291 1195>' >"$PROGRAM_DIR/my log.txt"
# A file of the same name in the folder it is started from, which must not be read.
elsewhere=$(mktemp -d "$WORK/elsewhere.XXXXXX")
printf '%s\r\n' '2200|0010031FF1FF1FF1FF1FF1FF|' >"$elsewhere/my log.txt"

# The path with its blank arrives as two arguments, joined again with one blank.
start_program "$elsewhere" my log.txt
program_window '^Kibraw V0\.00 03/07/16  my log\.txt$' 480

# The count axis: the top grid line stands for 0x1000, at y 280 - 4096 / 16 = 24.
expect_at "the chart box, its grid and ticks" \
    400 50 $WHITE  34 6 $WHITE  612 299 $WHITE \
    33 100 $DARK_GREY  613 100 $DARK_GREY  100 5 $DARK_GREY \
    100 300 $DARK_GREY  32 100 $CREAM  614 100 $CREAM \
    500 280 $GREY  500 216 $GREY  500 152 $GREY  500 88 $GREY \
    500 24 $GREY  500 25 $WHITE  500 23 $WHITE  613 24 $GREY \
    35 302 $DARK_GREY  611 302 $DARK_GREY  36 302 $CREAM \
    78 360 $GREEN  78 358 $GREEN  78 359 $CREAM

# Dots at y = 280 - count / 16; trace pixels at y = 280 - (count AND 255). At 03:00: dots on
# rows 202.8125, 248, 224, 264, 178.6875 and 168, traces of 0xD3 and 0x55 on rows 69 and 195.
# At 09:30: dots on rows 152, 216, 88, 24.0625, 261.8125 and 205.3125, the trace of 2048 on the
# baseline, that of 291 (low byte 35) on row 245, and the switch mark on row 288.
expect_at "the dots and traces" \
    107 203 $GREEN  107 248 $LIGHT_RED  107 224 $GREY \
    107 264 $MAGENTA  107 179 $BLUE  107 168 $CYAN \
    107 69 $GREEN  107 68 $WHITE  107 70 $WHITE \
    107 195 $BLUE  107 194 $WHITE  107 196 $WHITE \
    263 152 $GREEN  263 216 $LIGHT_RED  263 88 $GREY \
    263 24 $MAGENTA  263 22 $MAGENTA  263 262 $BLUE  263 205 $CYAN \
    263 280 $GREEN  264 280 $GREY  263 245 $BLUE  263 244 $WHITE \
    263 288 $DARK_GREY  263 286 $DARK_GREY  263 289 $WHITE

expect_texts "the static texts" \
    22 10 $RED "Legend:" \
    23 12 $GREEN "Ch 0 Supply" 24 12 $LIGHT_RED "Ch 1 Load" 25 12 $GREY "Ch 2 Backup" \
    23 45 $MAGENTA "Ch 3 Current" 24 45 $BLUE "Ch 4 Inside" 25 45 $CYAN "Ch 5 Outside" \
    26 45 $DARK_GREY "Switch Error" 26 12 "*" "$(printf '%31s' '')" \
    30 70 $BROWN "Esc to quit" \
    20 4 $BLACK "00    02    04    06    08    10    12    14    16    18    20    22     hrs" \
    18 1 $BLACK " 000" 14 1 $BLACK " 400" 6 1 $BLACK " C00" 2 1 $BLACK " FFF" \
    18 78 $BLACK "000" 10 78 $BLACK "800" 2 78 $BLACK "FFF"

# The last line: read as written, then unshifted; Dev is the line's own device under "ALL".
expect_texts "the latest frame" \
    28 10 $RED "Latest frame:" \
    29 10 $GREY "$(printf '%-50s' 'Raw 0930<pprv ppss rptx qprt spwr 4095 0291 1195>')" \
    30 10 $GREY "$(printf '%-50s' 'Hex 0930<0026 0033 2048 1024 3072 4095 0291 1195>')" \
    23 28 $GREEN "2048 " 24 28 $LIGHT_RED "1024 " 25 28 $GREY "3072 " \
    23 61 $MAGENTA "4095 " 24 61 $BLUE " 291 " 25 61 $CYAN "1195 " \
    23 69 $GREY "Seq    26 " 24 69 $GREY "Dev     1" 25 69 $GREY "Sw      2" \
    26 69 $GREY "Time 0930"

end_with_esc
echo "kibraw: all passed"
