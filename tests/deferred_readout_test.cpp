// Masked read-outs are kept as mask and value and formed only when their cells are needed. Each
// case replays a randomized log in both programs twice, once with the surface deferring and
// once forming and drawing everything at once, and observes both at the same moments (copies,
// single pixels, waits, messages): the surfaces, cursors, colours and messages must agree at
// every one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/errors.h"
#include "platform/screen/headless.h"
#include "plotter/plotter.h"
#include "support/temp_dir.h"
#include "viewer/viewer.h"

namespace {

using screen::HeadlessBackend;
using screen::Runtime;

// A decimal field of four characters: mostly plain counts, and now and then a negative value
// (its dot lands on the panel), a value too wide for the read-outs ("%"), a fraction, an
// exponent beyond the single range (an error in Kibraw's read-outs) or blanks.
std::string decimal_field(std::mt19937& random) {
    static const char* const odd[] = {"-123", "-999", "1E4 ", "9E99", "12.5", " 7 8",
                                      "-1E3", "&HFF", "2E9 ", "-0  ", "    ", "99E9"};
    if (random() % 4 == 0) return odd[random() % std::size(odd)];
    std::string text = std::to_string(random() % 10000);
    return std::string(4 - text.size(), '0') + text;
}

std::string hex_field(std::mt19937& random) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 3; ++i) text += DIGITS[random() % 16];
    return text;
}

std::string time_text(std::mt19937& random) {
    char text[5];
    std::snprintf(text, sizeof text, "%02u%02u", static_cast<unsigned>(random() % 25),
                  static_cast<unsigned>(random() % 60));
    return text;
}

// One line of a random kind, then perhaps spoilt: cut short (unshift errors), made long
// enough to wrap and scroll, given a control byte, a bad marker or a bad time.
std::string random_line(std::mt19937& random) {
    std::string line = time_text(random);
    switch (random() % 4) {
        case 0:
            line += '|';
            for (int i = 0; i < 8; ++i) line += hex_field(random);
            line += '|';
            break;
        case 1: {
            line += '.';
            for (int i = 0; i < 8; ++i) line += hex_field(random);
            // Shifted: digits written as the letters p to y.
            for (size_t i = 5; i < line.size(); ++i)
                if (line[i] >= '0' && line[i] <= '9' && random() % 2) line[i] = char(line[i] + 64);
            line += '.';
            break;
        }
        case 2:
            line += 'z';
            for (int i = 0; i < 8; ++i) line += hex_field(random) + ' ';
            line += 'z';
            break;
        default:
            line += '<';
            for (int i = 0; i < 8; ++i) line += decimal_field(random) + ' ';
            line.back() = '>';
            break;
    }
    static const char CONTROLS[] = {7, 9, 11, 28, 29, 30, 31, 12};
    switch (random() % 12) {
        case 0:
            line.resize(random() % 29);
            break;  // short, or cut: errors
        case 1:
            line += std::string(25 + random() % 70, 'w');
            break;  // wraps, scrolls
        case 2:
            line.insert(random() % line.size(), 1, CONTROLS[random() % 7]);
            break;
        case 3:
            line[4] = "xZ#"[random() % 3];
            break;  // kind 0
        case 4:
            line[1] = ':';
            break;  // bad time digit
        case 5:
            // Clearing the screen hides everything else, so only now and then.
            if (random() % 5 == 0) line.insert(random() % line.size(), 1, CONTROLS[7]);
            break;
        default:
            break;
    }
    return line;
}

std::string random_log(std::mt19937& random, int lines) {
    std::string log;
    for (int i = 0; i < lines; ++i) log += random_line(random) + "\r\n";
    return log;
}

// Calibrations that widen the read-outs now and then, or always.
std::string kibplot_settings(std::mt19937& random) {
    static const char* const devices[] = {"3", "ALL", "&H5", "19", "-1"};
    static const char* const scales[] = {"1", "0.5", "3", "100", "-2"};
    static const char* const offsets[] = {"0", "-5000", "30000", "123"};
    std::string text = ".\nframes.log\n" + std::string(devices[random() % 5]) + "\n" +
                       std::to_string(static_cast<int>(random() % 7) - 2) + "\n" +
                       (random() % 2 ? "I" : "D") + "\n";
    for (int n = 0; n < 6; ++n)
        text += "Ch" + std::to_string(n) + "," + scales[random() % 5] + "," +
                offsets[random() % 4] + "\n";
    return text;
}

