// Repetitions of the benchmarks: ZP_BENCH_REPS, the benchmark's default, the floor; and the interleaving.
#include "bench/Repeat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Clearing ZP_BENCH_REPS after each test keeps one case's value from reaching the next.
class Repetitions : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("ZP_BENCH_REPS"); }
};

TEST_F(Repetitions, EnvironmentOverDefaultNeverBelowTheFloor) {
    ::unsetenv("ZP_BENCH_REPS");
    EXPECT_EQ(zp_bench::Repetitions(), zp_bench::kMinRepetitions);
    EXPECT_EQ(zp_bench::Repetitions(9), 9);
    ::setenv("ZP_BENCH_REPS", "", 1);
    EXPECT_EQ(zp_bench::Repetitions(9), 9);
    const struct {
        const char* env;
        int byDefault, expected;
    } cases[] = {{"12", 5, 12}, {"12", 15, 12}, {"7", 9, 7}, {"2", 9, zp_bench::kMinRepetitions}};
    for (const auto& c : cases) {
        ::setenv("ZP_BENCH_REPS", c.env, 1);
        EXPECT_EQ(zp_bench::Repetitions(c.byDefault), c.expected) << c.env;
    }
}

TEST_F(Repetitions, ValueThatIsNoPositiveNumberStopsTheRun) {
    // Trailing letters, a leading blank, zero and negatives are all rejected; EXPECT_EXIT runs the
    // call in a child and wants exit code 2 and the variable's name in its error output.
    for (const char* bad : {"x", "0", "-3", "5x", " 5"}) {
        ::setenv("ZP_BENCH_REPS", bad, 1);
        EXPECT_EXIT(zp_bench::Repetitions(), ::testing::ExitedWithCode(2), "ZP_BENCH_REPS") << bad;
    }
}

TEST(Interleaved, SidesAlternateWhichGoesFirstAndRatiosAreTheirMedian) {
    std::string order;
    int b = 0, r = 0;
    const zp_bench::RatioStats s = zp_bench::InterleavedTimed(
        6,
        [&] {
            order += 'b';
            return static_cast<double>(++b); // 1 2 3 4 5 6
        },
        [&] {
            order += 'r';
            ++r;
            return 2.0 * r * (r == 6 ? 2 : 1); // twice the baseline, four times the last time
        });
    // Pairs alternate which side runs first: b then r, r then b, and so on for six pairs.
    EXPECT_EQ(order, "brrbbrrbbrrb");
    EXPECT_EQ(s.repetitions, 6);
    // Each ratio is the second side's time over the baseline's: 2r/r = 2 for the first five, 24/6
    // = 4 for the sixth, so median and low are 2 and high is 4.
    EXPECT_DOUBLE_EQ(s.median, 2.0);
    EXPECT_DOUBLE_EQ(s.low, 2.0);
    EXPECT_DOUBLE_EQ(s.high, 4.0);
    // The baseline times 1 to 6 have the median (3 + 4) / 2 = 3.5.
    EXPECT_DOUBLE_EQ(s.baselineMedian, 3.5);
}

} // namespace
