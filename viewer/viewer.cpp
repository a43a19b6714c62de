// Kibraw's routine. Each numbered step is one step of the error model: the number is what an
// error message shows after "Line:".
#include "viewer/viewer.h"

#include <cfloat>
#include <cmath>

#include "common/frame_line.h"
#include "common/layout.h"
#include "common/replay.h"
#include "platform/screen/masked.h"
#include "platform/screen/text.h"

namespace viewer {

using common::CHANNEL_COLOUR;
using common::LABEL_COLOUR;

namespace {

constexpr int ESC = 27;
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

// Colours are held as singles and rounded, ties to even, where they are used.
int attribute_of(float colour) { return static_cast<int>(std::nearbyint(colour)); }

// Nearest integer, ties to even, as a 64-bit integer; 0 beyond that range or for an infinity.
int64_t rounded_or_zero(float value) {
    int64_t whole;
    return common::round_to_int64(value, whole) ? whole : 0;
}

}  // namespace

float to_single(long double value) {
    // Half an ulp above the largest single still rounds down to it.
    constexpr long double OVERFLOW_AT = static_cast<long double>(FLT_MAX) + 0x1p103L;
    if (value >= OVERFLOW_AT) return INFINITY;
    if (value <= -OVERFLOW_AT) return -INFINITY;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

Viewer::Viewer(screen::Runtime& runtime) : rt_(runtime) {}

void Viewer::run_viewer() {
    start_up();
    for (;;) run_pass();
}

void Viewer::start_up() {
    rt_.set_window_title(std::string(WINDOW_TITLE) + "  " + rt_.command_line_string());  // 24
    reload_counter = RELOAD_COUNTER_START;        // 27
    rt_.surface.set_screen_mode();                // 32
    rt_.surface.set_palette_entry(0, 0x333E3F);   // 33
    rt_.surface.set_palette_entry(14, 0x3F3F3F);  // 34
    rt_.surface.set_palette_entry(15, 0);         // 35
}

void Viewer::run_pass() {
    reload_counter = reload_counter + 1;                  // 43
    if (reload_counter == RELOAD_PERIOD) reload();        // 44-147
    pressed_key = rt_.read_key_from_buffer();             // 314
    if (pressed_key.size() == 1 && pressed_key[0] == ESC) rt_.end_program();  // 315
    rt_.delay_seconds(PASS_DELAY);                        // 317
    rt_.files.close_file(1);                              // 318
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
    for (int n = 0; n < 6; ++n) {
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
    std::string names[6];
    for (int n = 0; n < 6; ++n) names[n] = setup.channels[n].channel_name;
    common::draw_legend_texts(rt_, names);              // 72-80
    common::draw_legend_marks(rt_, setup.dot_radius);   // 84-97
    common::draw_chart_frame(rt_, common::KIBRAW_TOP_GRID_Y);  // 101-118
    common::print_hour_row(rt_);                        // 123-125
    for (const CountLabel& label : COUNT_LABELS)        // 127-136
        common::print_item(rt_, label.row, label.column, label.text);
}

void Viewer::replay_frame_log() {
    // The path is the command line as it stands; a relative one names a file in the
    // program's folder, the working directory.
    const common::ReplaySettings settings(replay_selection_, setup.device_select);
    common::replay_frame_log(rt_, {147, 150, 152, 153}, rt_.command_line_string(), frame_line,
                             [&] { frame.frame_complete = 0; }, [&] { process_line(); });
}

common::DeviceSelection Viewer::selection() const {
    return replay_selection_ ? *replay_selection_ : common::read_device_selection(setup.device_select);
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
    frame.kind_marker = screen::middle_substring(frame_line, 5, 1);                 // 161
    frame.frame_kind = static_cast<float>(common::frame_kind(frame.kind_marker));  // 162
    frame.time_digits_ok = common::time_digits_pass(frame_line) ? 1 : 0;           // 165-168
    int kind = static_cast<int>(frame.frame_kind);
    if (kind != common::NO_KIND) read_fields(kind);  // 171-223
}

void Viewer::read_fields(int kind) {
    if (kind != common::PACKED_HEX) common::unshift_frame(rt_, frame_line, UNSHIFT_CODE_STEP);
    const common::KindLayout& layout = common::kind_layout(kind);
    auto reading = [&](int field) {
        if (!layout.decimal) return static_cast<float>(common::hex_field_value(frame_line, layout, field));
        return to_single(common::field_reading(frame_line, layout, field));
    };
    frame.seq = reading(common::SEQ);
    frame.dev_sw = reading(common::DEV_SW);
    for (int n = 0; n < 6; ++n) frame.channel_raw[n] = reading(common::CHANNEL_0 + n);
    frame.end_marker = screen::middle_substring(frame_line, layout.end_marker_column, 1);
    if (screen::strings_equal(frame.end_marker, layout.terminator)) frame.frame_complete = 1;
}

void Viewer::show_raw_readouts() {
    screen::Surface& s = rt_.surface;
    for (int n = 0; n < 6; ++n) {
        // An infinite count cannot be formatted: the step fails and its field keeps its text.
        rt_.step(227 + n, [&] {
            s.set_color(attribute_of(CHANNEL_COLOUR[n]));
            common::print_at(rt_, common::readout_row(n), common::readout_column(n),
                             screen::print_using_single("#### ", frame.channel_raw[n]));
        });
    }
    common::show_hex_line(rt_, frame_line);  // 235-237
    rt_.step(239, [&] {
        common::print_at(rt_, common::SEQ_ROW, common::COUNTER_COLUMN,
                         screen::print_using_single("Seq  #### ", frame.seq));
    });
    // The line's own device, also when "ALL" replaces device_id by the wanted device.
    common::print_at(rt_, common::DEV_ROW, common::COUNTER_COLUMN,
                     screen::print_using_integer("Dev  ####", rounded_or_zero(frame.dev_sw) & 15));  // 241
    rt_.step(243, [&] {
        common::print_at(rt_, common::SW_ROW, common::COUNTER_COLUMN,
                         screen::print_using_single("Sw   ####", std::floor(frame.dev_sw / 16)));
    });
    common::show_time(rt_, frame_line);           // 245
    s.set_color(attribute_of(LABEL_COLOUR));      // 246
}

void Viewer::place_raw_frame() {
    x_offset = to_single(common::time_offset(frame_line));                    // 249-251
    device_id = static_cast<float>(rounded_or_zero(frame.dev_sw) & 15);        // 252
    switch_code = std::floor(frame.dev_sw / 16);  // 253: from the unrounded word
    rt_.step(254, [&] {
        // A selection whose reading overflows selects device 0 for this line.
        wanted_device = 0;
        wanted_device = static_cast<float>(common::wanted_device_of(selection()));
    });
    if (screen::strings_equal(setup.device_select, "ALL")) device_id = wanted_device;  // 255
}

bool Viewer::accept_frame() const {
    return frame.frame_complete == 1 && frame.time_digits_ok == 1 && device_id == wanted_device;
}

void Viewer::plot_raw_frame() {
    const float x = PLOT_LEFT + x_offset;
    for (int n = 0; n < 6; ++n) {  // 257-297
        draw_colour = CHANNEL_COLOUR[n];
        const int colour = attribute_of(draw_colour);
        const float count = frame.channel_raw[n];
        common::draw_dot(rt_, x, PLOT_BASELINE - count / 16, setup.dot_radius, colour);
        if (setup.channels[n].lsb_trace == 1) {
            float low_byte = static_cast<float>(rounded_or_zero(count) & LSB_MASK);
            rt_.surface.set_pixel(x, PLOT_BASELINE - low_byte, colour);
        }
    }
    draw_colour = common::SWITCH_MARK_COLOUR;  // 299
    if (!(switch_code > 0)) return;            // 300
    common::draw_switch_mark(rt_, x, PLOT_BASELINE + 4 * switch_code, setup.dot_radius);  // 301-302
}

}  // namespace viewer
