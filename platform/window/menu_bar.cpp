// Where the menu items stand in the strip, and how the strip looks.
#include "platform/window/menu_bar.h"

#include "platform/screen/constants.h"

namespace window {

void MenuBar::set_items(std::vector<std::string> names) {
    // Items are laid left to right from x = 0 with no gaps; "File" takes 2 × ITEM_PADDING + 4
    // cells.
    items_.clear();
    int x = 0;
    for (std::string& name : names) {
        const int width = 2 * ITEM_PADDING + static_cast<int>(name.size()) * screen::CELL_WIDTH;
        items_.push_back({std::move(name), x, width});
        x += width;
    }
}

int MenuBar::item_at(int x, int y) const {
    // The result is -1 outside the strip's rows or past the last item. Each item covers the
    // half-open range from x to x + width.
    if (y < 0 || y >= height()) return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (x >= items_[i].x && x < items_[i].x + items_[i].width) return static_cast<int>(i);
    return -1;
}

Image MenuBar::render(int width, int highlighted) const {
    Image strip(width, HEIGHT, LIGHT_GREY);
    // The text is centred in the strip, and the integer division rounds any odd leftover down.
    const int text_top = (HEIGHT - screen::CELL_HEIGHT) / 2;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        // A highlighted value of -1 matches no index, so no item is inverted.
        const bool inverted = static_cast<int>(i) == highlighted;
        if (inverted) strip.fill_rect(item.x, 0, item.width, HEIGHT, BLACK);
        strip.draw_text(item.x + ITEM_PADDING, text_top, item.name, inverted ? LIGHT_GREY : BLACK);
    }
    return strip;
}

}  // namespace window
