// Kibplot's routine. Each numbered step is one step of the error model: the number is what an
// error message shows after "Line:".
#include "plotter/plotter.h"

#include <cmath>

#include "common/frame_line.h"
#include "common/layout.h"
#include "common/pass.h"
#include "common/replay.h"
#include "platform/screen/text.h"

namespace plotter {

using common::CHANNEL_COLOUR;
using common::CHANNEL_COUNT;
using common::LABEL_COLOUR;
using common::PLOT_BASELINE;
using common::PLOT_LEFT;

namespace {

constexpr int32_t RELOAD_COUNTER_START = 99;
constexpr int UNSHIFT_CODE_STEP = 452;
constexpr int CURRENT_CHANNEL = 3;

// Chart pixels per unit: 16 per volt for channels 0 to 2 and per 16/55 degree for channels
// 4 and 5; channel 3 is drawn at 51.2 pixels per ampere.
constexpr int PLOT_DIVISOR[CHANNEL_COUNT] = {16, 16, 16, 5, 16, 16};
// The read-outs' places and masks, settled once for every line of every replay.
const screen::ReadoutPlace& readout_place(int channel) {
    static const common::ChannelPlaces places = common::channel_readout_places(
        {"##.## V  ", "##.## V  ", "##.## V  ", "##.## A  ", "##.## C  ", "##.## C  "});
    return places[channel];
}
// Read-out scale: value x 16 / 4096 gives volts or amperes, value x 55 / 4096 degrees.
constexpr int READOUT_FACTOR[CHANNEL_COUNT] = {16, 16, 16, 16, 55, 55};

struct AxisLabel {
    int row, column;
    const char* text;
};
// Ampere scale in column 1, volt scale right-aligned at column 4, degrees at column 78. The
// order matters: "4" at row 6 comes last and covers the blank of "  12".
constexpr AxisLabel AXIS_LABELS[] = {
    {18, 1, "0  0"}, {14, 1, "   4"}, {10, 1, "   8"}, {6, 1, "  12"}, {1, 1, "A V"},
    {3, 1, "5"},     {2, 1, "  16"},  {18, 78, "5"},    {14, 78, "15"}, {10, 78, "25"},
    {6, 78, "35"},   {3, 78, "\xF8" "C"}, {15, 1, "1"},  {12, 1, "2"},   {9, 1, "3"},
    {6, 1, "4"},
};

}  // namespace

int32_t calibrate_channel(int32_t raw, int32_t channel_offset, double channel_scale) {
    int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(raw) +
                                       static_cast<uint32_t>(channel_offset));
    // A scale of 1, the usual one, gives the whole sum itself; no rounding is needed.
    if (channel_scale == 1.0) return sum;
    return common::to_int32(static_cast<long double>(sum) * channel_scale);
}

int32_t differential_current(int32_t value0, int32_t offset0, double scale0, int32_t raw3,
                             int32_t offset3, double scale3) {
    int32_t a = static_cast<int32_t>(static_cast<uint32_t>(value0) + static_cast<uint32_t>(offset0));
    int32_t b = static_cast<int32_t>(static_cast<uint32_t>(raw3) + static_cast<uint32_t>(offset3));
    return common::to_int32(static_cast<long double>(a) * scale0 -
                            static_cast<long double>(b) * scale3);
}

Plotter::Plotter(screen::Runtime& runtime, MenuHooks menu) : rt_(runtime), menu_(std::move(menu)) {}

void Plotter::run_plotter() {
    start_up();
    for (;;) run_pass();
}

void Plotter::start_up() {
    if (menu_.bind_menu_functions) menu_.bind_menu_functions();
    rt_.set_window_title(WINDOW_TITLE);                   // 23
    reload_counter = RELOAD_COUNTER_START;                // 70
    rt_.delay_seconds(STARTUP_DELAY);                     // 80
    if (menu_.build_menu_bar) menu_.build_menu_bar();     // 81-114
    common::set_up_screen(rt_);                           // 116-119
}

void Plotter::run_pass() {
    if (menu_.poll_menu_items) menu_.poll_menu_items();  // 129-142
    reload_counter += 1;                                  // 150
    if (reload_counter == RELOAD_PERIOD) reload();        // 151-260
    common::end_pass(rt_, pressed_key, PASS_DELAY);       // 443-447
}

void Plotter::reload() {
    read_setup_file();       // 154-167
    draw_static_screen();    // 169-249
    reload_counter = 0;      // 257
    replay_frame_log();      // 260-431
}

void Plotter::read_setup_file() {
    screen::FileTable& files = rt_.files;
    rt_.step(154, [&] { files.open_file(SETUP_FILE_NAME, 1); });
    rt_.step(155, [&] { files.input_string_from_file(1, setup.data_dir); });
    rt_.step(156, [&] { files.input_string_from_file(1, setup.data_file_name); });
    rt_.step(157, [&] { files.input_string_from_file(1, setup.device_select); });
    rt_.step(158, [&] { files.input_number_from_file(1, setup.dot_radius); });
    rt_.step(159, [&] { files.input_string_from_file(1, setup.current_mode); });
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        ChannelSetup& channel = setup.channels[n];
        // A failed item skips the rest of its step, so the channel's later items keep theirs.
        rt_.step(160 + n, [&] {
            files.input_string_from_file(1, channel.channel_name);
            files.input_number_from_file(1, channel.channel_scale);
            files.input_number_from_file(1, channel.channel_offset);
        });
    }
    files.close_file(1);  // 167
}

