#pragma once
// The application object's last resort, watched in every test executable (test_main.cpp): a failure
// that reaches it escaped a handler connected without the boundary (platform/Boundary.h), and fails the
// test it comes in, unless the test means it to (ExpectLastResort).

namespace testsupport {

// How many scopes expect the last resort now.
inline int& lastResortExpected() {
    static int expected = 0;
    return expected;
}

// While it lives, a failure reaching the last resort is what the test means to happen.
class ExpectLastResort {
public:
    ExpectLastResort() { ++lastResortExpected(); }
    ~ExpectLastResort() { --lastResortExpected(); }
    ExpectLastResort(const ExpectLastResort&) = delete;
    ExpectLastResort& operator=(const ExpectLastResort&) = delete;
};

} // namespace testsupport
