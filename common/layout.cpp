// The static screen, panel and dots that Kibplot and Kibraw draw alike.
#include "common/layout.h"

#include <algorithm>
#include <cstring>

#include "platform/screen/text.h"

namespace common {

namespace {

constexpr int LEGEND_ROW = 22;
constexpr int LEFT_ENTRY_COLUMN = 12;
constexpr int RIGHT_ENTRY_COLUMN = 45;
constexpr int LEFT_MARK_X = 78;
constexpr int RIGHT_MARK_X = 342;
constexpr int PANEL_COLUMN = 10;
constexpr int PANEL_CLEAR_WIDTH = 50;
constexpr const char* HOUR_ROW =
    "00    02    04    06    08    10    12    14    16    18    20    22     hrs";

// The middle of a text row: y = 16 x row - 8.
constexpr int row_middle(int row) { return 16 * row - 8; }

}  // namespace

void print_item(screen::Runtime& runtime, int row, int column, std::string_view text) {
    runtime.surface.print_text(row, column, true, text);
}

void print_next_item(screen::Runtime& runtime, std::string_view text) {
    runtime.surface.print_text(0, 0, true, text);
}

ChannelPlaces channel_readout_places(const std::array<std::string_view, CHANNEL_COUNT>& masks) {
    auto place = [&](int n) { return screen::ReadoutPlace(readout_row(n), readout_column(n), masks[n]); };
    return {place(0), place(1), place(2), place(3), place(4), place(5)};
}

void draw_legend_texts(screen::Runtime& runtime, const std::string (&channel_names)[CHANNEL_COUNT]) {
    screen::Surface& s = runtime.surface;
    s.set_color(LABEL_COLOUR);
    print_item(runtime, LEGEND_ROW, 10, "Legend:");
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        s.set_color(CHANNEL_COLOUR[channel]);
        int column = channel < 3 ? LEFT_ENTRY_COLUMN : RIGHT_ENTRY_COLUMN;
        // The label and the name are two items, so a long name moves to the next row alone.
        print_item(runtime, readout_row(channel), column, "Ch " + std::to_string(channel) + " ");
        print_next_item(runtime, channel_names[channel]);
    }
    s.set_color(SWITCH_MARK_COLOUR);
    print_item(runtime, 26, RIGHT_ENTRY_COLUMN, "Switch Error");
}

void draw_legend_marks(screen::Runtime& runtime, double dot_radius) {
    screen::Surface& s = runtime.surface;
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        double x = channel < 3 ? LEFT_MARK_X : RIGHT_MARK_X;
        double y = row_middle(readout_row(channel));
        s.set_pixel(x, y, CHANNEL_COLOUR[channel]);
        s.draw_circle(x, y, dot_radius, CHANNEL_COLOUR[channel]);
    }
    s.set_pixel(RIGHT_MARK_X, row_middle(26), SWITCH_MARK_COLOUR);
    s.draw_circle(RIGHT_MARK_X, row_middle(26), dot_radius, SWITCH_MARK_COLOUR);
}

void draw_chart_frame(screen::Runtime& runtime, int top_grid_y) {
    screen::Surface& s = runtime.surface;
    s.set_color(ESC_HINT_COLOUR);
    print_item(runtime, 30, 70, "Esc to quit");

    const int left = PLOT_LEFT - 2, bottom = PLOT_BASELINE + 20;
    const int right = PLOT_LEFT + PLOT_WIDTH + 8, top = PLOT_BASELINE - 275;
    s.draw_line(left, bottom, right, top, CHART_BOX_COLOUR, screen::LineKind::FILLED_BOX);
    s.draw_line(left, bottom, right, top, SWITCH_MARK_COLOUR, screen::LineKind::BOX);
    // The grid comes after the outline, so it crosses it in its own colour.
    for (int y : {PLOT_BASELINE, PLOT_BASELINE - 64, PLOT_BASELINE - 128, PLOT_BASELINE - 192,
                  top_grid_y})
        s.draw_line(PLOT_LEFT - 5, y, right, y, GRID_COLOUR, screen::LineKind::LINE);
    for (int hour = 0; hour <= 24; ++hour) {
        int x = PLOT_LEFT + 24 * hour;
        s.draw_line(x, PLOT_BASELINE + 21, x, PLOT_BASELINE + 24, SWITCH_MARK_COLOUR,
                    screen::LineKind::LINE);
    }
}

void print_hour_row(screen::Runtime& runtime) {
    runtime.surface.set_color(AXIS_LABEL_COLOUR);
    print_item(runtime, 20, 4, HOUR_ROW);
}

// Each row is cleared, then its label and the line are printed over the blanks: one call.
void show_raw_line(screen::Runtime& runtime, std::string_view frame_line) {
    screen::Surface& s = runtime.surface;
    s.print_text(28, PANEL_COLUMN, true, "Latest frame:");
    s.print_cleared(29, PANEL_COLUMN, PANEL_CLEAR_WIDTH, PANEL_TEXT_COLOUR, "Raw ", frame_line);
    s.set_color(LABEL_COLOUR);
}

void show_hex_line(screen::Runtime& runtime, std::string_view frame_line) {
    runtime.surface.print_cleared(30, PANEL_COLUMN, PANEL_CLEAR_WIDTH, PANEL_TEXT_COLOUR, "Hex ",
                                  frame_line);
}

void show_time(screen::Runtime& runtime, std::string_view frame_line) {
    // "Time " joined with the line's first four characters (fewer for a shorter line), as one
    // text; joined in place rather than in two new strings a line.
    char text[9] = {'T', 'i', 'm', 'e', ' '};
    size_t taken = 4;
    if (frame_line.size() >= 4) {
        std::memcpy(text + 5, frame_line.data(), 4);
    } else {
        taken = frame_line.size();
        std::copy_n(frame_line.data(), taken, text + 5);
    }
    runtime.surface.print_text(26, COUNTER_COLUMN, true, std::string_view(text, 5 + taken));
}

}  // namespace common
