// What a program asks of its window beyond the screen layer's operations: its routine run in
// the window, the menu strip, and what a command line does. A backend implements it (freeglut
// in platform/window/glut/); what does not depend on a toolkit is shared by every backend
// through the exchange between the routine's thread and the window's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/screen/runtime.h"

namespace window {

// How the surface reaches the window: AUTOMATIC takes the fastest way the graphics library
// has; DRAW_PIXELS keeps to the path that needs no extension. Set before run_windowed.
enum class Presentation { AUTOMATIC, DRAW_PIXELS };

class Host {
public:
    virtual ~Host() = default;

    // Opens the window, runs `routine` on its own thread (started before the window appears) and
    // the window's loop on this one, and ends the process with the exit code that the routine
    // ended with; it does not return. `arguments` are the program's own, without its name; they
    // are never read as options of the toolkit. Closing the window, or its destruction by another
    // client, ends the process at once with code 0, wherever the routine is; a lost connection to
    // the display ends it with code 1.
    virtual int run_windowed(std::vector<std::string> arguments,
                             const std::function<void(screen::Runtime&)>& routine) = 0;

    // The menu strip above the surface, one item per name; no names, no strip. The window grows
    // by the strip's height and the surface stays 1:1 below it. Callable from any thread, also
    // before run_windowed.
    virtual void set_menu_bar(std::vector<std::string> item_names);
    // True while the mouse button holds item `index` of the strip. The window's thread sets and
    // clears the highlight; the routine only polls it.
    virtual bool menu_item_highlighted(int index);
    // The window's caption as the routine last set it: what a look-up by caption finds.
    virtual std::string window_title();
    // What the backend's run_command does with a command line; by default nothing.
    virtual void set_command_runner(std::function<void(const std::string&)> runner);
    virtual void set_presentation(Presentation presentation);
};

}  // namespace window
