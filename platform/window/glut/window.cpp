// The window: freeglut's loop and callbacks on the main thread, the routine on its own thread,
// and the backend through which the routine reaches the window.
#include "platform/window/glut/glut_window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <thread>

#include "platform/screen/errors.h"
#include "platform/window/dialog.h"
#include "platform/window/exchange.h"
#include "platform/window/glut/keys.h"
#include "platform/window/menu_bar.h"
#include "platform/window/glut/gl_image.h"
#include "platform/window/glut/presenter.h"
#include "platform/window/glut/watch.h"
#include "platform/window/glut/x_errors.h"

namespace window {

namespace {

// About 60 frames a second while the surface changes. Each tick is a wake-up of this thread,
// and 60 of them a second cost nearly 1% of a CPU on a virtual machine, so once nothing has
// changed for a second the ticks slow down; the first change after that is shown within
// IDLE_TICK_MILLISECONDS, the next ones at the full rate again.
constexpr unsigned FRAME_MILLISECONDS = 16;
constexpr unsigned IDLE_TICK_MILLISECONDS = 100;
constexpr int TICKS_BEFORE_IDLE = 60;
// Longer than any program runs; keeps the conversion to the clock's ticks from overflowing.
constexpr double LONGEST_WAIT_SECONDS = 1e9;

class WindowBackend : public screen::Backend {
public:
    void attach(screen::Keyboard& keyboard) { keyboard_ = &keyboard; }

    void set_title(const std::string& title) override { exchange().set_title(title); }
    void wait(double seconds) override {
        // A closed window ends the process from the window's thread, so a plain sleep will do.
        if (!(seconds > 0)) return;
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::min(seconds, LONGEST_WAIT_SECONDS)));
    }
    bool show_message(screen::MessageKind kind, const std::string& caption,
                      const std::string& text) override {
        return exchange().ask({kind, caption, text});
    }
    void wait_for_key() override {
        while (!keyboard_->wait_for_key(LONGEST_WAIT_SECONDS)) {
        }
    }
    void run_command(const std::string& command_line) override {
        exchange().run_command(command_line);
    }
    // Unwinds the routine's thread; the window's thread then ends the loop with the code.
    [[noreturn]] void end_process(int exit_code) override { throw screen::ProgramEnded{exit_code}; }

private:
    screen::Keyboard* keyboard_ = nullptr;
};

// What only the window's thread touches.
struct WindowState {
    screen::Runtime* runtime = nullptr;
    Presenter presenter;
    int main_window = 0;
    int width = screen::SCREEN_WIDTH;
    int height = screen::SCREEN_HEIGHT;
    bool full_screen = false;

    MenuBar menu_bar;
    Image strip;
    int highlighted = -1;
    bool button_held = false;  // pressed on an item and not yet released

    int quiet_ticks = 0;  // ticks in a row that found nothing to do

    std::optional<MessageDialog> dialog;
    Image dialog_picture;
    int dialog_window = 0;
};

// The X windows that another client may destroy, for the watch's thread and the error handler:
// the program's window, and the message's while it waits for its answer (0 when none does),
// which the window's thread sets and clears with the dialog.
std::atomic<unsigned long> main_x_window{0};
Display* main_display = nullptr;  // freeglut's connection, set with main_x_window
std::atomic<unsigned long> waiting_dialog{0};
// The message window last found destroyed from outside; the window's thread answers for it.
std::atomic<unsigned long> destroyed_dialog{0};

WindowState& state() {
    static WindowState the_state;
    return the_state;
}

// Ends the process at once, wherever the routine is. Files go with the process; what the
// program printed is flushed first. Taking the window and the GL down piece by piece would only
// delay the end, by a few hundred milliseconds on a busy machine.
[[noreturn]] void end_at_once(int exit_code = 0) {
    std::fflush(nullptr);
    _exit(exit_code);
}

// The window is closed, by the window manager or by another client: the routine's own code if
// it has ended already, else 0.
[[noreturn]] void end_as_closed() {
    end_at_once(exchange().finished() ? exchange().exit_code() : 0);
}

