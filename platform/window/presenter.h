// The surface in the window: its attributes in their palette colours, copied from the routine's
// surface only when it changed, kept in a texture where the GL takes one of 640 x 480, else
// drawn with glDrawPixels, which every GL has.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/surface.h"
#include "platform/window/image.h"

namespace window {

class Presenter {
public:
    // With the window's context current. `allow_texture` false keeps to glDrawPixels.
    void start(bool allow_texture);
    bool uses_texture() const { return texture_ != 0; }
    // True when the surface changed since the last copy.
    bool stale(const screen::Surface& surface) const {
        return surface.generation() != generation_;
    }
    // Copies the surface and palette if they changed and hands the colours to the GL.
    void refresh(const screen::Surface& surface);
    // The surface with its top-left corner at (x, y) from the window's top-left, each pixel as
    // a `scale` x `scale` square.
    void draw(int x, int y, int window_height, int scale) const;

private:
    screen::Pixels pixels_{};
    std::array<screen::Rgb, screen::ATTRIBUTE_COUNT> palette_{};
    uint64_t generation_ = 0;  // the surface's own numbers start at 1
    Image picture_{screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, BLACK};
    unsigned texture_ = 0;
};

}  // namespace window
