// Arbitrary bytes as "Kibplot.set" and "Kibraw.set", read by both programs' settings steps.
#include <cmath>

#include "platform/screen/files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::MemoryFile file(data, size);
    screen::FileTable files;
    files.open_file(file.path(), 1);
    // Kibplot's 23 items, then Kibraw's 14, each kind in its place; failures are expected.
    // t: a text, i: a 32-bit integer, d: a double, f: a single.
    const char kinds[] = "tttit" "tditditditditditdi" "tf" "tftftftftftf";
    static_assert(sizeof kinds - 1 == 23 + 14);
    for (const char* kind = kinds; *kind; ++kind) {
        try {
            if (*kind == 't') {
                std::string text = "kept";
                files.input_string_from_file(1, text);
            } else if (*kind == 'i') {
                int32_t value = 1;
                files.input_number_from_file(1, value);
            } else if (*kind == 'd') {
                double value = 1;
                files.input_number_from_file(1, value);
                fuzzing::check(std::isfinite(value), "a double item is finite");
            } else {
                float value = 1;
                files.input_number_from_file(1, value);
                fuzzing::check(std::isfinite(value), "a single item is finite");
            }
        } catch (const screen::StepError& error) {
            fuzzing::check(error.code == screen::INPUT_PAST_END_OF_FILE ||
                               error.code == screen::OVERFLOW_ERROR,
                           "only end of data and overflow");
        }
    }
    return 0;
}
