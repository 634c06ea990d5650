// Main of the test programs. The process locale is taken from the environment (LANG, LC_ALL) before
// anything runs, as the host's Qt application takes it, so that a run under pt_BR.UTF-8 exercises the
// module with a comma as decimal separator and Portuguese system messages, as its users run it.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