void Plotter::draw_static_screen() {
    std::string names[CHANNEL_COUNT];
    for (int n = 0; n < CHANNEL_COUNT; ++n) names[n] = setup.channels[n].channel_name;
    common::draw_legend_texts(rt_, names);
    // "File: " keeps the colour of "Switch Error" before it.
    common::print_item(rt_, 26, 12, "File: ");
    common::print_next_item(rt_, setup.data_file_name);
    common::draw_legend_marks(rt_, setup.dot_radius);
    common::draw_chart_frame(rt_, common::KIBPLOT_TOP_GRID_Y);
    common::print_hour_row(rt_);
    for (const AxisLabel& label : AXIS_LABELS) common::print_item(rt_, label.row, label.column, label.text);
}

// The settings stay as they are while a replay runs, and a selection read anew at every line
// would cost a reload in proportion to the item's length times the number of lines. The per-line
// steps still apply it line by line, so an overflowing selection is reported at every line.
void Plotter::select_devices() { selection_ = common::read_device_selection(setup.device_select); }

void Plotter::replay_frame_log() {
    // The settings write the folder and the name apart; one backslash joins them.
    std::string path = setup.data_dir + "\\" + setup.data_file_name;
    select_devices();
    common::replay_frame_log(rt_, {260, 262, 265}, path, frame_line,
                             [&] { frame.frame_complete = 0; }, [&] { process_line(); });
}

void Plotter::process_line() {
    show_raw_line();                       // 266-270
    decode_frame();                        // 273-359
    show_frame_readouts();                 // 363-382
    place_frame();                         // 385-390
    if (accept_frame()) plot_frame();      // 391-431
}

void Plotter::show_raw_line() { common::show_raw_line(rt_, frame_line); }

void Plotter::decode_frame() {
    common::assign_column_text(frame.kind_marker, frame_line, 5);           // 273
    frame.frame_kind = common::frame_kind(frame.kind_marker);             // 274
    frame.time_digits_ok = common::time_digits_pass(frame_line) ? 1 : 0;  // 277-280
    if (frame.frame_kind != common::NoKind) read_fields(frame.frame_kind);  // 283-359
}

void Plotter::read_fields(int kind) {
    // No field reading can fail or change anything, so all eight are read in one pass.
    int32_t fields[common::FIELD_COUNT];
    common::unshift_and_read_32(rt_, frame_line, kind, UNSHIFT_CODE_STEP, fields);
    frame.seq = fields[common::SEQ];
    frame.dev_sw = fields[common::DEV_SW];
    const bool direct_current = setup.current_mode.size() == 1 && setup.current_mode[0] == 'I';
#pragma GCC unroll 6
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        const ChannelSetup& c = setup.channels[n];
        int32_t raw = fields[common::CHANNEL_0 + n];
        if (n == CURRENT_CHANNEL && !direct_current) {
            const ChannelSetup& c0 = setup.channels[0];
            frame.channel_value[n] = differential_current(frame.channel_value[0], c0.channel_offset,
                                                          c0.channel_scale, raw, c.channel_offset,
                                                          c.channel_scale);
        } else {
            frame.channel_value[n] = calibrate_channel(raw, c.channel_offset, c.channel_scale);
        }
    }
    const common::KindLayout& layout = common::kind_layout(kind);
    common::assign_column_text(frame.end_marker, frame_line, layout.end_marker_column);
    if (common::is_terminator(frame.end_marker, layout)) frame.frame_complete = 1;
}

void Plotter::show_frame_readouts() {
    screen::Surface& s = rt_.surface;
    for (int n = 0; n < CHANNEL_COUNT; ++n) {  // 363-368
        s.set_color(CHANNEL_COLOUR[n]);
        // The value is the product over 4096 = 2^12, formed in 64 bits, so a value too large
        // for the field still shows its true size after "%"; it is exact in extended
        // precision, which is needed only when its text is formed.
        s.print_masked_scaled(readout_place(n), int64_t{frame.channel_value[n]} * READOUT_FACTOR[n],
                              12);
    }
    common::show_hex_line(rt_, frame_line);  // 371-373
    s.print_masked_integer(common::seq_place(), frame.seq);  // 375
    s.print_masked_integer(common::dev_place(), frame.dev_sw & 15);  // 377
    s.print_masked_integer(common::sw_place(), frame.dev_sw >> 4);   // 379
    common::show_time(rt_, frame_line);  // 381
    s.set_color(LABEL_COLOUR);           // 382
}

void Plotter::place_frame() {
    x_offset = common::time_to_x_32(frame_line);  // 385-387
    device_id = frame.dev_sw & 15;                                 // 388
    switch_code = frame.dev_sw >> 4;  // 389: an arithmetic shift rounds towards minus infinity
    rt_.step(390, [&] {
        // A selection whose reading overflows selects device 0 for this line.
        wanted_device = 0;
        wanted_device = common::wanted_device_of(selection_);
    });
}

bool Plotter::accept_frame() const {
    return frame.frame_complete == 1 && frame.time_digits_ok == 1 && device_id == wanted_device;
}

void Plotter::plot_frame() {
    const double x = PLOT_LEFT + x_offset;
    // The frame's dots and mark all stand in one column: drawn in step order.
    common::PlotColumn column = rt_.surface.plot_column(x, setup.dot_radius);
    for (int n = 0; n < CHANNEL_COUNT; ++n) {  // 392-426
        draw_colour = CHANNEL_COLOUR[n];
        column.dot(PLOT_BASELINE - static_cast<double>(frame.channel_value[n]) / PLOT_DIVISOR[n],
                   draw_colour);
    }
    draw_colour = common::SWITCH_MARK_COLOUR;  // 428
    if (switch_code >= 1)                      // 429
        column.mark(PLOT_BASELINE + 4.0 * switch_code, draw_colour);  // 430-431
}

}  // namespace plotter
