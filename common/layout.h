// What both programs draw alike: the chart geometry and colours, the legend, the chart frame,
// the hour row, the latest-frame panel's places and the dots with their rings.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/frame_line.h"
#include "platform/screen/masked.h"
#include "platform/screen/runtime.h"
#include "platform/screen/surface.h"

namespace common {

constexpr int PLOT_LEFT = 35;
constexpr int PLOT_WIDTH = 570;
constexpr int PLOT_BASELINE = 280;

constexpr int CHANNEL_COLOUR[CHANNEL_COUNT] = {2, 12, 7, 13, 1, 3};
constexpr int LABEL_COLOUR = 4;
constexpr int SWITCH_MARK_COLOUR = 8;
constexpr int ESC_HINT_COLOUR = 6;
constexpr int GRID_COLOUR = 7;
constexpr int CHART_BOX_COLOUR = 14;
constexpr int AXIS_LABEL_COLOUR = 15;
// The panel's raw and hex lines and the Seq, Dev, Sw and Time read-outs share channel 2's colour.
constexpr int PANEL_TEXT_COLOUR = CHANNEL_COLOUR[2];

// Kibplot's top grid line lies one pixel lower than Kibraw's, which marks the count 0x1000.
constexpr int KIBPLOT_TOP_GRID_Y = PLOT_BASELINE - 255;
constexpr int KIBRAW_TOP_GRID_Y = PLOT_BASELINE - 256;

// Places a text and prints it as one item: it starts a new row first when it does not fit.
void print_item(screen::Runtime& runtime, int row, int column, std::string_view text);
// Prints a further item at the cursor, with its own fit test.
void print_next_item(screen::Runtime& runtime, std::string_view text);

// The legend heading, the six channel entries and "Switch Error"; the colour stays 8.
void draw_legend_texts(screen::Runtime& runtime, const std::string (&channel_names)[CHANNEL_COUNT]);
// The seven legend marks: a centre pixel and one ring of `dot_radius`.
void draw_legend_marks(screen::Runtime& runtime, double dot_radius);
// "Esc to quit", the filled chart box, its outline, the five grid lines and the 25 hour ticks.
void draw_chart_frame(screen::Runtime& runtime, int top_grid_y);
// Colour 15, then the hour row below the chart; 15 stays the current colour.
void print_hour_row(screen::Runtime& runtime);

// The first half of the panel for a line just read: "Latest frame:" in the colour then
// current, then "Raw " and the line on row 29, cleared first. Leaves LABEL_COLOUR current.
void show_raw_line(screen::Runtime& runtime, std::string_view frame_line);
// "Hex " and the line after unshifting on row 30, cleared first; leaves colour 7 current.
void show_hex_line(screen::Runtime& runtime, std::string_view frame_line);
// "Time " and the line's first four characters at row 26, column 69.
void show_time(screen::Runtime& runtime, std::string_view frame_line);

// Where the read-outs stand: channels 0 to 2 at column 28 of rows 23 to 25, channels 3 to 5 at
// column 61; Seq, Dev and Sw at column 69 of rows 23 to 25.
constexpr int readout_row(int channel) { return 23 + channel % 3; }
constexpr int readout_column(int channel) { return channel < 3 ? 28 : 61; }
constexpr int SEQ_ROW = 23, DEV_ROW = 24, SW_ROW = 25, COUNTER_COLUMN = 69;
// The six channel read-outs' places, each with its mask.
using ChannelPlaces = std::array<screen::ReadoutPlace, CHANNEL_COUNT>;
ChannelPlaces channel_readout_places(const std::array<std::string_view, CHANNEL_COUNT>& masks);
// Their places and masks, settled once for every line of every replay.
inline const screen::ReadoutPlace& seq_place() {
    static const screen::ReadoutPlace place(SEQ_ROW, COUNTER_COLUMN, "Seq  #### ");
    return place;
}
inline const screen::ReadoutPlace& dev_place() {
    static const screen::ReadoutPlace place(DEV_ROW, COUNTER_COLUMN, "Dev  ####");
    return place;
}
inline const screen::ReadoutPlace& sw_place() {
    static const screen::ReadoutPlace place(SW_ROW, COUNTER_COLUMN, "Sw   ####");
    return place;
}

// What a plotted frame draws in its column, dot by dot, with the settings' dot radius.
using PlotColumn = screen::Surface::PlotColumn;

}  // namespace common
