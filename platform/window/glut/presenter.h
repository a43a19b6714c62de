// The surface in the window: its attributes in their palette colours, copied from the routine's
// surface only when it changed, kept in a texture where the GL takes one of 640 x 480, else
// drawn with glDrawPixels, which every GL has.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/screen/surface.h"
#include "platform/window/image.h"

namespace window {

class Presenter {
public:
    // With the window's context current. `allow_texture` false keeps to glDrawPixels.
    void start(bool allow_texture);
    // True when the surface changed since the last copy.
    bool stale(const screen::Surface& surface) const {
        return surface.generation() != generation_;
    }
    // Takes the newest picture the routine has handed over, if there is a newer one than the
    // last, and turns it into colours. Never waits for the routine and needs no GL context:
    // a busy routine is asked for a picture and offers it at its next drawing call. True when
    // a new picture was taken.
    bool take(const screen::Surface& surface);
    // The attributes of the last picture taken.
    const screen::Pixels& shown() const { return *shown_; }
    // With the window's context current: the last picture taken, with its top-left corner at
    // (x, y) from the window's top-left, each pixel as a `scale` x `scale` square.
    void draw(int x, int y, int window_height, int scale);

private:
    // The attributes of the picture shown, and the picture being taken; a replay changes a
    // few text rows and dots a frame, so only the rows that differ are turned into colours
    // and handed to the GL.
    std::unique_ptr<screen::Pixels> shown_ = std::make_unique<screen::Pixels>();
    std::unique_ptr<screen::Pixels> incoming_ = std::make_unique<screen::Pixels>();
    std::array<screen::Rgb, screen::ATTRIBUTE_COUNT> palette_{};
    std::array<screen::Rgb, screen::ATTRIBUTE_COUNT> incoming_palette_{};
    uint64_t generation_ = 0;  // the surface's own numbers start at 1
    bool taken_any_ = false;
    Image picture_{screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, BLACK};
    unsigned texture_ = 0;
    // The rows of `picture_` that the texture does not have yet; none while first > last.
    int upload_first_ = screen::SCREEN_HEIGHT;
    int upload_last_ = -1;
};

}  // namespace window
