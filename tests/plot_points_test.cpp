// A plotted frame's column of points drawn in one call must leave exactly the pixels of the
// drawing steps it stands for: for a dot the centre pixel, the ring of the dot radius, then the
// rings of radius 1 and 2 when the radius is above 1 and above 2; for a trace pixel one pixel;
// for a switch mark the centre pixel and the ring of the dot radius. Each case runs on two
// surfaces holding the same pending text, the one call on one and the steps on the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/headless.h"
#include "platform/screen/surface.h"

namespace screen {
namespace {

// What a plotted frame draws in its column, one point at a time: a dot, a single pixel or a
// switch mark.
struct PlotPoint {
    enum Kind : uint8_t { DOT, PIXEL, MARK };
    double y;
    int attribute;
    Kind kind;
};

// The points in order, through one column, as the programs plot a frame.
void draw_in_one_column(Surface& s, double x, double dot_radius,
                        const std::vector<PlotPoint>& points) {
    Surface::PlotColumn column = s.plot_column(x, dot_radius);
    for (const PlotPoint& point : points) {
        switch (point.kind) {
        case PlotPoint::DOT: column.dot(point.y, point.attribute); break;
        case PlotPoint::PIXEL: column.pixel(point.y, point.attribute); break;
        case PlotPoint::MARK: column.mark(point.y, point.attribute); break;
        }
    }
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The steps that a point stands for, one screen operation at a time.
void draw_by_steps(Surface& s, double x, double dot_radius, const std::vector<PlotPoint>& points) {
    for (const PlotPoint& p : points) {
        switch (p.kind) {
        case PlotPoint::DOT:
            s.set_pixel(x, p.y, p.attribute);
            s.draw_circle(x, p.y, dot_radius, p.attribute);
            if (dot_radius > 1) s.draw_circle(x, p.y, 1, p.attribute);
            if (dot_radius > 2) s.draw_circle(x, p.y, 2, p.attribute);
            break;
        case PlotPoint::PIXEL: s.set_pixel(x, p.y, p.attribute); break;
        case PlotPoint::MARK:
            s.set_pixel(x, p.y, p.attribute);
            s.draw_circle(x, p.y, dot_radius, p.attribute);
            break;
        }
    }
}

class PlotPoints : public ::testing::Test {
protected:
    void SetUp() override {
        for (Surface* s : {&one_call, &by_steps}) s->set_screen_mode();
    }

    // The same text on both, still pending: characters in the chart rows and around its edges,
    // masked read-outs that are not formed yet, and whole rows of cells.
    void print_pending_text(std::mt19937& random) {
        const int prints = 4 + static_cast<int>(random() % 12);
        for (int i = 0; i < prints; ++i) {
            const int row = 1 + static_cast<int>(random() % TEXT_ROWS);
            const int column = 1 + static_cast<int>(random() % TEXT_COLUMNS);
            const int colour = static_cast<int>(random() % ATTRIBUTE_COUNT);
            const int kind = static_cast<int>(random() % 4);
            const int room = TEXT_COLUMNS - column + 1;
            for (Surface* s : {&one_call, &by_steps}) {
                s->set_color(colour);
                if (kind == 0) {
                    s->print_masked_single({row, std::min(column, TEXT_COLUMNS - 4), mask},
                                           static_cast<float>(random_value));
                } else if (kind == 1) {
                    s->print_text(row, 1, false, std::string(TEXT_COLUMNS - 1, char('A' + row)));
                } else {
                    s->print_text(row, column, false,
                                  std::string(static_cast<size_t>(1 + i % room), char('a' + i)));
                }
            }
            random_value = (random_value * 7 + 3) % 200003 - 1000;
        }
    }

    // Draws the column both ways and expects the same pixels, text colour and cursor.
    void expect_same(double x, double dot_radius, const std::vector<PlotPoint>& points,
                     const std::string& what) {
        draw_in_one_column(one_call, x, dot_radius, points);
        draw_by_steps(by_steps, x, dot_radius, points);
        ASSERT_EQ(one_call.color(), by_steps.color()) << what;
        ASSERT_EQ(one_call.cursor_row(), by_steps.cursor_row()) << what;
        ASSERT_EQ(one_call.cursor_column(), by_steps.cursor_column()) << what;
        const Pixels& a = one_call.pixels();
        const Pixels& b = by_steps.pixels();
        if (a == b) return;
        size_t first = 0;
        while (a[first] == b[first]) ++first;
        FAIL() << what << ": first differing pixel (" << first % SCREEN_WIDTH << ", "
               << first / SCREEN_WIDTH << "): " << int(a[first]) << " instead of "
               << int(b[first]);
    }

    HeadlessBackend backend;
    Surface one_call{backend};
    Surface by_steps{backend};
    const Mask mask{"#### "};
    int64_t random_value = 17;
};

std::string describe(double x, double dot_radius) {
    return "x " + std::to_string(x) + ", dot radius " + std::to_string(dot_radius);
}

TEST_F(PlotPoints, EdgesOfTheSurfaceRoundingAndRadiiAgreeWithTheSteps) {
    // Ties on both sides of zero, the surface's edges, off the surface, beyond the 64-bit range,
    // and dots that reach across text column 64 (pixels 511 and 512), where a row's pending
    // cells pass from one word to the next.
    const double xs[] = {35,    323,  0,     0.5,   1.5,   2.5,   -0.5,  -1.5,  -2.5, -3,
                         2,     3,    3.5,   4,     509,   509.5, 510,   510.5, 511,  511.5,
                         512,   513,  513.5, 514,   515,   611,   612.5, 631.5, 632,  633,
                         636.5, 637,  637.5, 638,   639,   639.5, 640,   641,   642.5, 700,
                         -1e12, 1e16, -1e16, INF,   -INF,  NOT_A_NUMBER};
    const double radii[] = {0,   -0.0, 0.3,  0.5, -0.5, 1,    -1,  1.2, 1.5,   2,    -2,
                            2.2, 2.5,  -2.5, 3,   -3,   3.5,  4,   7,   8,     15.5, 20,
                            64,  -64,  64.5, 65,  300,  1e6,  1e300, INF, -INF, NOT_A_NUMBER};
    const double ys[] = {280,  279.5, 278.5, 24.0625, 0,    0.5,    1,     1.5,    2,
                         2.5,  3,     -0.5,  -1.5,    -2.5, -3,     15.5,  16,     17.5,
                         31.5, 32,    335.5, 336,     476,  476.5,  477,   477.5,  478.5,
                         479,  479.5, 480,   481.5,   483,  1e16,   -1e16, INF,    NOT_A_NUMBER};
    std::mt19937 random(1);
    for (double x : xs) {
        for (double r : radii) {
            SetUp();
            print_pending_text(random);
            std::vector<PlotPoint> points;
            int n = 0;
            for (double y : ys) {
                // Colours beyond 15 are taken modulo 16, as by the single steps.
                const int colour = 1 + n % 15 + (n % 4 == 0 ? 16 : 0);
                const auto kind = n % 5 == 1 ? PlotPoint::PIXEL
                                  : n % 11 == 7 ? PlotPoint::MARK
                                                : PlotPoint::DOT;
                points.push_back({y, colour, kind});
                ++n;
            }
            expect_same(x, r, points, describe(x, r));
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(PlotPoints, DotsDrawFirstTheOnePendingCharacterTheyReach) {
    // One character pending in text row 10 (pixel rows 144 to 159), and dots of radius 2 in
    // every column from which they reach its cell, only by their top row, only by their
    // bottom row, or by a corner: the character is drawn before the dot, whichever word of
    // the row's pending bits holds its column.
    const double ys[] = {142, 161, 151.5};
    for (int column = 1; column <= TEXT_COLUMNS; ++column) {
        const int left = (column - 1) * CELL_WIDTH;
        for (int x = left - 3; x <= left + CELL_WIDTH + 2; ++x) {
            for (double y : ys) {
                SetUp();
                for (Surface* s : {&one_call, &by_steps}) {
                    s->set_color(5);
                    s->print_text(10, column, false, "#");
                }
                expect_same(x, 2, {{y, 9, PlotPoint::DOT}},
                            "column " + std::to_string(column) + ", y " + std::to_string(y) +
                                ", " + describe(x, 2));
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST_F(PlotPoints, SeededFramesOverPendingTextAgreeWithTheSteps) {
    const double radii[] = {0, 1, 1.5, 2, 2.5, 3, -2, -3, 0.5, 5, 9.5, 70, NOT_A_NUMBER};
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        SetUp();
        // Several frames on one surface, so that later ones cover earlier ones, with fresh
        // pending text between them.
        for (int frame = 0; frame < 12; ++frame) {
            print_pending_text(random);
            // Mostly in the chart and on the surface, now and then at or past its edges; whole
            // columns, halves and sixteenths.
            const int spot = static_cast<int>(random() % 10);
            const double x = spot < 7   ? 35 + static_cast<int>(random() % 577)
                             : spot < 9 ? static_cast<int>(random() % 1300) / 2.0 - 5
                                        : static_cast<int>(random() % 660) - 10 + 0.4;
            const double r = seed % 4 == 0 ? (static_cast<int>(random() % 33) - 8) / 4.0
                                            : radii[seed % std::size(radii)];
            std::vector<PlotPoint> points;
            const int count = 1 + static_cast<int>(random() % 13);
            for (int i = 0; i < count; ++i) {
                const int row_spot = static_cast<int>(random() % 8);
                const double y = row_spot < 6 ? 280 - static_cast<int>(random() % 4400) / 16.0
                                              : static_cast<int>(random() % 1000) / 2.0 - 10;
                const int kind = static_cast<int>(random() % 8);
                points.push_back({y, static_cast<int>(random() % 40),
                                  kind < 5   ? PlotPoint::DOT
                                  : kind < 7 ? PlotPoint::PIXEL
                                             : PlotPoint::MARK});
            }
            expect_same(x, r, points, "seed " + std::to_string(seed) + ", frame " +
                                          std::to_string(frame) + ", " + describe(x, r));
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace screen
