#pragma once
// The number of the failure an action raises (0 when it raises none). A failure of another kind
// than E escapes and fails the test.
#include "platform/NumberedError.h"

#include <functional>
#include <gtest/gtest.h>

template <class E = platform::NumberedError> int errorNumber(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        EXPECT_FALSE(e.description().isEmpty()) << "a failure without a description";
        return e.number();
    }
    return 0;
}