std::string kibraw_settings(std::mt19937& random) {
    static const char* const devices[] = {"ALL", "3", "0", "ALL"};
    std::string text = std::string(devices[random() % 4]) + "\n" +
                       std::to_string(static_cast<int>(random() % 7) - 2) + "\n";
    for (int n = 0; n < 6; ++n)
        text += "Ch" + std::to_string(n) + "," + std::to_string(random() % 2) + "\n";
    return text;
}

// What an observer sees of a surface at one moment.
struct Sight {
    uint64_t pixels;  // a hash of all of them, or the one pixel read
    int row, column, colour;
    bool wrap_pending;
    bool operator==(const Sight&) const = default;
};

uint64_t hash_of(const screen::Pixels& pixels) {
    uint64_t h = 1469598103934665603ULL;
    for (uint8_t p : pixels) h = (h ^ p) * 1099511628211ULL;
    return h;
}

// A backend that also observes the surface at its waits and messages, at moments chosen by a
// seed, so both runs look at the same points of the same replay.
class ObservingBackend : public HeadlessBackend {
public:
    ObservingBackend(unsigned seed) : choice_(seed) {}
    void watch(screen::Surface& surface) { surface_ = &surface; }

    void wait(double seconds) override {
        observe();
        HeadlessBackend::wait(seconds);
    }
    bool show_message(screen::MessageKind kind, const std::string& caption,
                      const std::string& text) override {
        observe();
        return HeadlessBackend::show_message(kind, caption, text);
    }
    std::vector<Sight> sights;

private:
    void observe() {
        const unsigned how = choice_() % 4;
        const unsigned where = choice_();
        if (surface_ == nullptr || how == 0) return;
        Sight sight{0, surface_->cursor_row(), surface_->cursor_column(), surface_->color(),
                    surface_->wrap_pending()};
        if (how == 1) {
            sight.pixels = hash_of(surface_->pixels());
        } else if (how == 2) {
            // A presenter's copy: the routine waits or shows a message here, so it has handed
            // the surface over and the copy is of the surface itself.
            uint64_t generation = 0;
            surface_->hand_over();
            if (!surface_->take_picture(copy_, palette_, generation)) ADD_FAILURE() << "no picture";
            sight.pixels = hash_of(*copy_);
        } else {
            // One pixel of the panel's rows: it forms only the read-outs in that cell.
            sight.pixels = static_cast<uint64_t>(
                surface_->pixel(static_cast<int>(where % screen::SCREEN_WIDTH),
                                static_cast<int>(21 * 16 + (where / 640) % (9 * 16))));
        }
        sights.push_back(sight);
    }
    std::mt19937 choice_;
    screen::Surface* surface_ = nullptr;
    std::unique_ptr<screen::Pixels> copy_ = std::make_unique<screen::Pixels>();
    std::array<screen::Rgb, screen::ATTRIBUTE_COUNT> palette_{};
};

struct ProgramRun {
    ObservingBackend backend;
    Runtime runtime;
    ProgramRun(unsigned seed, bool deferred) : backend(seed), runtime(backend, {"frames.log"}) {
        runtime.surface.set_deferred_text(deferred);
        backend.watch(runtime.surface);
    }
};

void expect_same(ProgramRun& deferred, ProgramRun& immediate) {
    ASSERT_EQ(deferred.backend.sights.size(), immediate.backend.sights.size());
    for (size_t i = 0; i < deferred.backend.sights.size(); ++i)
        ASSERT_TRUE(deferred.backend.sights[i] == immediate.backend.sights[i])
            << "observation " << i;
    ASSERT_EQ(deferred.backend.messages.size(), immediate.backend.messages.size());
    for (size_t i = 0; i < deferred.backend.messages.size(); ++i) {
        EXPECT_EQ(deferred.backend.messages[i].caption, immediate.backend.messages[i].caption);
        EXPECT_EQ(deferred.backend.messages[i].text, immediate.backend.messages[i].text);
    }
    const screen::Surface& a = deferred.runtime.surface;
    const screen::Surface& b = immediate.runtime.surface;
    EXPECT_EQ(a.cursor_row(), b.cursor_row());
    EXPECT_EQ(a.cursor_column(), b.cursor_column());
    EXPECT_EQ(a.wrap_pending(), b.wrap_pending());
    EXPECT_EQ(a.color(), b.color());
    EXPECT_TRUE(a.pixels() == b.pixels());
}

