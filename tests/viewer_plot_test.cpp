// Kibraw's raw plot: dot rows from the counts, the low-byte trace rows, which rings a radius
// draws, the centre pixel and ring centre parting on half rows, switch marks and what covers what.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "common/layout.h"
#include "support/viewer_fixture.h"

namespace {

using testing_support::packed_hex_line;
using testing_support::spaced_decimal_line;
using testing_support::ViewerFixture;

// Every frame below is at 12:00, column 323.
constexpr int X = 323;
// Panel texts start at row 22 (y 336); the chart and its marks lie above.
constexpr int CHART_BOTTOM = 336;

class ViewerPlotTest : public ViewerFixture {
protected:
    void SetUp() override {
        viewer().start_up();
        viewer().setup.device_select = "ALL";
        viewer().setup.dot_radius = 0;
    }

    void traces(std::initializer_list<int> on) {
        for (auto& channel : viewer().setup.channels) channel.lsb_trace = 0;
        for (int n : on) viewer().setup.channels[n].lsb_trace = 1;
    }

    // A decimal frame at 12:00 whose channels hold `texts`.
    void plot_decimal(const char* dev_sw, const std::string_view (&texts)[6]) {
        runtime().surface.clear_screen();
        process(spaced_decimal_line("1200", {"0001", dev_sw, texts[0], texts[1], texts[2],
                                             texts[3], texts[4], texts[5]}));
        ASSERT_TRUE(viewer().accept_frame());
    }

    // The rows of column X, from `top` to `bottom`, that hold `colour`.
    std::vector<int> rows_in(int colour, int top, int bottom) const {
        std::vector<int> rows;
        for (int y = top; y <= bottom; ++y)
            if (pixel(X, y) == colour) rows.push_back(y);
        return rows;
    }
};

TEST_F(ViewerPlotTest, TraceShowsTheLowByteOfTheRoundedCount) {
    struct Case {
        const char* count;
        int dot_row;  // -1: off the surface
        int trace_row;
    };
    const Case cases[] = {
        {"0255", 264, 25}, {"0256", 264, 280}, {"0300", 261, 236}, {"4095", 24, 25},
        {"12.5", 279, 268}, {"13.5", 279, 266}, {"  -1", 280, 25},  {"9E99", -1, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The other channels stay on row 152, out of the way.
        const std::string_view counts[6] = {c.count, "2048", "2048", "2048", "2048", "2048"};
        traces({0});
        plot_decimal("0000", counts);
        std::vector<int> dot;
        if (c.dot_row >= 0) dot.push_back(c.dot_row);
        std::vector<int> dot_and_trace = dot;
        dot_and_trace.push_back(c.trace_row);
        std::sort(dot_and_trace.begin(), dot_and_trace.end());
        EXPECT_EQ(rows_in(2, 0, CHART_BOTTOM), dot_and_trace);
        // Without its trace the channel draws its dot alone.
        traces({});
        plot_decimal("0000", counts);
        EXPECT_EQ(rows_in(2, 0, CHART_BOTTOM), dot);
    }
}

TEST_F(ViewerPlotTest, TraceOnlyForASettingOfExactlyOne) {
    struct Case {
        float setting;
        bool drawn;
    };
    // Above 1 and below 2, 1.5 is off though it truncates to 1, and 1.25 though it rounds to 1.
    const Case cases[] = {{1, true},   {2, false},    {1.5f, false}, {1.25f, false},
                          {-1, false}, {0.5f, false}, {0, false}};
    for (int n = 0; n < 6; ++n) {
        for (const Case& c : cases) {
            SCOPED_TRACE("channel " + std::to_string(n) + " setting " + std::to_string(c.setting));
            traces({});
            viewer().setup.channels[n].lsb_trace = c.setting;
            // The count 300: the dot on row 261, the trace on row 236; the others on row 152.
            std::string_view counts[6] = {"2048", "2048", "2048", "2048", "2048", "2048"};
            counts[n] = "0300";
            plot_decimal("0000", counts);
            const std::vector<int> expected = c.drawn ? std::vector<int>{236, 261} : std::vector<int>{261};
            EXPECT_EQ(rows_in(common::CHANNEL_COLOUR[n], 160, CHART_BOTTOM), expected);
        }
    }
}

TEST_F(ViewerPlotTest, LaterDrawingCoversEarlier) {
    struct Case {
        const char* name;
        const char* dev_sw;
        std::string_view counts[6];
        std::initializer_list<int> traces;
        int y;
        int colour;
    };
    const Case cases[] = {
        {"a later channel's dot covers an earlier trace", "0000",
         {"0256", "0000", "2048", "2048", "2048", "2048"}, {0}, 280, 12},
        {"a trace covers an earlier channel's dot", "0000",
         {"0000", "0256", "2048", "2048", "2048", "2048"}, {1}, 280, 12},
        {"channel 5 covers channel 0", "0000",
         {"1024", "1024", "1024", "1024", "1024", "1024"}, {}, 216, 3},
        {"the switch mark comes last", "0016",
         {"2048", "2048", "2048", "2048", "2048", "-064"}, {}, 284, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traces(c.traces);
        plot_decimal(c.dev_sw, c.counts);
        EXPECT_EQ(pixel(X, c.y), c.colour);
    }
}

TEST_F(ViewerPlotTest, RadiusDecidesWhichRingsAreDrawn) {
    struct Case {
        float radius;
        std::vector<double> rings;  // in drawing order, after the centre pixel
        // Plausible mistakes (a ring missing or added, the radius rounded), each of which
        // looks different on this surface.
        std::vector<std::vector<double>> wrong;
    };
    const Case cases[] = {
        {1.5f, {1.5, 1}, {{1.5}, {2, 1}, {1.5, 1, 2}}},
        {2.5f, {2.5, 1, 2}, {{2.5}, {2.5, 2}, {3, 1, 2}, {2, 1}}},
        {0.5f, {0.5}, {{0.5, 1}, {1}}},
        {2, {2, 1}, {{2}, {1}}},
        {-3, {-3}, {{3, 1, 2}}},
        {0, {0}, {{0, 1}}},
    };
    // The six channels on rows 240, 200, 160, 120, 80 and 40.
    const int counts[6] = {0x280, 0x500, 0x780, 0xA00, 0xC80, 0xF00};
    const int colours[6] = {2, 12, 7, 13, 1, 3};
    auto reference = [&](const std::vector<double>& rings) {
        auto surface = std::make_unique<screen::Surface>(backend);
        surface->set_screen_mode();
        for (int n = 0; n < 6; ++n) {
            double y = 280 - counts[n] / 16;
            surface->set_pixel(X, y, colours[n]);
            for (double ring : rings) surface->draw_circle(X, y, ring, colours[n]);
        }
        return surface;
    };
    auto same_chart = [](const screen::Surface& a, const screen::Surface& b) {
        for (int y = 0; y < CHART_BOTTOM; ++y)
            for (int x = 0; x < screen::SCREEN_WIDTH; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return false;
        return true;
    };
    traces({});
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radius));
        for (const auto& wrong : c.wrong)
            ASSERT_FALSE(same_chart(*reference(c.rings), *reference(wrong))) << wrong.size();
        viewer().setup.dot_radius = c.radius;
        runtime().surface.clear_screen();
        process(packed_hex_line("1200", 1, 0, counts));
        EXPECT_TRUE(same_chart(surface(), *reference(c.rings)));
    }
}

TEST_F(ViewerPlotTest, CentrePixelAndRingSplitOnHalfRows) {
    struct Case {
        int channel;
        int count;
        std::vector<int> rows;  // centre pixel (ties to even), ring centre (half away from 0)
    };
    const Case cases[] = {
        {0, 8, {280}}, {0, 24, {278, 279}}, {0, 56, {276, 277}}, {3, 24, {278, 279}},
    };
    traces({});
    for (const Case& c : cases) {
        SCOPED_TRACE("channel " + std::to_string(c.channel) + " count " +
                     std::to_string(c.count));
        int channels[6] = {2048, 2048, 2048, 2048, 2048, 2048};
        channels[c.channel] = c.count;
        runtime().surface.clear_screen();
        process(packed_hex_line("1200", 1, 0, channels));
        const int colour = common::CHANNEL_COLOUR[c.channel];
        EXPECT_EQ(rows_in(colour, 260, CHART_BOTTOM), c.rows);
    }
}

TEST_F(ViewerPlotTest, SwitchMarkBelowTheBaselineFromSwitchCodeOne) {
    struct Case {
        const char* dev_sw;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"0016", {284}}, {"0080", {300}}, {"0096", {304}}, {"0000", {}}, {"  -1", {}},
    };
    traces({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dev_sw);
        plot_decimal(c.dev_sw, {"2048", "2048", "2048", "2048", "2048", "2048"});
        EXPECT_EQ(rows_in(common::SWITCH_MARK_COLOUR, 0, CHART_BOTTOM), c.rows);
    }
}

