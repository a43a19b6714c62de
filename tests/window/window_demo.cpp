// A small program drawn with the window layer for the window tests: a known picture, the keys it
// receives printed as their codes, an error message, a palette change, the menu strip and a
// gone window given to the watch, each on a key.
#include <cstdio>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "platform/screen/runtime.h"
#include "platform/window/glut/glut_window.h"
#include "platform/window/glut/watch.h"

namespace {

constexpr double PASS_DELAY = 0.1;
constexpr int MENU_ITEMS = 2;

// "key 97" for a character, "key 0 59" for a key given by its scan code.
std::string key_codes(const std::string& key) {
    std::string codes = "key";
    for (unsigned char c : key) codes += " " + std::to_string(c);
    return codes;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void draw_picture(screen::Runtime& runtime) {
    screen::Surface& surface = runtime.surface;
    surface.set_screen_mode();
    // The programs' start-up entries: 0 pale cream, 14 white, 15 black.
    surface.set_palette_entry(0, 0x333E3F);
    surface.set_palette_entry(14, 0x3F3F3F);
    surface.set_palette_entry(15, 0);
    struct Box {
        int x1, y1, x2, y2, attribute;
    };
    const Box boxes[] = {
        {100, 100, 199, 149, 1}, {300, 100, 399, 149, 4},  {500, 100, 599, 149, 10},
        {100, 200, 199, 249, 14}, {300, 200, 399, 249, 15},
    };
    for (const Box& box : boxes)
        surface.draw_line(box.x1, box.y1, box.x2, box.y2, box.attribute,
                          screen::LineKind::FILLED_BOX);
    surface.set_color(2);
    surface.locate_cursor(1, 1);
    surface.print_string("Window demo");
}

// What a message answered at once gives the watch: a window destroyed, on another connection,
// before the watch's request for it reaches the server.
void watch_gone_window() {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return;
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    XSync(other, False);
    window::watch_window(gone);
    XCloseDisplay(other);
}

void serve_key(screen::Runtime& runtime, const std::string& key) {
    say(key_codes(key));
    runtime.surface.locate_cursor(20, 1);
    runtime.surface.set_color(4);
    runtime.surface.print_string(key_codes(key) + "        ");
    if (key.size() != 1) return;
    switch (key[0]) {
    case 27:
        runtime.end_program();
    case 'p':
        runtime.surface.set_palette_entry(1, 0x00003F);  // blue becomes bright red
        say("palette");
        break;
    case 'e':
        runtime.step(42, [] { throw screen::StepError{screen::FILE_NOT_FOUND}; });
        say("went on");
        break;
    case 'c':
        runtime.critical_error("Critical Error", "Out of memory");
    case 'm':
        window::glut::host().set_menu_bar({"Edit setup file", "Help"});
        say("menu bar");
        break;
    case 'u':
        window::glut::host().set_menu_bar({});
        say("no menu bar");
        break;
    case 't':
        runtime.set_window_title("Window demo retitled");
        say("retitled");
        break;
    case 'r':
        runtime.run_shell_command("CMD /C start KibHelp.htm");
        break;
    case 'x':
        runtime.end_now(3);
    case 'g':
        watch_gone_window();
        say("watched a gone window");
        break;
    }
}

void routine(screen::Runtime& runtime) {
    runtime.set_window_title("Window demo " + runtime.command_line_string());
    draw_picture(runtime);
    say("ready");
    bool highlighted[MENU_ITEMS] = {};
    for (;;) {
        for (int i = 0; i < MENU_ITEMS; ++i) {
            const bool now = window::glut::host().menu_item_highlighted(i);
            if (now != highlighted[i]) say("menu " + std::to_string(i) + (now ? " on" : " off"));
            highlighted[i] = now;
        }
        const std::string key = runtime.read_key_from_buffer();
        if (!key.empty()) serve_key(runtime, key);
        runtime.delay_seconds(PASS_DELAY);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    window::Host& window = window::glut::host();
    if (!arguments.empty() && arguments.front() == "--draw-pixels") {
        window.set_presentation(window::Presentation::DRAW_PIXELS);
        arguments.erase(arguments.begin());
    }
    window.set_command_runner([](const std::string& line) { say("command " + line); });
    return window.run_windowed(std::move(arguments), routine);
}