class DeferredReadouts : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::filesystem::path previous = std::filesystem::current_path();
    void SetUp() override { std::filesystem::current_path(dir.path()); }
    void TearDown() override { std::filesystem::current_path(previous); }

    // Two reloads, the second drawing its static screen over what the first replay left.
    template <typename Program>
    void replay_twice(ProgramRun& run) {
        Program program(run.runtime);
        program.start_up();
        for (int pass = 0; pass < 101; ++pass) program.run_pass();
    }

    // Eight seeds from `first_seed`, each with random settings from `settings` in
    // `settings_file` and a random log, replayed deferred and at once.
    template <typename Program, typename Settings>
    void expect_agreement(unsigned first_seed, const char* settings_file, Settings&& settings) {
        int messages = 0, sights = 0;
        for (unsigned seed = first_seed; seed < first_seed + 8; ++seed) {
            SCOPED_TRACE(seed);
            std::mt19937 random(seed);
            dir.write(settings_file, settings(random));
            dir.write("frames.log", random_log(random, 300));
            ProgramRun deferred(seed, true), immediate(seed, false);
            replay_twice<Program>(deferred);
            replay_twice<Program>(immediate);
            expect_same(deferred, immediate);
            messages += static_cast<int>(deferred.backend.messages.size());
            sights += static_cast<int>(deferred.backend.sights.size());
        }
        // The logs do reach the error steps and the observations.
        EXPECT_GT(messages, 50);
        EXPECT_GT(sights, 200);
    }
};

TEST_F(DeferredReadouts, KibplotAgreesAtEveryObservation) {
    expect_agreement<plotter::Plotter>(1, "Kibplot.set", kibplot_settings);
}

TEST_F(DeferredReadouts, KibrawAgreesAtEveryObservation) {
    expect_agreement<viewer::Viewer>(11, "Kibraw.set", kibraw_settings);
}

// The surface calls alone, at the edges the programs rarely reach: read-outs that run into
// the next row, that are covered in the middle or at either end, scrolled, cleared, drawn over,
// and values that widen the field or cannot be formatted.
TEST(DeferredReadoutCalls, AgreeWithFormingAtOnce) {
    const screen::Mask masks[] = {screen::Mask("##.## V  "),  screen::Mask("#### "),
                                  screen::Mask("Seq  #### "), screen::Mask("x#y"),
                                  screen::Mask("#"),          screen::Mask("no field")};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        HeadlessBackend backend_a, backend_b;
        screen::Surface a(backend_a), b(backend_b);
        b.set_deferred_text(false);
        std::mt19937 random(seed);
        for (int step = 0; step < 400; ++step) {
            const int row = 1 + static_cast<int>(random() % 30),
                      column = 1 + static_cast<int>(random() % 80);
            const screen::Mask& mask = masks[random() % std::size(masks)];
            const double values[] = {0,
                                     -0.0,
                                     12.5,
                                     -3.75,
                                     99.99,
                                     100,
                                     -9.995,
                                     1e30,
                                     0.004,
                                     static_cast<double>(random() % 20000) - 10000,
                                     std::numeric_limits<double>::infinity()};
            const double value = values[random() % std::size(values)];
            auto both = [&](auto&& call) {
                int error_a = 0, error_b = 0;
                try {
                    call(a);
                } catch (const screen::StepError& e) {
                    error_a = e.code;
                }
                try {
                    call(b);
                } catch (const screen::StepError& e) {
                    error_b = e.code;
                }
                EXPECT_EQ(error_a, error_b);
            };
            switch (random() % 10) {
                case 0:
                    both([&](screen::Surface& s) {
                        s.print_masked_integer(
                            {row, column, mask},
                            static_cast<int64_t>(
                                value > 1e18 || value < -1e18 || value != value ? 7 : value));
                    });
                    break;
                case 1:
                    both([&](screen::Surface& s) {
                        s.print_masked_single({row, column, mask}, static_cast<float>(value));
                    });
                    break;
                case 2:
                case 3:
                    both([&](screen::Surface& s) {
                        s.print_masked_extended({row, column, mask}, value);
                    });
                    break;
                case 4: {
                    const bool wrap = random() % 2;
                    const std::string text(1 + random() % 12, char('A' + random() % 26));
                    both([&](screen::Surface& s) { s.print_text(row, column, wrap, text); });
                    break;
                }
                case 5:
                    both([&](screen::Surface& s) {
                        s.set_color(static_cast<int>(seed + step) % 16);
                    });
                    break;
                case 6: {
                    const int x = static_cast<int>(random() % 640),
                              y = static_cast<int>(random() % 480);
                    both([&](screen::Surface& s) { s.draw_dot(x, y, 3, 9); });
                    break;
                }
                case 7:
                    EXPECT_EQ(a.pixel(column * 8 - 1, row * 16 - 1),
                              b.pixel(column * 8 - 1, row * 16 - 1));
                    break;
                case 8:
                    // A new row from row 29 scrolls the view.
                    both([&](screen::Surface& s) { s.print_text(29, 78, true, "scroll"); });
                    break;
                default:
                    if (random() % 20 == 0) both([](screen::Surface& s) { s.clear_screen(); });
                    break;
            }
            ASSERT_EQ(a.cursor_row(), b.cursor_row());
            ASSERT_EQ(a.cursor_column(), b.cursor_column());
            ASSERT_EQ(a.wrap_pending(), b.wrap_pending());
        }
        EXPECT_TRUE(a.pixels() == b.pixels());
    }
}

