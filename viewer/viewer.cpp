// Kibraw's routine. Each numbered step is one step of the error model: the number is what an
// error message shows after "Line:".
#include "viewer/viewer.h"

#include <cmath>

#include "common/frame_line.h"
#include "common/layout.h"
#include "common/pass.h"
#include "common/replay.h"
#include "platform/screen/text.h"

namespace viewer {

using common::CHANNEL_COLOUR;
using common::CHANNEL_COUNT;
using common::LABEL_COLOUR;

namespace {

constexpr float RELOAD_COUNTER_START = 99;
constexpr int UNSHIFT_CODE_STEP = 323;
constexpr int64_t LSB_MASK = 255;
constexpr float PLOT_LEFT = common::PLOT_LEFT;
constexpr float PLOT_BASELINE = common::PLOT_BASELINE;

struct CountLabel {
    int row, column;
    const char* text;
};
// Each label names the grid line in its row, in hexadecimal counts.
constexpr CountLabel COUNT_LABELS[] = {
    {18, 1, " 000"}, {14, 1, " 400"}, {10, 1, " 800"}, {6, 1, " C00"}, {2, 1, " FFF"},
    {18, 78, "000"}, {14, 78, "400"}, {10, 78, "800"}, {6, 78, "C00"}, {2, 78, "FFF"},
};

// The read-outs' places and mask, settled once for every line of every replay.
const common::ChannelPlaces COUNT_PLACES =
    common::channel_readout_places({"#### ", "#### ", "#### ", "#### ", "#### ", "#### "});

// Colours are held as singles and rounded, ties to even, where they are used.
int attribute_of(float colour) { return static_cast<int>(std::nearbyint(colour)); }

// Nearest integer, ties to even, as a 64-bit integer; 0 beyond that range or for an infinity.
int64_t rounded_or_zero(float value) {
    // A whole number within 32 bits, as every hexadecimal field is, is its own rounding.
    if (value >= -0x1p31f && value < 0x1p31f) {
        const auto truncated = static_cast<int32_t>(value);
        if (static_cast<float>(truncated) == value) return truncated;
    }
    int64_t whole;
    return common::round_to_int64(value, whole) ? whole : 0;
}

}  // namespace

int64_t count_low_byte(float count) {
    // Singles from 2^23 on are whole numbers, so none below 2^63 rounds up to it: the range
    // test is the one of the 64-bit rounding, without going through extended precision.
    if (!(count >= -0x1p63f && count < 0x1p63f)) return 0;
    return std::llrint(count) & LSB_MASK;
}

Viewer::Viewer(screen::Runtime& runtime) : rt_(runtime) {}

void Viewer::run_viewer() {
    start_up();
    for (;;) run_pass();
}

void Viewer::start_up() {
    rt_.set_window_title(std::string(WINDOW_TITLE) + "  " + rt_.command_line_string());  // 24
    reload_counter = RELOAD_COUNTER_START;        // 27
    common::set_up_screen(rt_);                   // 32-35
}

void Viewer::run_pass() {
    reload_counter = reload_counter + 1;                  // 43
    if (reload_counter == RELOAD_PERIOD) reload();        // 44-147
    common::end_pass(rt_, pressed_key, PASS_DELAY);       // 314-318
}

void Viewer::reload() {
    read_viewer_setup_file();     // 47-70
    draw_viewer_static_screen();  // 72-136
    reload_counter = 0;           // 144
    replay_frame_log();           // 147-302
}

void Viewer::read_viewer_setup_file() {
    screen::FileTable& files = rt_.files;
    rt_.step(47, [&] { files.open_file(SETUP_FILE_NAME, 1); });
    rt_.step(50, [&] { files.input_string_from_file(1, setup.device_select); });
    rt_.step(51, [&] { files.input_number_from_file(1, setup.dot_radius); });
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        ViewerChannelSetup& channel = setup.channels[n];
        // A failed name skips the rest of its step, so the trace switch keeps its value.
        rt_.step(52 + n, [&] {
            files.input_string_from_file(1, channel.channel_name);
            files.input_number_from_file(1, channel.lsb_trace);
        });
    }
    files.close_file(1);  // 61
}

void Viewer::draw_viewer_static_screen() {
    std::string names[CHANNEL_COUNT];
    for (int n = 0; n < CHANNEL_COUNT; ++n) names[n] = setup.channels[n].channel_name;
    common::draw_legend_texts(rt_, names);              // 72-80
    common::draw_legend_marks(rt_, setup.dot_radius);   // 84-97
    common::draw_chart_frame(rt_, common::KIBRAW_TOP_GRID_Y);  // 101-118
    common::print_hour_row(rt_);                        // 123-125
    for (const CountLabel& label : COUNT_LABELS)        // 127-136
        common::print_item(rt_, label.row, label.column, label.text);
}

// The settings stay as they are while a replay runs, and a selection read anew at every line
// would cost a reload in proportion to the item's length times the number of lines. The per-line
// steps still apply it line by line, so an overflowing selection is reported at every line.
void Viewer::select_devices() { selection_ = common::read_device_selection(setup.device_select); }