TEST(CountLowByte, IsTheLowByteOfTheCountRoundedTiesToEven) {
    struct Case {
        float count;
        int64_t low_byte;
    };
    const Case cases[] = {
        {0, 0},       {255, 255},     {256, 0},       {300, 44},      {4095, 255},
        {12.5f, 12},  {13.5f, 14},    {0.5f, 0},      {1.5f, 2},      {2.5f, 2},
        {-0.5f, 0},   {-1, 255},      {-1.5f, 254},   {-2.5f, 254},   {-256, 0},
        {-257, 255},  {2147483648.0f, 0},             {16777217.0f, 0},  // rounds to 2^24
        {0x1p62f, 0}, {-0x1p63f, 0},  {0x1p63f, 0},   {3e38f, 0},     {-3e38f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(viewer::count_low_byte(c.count), c.low_byte) << c.count;
}

TEST(CountLowByte, AgreesWithRoundingInExtendedPrecision) {
    // The rounding of the 64-bit rule, done on the extended value as the decoding holds it.
    auto expected = [](float count) -> int64_t {
        const long double value = count;
        if (!(value >= -0x1p63L && value < 0x1p63L)) return 0;
        return std::llrint(value) & 255;
    };
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Every exponent, both signs, and the halves near the small counts.
        const uint32_t bits = static_cast<uint32_t>(random());
        float count;
        std::memcpy(&count, &bits, sizeof count);
        if (i % 2 == 0) count = static_cast<float>(static_cast<int>(random() % 20000) - 10000) / 2;
        ASSERT_EQ(viewer::count_low_byte(count), expected(count)) << count;
    }
}

}  // namespace
