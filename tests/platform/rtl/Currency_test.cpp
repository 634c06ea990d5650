/*
 * Tests for Currency, which keeps an amount as an integer count of ten-thousandths in Raw, so
 * FromInt(7) has Raw 70000 and FromDouble(0.1) has Raw 1000. Doubles, products, quotients, RoundTo
 * and text all round half away from zero to that fourth decimal. Text uses a comma as the decimal
 * separator. Values outside the int64 range raise EOverflow, a zero divisor raises EZeroDivide,
 * and bad text raises EConvertError.
 */
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rtl;

namespace {

TEST(Currency, FromDoubleRoundsHalfAwayFromZero) {
    const struct {
        double v;
        int64_t raw;
    } cases[] = {
        {0.00005, 1}, {-0.00005, -1}, {0.00004, 0},      {1.23456, 12346}, {-1.23456, -12346},
        {2.5, 25000}, {0.1, 1000},    {123.45, 1234500}, {0, 0},           {900000000000.0, 9000000000000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Currency::FromDouble(c.v).Raw, c.raw) << c.v;
    }
    // 1e15 times 10000 is 1e19, past the int64 maximum of about 9.22e18. NaN has no integer value
    // and is reported the same way.
    EXPECT_THROW(Currency::FromDouble(1e15), EOverflow);
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), EOverflow);
}

TEST(Currency, ArithmeticRoundsToFourDecimals) {
    const Currency a = Currency::FromRaw(15);      // 0.0015
    const Currency half = Currency::FromRaw(5000); // 0.5
    EXPECT_EQ((a * half).Raw, 8);                  // 0.00075 -> 0.0008
    EXPECT_EQ((-a * half).Raw, -8);
    // 1/3 is 0.33333…, which keeps Raw 3333. 2/3 is 0.66666…, which rounds up to 6667, and the
    // negative rounds symmetrically to -6667.
    EXPECT_EQ((Currency::FromInt(1) / Currency::FromInt(3)).Raw, 3333);
    EXPECT_EQ((Currency::FromInt(2) / Currency::FromInt(3)).Raw, 6667);
    EXPECT_EQ((Currency::FromInt(-2) / Currency::FromInt(3)).Raw, -6667);
    // Large operands do not overflow in the intermediate product.
    EXPECT_EQ((Currency::FromInt(90000000000000) * Currency::FromInt(10)).Raw, 9000000000000000000);
    // 9e13 times 100 is 9e15 whole units, or Raw 9e19, which no int64 holds.
    EXPECT_THROW(Currency::FromInt(90000000000000) * Currency::FromInt(100), EOverflow);
    EXPECT_THROW(Currency::FromInt(1) / Currency(), EZeroDivide);
}

TEST(Currency, RoundToAndTrunc) {
    const Currency c = Currency::FromRaw(12345); // 1.2345
    // 1.2345 to two places drops 0.0045, which is under half, giving 1.23. To three places the
    // trailing 5 is exactly half and rounds away to 1.235.
    EXPECT_EQ(c.RoundTo(2).Raw, 12300);
    EXPECT_EQ(c.RoundTo(3).Raw, 12350);
    EXPECT_EQ((-c).RoundTo(3).Raw, -12350);
    EXPECT_EQ(Currency::FromRaw(15000).RoundTo(0).Raw, 20000);
    EXPECT_EQ(Currency::FromRaw(-15000).RoundTo(0).Raw, -20000);
    // Trunc returns whole units, not Raw, and cuts toward zero: -1.9999 gives -1.
    EXPECT_EQ(Currency::FromRaw(-19999).Trunc(), -1);
}

TEST(Currency, TextRoundTrip) {
    EXPECT_EQ(CurrToStr(Currency::FromRaw(12345600)), "1234,56");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(-5)), "-0,0005");
    EXPECT_EQ(CurrToStr(Currency::FromInt(7)), "7");
    // The int64 minimum has no positive counterpart, yet it still formats with its full digits.
    EXPECT_EQ(CurrToStr(Currency::FromRaw(std::numeric_limits<int64_t>::min())), "-922337203685477,5808");
    EXPECT_EQ(StrToCurr(" 1234,56 ").Raw, 12345600);
    EXPECT_EQ(StrToCurr("-0,00005").Raw, -1);
    // 0.00004999 is just under half a Raw unit, so it reads as 0. Digits past the fourth place
    // only steer the rounding.
    EXPECT_EQ(StrToCurr("0,00004999").Raw, 0);
    EXPECT_EQ(StrToCurr(",5").Raw, 5000);
    // "1.5" is refused because the separator is a comma. The twenty-digit value cannot fit a Raw.
    for (const char* bad : {"", "1.5", "1,2,3", "abc", "1e3", "99999999999999999999"}) {
        try {
            StrToCurr(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + bad + "' is not a valid floating point value");
        }
    }
}

} // namespace