void Viewer::replay_frame_log() {
    // The path is the command line as it stands; a relative one names a file in the
    // program's folder, the working directory.
    select_devices();
    common::replay_frame_log(rt_, {147, 150, 153}, rt_.command_line_string(), frame_line,
                             [&] { frame.frame_complete = 0; }, [&] { process_line(); });
}

void Viewer::process_line() {
    show_raw_line();                       // 154-158
    decode_raw_frame();                    // 161-223
    show_raw_readouts();                   // 227-246
    place_raw_frame();                     // 249-255
    if (accept_frame()) plot_raw_frame();  // 256-302
}

void Viewer::show_raw_line() { common::show_raw_line(rt_, frame_line); }

void Viewer::decode_raw_frame() {
    common::assign_column_text(frame.kind_marker, frame_line, 5);                   // 161
    const int kind = common::frame_kind(frame.kind_marker);                         // 162
    frame.frame_kind = static_cast<float>(kind);
    frame.time_digits_ok = common::time_digits_pass(frame_line) ? 1 : 0;           // 165-168
    if (kind != common::NoKind) read_fields(kind);  // 171-223
}

void Viewer::read_fields(int kind) {
    // No field reading can fail or change anything, so all eight are read in one pass.
    float fields[common::FIELD_COUNT];
    common::unshift_and_read_singles(rt_, frame_line, kind, UNSHIFT_CODE_STEP, fields);
    frame.seq = fields[common::SEQ];
    frame.dev_sw = fields[common::DEV_SW];
    for (int n = 0; n < CHANNEL_COUNT; ++n) frame.channel_raw[n] = fields[common::CHANNEL_0 + n];
    const common::KindLayout& layout = common::kind_layout(kind);
    common::assign_column_text(frame.end_marker, frame_line, layout.end_marker_column);
    if (common::is_terminator(frame.end_marker, layout)) frame.frame_complete = 1;
}

void Viewer::show_raw_readouts() {
    screen::Surface& s = rt_.surface;
    // 227-232. Counts that all surely fit their fields cannot fail their steps: kept in one
    // call.
    if (!rt_.run_unfailing_steps(
            [&] { return s.keep_masked_singles(COUNT_PLACES, CHANNEL_COLOUR, frame.channel_raw); })) {
        for (int n = 0; n < CHANNEL_COUNT; ++n) {
            // An infinite count cannot be formatted: the step fails and its field keeps its
            // text.
            rt_.step(227 + n, [&] {
                s.set_color(attribute_of(CHANNEL_COLOUR[n]));
                s.print_masked_single(COUNT_PLACES[n], frame.channel_raw[n]);
            });
        }
    }
    common::show_hex_line(rt_, frame_line);  // 235-237
    rt_.step(239, [&] {
        s.print_masked_single(common::seq_place(), frame.seq);
    });
    // The line's own device, also when "ALL" replaces device_id by the wanted device.
    s.print_masked_integer(common::dev_place(), rounded_or_zero(frame.dev_sw) & 15);  // 241
    rt_.step(243, [&] {
        s.print_masked_single(common::sw_place(), std::floor(frame.dev_sw / 16));
    });
    common::show_time(rt_, frame_line);           // 245
    s.set_color(attribute_of(LABEL_COLOUR));      // 246
}

void Viewer::place_raw_frame() {
    x_offset = common::time_to_x_single(frame_line);                          // 249-251
    device_id = static_cast<float>(rounded_or_zero(frame.dev_sw) & 15);        // 252
    switch_code = std::floor(frame.dev_sw / 16);  // 253: from the unrounded word
    rt_.step(254, [&] {
        // A selection whose reading overflows selects device 0 for this line.
        wanted_device = 0;
        wanted_device =
            static_cast<float>(common::wanted_device_of(selection_));
    });
    if (setup.device_select == std::string_view("ALL")) device_id = wanted_device;  // 255
}

bool Viewer::accept_frame() const {
    return frame.frame_complete == 1 && frame.time_digits_ok == 1 && device_id == wanted_device;
}

void Viewer::plot_raw_frame() {
    const float x = PLOT_LEFT + x_offset;
    // The frame's dots, trace pixels and mark all stand in one column: drawn in step order.
    common::PlotColumn column = rt_.surface.plot_column(x, setup.dot_radius);
#pragma GCC unroll 6
    for (int n = 0; n < CHANNEL_COUNT; ++n) {  // 257-297
        draw_colour = CHANNEL_COLOUR[n];
        const int colour = attribute_of(draw_colour);
        const float raw = frame.channel_raw[n];
        column.dot(PLOT_BASELINE - raw / 16, colour);
        if (setup.channels[n].lsb_trace == 1)
            column.pixel(PLOT_BASELINE - static_cast<float>(count_low_byte(raw)), colour);
    }
    draw_colour = common::SWITCH_MARK_COLOUR;  // 299
    if (switch_code > 0)                       // 300
        column.mark(PLOT_BASELINE + 4 * switch_code, attribute_of(draw_colour));  // 301-302
}

}  // namespace viewer
