// The surface as a whole: its mode, clearing, palette and reads.
#include "platform/screen/surface.h"

#include <cassert>

namespace screen {

Surface::Surface(Backend& backend) : backend_(backend) {}

void Surface::clear_and_home() {
    pixels_.fill(0);
    // Pending characters lie under the cleared pixels: they are gone too, and so are the
    // read-outs not formed yet.
    pending_.clear();
    readouts_.drop_all();
    cursor_.row = 1;
    cursor_.column = 1;
    touch();
}

void Surface::set_screen_mode() {
    begin_drawing();
    palette_.reset();
    cursor_.foreground = 15;
    clear_and_home();
}

void Surface::clear_screen() {
    begin_drawing();
    clear_and_home();
}

void Surface::set_palette_entry(int attribute, int64_t value) {
    begin_drawing();
    palette_.set_entry(attribute, value);
    touch();
}

int Surface::pixel(int x, int y) const {
    assert(x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT);
    begin_drawing();
    flush_pixels(x, y, x, y);
    return pixels_[static_cast<size_t>(y) * SCREEN_WIDTH + static_cast<size_t>(x)];
}

Rgb Surface::rgb(int attribute) const {
    begin_drawing();
    return palette_.rgb(attribute);
}

const Pixels& Surface::pixels() const {
    begin_drawing();
    flush_all();
    return pixels_;
}

void Surface::set_deferred_text(bool deferred) {
    begin_drawing();
    flush_all();
    deferred_ = deferred;
}

}  // namespace screen
