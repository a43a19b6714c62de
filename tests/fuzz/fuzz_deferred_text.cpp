// Drawing calls of every kind on a surface that keeps printed characters pending and on one that
// draws them at once: with no read in between, both end with the same pixels. The fuzzing build
// also checks, at every pixel written, that its cell has no pending character.
#include <memory>

#include "tests/fuzz/fuzz_support.h"
#include "tests/support/surface_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept from one input to the next: each starts from a fresh screen mode.
    static screen::HeadlessBackend backend;
    static auto deferred = std::make_unique<screen::Surface>(backend);
    static auto immediate = std::make_unique<screen::Surface>(backend);
    deferred->set_screen_mode();
    immediate->set_screen_mode();
    immediate->set_deferred_text(false);
    testing_support::ByteSource bytes(data, size);
    while (testing_support::run_surface_call(bytes, *deferred, *immediate)) {
    }
    fuzzing::check(testing_support::differing_pixels(*deferred, *immediate) == 0,
                   "deferred text gives the pixels of text drawn at once");
    fuzzing::check(deferred->cursor_row() == immediate->cursor_row() &&
                       deferred->cursor_column() == immediate->cursor_column(),
                   "the same cursor");
    fuzzing::check_cursor(*deferred);
    return 0;
}
