// Plain OpenGL 1.0 drawing of pictures in window pixels.
#include "platform/window/glut/gl_image.h"

#include <GL/glew.h>

namespace window {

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
