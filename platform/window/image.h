// A small RGBA picture drawn on the CPU with the screen font: the menu strip and the message
// dialogs are made of these, and a backend shows them as they are.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace window {

struct Texel {
    uint8_t r, g, b, a;
    bool operator==(const Texel&) const = default;
};
static_assert(sizeof(Texel) == 4, "texels are handed to a backend as packed RGBA bytes");

constexpr Texel BLACK{0, 0, 0, 255};
constexpr Texel WHITE{255, 255, 255, 255};
constexpr Texel LIGHT_GREY{192, 192, 192, 255};
constexpr Texel DARK_GREY{128, 128, 128, 255};

class Image {
public:
    Image() = default;
    Image(int width, int height, Texel fill);

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows from the top, as the screen numbers them.
    const Texel* data() const { return texels_.data(); }
    Texel* data() { return texels_.data(); }
    Texel at(int x, int y) const { return texels_[static_cast<size_t>(y) * width_ + x]; }

    // Clipped to the picture.
    void fill_rect(int x, int y, int width, int height, Texel colour);
    void frame_rect(int x, int y, int width, int height, int thickness, Texel colour);
    // Each byte as its 8 x 16 glyph with its top-left corner at (x, y); only the glyph's set
    // pixels are painted, so the text stands on whatever is below it.
    void draw_text(int x, int y, std::string_view text, Texel colour);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Texel> texels_;
};

}  // namespace window
