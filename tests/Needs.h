#pragma once
// What a case needs of the machine that a run may not have (a print spooler of the test's own, a
// virtual X server, the office suite): where it is missing the case is skipped, saying why; where the
// run requires it (scripts/test, which installs them, sets ZP_TESTS_NEED_PRINT=1, ZP_TESTS_NEED_X=1 and
// ZP_TESTS_NEED_OFFICE=1) the case fails instead, so that a run of the whole suite never drops it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zp_test {

inline constexpr const char* kNeedPrint = "ZP_TESTS_NEED_PRINT";
inline constexpr const char* kNeedX = "ZP_TESTS_NEED_X";
inline constexpr const char* kNeedOffice = "ZP_TESTS_NEED_OFFICE";

// Whether the run requires what `need` names.
inline bool Required(const char* need) {
    const char* v = std::getenv(need);
    return v && std::string(v) == "1";
}

} // namespace zp_test

// Skips the case for what is missing (why), or fails it where the run requires it (need).
#define ZP_MISSING(need, why)                                                                           \
    do {                                                                                                \
        const std::string zp_why_ = (why);                                                              \
        if (zp_test::Required(need)) FAIL() << zp_why_ << " (" << (need) << "=1 requires it)";          \
        GTEST_SKIP() << zp_why_;                                                                        \
    } while (0)
