// The numbered error that an operation of the screen layer raises, for tests.
#pragma once

#include "platform/screen/errors.h"

namespace testing_support {

// The error `operation` raises, or 0 when it raises none.
template <typename Operation>
int error_of(Operation&& operation) {
    try {
        operation();
    } catch (const screen::StepError& error) {
        return error.code;
    }
    return 0;
}

}  // namespace testing_support
