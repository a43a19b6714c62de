// Kibplot's routine: start-up, the main loop with its reloads, and the per-line steps that
// decode, calibrate, show and plot each FrameLog line of the selected device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/frame_line.h"
#include "platform/screen/runtime.h"

namespace plotter {

constexpr const char* WINDOW_TITLE = "Kibplot V0.02 29/06/16";
constexpr const char* SETUP_FILE_NAME = "Kibplot.set";
constexpr int32_t RELOAD_PERIOD = 100;
constexpr double STARTUP_DELAY = 1.0;
constexpr double PASS_DELAY = 0.1;

struct ChannelSetup {
    std::string channel_name;
    double channel_scale = 0;
    int32_t channel_offset = 0;
};

// The settings of "Kibplot.set" as last read. There are no defaults: empty texts and zeros
// until an item has been read once.
struct SetupFile {
    std::string data_dir;
    std::string data_file_name;
    std::string device_select;
    int32_t dot_radius = 0;
    std::string current_mode;
    ChannelSetup channels[common::CHANNEL_COUNT];
};

// The fields of the last decoded line; they survive lines of kind 0 and reloads.
struct Frame {
    std::string kind_marker;
    int32_t frame_kind = 0;
    int32_t time_digits_ok = 0;
    int32_t seq = 0;
    int32_t dev_sw = 0;
    int32_t channel_value[common::CHANNEL_COUNT] = {};
    std::string end_marker;
    int32_t frame_complete = 0;
};

// What the menu contributes to the routine: built once at start-up, polled in every pass.
struct MenuHooks {
    std::function<void()> bind_menu_functions;
    std::function<void()> build_menu_bar;
    std::function<void()> poll_menu_items;
};

int32_t calibrate_channel(int32_t raw, int32_t channel_offset, double channel_scale);
int32_t differential_current(int32_t value0, int32_t offset0, double scale0, int32_t raw3,
                             int32_t offset3, double scale3);

class Plotter {
public:
    explicit Plotter(screen::Runtime& runtime, MenuHooks menu = {});

    // Start-up and the main loop; ends only through the end of the program.
    [[noreturn]] void run_plotter();
    void start_up();
    // One pass of the main loop.
    void run_pass();
    // The reload of one pass: settings, static screen, counter reset, replay.
    void reload();

    void read_setup_file();
    void draw_static_screen();
    void replay_frame_log();
    // Reads the device selection from the settings as they stand, as a replay does at its start;
    // the per-line steps apply it to every line.
    void select_devices();
    // The per-line steps, in the order the replay runs them.
    void process_line();
    void show_raw_line();
    void decode_frame();
    void show_frame_readouts();
    void place_frame();
    bool accept_frame() const;
    void plot_frame();

    // The routine's variables.
    int32_t reload_counter = 0;
    std::string frame_line;
    std::string pressed_key;
    SetupFile setup;
    Frame frame;
    int32_t x_offset = 0;
    int32_t device_id = 0;
    int32_t switch_code = 0;
    int32_t wanted_device = 0;
    int32_t draw_colour = 0;

private:
    void read_fields(int kind);
    // The device selection as the replay read it at its start.
    common::DeviceSelection selection_;

    screen::Runtime& rt_;
    MenuHooks menu_;
};

}  // namespace plotter
