// The menu strip above the surface: the item names on a light grey bar, the highlighted item
// drawn inverted.
#pragma once

#include <string>
#include <vector>

#include "platform/window/image.h"

namespace window {

class MenuBar {
public:
    static constexpr int HEIGHT = 20;
    // Blank pixels on either side of a name; the items follow each other without a gap.
    static constexpr int ITEM_PADDING = 7;

    void set_items(std::vector<std::string> names);
    bool empty() const { return items_.empty(); }
    // The strip's height in the window: none without items.
    int height() const { return empty() ? 0 : HEIGHT; }
    // The index of the item under (x, y), counted from the strip's top-left corner; -1 for none.
    int item_at(int x, int y) const;
    // The strip `width` pixels wide with item `highlighted` inverted (-1 for none).
    Image render(int width, int highlighted) const;

private:
    struct Item {
        std::string name;
        int x;
        int width;
    };
    std::vector<Item> items_;
};

}  // namespace window