// A read-out of a scaled product is tested for fit on the whole product: it must print what
// the extended value product / 2^shift prints, kept or formed at once, at the bounds above all.
TEST(ScaledReadouts, PrintWhatTheExtendedValuePrints) {
    const char* masks[] = {"##.## V  ", "##.## C  ", "#### ", "Seq  #### ", "#", "x#y", "no field"};
    std::mt19937_64 random(9);
    for (const char* text : masks) {
        const screen::Mask mask(text);
        const screen::FitRange& fit = mask.fit();
        for (int shift : {0, 1, 12, 40, 62}) {
            std::vector<int64_t> products = {0, 1, -1, std::numeric_limits<int64_t>::max(),
                                             std::numeric_limits<int64_t>::min()};
            for (int64_t bound : {fit.lowest_integer, fit.highest_integer}) {
                // The bound's own product, a step either side, and the whole step either side,
                // where they fit in 64 bits.
                const int64_t last = (int64_t{1} << shift) - 1;
                int64_t at = 0;
                if (__builtin_mul_overflow(bound, last + 1, &at)) continue;
                for (int64_t offset : {int64_t{0}, int64_t{-1}, int64_t{1}, last, -last}) {
                    int64_t product = 0;
                    if (!__builtin_add_overflow(at, offset, &product)) products.push_back(product);
                }
            }
            for (int i = 0; i < 200; ++i)
                products.push_back(static_cast<int64_t>(random()) >> (random() % 64));
            HeadlessBackend backend;
            screen::Surface scaled(backend), extended(backend), scaled_now(backend),
                extended_now(backend);
            scaled_now.set_deferred_text(false);
            extended_now.set_deferred_text(false);
            const screen::ReadoutPlace place(23, 61, mask);
            // The error a print raises, or 0.
            auto error_of = [](auto&& print) {
                try {
                    print();
                } catch (const screen::StepError& e) {
                    return e.code;
                }
                return 0;
            };
            for (int64_t product : products) {
                SCOPED_TRACE(std::string(text) + " " + std::to_string(product) + " >> " +
                             std::to_string(shift));
                const long double value = std::ldexp(static_cast<long double>(product), -shift);
                int errors[4];
                int n = 0;
                for (screen::Surface* s : {&scaled, &scaled_now}) {
                    s->clear_screen();
                    errors[n++] = error_of([&] { s->print_masked_scaled(place, product, shift); });
                }
                for (screen::Surface* s : {&extended, &extended_now}) {
                    s->clear_screen();
                    errors[n++] = error_of([&] { s->print_masked_extended(place, value); });
                }
                // The read-out's row and the next, where a widened text runs on.
                auto rows = [](const screen::Surface& s) {
                    const screen::Pixels& all = s.pixels();
                    return std::vector<uint8_t>(all.begin() + 22 * 16 * 640, all.begin() + 24 * 16 * 640);
                };
                const std::vector<uint8_t> expected = rows(extended_now);
                int i = 0;
                for (const screen::Surface* s : {&scaled, &scaled_now, &extended}) {
                    ASSERT_EQ(errors[i++], errors[3]);
                    ASSERT_EQ(s->cursor_column(), extended_now.cursor_column());
                    ASSERT_EQ(s->cursor_row(), extended_now.cursor_row());
                    ASSERT_TRUE(rows(*s) == expected);
                }
            }
        }
    }
}

}  // namespace
