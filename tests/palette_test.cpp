// Tests of the palette: the start table, entries set from 6-bit values, and the screen mode
// that brings the start table back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/screen/headless.h"
#include "platform/screen/surface.h"
#include "support/screen_reader.h"

namespace screen {

// Failures show colours as numbers rather than as raw bytes.
static void PrintTo(const Rgb& c, std::ostream* os) {
    *os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

namespace {

// The 16-colour table every screen mode starts with, as red, green, blue.
const std::array<Rgb, ATTRIBUTE_COUNT> START_TABLE = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The shown component computed exactly: the scale is 266305 / 2^16 and the offset
// 16777213 / 2^25, so 2^25 times the value is a whole number, rounded here to nearest with
// ties to even by integer division.
int exact_component(int c) {
    const int64_t scaled = int64_t{c} * 266305 * 512 - 16777213;  // value x 2^25
    const int64_t unit = int64_t{1} << 25;
    int64_t whole = scaled >= 0 ? scaled / unit : -((-scaled + unit - 1) / unit);  // floor
    int64_t rest = scaled - whole * unit;
    if (rest * 2 > unit || (rest * 2 == unit && whole % 2 != 0)) ++whole;
    return static_cast<int>(std::clamp<int64_t>(whole, 0, 255));
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { surface->set_screen_mode(); }

    HeadlessBackend backend;
    std::unique_ptr<Surface> surface = std::make_unique<Surface>(backend);
};

TEST_F(PaletteTest, StartsWithTheSixteenColourTable) {
    for (int a = 0; a < ATTRIBUTE_COUNT; ++a) EXPECT_EQ(surface->rgb(a), START_TABLE[a]) << a;
}

TEST_F(PaletteTest, EntryFromSixBitValueBlueHighRedLow) {
    struct Case {
        int attribute;
        int64_t value;
        Rgb expected;
    };
    const Case cases[] = {
        {0, 0x333E3F, {255, 251, 207}},  // the pale cream background of the programs
        {14, 0x3F3F3F, {255, 255, 255}}, {15, 0x000000, {0, 0, 0}},
        {1, 0x3F0000, {0, 0, 255}},                                   // the high byte is blue
        {2, 0x003F00, {0, 255, 0}},      {4, 0x00003F, {255, 0, 0}},  // the low byte is red
        {6, 0x00152A, {170, 85, 0}},  // 42 and 21 give the start table's AA and 55
        {9, 0x102030, {195, 130, 65}},
    };
    for (const Case& c : cases) {
        surface->set_screen_mode();
        surface->set_palette_entry(c.attribute, c.value);
        EXPECT_EQ(surface->rgb(c.attribute), c.expected) << c.attribute << " := " << c.value;
        for (int other = 0; other < ATTRIBUTE_COUNT; ++other) {
            if (other != c.attribute) {
                EXPECT_EQ(surface->rgb(other), START_TABLE[other]) << other;
            }
        }
    }
}

TEST_F(PaletteTest, EverySixBitComponentFollowsTheFormula) {
    for (int c = 0; c < 64; ++c) {
        // Red and blue take c, green 63 - c, so each channel meets every value once.
        surface->set_palette_entry(5, int64_t{c} << 16 | int64_t{63 - c} << 8 | c);
        const Rgb shown = surface->rgb(5);
        EXPECT_EQ(shown.r, exact_component(c)) << c;
        EXPECT_EQ(shown.g, exact_component(63 - c)) << 63 - c;
        EXPECT_EQ(shown.b, exact_component(c)) << c;
    }
    // A few fixed points of the formula: 16 steps of the 6-bit scale are a little over 65.
    EXPECT_EQ(exact_component(0), 0);
    EXPECT_EQ(exact_component(16), 65);
    EXPECT_EQ(exact_component(32), 130);
    EXPECT_EQ(exact_component(51), 207);
    EXPECT_EQ(exact_component(62), 251);
    EXPECT_EQ(exact_component(63), 255);
}

TEST_F(PaletteTest, ChangeKeepsThePixelsAndReachesThePresenter) {
    surface->draw_line(33, 300, 613, 5, 14, LineKind::FILLED_BOX);
    surface->set_color(15);
    surface->locate_cursor(20, 4);
    surface->print_string("00    02");
    const auto before = std::make_unique<Pixels>(surface->pixels());

    auto shown = std::make_unique<Pixels>();
    std::array<Rgb, ATTRIBUTE_COUNT> palette{};
    uint64_t generation = 0;
    // The test is the routine and the presenter both: it hands its own surface over.
    surface->hand_over();
    ASSERT_TRUE(surface->take_picture(shown, palette, generation));
    ASSERT_FALSE(surface->take_picture(shown, palette, generation));

    surface->set_palette_entry(0, 0x333E3F);
    surface->set_palette_entry(14, 0x3F3F3F);
    surface->set_palette_entry(15, 0);

    EXPECT_TRUE(surface->pixels() == *before);
    EXPECT_EQ(surface->pixel(100, 100), 14);
    EXPECT_EQ(testing_support::read_text(*surface, 20, 4, 8), "00    02");
    EXPECT_EQ(testing_support::text_colour(*surface, 20, 4, 8), 15);
    // The presenter learns of the change, and its copy shows the old pixels in new colours.
    surface->hand_over();
    ASSERT_TRUE(surface->take_picture(shown, palette, generation));
    EXPECT_TRUE(*shown == *before);
    EXPECT_EQ(palette[0], (Rgb{255, 251, 207}));
    EXPECT_EQ(palette[14], (Rgb{255, 255, 255}));
    EXPECT_EQ(palette[15], (Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, ScreenModeResetsPaletteColourSurfaceAndCursor) {
    surface->set_palette_entry(0, 0x333E3F);
    surface->set_palette_entry(15, 0);
    surface->set_color(4);
    surface->draw_line(0, 0, 639, 479, 9, LineKind::FILLED_BOX);
    surface->locate_cursor(12, 40);

    surface->set_screen_mode();

    for (int a = 0; a < ATTRIBUTE_COUNT; ++a) EXPECT_EQ(surface->rgb(a), START_TABLE[a]) << a;
    EXPECT_EQ(surface->color(), 15);
    EXPECT_EQ(surface->cursor_row(), 1);
    EXPECT_EQ(surface->cursor_column(), 1);
    int lit = 0;
    for (uint8_t p : surface->pixels()) lit += p != 0;
    EXPECT_EQ(lit, 0);
    surface->print_string("X");
    EXPECT_EQ(testing_support::read_cell(*surface, 1, 1).code, 'X');
    EXPECT_EQ(testing_support::read_cell(*surface, 1, 1).colour, 15);
}

}  // namespace
}  // namespace screen