// From the watch's thread, or from inside an X call on any thread: it touches only atomics, and
// makes a request only on a connection other than the one that reported the window gone.
void window_gone(Display* connection, unsigned long x_window) {
    if (x_window == 0) return;
    if (x_window == main_x_window.load()) {
        // Killing the program's client destroys its windows too, and the watch may see that
        // first. A round trip on freeglut's connection tells the two apart: a lost connection
        // ends the program as lost, with its own code and line.
        if (connection != main_display) XSync(main_display, False);
        end_as_closed();
    }
    // A message window that no longer waits was destroyed by its answer; one that waits was
    // destroyed by another client.
    if (x_window == waiting_dialog.load()) destroyed_dialog.store(x_window);
}

void redisplay_main() {
    if (state().main_window == 0) return;  // not made yet: its first frame draws all
    glutPostWindowRedisplay(state().main_window);
}

int windowed_height() { return screen::SCREEN_HEIGHT + state().menu_bar.height(); }

void set_highlight(int item) {
    WindowState& s = state();
    if (item == s.highlighted && s.strip.width() != 0) return;
    s.highlighted = item;
    exchange().highlighted.store(item, std::memory_order_relaxed);
    s.strip = s.menu_bar.render(screen::SCREEN_WIDTH, item);
    redisplay_main();
}

void apply_menu_bar(std::vector<std::string> names) {
    WindowState& s = state();
    s.menu_bar.set_items(std::move(names));
    s.button_held = false;
    s.strip = {};  // so that set_highlight draws the new items even when nothing was highlighted
    set_highlight(-1);
    if (!s.full_screen) {
        glutSetWindow(s.main_window);
        glutReshapeWindow(screen::SCREEN_WIDTH, windowed_height());
    }
}

void toggle_full_screen() {
    WindowState& s = state();
    glutSetWindow(s.main_window);
    s.button_held = false;
    set_highlight(-1);
    if (!s.full_screen) {
        glutFullScreen();
    } else {
        glutLeaveFullScreen();
        // The strip may have come or gone meanwhile.
        glutReshapeWindow(screen::SCREEN_WIDTH, windowed_height());
    }
    s.full_screen = !s.full_screen;
    glutPostRedisplay();
}

// --- The message dialog ---

bool resumed_by_key();

void finish_dialog(bool answer) {
    WindowState& s = state();
    const int window = s.dialog_window;
    waiting_dialog.store(0);
    s.dialog.reset();
    s.dialog_window = 0;
    if (window != 0) glutDestroyWindow(window);
    exchange().answer(answer);
}

void dialog_key(unsigned char key) {
    if (std::optional<bool> answer = state().dialog->key(key)) finish_dialog(*answer);
}

