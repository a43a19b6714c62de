// Showing an Image, and the surface's pictures, with plain OpenGL 1.0 calls.
#pragma once

#include "platform/window/image.h"

namespace window {

// Draws `image` with its top-left corner at (x, y) of the current window, y counted from the
// window's top, each pixel as a `scale` x `scale` square. The current window's projection must
// be the one that `set_pixel_projection` sets.
void draw_image(const Image& image, int x, int y, int window_height, int scale = 1);
// An orthographic projection in window pixels, origin at the bottom-left, and the pixel-store
// settings that `draw_image` relies on.
void set_pixel_projection(int width, int height);
// Moves the raster position to (x, y) in window pixels, also outside the window, where a plain
// glRasterPos would make it invalid and the drawing would be dropped.
void move_raster_position(int x, int y);

}  // namespace window
