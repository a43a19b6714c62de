// Kibraw's routine: start-up, the main loop with its reloads, and the per-line steps that
// decode, show and plot the raw counts of one device or of all.
#pragma once

#include <string>

#include "common/frame_line.h"
#include "platform/screen/runtime.h"

namespace viewer {

constexpr const char* WINDOW_TITLE = "Kibraw V0.00 03/07/16";
constexpr const char* SETUP_FILE_NAME = "Kibraw.set";
constexpr float RELOAD_PERIOD = 100;
constexpr float PASS_DELAY = 0.1f;

struct ViewerChannelSetup {
    std::string channel_name;
    float lsb_trace = 0;  // 1 switches the low-byte trace on
};

// The settings of "Kibraw.set" as last read: empty texts and zeros until read once.
struct ViewerSetupFile {
    std::string device_select;
    float dot_radius = 0;
    ViewerChannelSetup channels[common::CHANNEL_COUNT];
};

// The fields of the last decoded line, every number a single-precision float.
struct RawFrame {
    std::string kind_marker;
    float frame_kind = 0;
    float time_digits_ok = 0;
    float seq = 0;
    float dev_sw = 0;
    float channel_raw[common::CHANNEL_COUNT] = {};
    std::string end_marker;
    float frame_complete = 0;
};

// The low byte (AND 255) of a count rounded to the nearest whole number, ties to even, as a
// 64-bit two's-complement integer; 0 for a count beyond that range, an infinity or NaN.
int64_t count_low_byte(float count);

class Viewer {
public:
    explicit Viewer(screen::Runtime& runtime);

    [[noreturn]] void run_viewer();
    void start_up();
    void run_pass();
    void reload();

    void read_viewer_setup_file();
    void draw_viewer_static_screen();
    void replay_frame_log();
    // Reads the device selection from the settings as they stand, as a replay does at its start;
    // the per-line steps apply it to every line.
    void select_devices();
    void process_line();
    void show_raw_line();
    void decode_raw_frame();
    void show_raw_readouts();
    void place_raw_frame();
    bool accept_frame() const;
    void plot_raw_frame();

    // The routine's variables.
    float reload_counter = 0;
    std::string frame_line;
    std::string pressed_key;
    ViewerSetupFile setup;
    RawFrame frame;
    float x_offset = 0;
    float device_id = 0;
    float switch_code = 0;
    float wanted_device = 0;
    float draw_colour = 0;

private:
    void read_fields(int kind);
    // The device selection as the replay read it at its start.
    common::DeviceSelection selection_;

    screen::Runtime& rt_;
};

}  // namespace viewer