void display_dialog() {
    WindowState& s = state();
    const int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
    set_pixel_projection(width, height);
    glClearColor(LIGHT_GREY.r / 255.0f, LIGHT_GREY.g / 255.0f, LIGHT_GREY.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_image(s.dialog_picture, 0, 0, height);
    glutSwapBuffers();
}

void keyboard_dialog(unsigned char key, int, int) {
    if (resumed_by_key()) return;
    if (state().dialog) dialog_key(key);
}

void mouse_dialog(int button, int button_state, int x, int y) {
    WindowState& s = state();
    if (button != GLUT_LEFT_BUTTON || !s.dialog) return;
    if (button_state == GLUT_DOWN) {
        s.dialog->press(x, y);
    } else if (std::optional<bool> answer = s.dialog->release(x, y)) {
        finish_dialog(*answer);
        return;
    }
    s.dialog_picture = s.dialog->render();
    glutPostRedisplay();
}

// Called as freeglut takes the window down: after the window manager closed it, or after
// finish_dialog asked for it, when the dialog is already answered.
void close_dialog() {
    WindowState& s = state();
    if (!s.dialog || glutGetWindow() != s.dialog_window) return;
    const bool answer = s.dialog->closed_answer();
    waiting_dialog.store(0);
    s.dialog_window = 0;  // freeglut destroys it itself
    s.dialog.reset();
    exchange().answer(answer);
}

void open_dialog(const MessageRequest& message) {
    WindowState& s = state();
    s.dialog.emplace(message.kind, message.text);
    s.dialog_picture = s.dialog->render();
    const int width = s.dialog->width(), height = s.dialog->height();
    // Centred on the program's window.
    glutSetWindow(s.main_window);
    const int x = glutGet(GLUT_WINDOW_X) + (s.width - width) / 2;
    const int y = glutGet(GLUT_WINDOW_Y) + (s.height - height) / 2;
    glutInitWindowPosition(std::max(x, 0), std::max(y, 0));
    glutInitWindowSize(width, height);
    s.dialog_window = glutCreateWindow(message.caption.c_str());
    glutInitWindowPosition(-1, -1);
    glutDisplayFunc(display_dialog);
    glutKeyboardFunc(keyboard_dialog);
    glutMouseFunc(mouse_dialog);
    glutCloseFunc(close_dialog);
    const unsigned long x_window = glXGetCurrentDrawable();
    waiting_dialog.store(x_window);
    // Break ends the program also while a message holds the keyboard, and the message's
    // destruction by another client is seen.
    watch_window(x_window);
}

// A message window destroyed by another client can no longer be answered: it is taken as
// closed. freeglut still holds it, and its requests for it now fail harmlessly.
void answer_destroyed_dialog() {
    WindowState& s = state();
    const unsigned long waiting = waiting_dialog.load();
    if (s.dialog && waiting != 0 && destroyed_dialog.load() == waiting)
        finish_dialog(s.dialog->closed_answer());
}

// --- The program's window ---

void display_main() {
    WindowState& s = state();
    set_pixel_projection(s.width, s.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (s.full_screen) {
        // The largest whole scale that fits, centred on black.
        const int scale = std::max(
            1, std::min(s.width / screen::SCREEN_WIDTH, s.height / screen::SCREEN_HEIGHT));
        s.presenter.draw((s.width - screen::SCREEN_WIDTH * scale) / 2,
                         (s.height - screen::SCREEN_HEIGHT * scale) / 2, s.height, scale);
    } else {
        if (!s.menu_bar.empty()) draw_image(s.strip, 0, 0, s.height);
        s.presenter.draw(0, s.menu_bar.height(), s.height, 1);
    }
    glutSwapBuffers();
}

void reshape_main(int width, int height) {
    state().width = width;
    state().height = height;
}

// The key after Pause lets the routine go on, and goes no further: not into the keyboard
// buffer, where Esc typed to go on would end the program, nor to a message. Pause itself
// never reaches freeglut's callbacks.
bool resumed_by_key() {
    screen::Runtime& runtime = *state().runtime;
    if (!runtime.suspended()) return false;
    runtime.resume();
    return true;
}

void keyboard_main(unsigned char key, int, int) {
    WindowState& s = state();
    if (key == ENTER && (glutGetModifiers() & GLUT_ACTIVE_ALT)) {
        toggle_full_screen();
        return;
    }
    if (resumed_by_key()) return;
    // A message is modal: what is typed meanwhile answers it and never reaches the buffer.
    if (s.dialog) {
        dialog_key(key);
        return;
    }
    s.runtime->keyboard.push(character_key(key));
}

void special_main(int key, int, int) {
    WindowState& s = state();
    std::string form = special_key(key);
    // Shift, Ctrl and the like alone are no key: Ctrl is held for Break.
    if (form.empty() || resumed_by_key() || s.dialog) return;
    s.runtime->keyboard.push(std::move(form));
}

void mouse_main(int button, int button_state, int x, int y) {
    WindowState& s = state();
    if (button != GLUT_LEFT_BUTTON) return;
    if (button_state == GLUT_DOWN) {
        if (s.dialog || s.full_screen) return;
        // As on a menu bar: only a press on an item starts tracking the mouse.
        const int item = s.menu_bar.item_at(x, y);
        s.button_held = item >= 0;
        set_highlight(item);
    } else if (s.button_held) {
        s.button_held = false;
        set_highlight(-1);
    }
}

void motion_main(int x, int y) {
    WindowState& s = state();
    if (s.button_held) set_highlight(s.menu_bar.item_at(x, y));
}

// Called when the window manager closes the window.
void close_main() { end_as_closed(); }

void tick(int) {
    WindowState& s = state();
    Exchange& x = exchange();
    if (x.finished()) end_at_once(x.exit_code());  // the routine has closed its files
    answer_destroyed_dialog();
    bool changed = false;
    // Idle ticks make no freeglut call but the next timer: making a window current costs more
    // than all the rest of the tick.
    if (std::optional<std::string> title = x.take_title()) {
        glutSetWindow(s.main_window);
        glutSetWindowTitle(title->c_str());
        changed = true;
    }
    if (std::optional<std::vector<std::string>> names = x.take_menu_bar()) {
        apply_menu_bar(std::move(*names));
        changed = true;
    }
    if (!s.dialog)
        if (std::optional<MessageRequest> message = x.take_message()) {
            open_dialog(*message);
            changed = true;
        }
    // Only a new picture costs a frame; a routine that keeps the surface is asked for one and
    // offers it before the next tick.
    const bool stale = s.presenter.stale(s.runtime->surface);
    if (stale && s.presenter.take(s.runtime->surface)) redisplay_main();
    s.quiet_ticks = changed || stale ? 0 : std::min(s.quiet_ticks + 1, TICKS_BEFORE_IDLE);
    glutTimerFunc(s.quiet_ticks < TICKS_BEFORE_IDLE ? FRAME_MILLISECONDS : IDLE_TICK_MILLISECONDS,
                  tick, 0);
}

void create_main_window() {
    WindowState& s = state();
    Exchange& x = exchange();
    if (std::optional<std::vector<std::string>> names = x.take_menu_bar())
        s.menu_bar.set_items(std::move(*names));
    s.width = screen::SCREEN_WIDTH;
    s.height = windowed_height();
    set_highlight(-1);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(s.width, s.height);
    const std::string title = x.take_title().value_or("");
    s.main_window = glutCreateWindow(title.c_str());
    main_display = glXGetCurrentDisplay();
    note_glx_errors(main_display);
    main_x_window.store(glXGetCurrentDrawable());
    watch_window(main_x_window.load());
    s.presenter.start(x.presentation() == Presentation::AUTOMATIC);
    glutDisplayFunc(display_main);
    glutReshapeFunc(reshape_main);
    glutKeyboardFunc(keyboard_main);
    glutSpecialFunc(special_main);
    glutMouseFunc(mouse_main);
    glutMotionFunc(motion_main);
    glutCloseFunc(close_main);
}

void freeglut_failed(const char* format, va_list arguments) {
    char what[256];
    const int prefix = std::snprintf(what, sizeof what, "freeglut: ");
    std::vsnprintf(what + prefix, sizeof what - prefix, format, arguments);
    fail(what);
}

// Said once, on standard error, as the presenter says its fallback: without the watch, Pause
// and Break do nothing, and nothing tells the program that another client destroyed a window.
void say_unwatched() {
    std::fprintf(stderr,
                 "%s: the display cannot be opened a second time; Pause, Ctrl+Break and a window "
                 "destroyed by another program are not noticed\n",
                 program_invocation_short_name);
}

class GlutHost : public Host {
public:
    int run_windowed(std::vector<std::string> arguments,
                     const std::function<void(screen::Runtime&)>& routine) override;
};

}  // namespace

int GlutHost::run_windowed(std::vector<std::string> arguments,
                           const std::function<void(screen::Runtime&)>& routine) {
    // freeglut sees only the program's name: the arguments are the program's, never X options.
    int argc = 1;
    char* argv[] = {program_invocation_short_name, nullptr};
    // The watch uses a connection of its own from its own thread, and the window's thread adds
    // windows to it.
    XInitThreads();
    glutInit(&argc, argv);
    // From here on, what ends the process on an X error or on freeglut's own ends it at once
    // with a line on standard error, never through exit(), which would run the process's end
    // while the routine and the watch still work.
    handle_x_errors(window_gone);
    glutInitErrorFunc(freeglut_failed);
    // Each window's closing is handled here: the program's ends the process, a dialog's answers.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);

    WindowBackend backend;
    screen::Runtime runtime(backend, std::move(arguments));
    backend.attach(runtime.keyboard);
    state().runtime = &runtime;

    std::thread routine_thread([&] {
        int exit_code = 0;
        try {
            routine(runtime);
        } catch (const screen::ProgramEnded& ended) {
            exit_code = ended.exit_code;
        }
        // The last picture stays for the window's last frames.
        runtime.surface.hand_over();
        exchange().finish(exit_code);
    });

    screen::Runtime* watched = &runtime;
    if (!start_watch({[watched] { watched->suspend(); }, [] { end_at_once(); }, window_gone}))
        say_unwatched();
    create_main_window();
    glutTimerFunc(FRAME_MILLISECONDS, tick, 0);
    glutMainLoop();
    // freeglut leaves its loop only once it holds no window any more: the program's is gone.
    end_as_closed();
}

namespace glut {

Host& host() {
    static GlutHost the_host;
    return the_host;
}

}  // namespace glut

}  // namespace window
