// Expanding the attributes to colours and putting them on the window.
#include "platform/window/glut/presenter.h"

#include <GL/glew.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/window/glut/gl_image.h"

namespace window {

namespace {

// Said once, on standard error: a user whose window is slow or blank has something to go on.
void say_fallback(const char* why) {
    // program_invocation_short_name is the GNU C library's short program name, so the line reads
    // like other command-line diagnostics.
    std::fprintf(stderr, "%s: %s; the window is drawn with glDrawPixels instead of a texture\n",
                 program_invocation_short_name, why);
}

}  // namespace

void Presenter::start(bool allow_texture) {
    // Every early return leaves texture_ at 0, which makes draw use glDrawPixels.
    if (!allow_texture) return;  // asked for: nothing to report
    // glewInit fails on a GL it cannot read; glDrawPixels, from OpenGL 1.0, needs nothing of it.
    if (const GLenum failed = glewInit(); failed != GLEW_OK) {
        const std::string why = std::string("GLEW could not start (") +
                                reinterpret_cast<const char*>(glewGetErrorString(failed)) + ")";
        say_fallback(why.c_str());
        return;
    }
    // 640 x 480 is not a power of two, so the texture needs OpenGL 2.0 or the non-power-of-two
    // extension.
    if (!GLEW_VERSION_2_0 && !GLEW_ARB_texture_non_power_of_two) {
        say_fallback("the GL has no textures of 640 x 480");
        return;
    }
    // Drains errors left by earlier calls, so the check after glTexImage2D reports only the errors
    // from making this texture.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Whole pixels only: each surface pixel stays one colour at any whole scale.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Fills the whole texture from picture_ as it stands: black before any take, or the colours
    // already taken.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, picture_.data());
    if (const GLenum failed = glGetError(); failed != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        char why[64];
        std::snprintf(why, sizeof why, "the texture could not be made (GL error 0x%X)", failed);
        say_fallback(why);
        return;
    }
    texture_ = texture;
}

bool Presenter::take(const screen::Surface& surface) {
    // No newer picture means nothing changes, and picture_ and the upload range stay as they are.
    if (!surface.take_picture(incoming_, incoming_palette_, generation_)) return false;
    // Every row is converted on the first picture and whenever the palette changes, because an
    // unchanged attribute may then need a new colour.
    const bool all = !taken_any_ || incoming_palette_ != palette_;
    taken_any_ = true;
    palette_ = incoming_palette_;
    std::array<Texel, screen::ATTRIBUTE_COUNT> colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = {palette_[i].r, palette_[i].g, palette_[i].b, 255};
    constexpr size_t WIDTH = screen::SCREEN_WIDTH;
    for (int y = 0; y < screen::SCREEN_HEIGHT; ++y) {
        const uint8_t* in = incoming_->data() + static_cast<size_t>(y) * WIDTH;
        if (!all && std::memcmp(in, shown_->data() + static_cast<size_t>(y) * WIDTH, WIDTH) == 0)
            continue;
        Texel* out = picture_.data() + static_cast<size_t>(y) * WIDTH;
        // Masking the attribute with ATTRIBUTE_COUNT - 1 keeps the index inside colours when
        // ATTRIBUTE_COUNT is a power of two.
        for (size_t x = 0; x < WIDTH; ++x) out[x] = colours[in[x] & (screen::ATTRIBUTE_COUNT - 1)];
        // The range only widens, so the rows between changed rows are uploaded too. For example,
        // changes on rows 10 and 200 upload rows 10 to 200.
        upload_first_ = std::min(upload_first_, y);
        upload_last_ = std::max(upload_last_, y);
    }
    // shown_ now holds the new attributes. The old buffer becomes incoming_ and is overwritten by
    // the next take.
    std::swap(shown_, incoming_);
    return true;
}

void Presenter::draw(int x, int y, int window_height, int scale) {
    if (texture_ == 0) {
        // Without a texture, picture_ is drawn whole each time, and the upload range is not used.
        draw_image(picture_, x, y, window_height, scale);
        return;
    }
    // Uploads only the rows taken since the last draw, then empties the range again with first >
    // last.
    if (upload_first_ <= upload_last_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, upload_first_, screen::SCREEN_WIDTH,
                        upload_last_ - upload_first_ + 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        picture_.data() + static_cast<size_t>(upload_first_) * screen::SCREEN_WIDTH);
        upload_first_ = screen::SCREEN_HEIGHT;
        upload_last_ = -1;
    }
    const int left = x, right = x + screen::SCREEN_WIDTH * scale;
    // Converts from y counted from the top to GL's bottom-left origin. For example, with
    // window_height 960, y 0 and scale 2, top is 960 and bottom is 0.
    const int top = window_height - y, bottom = top - screen::SCREEN_HEIGHT * scale;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glEnable(GL_TEXTURE_2D);
    // REPLACE takes each texel's colour as it is, whatever the current GL colour is.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The texture's first row is the surface's top row.
    glBegin(GL_QUADS);
    glTexCoord2i(0, 0);
    glVertex2i(left, top);
    glTexCoord2i(1, 0);
    glVertex2i(right, top);
    glTexCoord2i(1, 1);
    glVertex2i(right, bottom);
    glTexCoord2i(0, 1);
    glVertex2i(left, bottom);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace window
