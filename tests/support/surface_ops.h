// A sequence of drawing calls read from bytes, run on two surfaces: one that keeps printed
// characters pending until their pixels are needed and one that draws each at once. With no
// read in between, both must end with the same pixels. The randomized test and the fuzz
// target share it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/screen/surface.h"

namespace testing_support {

// The bytes of a sequence, then zeros once they run out.
class ByteSource {
public:
    ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    int next() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A coordinate from -40 to 40 + `extent` in halves, so that the ties of rounding come up.
    double coordinate(int extent) {
        const int high = next();
        const int raw = (high << 8 | next()) % (2 * (extent + 80) + 1);
        return raw / 2.0 - 40;
    }

    // Where the last masked read-out was printed, so that later calls can cover it.
    int readout_row = 1, readout_column = 1;

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Runs one call read from `bytes` on each surface; false once the bytes have run out.
inline bool run_surface_call(ByteSource& bytes, screen::Surface& deferred,
                             screen::Surface& immediate) {
    if (bytes.empty()) return false;
    auto both = [&](auto&& call) {
        call(deferred);
        call(immediate);
    };
    const int op = bytes.next() % 19;
    switch (op) {
    case 0:
    case 1:
    case 2: {  // a print somewhere, with or without the fit test, in some colour
        const int row = bytes.next() % screen::TEXT_ROWS + 1;
        const int column = bytes.next() % screen::TEXT_COLUMNS + 1;
        const int colour = bytes.next() % screen::ATTRIBUTE_COUNT;
        const bool wrap = bytes.next() % 2 != 0;
        std::string text(static_cast<size_t>(bytes.next() % 90), ' ');
        for (char& c : text) {
            int code = bytes.next();
            // The bell only pauses, and a clear hides everything; keep both rare.
            if ((code == 7 || code == 12) && bytes.next() % 8 != 0) code = 'x';
            c = static_cast<char>(code);
        }
        both([&](screen::Surface& s) {
            s.set_color(colour);
            s.print_text(row, column, wrap, text);
        });
        break;
    }
    case 3: {  // a print where the cursor stands
        std::string text(static_cast<size_t>(bytes.next() % 12), 'A');
        for (char& c : text) c = static_cast<char>(32 + bytes.next() % 224);
        both([&](screen::Surface& s) { s.print_string(text); });
        break;
    }
    case 4: {  // a scroll: a print that runs off the end of row 29 or 28
        const int row = 28 + bytes.next() % 2;
        const int count = 1 + bytes.next() % 100;
        const char code = static_cast<char>(33 + bytes.next() % 90);
        both([&](screen::Surface& s) {
            s.locate_cursor(row, 75);
            s.print_string(std::string(static_cast<size_t>(count), code));
        });
        break;
    }
    case 5:
    case 6:
    case 7: {  // a line, a box or a filled box
        const double x1 = bytes.coordinate(screen::SCREEN_WIDTH);
        const double y1 = bytes.coordinate(screen::SCREEN_HEIGHT);
        // Mostly short, so that it covers only some of the pending cells.
        const bool short_one = bytes.next() % 4 != 0;
        const double x2 = short_one ? x1 + bytes.next() % 41 - 20 : bytes.coordinate(screen::SCREEN_WIDTH);
        const double y2 = short_one ? y1 + bytes.next() % 41 - 20 : bytes.coordinate(screen::SCREEN_HEIGHT);
        const int colour = bytes.next() % screen::ATTRIBUTE_COUNT;
        const auto kind = static_cast<screen::LineKind>(op - 5);
        both([&](screen::Surface& s) { s.draw_line(x1, y1, x2, y2, colour, kind); });
        break;
    }
    case 8:
    case 9: {  // a pixel
        const double x = bytes.coordinate(screen::SCREEN_WIDTH);
        const double y = bytes.coordinate(screen::SCREEN_HEIGHT);
        const int colour = bytes.next() % screen::ATTRIBUTE_COUNT;
        both([&](screen::Surface& s) { s.set_pixel(x, y, colour); });
        break;
    }
    case 10:
    case 11: {  // a ring, small or beyond the cached sizes
        const double x = bytes.coordinate(screen::SCREEN_WIDTH);
        const double y = bytes.coordinate(screen::SCREEN_HEIGHT);
        const int size = bytes.next();
        const double radius = size < 200 ? (size - 40) / 4.0 : (size - 150) * 2.0;
        const int colour = bytes.next() % screen::ATTRIBUTE_COUNT;
        both([&](screen::Surface& s) { s.draw_circle(x, y, radius, colour); });
        break;
    }
    case 12:
    case 13: {  // a plotted dot with its rings
        const double x = bytes.coordinate(screen::SCREEN_WIDTH);
        const double y = bytes.coordinate(screen::SCREEN_HEIGHT);
        const double radius = (bytes.next() % 41 - 12) / 4.0;
        const int colour = bytes.next() % screen::ATTRIBUTE_COUNT;
        both([&](screen::Surface& s) { s.draw_dot(x, y, radius, colour); });
        break;
    }
    case 14: {  // the fit test alone, which may start a new row
        std::string text(static_cast<size_t>(bytes.next() % 82), 'w');
        both([&](screen::Surface& s) { s.wrap_before_print(text); });
        break;
    }
    case 15: {  // a field cleared and written: mostly plain texts that fit, now and then not
        // Half of them over or beside the last read-out.
        const bool near = bytes.next() % 2 == 0;
        const int row = near ? bytes.readout_row : bytes.next() % screen::TEXT_ROWS + 1;
        const int column = near ? std::max(1, bytes.readout_column - 12 + bytes.next() % 20)
                                : bytes.next() % screen::TEXT_COLUMNS + 1;
        const int width = near ? bytes.next() % 24 : bytes.next() % 96 - 4;
        const int colour = bytes.next() % screen::ATTRIBUTE_COUNT;
        auto some_text = [&](int longest) {
            std::string text(static_cast<size_t>(bytes.next() % (longest + 1)), ' ');
            for (char& c : text) {
                int code = 32 + bytes.next() % 224;
                if (bytes.next() % 32 == 0) code = bytes.next() % 32;  // a control byte or glyph
                if (code == 7 || code == 12) code = 'x';
                c = static_cast<char>(code);
            }
            return text;
        };
        const std::string prefix = some_text(6);
        const std::string text = some_text(near ? 16 : 70);
        both([&](screen::Surface& s) { s.print_cleared(row, column, width, colour, prefix, text); });
        break;
    }
    case 16: {  // a masked read-out, kept as mask and value when it surely fits
        static const screen::Mask masks[] = {screen::Mask("##.## V  "), screen::Mask("Seq  #### "),
                                             screen::Mask("#### "), screen::Mask("##.#")};
        const screen::Mask& mask = masks[bytes.next() % 4];
        const int row = bytes.next() % screen::TEXT_ROWS + 1;
        const int column = bytes.next() % screen::TEXT_COLUMNS + 1;
        const int colour = bytes.next() % screen::ATTRIBUTE_COUNT;
        // Mostly within the field, now and then too wide for it.
        const int high = bytes.next();
        const double value = ((high << 8 | bytes.next()) - 32768) / (high % 8 == 0 ? 1.0 : 700.0);
        const int kind = bytes.next() % 4;
        bytes.readout_row = row;
        bytes.readout_column = column;
        both([&](screen::Surface& s) {
            s.set_color(colour);
            if (kind == 0) s.print_masked_integer({row, column, mask}, static_cast<int64_t>(value));
            else if (kind == 1) s.print_masked_single({row, column, mask}, static_cast<float>(value));
            else if (kind == 2) s.print_masked_extended({row, column, mask}, value);
            else s.print_masked_scaled({row, column, mask}, static_cast<int64_t>(value * 4096), 12);
        });
        break;
    }
    case 17: {  // read-outs of singles in one call: kept all at once, else one by one
        static const screen::Mask masks[] = {screen::Mask("#### "), screen::Mask("##.#"),
                                             screen::Mask("Seq  #### "), screen::Mask("#")};
        // In one row, mostly apart and now and then over each other or past the row's end.
        const int row = bytes.next() % screen::TEXT_ROWS + 1;
        int column = bytes.next() % screen::TEXT_COLUMNS + 1;
        std::array<screen::ReadoutPlace, 3> places = {
            screen::ReadoutPlace(1, 1, masks[0]), screen::ReadoutPlace(1, 1, masks[0]),
            screen::ReadoutPlace(1, 1, masks[0])};
        int colours[3];
        float values[3];
        for (int n = 0; n < 3; ++n) {
            places[static_cast<size_t>(n)] = screen::ReadoutPlace(row, column, masks[bytes.next() % 4]);
            column += bytes.next() % 12;
            colours[n] = bytes.next() % screen::ATTRIBUTE_COUNT;
            const int high = bytes.next();
            values[n] = static_cast<float>(((high << 8 | bytes.next()) - 32768) /
                                           (high % 8 == 0 ? 1.0 : 7000.0));
        }
        bytes.readout_row = row;
        bytes.readout_column = column;
        both([&](screen::Surface& s) {
            if (s.keep_masked_singles(places, colours, values)) return;
            for (size_t n = 0; n < 3; ++n) {
                s.set_color(colours[n]);
                s.print_masked_single(places[n], values[n]);
            }
        });
        break;
    }
    default:  // now and then the whole screen is cleared
        if (bytes.next() % 16 == 0) both([&](screen::Surface& s) { s.clear_screen(); });
        break;
    }
    return true;
}

// The number of pixels in which the two surfaces differ.
inline size_t differing_pixels(const screen::Surface& a, const screen::Surface& b) {
    const screen::Pixels& pa = a.pixels();
    const screen::Pixels& pb = b.pixels();
    if (pa == pb) return 0;
    size_t differing = 0;
    for (size_t i = 0; i < pa.size(); ++i) differing += pa[i] != pb[i];
    return differing;
}

}  // namespace testing_support
