// Expanding the attributes to colours and putting them on the window.
#include "platform/window/presenter.h"

#include <GL/glew.h>

namespace window {

void Presenter::start(bool allow_texture) {
    // glewInit fails on a GL it cannot read; glDrawPixels, from OpenGL 1.0, needs nothing of it.
    if (!allow_texture || glewInit() != GLEW_OK) return;
    if (!GLEW_VERSION_2_0 && !GLEW_ARB_texture_non_power_of_two) return;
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, picture_.data());
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return;
    }
    texture_ = texture;
}

void Presenter::refresh(const screen::Surface& surface) {
    if (!surface.snapshot(pixels_, palette_, generation_)) return;
    std::array<Texel, screen::ATTRIBUTE_COUNT> colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = {palette_[i].r, palette_[i].g, palette_[i].b, 255};
    Texel* out = picture_.data();
    for (size_t i = 0; i < pixels_.size(); ++i)
        out[i] = colours[pixels_[i] & (screen::ATTRIBUTE_COUNT - 1)];
    if (texture_ == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, GL_RGBA,
                    GL_UNSIGNED_BYTE, picture_.data());
}

void Presenter::draw(int x, int y, int window_height, int scale) const {
    if (texture_ == 0) {
        draw_image(picture_, x, y, window_height, scale);
        return;
    }
    const int left = x, right = x + screen::SCREEN_WIDTH * scale;
    const int top = window_height - y, bottom = top - screen::SCREEN_HEIGHT * scale;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glEnable(GL_TEXTURE_2D);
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
