// The CPU side of the strip and dialog pictures, and their trip to the window.
#include "platform/window/image.h"

#include <GL/glew.h>

#include <algorithm>

#include "platform/screen/constants.h"
#include "platform/screen/font.h"

namespace window {

Image::Image(int width, int height, Texel fill)
    : width_(width), height_(height), texels_(static_cast<size_t>(width) * height, fill) {}

void Image::fill_rect(int x, int y, int width, int height, Texel colour) {
    const int x1 = std::max(x, 0), x2 = std::min(x + width, width_);
    const int y1 = std::max(y, 0), y2 = std::min(y + height, height_);
    for (int row = y1; row < y2; ++row)
        std::fill(texels_.begin() + row * width_ + x1, texels_.begin() + row * width_ + x2, colour);
}

void Image::frame_rect(int x, int y, int width, int height, int thickness, Texel colour) {
    fill_rect(x, y, width, thickness, colour);
    fill_rect(x, y + height - thickness, width, thickness, colour);
    fill_rect(x, y, thickness, height, colour);
    fill_rect(x + width - thickness, y, thickness, height, colour);
}

void Image::draw_text(int x, int y, std::string_view text, Texel colour) {
    for (unsigned char code : text) {
        const uint8_t* glyph = screen::FONT_GLYPHS[code];
        for (int row = 0; row < screen::CELL_HEIGHT; ++row) {
            const int py = y + row;
            if (py < 0 || py >= height_) continue;
            for (int column = 0; column < screen::CELL_WIDTH; ++column) {
                const int px = x + column;
                if (px < 0 || px >= width_ || !(glyph[row] & (0x80 >> column))) continue;
                texels_[static_cast<size_t>(py) * width_ + px] = colour;
            }
        }
        x += screen::CELL_WIDTH;
    }
}

void set_pixel_projection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void move_raster_position(int x, int y) {
    // The origin is always inside the window; a zero-sized bitmap then moves the position by
    // any amount and leaves it valid.
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, static_cast<GLfloat>(x), static_cast<GLfloat>(y), nullptr);
}

void draw_image(const Image& image, int x, int y, int window_height, int scale) {
    if (image.width() == 0 || image.height() == 0) return;
    // The picture's rows go from the top down: start at its top edge and zoom downwards.
    move_raster_position(x, window_height - y);
    glPixelZoom(static_cast<GLfloat>(scale), -static_cast<GLfloat>(scale));
    glDrawPixels(image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glPixelZoom(1, 1);
}

}  // namespace window
