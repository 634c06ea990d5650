#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace rtl;

namespace {

struct SerialCase {
    int y, m, d;
    double serial;
};

TEST(DateTime, EncodeAndDecodeSerials) {
    const SerialCase cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},   {1900, 1, 1, 2},         {1900, 3, 1, 61},
        {1970, 1, 1, 25569}, {2000, 1, 1, 36526}, {2000, 2, 29, 36585},    {2024, 12, 31, 45657},
        {1899, 12, 29, -1},  {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
        // A time of day lies away from zero: -1.75 is 1899-12-29 18:00.
        const TDateParts p = DecodeDate(c.serial >= 0 ? c.serial + 0.75 : c.serial - 0.75);
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
    }
}

TEST(DateTime, InvalidPartsRaiseThePlatformTexts) {
    const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
                          {2024, 4, 31}, {0, 1, 1},     {10000, 1, 1}};
    for (const auto& b : bad) {
        try {
            EncodeDate(b[0], b[1], b[2]);
            ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2];
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
    EXPECT_EQ(EncodeDate(2000, 2, 29), 36585); // 2000 is a leap year, 1900 is not
    try {
        EncodeTime(24, 0, 0, 0);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to time encode");
    }
    TDateTime out = 0;
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
}

TEST(DateTime, TimeOfDayRoundsToTheMillisecondAndCarries) {
    const TDateTime t = EncodeDate(2024, 5, 17) + EncodeTime(23, 59, 59, 999);
    const TTimeParts p = DecodeTime(t);
    EXPECT_EQ(p.Hour, 23);
    EXPECT_EQ(p.Min, 59);
    EXPECT_EQ(p.Sec, 59);
    EXPECT_EQ(p.MSec, 999);
    // Less than half a millisecond before midnight is midnight of the next day, not 24:00.
    const TDateTime almost = EncodeDate(2024, 5, 17) + 1 - 1e-10;
    EXPECT_EQ(DecodeTime(almost).Hour, 0);
    EXPECT_EQ(DecodeDate(almost).Day, 18);
    // Before day 0 the date counts toward zero and the fraction is still the time of day.
    const TDateTime before = -1.25;
    EXPECT_EQ(DecodeDate(before).Day, 29);
    EXPECT_EQ(DecodeTime(before).Hour, 6);
}

TEST(DateTime, DaysBetweenIsWholeDaysAndSymmetric) {
    const TDateTime a = EncodeDate(2024, 1, 1) + EncodeTime(10, 0, 0, 0);
    EXPECT_EQ(DaysBetween(a, a + 0.999), 0);
    EXPECT_EQ(DaysBetween(a, a + 1), 1);
    EXPECT_EQ(DaysBetween(a + 1, a), 1);
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
    // Serials built from parts lose bits; a whole day must not come out as 0.
    const TDateTime x = EncodeDate(2024, 1, 1) + EncodeTime(7, 0, 0, 0);
    const TDateTime y = EncodeDate(2024, 1, 2) + EncodeTime(7, 0, 0, 0);
    EXPECT_EQ(DaysBetween(x, y), 1);
    // Across day 0: 1899-12-29 18:00 and 1899-12-30 18:00 are one day apart.
    EXPECT_EQ(DaysBetween(-1.75, 0.75), 1);
}

TEST(DateTime, CalendarHelpers) {
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 19)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 12, 31)), 366);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2023, 3, 1)), 60);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31) + 0.5, -13), EncodeDate(2023, 2, 28) + 0.5);
    EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 15), 2), EncodeDate(2025, 1, 15));
    EXPECT_EQ(DateOf(36526.75), 36526);
    EXPECT_DOUBLE_EQ(TimeOf(36526.75), 0.75);
    EXPECT_EQ(UnixToDateTime(0), 25569);
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2001, 9, 9) + EncodeTime(1, 46, 40, 0)), 1000000000);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-86401)), -86401);
}

TEST(DateTime, ClockSeam) {
    const TDateTime fixed = EncodeDate(2024, 2, 29) + EncodeTime(13, 30, 0, 0);
    SetClock([&] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), EncodeDate(2024, 2, 29));
    SetClock(nullptr);
    const TDateTime sys = SystemNow();
    EXPECT_LT(std::abs(Now() - sys), 1.0 / 24);
    EXPECT_GT(sys, EncodeDate(2020, 1, 1));
}

} // namespace
