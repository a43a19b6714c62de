// A long run: ten thousand reloads of a FrameLog that keeps growing. Memory stays flat, no
// message appears, and after the last reload the chart box and the panel show what a fresh
// program shows after its first reload of the same log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "plotter/plotter.h"
#include "support/program_fixture.h"
#include "viewer/viewer.h"

namespace {

// The resident size now, in kilobytes.
long resident_kb() {
    long pages_total = 0, pages_resident = 0;
    std::ifstream("/proc/self/statm") >> pages_total >> pages_resident;
    return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A frame of device d at minute m of the day, all four kinds in turn.
std::string frame(int n) {
    char line[64];
    int minute = (n * 7) % 1440, device = n % 4, value = (n * 37) % 4096;
    int hh = minute / 60, mm = minute % 60;
    switch (n % 4) {
    case 0:
        std::snprintf(line, sizeof line, "%02d%02d|%03X%03X%03X400C00FFF123%03X|", hh, mm, n % 4096,
                      device + 16 * (n % 3), value, value);
        break;
    case 1:
        std::snprintf(line, sizeof line, "%02d%02dz%03X %03X %03X 400 C00 FFF 123 %03Xz", hh, mm,
                      n % 4096, device, value, value);
        break;
    case 2:
        std::snprintf(line, sizeof line, "%02d%02d<%04d %04d %04d 1024 3072 4095 0291 %04d>", hh,
                      mm, n % 10000, device, value, value);
        break;
    default:
        std::snprintf(line, sizeof line, "%02d%02dx not a frame", hh, mm);
    }
    return line;
}

constexpr int RELOADS = 10000;
constexpr int FIRST_LINES = 50;
constexpr int GROW_EVERY = 20;  // one more line every so many reloads

// The pixels of the chart box and the text of the panel rows.
std::vector<uint8_t> chart_and_panel(const screen::Surface& surface) {
    std::vector<uint8_t> seen;
    for (int y = 5; y <= 300; ++y)
        for (int x = 33; x <= 613; ++x) seen.push_back(static_cast<uint8_t>(surface.pixel(x, y)));
    for (int row = 22; row <= 30; ++row)
        for (char c : testing_support::read_text(surface, row, 1, 80)) seen.push_back(uint8_t(c));
    return seen;
}

class Soak : public testing_support::ProgramFixture {
protected:
    void SetUp() override {
        write_file("Kibplot.set", ".\nframes.log\n1\n2\nX\nA,1,0\nB,1,0\nC,1,0\nD,1,0\nE,1,0\nF,1,0\n");
        write_file("Kibraw.set", "ALL\n2.5\nA,1\nB,0\nC,1\nD,0\nE,1\nF,0\n");
        std::string log;
        for (int n = 0; n < FIRST_LINES; ++n) log += frame(n) + "\r\n";
        write_file("frames.log", log);
    }

    // Reloads `program` on `soaked` again and again while the log grows, then compares with a
    // fresh program on `fresh`.
    template <typename Program>
    void soak(screen::Runtime& soaked, screen::Runtime& fresh) {
        Program program(soaked);
        program.start_up();
        int lines = FIRST_LINES;
        [[maybe_unused]] long resident_early = 0;
        for (int reload = 1; reload <= RELOADS; ++reload) {
            if (reload % GROW_EVERY == 0) append_file("frames.log", frame(lines++) + "\r\n");
            program.reload();
            soaked.files.close_file(1);
            if (reload == RELOADS / 10) resident_early = resident_kb();
        }
        EXPECT_TRUE(backend.messages.empty());
#ifndef __SANITIZE_ADDRESS__
        // (AddressSanitizer holds freed memory back on purpose; its leak check stands in.)
        EXPECT_LT(resident_kb() - resident_early, 512) << "resident size grew";
#endif

        Program first(fresh);
        first.start_up();
        first.reload();
        auto a = chart_and_panel(soaked.surface), b = chart_and_panel(fresh.surface);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "first difference at item " << i << ": " << int(a[i]) << " vs "
                              << int(b[i]);
                break;
            }
    }
    screen::HeadlessBackend fresh_backend;
};

TEST_F(Soak, KibplotTenThousandReloadsOfAGrowingLog) {
    screen::Runtime fresh(fresh_backend);
    soak<plotter::Plotter>(runtime, fresh);
}

TEST_F(Soak, KibrawTenThousandReloadsOfAGrowingLog) {
    screen::Runtime soaked(backend, {"frames.log"});
    screen::Runtime fresh(fresh_backend, {"frames.log"});
    soak<viewer::Viewer>(soaked, fresh);
}

}  // namespace
