// The screen layer shown in a real window: freeglut's loop on the main thread, the program's
// routine on a thread of its own, the surface presented about 60 times a second when it changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/screen/runtime.h"

namespace window {

// Opens the window, runs `routine` on its own thread (started before the window appears) and
// freeglut's loop on this one, and returns the exit code that the routine ended with.
// `arguments` are the program's own, without its name; they are never read as X options.
// Closing the window ends the process at once with code 0, wherever the routine is.
int run_windowed(std::vector<std::string> arguments,
                 const std::function<void(screen::Runtime&)>& routine);

// The menu strip above the surface, one item per name; no names, no strip. The window grows
// by the strip's height and the surface stays 1:1 below it. Callable from any thread, also
// before run_windowed.
void set_menu_bar(std::vector<std::string> item_names);
// True while the mouse button holds item `index` of the strip. The window's thread sets and
// clears the highlight; the routine only polls it.
bool menu_item_highlighted(int index);

// The window's caption as the routine last set it: what a look-up by caption finds.
std::string window_title();

// What the backend's run_command does with a command line; by default nothing.
void set_command_runner(std::function<void(const std::string&)> runner);

// How the surface reaches the window: AUTOMATIC takes a texture where the GL has what that
// needs; DRAW_PIXELS keeps to the path that needs no extension. Set before run_windowed.
enum class Presentation { AUTOMATIC, DRAW_PIXELS };
void set_presentation(Presentation presentation);

}  // namespace window
