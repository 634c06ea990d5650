/*
 * Tests for TDateTime serials, which are days counted from 1899-12-30 with the fraction as the
 * time of day. Covered are encoding and decoding with their error texts, millisecond rounding,
 * DaysBetween, calendar helpers, and an ISO 8601 reader tuned by TIsoRules. SetClock and SetZone
 * replace the clock and the zone for every later call until they are given nullptr. Each test that
 * sets one puts it back, so later tests see the system's own.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace rtl;

namespace {

// One row gives a calendar date and the serial EncodeDate must give for it.
struct SerialCase {
    int y, m, d;
    double serial;
};

TEST(DateTime, EncodeAndDecodeSerials) {
    // 1900-03-01 is 61: 1900-01-01 is 2, plus 31 days of January and 28 of February, since 1900
    // has no February 29. Dates before day 0 are negative, down to year 1.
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
    // Each entry is one step out of range: February 29 of the non-leap years 2023 and 1900, months
    // 13 and 0, April 31, and years 0 and 10000. All of them give the same text.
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
    // TryEncodeTime answers false instead of throwing. Minute 60 and millisecond 1000 are each one
    // past their range.
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
}

TEST(DateTime, TimeOfDayRoundsToTheMillisecondAndCarries) {
    // The last millisecond of a day decodes back unchanged, with no carry into the next second.
    const TDateTime t = EncodeDate(2024, 5, 17) + EncodeTime(23, 59, 59, 999);
    const TTimeParts p = DecodeTime(t);
    EXPECT_EQ(p.Hour, 23);
    EXPECT_EQ(p.Min, 59);
    EXPECT_EQ(p.Sec, 59);
    EXPECT_EQ(p.MSec, 999);
    // Less than half a millisecond before midnight is midnight of the next day, not 24:00.
    const TDateTime almost = EncodeDate(2024, 5, 17) + 1 - 1e-10;
    // 1e-10 of a day is about 8.6 microseconds. That is under half a millisecond, so the time
    // rounds to 00:00 and the date moves to the 18th.
    EXPECT_EQ(DecodeTime(almost).Hour, 0);
    EXPECT_EQ(DecodeDate(almost).Day, 18);
    // Before day 0 the date counts toward zero and the fraction is still the time of day.
    const TDateTime before = -1.25;
    // In -1.25 the whole part -1 is 1899-12-29, and 0.25 of a day is 06:00.
    EXPECT_EQ(DecodeDate(before).Day, 29);
    EXPECT_EQ(DecodeTime(before).Hour, 6);
}

TEST(DateTime, DaysBetweenIsWholeDaysAndSymmetric) {
    const TDateTime a = EncodeDate(2024, 1, 1) + EncodeTime(10, 0, 0, 0);
    // 0.999 of a day is still short of a whole day. Swapping the arguments gives the same count.
    EXPECT_EQ(DaysBetween(a, a + 0.999), 0);
    EXPECT_EQ(DaysBetween(a, a + 1), 1);
    EXPECT_EQ(DaysBetween(a + 1, a), 1);
    // February 2024 has 29 days, so March 1 is 29 days after February 1.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
    // Serials built from parts lose bits; a whole day must not come out as 0.
    const TDateTime x = EncodeDate(2024, 1, 1) + EncodeTime(7, 0, 0, 0);
    const TDateTime y = EncodeDate(2024, 1, 2) + EncodeTime(7, 0, 0, 0);
    EXPECT_EQ(DaysBetween(x, y), 1);
    // Across day 0: 1899-12-29 18:00 and 1899-12-30 18:00 are one day apart.
    EXPECT_EQ(DaysBetween(-1.75, 0.75), 1);
}

TEST(DateTime, CalendarHelpers) {
    // Sunday is 1 through Saturday 7. 1899-12-24 lies six days before Saturday the 30th, so it is
    // a Sunday.
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 19)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
    EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 12, 31)), 366);
    // 2023 is not a leap year, so March 1 comes after 31 + 28 days and is day 60.
    EXPECT_EQ(DayOfTheYear(EncodeDate(2023, 3, 1)), 60);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    // 2100 is divisible by 100 but not by 400, so it is not a leap year.
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    // IncMonth moves one month by default and cuts the day to the month's last. Going back 13
    // months from 2024-03-31 gives 2023-02-28 and keeps the half-day time.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31) + 0.5, -13), EncodeDate(2023, 2, 28) + 0.5);
    EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 15), 2), EncodeDate(2025, 1, 15));
    EXPECT_EQ(DateOf(36526.75), 36526);
    EXPECT_DOUBLE_EQ(TimeOf(36526.75), 0.75);
    // The Unix epoch 1970-01-01 is serial 25569. 1000000000 seconds later is 2001-09-09 01:46:40,
    // and a moment before the epoch makes the round trip too.
    EXPECT_EQ(UnixToDateTime(0), 25569);
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2001, 9, 9) + EncodeTime(1, 46, 40, 0)), 1000000000);
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-86401)), -86401);
}

TEST(DateTime, ClockSeam) {
    const TDateTime fixed = EncodeDate(2024, 2, 29) + EncodeTime(13, 30, 0, 0);
    // The lambda captures fixed by reference, so the clock is set back to nullptr before fixed
    // goes out of scope.
    SetClock([&] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), EncodeDate(2024, 2, 29));
    SetClock(nullptr);
    const TDateTime sys = SystemNow();
    // Once the clock is cleared, Now must agree with SystemNow to within an hour.
    EXPECT_LT(std::abs(Now() - sys), 1.0 / 24);
    EXPECT_GT(sys, EncodeDate(2020, 1, 1));
}

// What the ISO reader takes, part by part, and what it refuses, under the default rules and under rules
// that allow more.
TEST(DateTime, IsoReaderPartsAndRefusals) {
    // These rules also take a lowercase t or a space before the time, a zone without its colon,
    // and second 60. They cap the zone at 14 hours.
    TIsoRules amplas;
    amplas.TimeSeparators = "Tt ";
    amplas.CompactZone = true;
    amplas.LeapSecond = true;
    amplas.MaxZoneHours = 14;
    TIsoRules comHora;
    // These rules require a time, so a bare date is refused.
    comHora.TimeRequired = true;
    const struct {
        const char* text;
        const TIsoRules* rules; // nullptr: the default rules
        const char* parts;      // "y-m-d h:n:s.ms zone" as read; nullptr: refused
    } cases[] = {
        {"2026-12-20", nullptr, "2026-12-20"},
        {"2024-02-29T23:59:59", nullptr, "2024-02-29 23:59:59.0"},
        {"2026-12-20T10:30", nullptr, "2026-12-20 10:30:0.0"},
        {"2026-12-20T10:30:15.1239Z", nullptr, "2026-12-20 10:30:15.123 +0"},
        {"2026-12-20T10:30:15.5z", nullptr, "2026-12-20 10:30:15.500 +0"},
        {"2026-12-20T10:30-03:00", nullptr, "2026-12-20 10:30:0.0 -180"},
        {"2026-12-20T10:30:00+05:45", nullptr, "2026-12-20 10:30:0.0 +345"},
        {"2026-12-20T10:30:00+23:59", nullptr, "2026-12-20 10:30:0.0 +1439"},
        {"2026-12-20t10:30:00", &amplas, "2026-12-20 10:30:0.0"},
        {"2026-12-20 10:30:00-0300", &amplas, "2026-12-20 10:30:0.0 -180"},
        {"2026-12-31T23:59:60Z", &amplas, "2026-12-31 23:59:60.0 +0"},
        {"2026-12-20T10:30:00", &comHora, "2026-12-20 10:30:0.0"},
        {"2026-12-20", &comHora, nullptr},
        {"2026-12-20t10:30:00", nullptr, nullptr},
        {"2026-12-20 10:30:00", nullptr, nullptr},
        {"2026-12-20T10:30:00-0300", nullptr, nullptr},
        {"2026-12-31T23:59:60Z", nullptr, nullptr},
        {"2026-12-20T10:30:00+15:00", &amplas, nullptr},
        {"2026-12-20T10:30:00+03:60", nullptr, nullptr},
        {"2026-12-20T10:30:00+03", nullptr, nullptr},
        {"2026-12-20T24:00:00", nullptr, nullptr},
        {"2026-12-20T10:60", nullptr, nullptr},
        {"2026-12-20T10:30:00.", nullptr, nullptr},
        {"2026-12-20T10:30.5", nullptr, nullptr},
        {"2026-12-20T", nullptr, nullptr},
        {"2026-12-20Z", nullptr, nullptr},
        {"2026-12-20T10:30:00 BRT", &amplas, nullptr},
        {"2026-02-29", nullptr, nullptr},
        {"0000-01-01", nullptr, nullptr},
        {"2026-1-20", nullptr, nullptr},
        {"+2026-12-20", nullptr, nullptr},
        {"20/12/2026", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    // The table shows the default rules cutting fractions of a second to milliseconds (.1239 reads
    // 123), taking zones up to 23:59, and refusing a zone given by hours alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TIsoDateTime x;
        const bool read = TryReadIsoDateTime(c.text, x, c.rules ? *c.rules : TIsoRules{});
        ASSERT_EQ(read, c.parts != nullptr);
        if (!read) continue;
        // The date is zero-padded, while the time fields and the zone minutes are printed without
        // padding. The zone shows a plus sign for zero or above.
        char b[16];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", x.Year, x.Month, x.Day);
        std::string got = b;
        if (x.HasTime) got += " " + std::to_string(x.Hour) + ":" + std::to_string(x.Min) + ":" +
                              std::to_string(x.Sec) + "." + std::to_string(x.MSec);
        if (x.HasZone) got += std::string(" ") + (x.ZoneMinutes < 0 ? "" : "+") + std::to_string(x.ZoneMinutes);
        EXPECT_EQ(got, c.parts);
    }
}

// The moment a text names: as written, and in UTC with its zone; a zone carries it across the day, the
// month and the year, and a leap second into the next minute.
TEST(DateTime, IsoReaderMoments) {
    // LeapSecond is needed for the 23:59:60 case.
    TIsoRules rules;
    rules.LeapSecond = true;
    const struct {
        const char* text;
        TDateTime written, utc;
    } cases[] = {
        {"2024-01-15T22:30:00-03:00", EncodeDate(2024, 1, 15) + EncodeTime(22, 30, 0, 0),
         EncodeDate(2024, 1, 16) + EncodeTime(1, 30, 0, 0)},
        {"2024-01-01T00:30:00.250+01:00", EncodeDate(2024, 1, 1) + EncodeTime(0, 30, 0, 250),
         EncodeDate(2023, 12, 31) + EncodeTime(23, 30, 0, 250)},
        {"2024-02-29", EncodeDate(2024, 2, 29), EncodeDate(2024, 2, 29)},
        {"2026-12-31T23:59:60Z", EncodeDate(2027, 1, 1), EncodeDate(2027, 1, 1)},
        {"1899-12-29T18:00:00Z", -0.25, -0.25},
    };
    // AsWritten ignores the zone, while AsUTC takes the offset off. 22:30 at -03:00 is 01:30 the
    // next day, and 00:30 at +01:00 falls back into 2023. Second 60 carries to 2027-01-01 00:00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TIsoDateTime x;
        ASSERT_TRUE(TryReadIsoDateTime(c.text, x, rules));
        EXPECT_DOUBLE_EQ(x.AsWritten(), c.written);
        EXPECT_DOUBLE_EQ(x.AsUTC(), c.utc);
    }
}

// The zone seam: local time and UTC through a zone a test sets, with a change of its offset.
TEST(DateTime, ZoneSeam) {
    const TDateTime mudanca = EncodeDate(2026, 3, 1) + EncodeTime(3, 0, 0, 0); // UTC
    // The zone maps a UTC moment to its offset in minutes: -120 before mudanca, -180 from it on.
    // The clock gives local time, so NowUTC adds three hours for a December moment.
    SetZone([&](TDateTime utc) { return utc < mudanca ? -120 : -180; });
    const TDateTime local = EncodeDate(2026, 12, 20) + EncodeTime(10, 0, 0, 0);
    SetClock([&] { return local; });
    EXPECT_DOUBLE_EQ(NowUTC(), local + 3.0 / 24);
    EXPECT_EQ(LocalOffsetMinutes(mudanca - 1), -120);
    // At the change itself the new offset of -180 applies. The moment one day before it still uses
    // -120.
    EXPECT_DOUBLE_EQ(UTCToLocal(mudanca), mudanca - 3.0 / 24);
    EXPECT_DOUBLE_EQ(LocalToUTC(mudanca - 1), mudanca - 1 + 2.0 / 24);
    // Local and back to UTC returns the same moment when it lies past the change.
    EXPECT_DOUBLE_EQ(LocalToUTC(UTCToLocal(mudanca + 0.5)), mudanca + 0.5);
    SetClock(nullptr);
    // without a clock, Now() is the system's moment in that zone
    EXPECT_LT(std::abs(Now() - (NowUTC() - 3.0 / 24)), 1.0 / 86400);
    SetZone(nullptr);
    // With the zone cleared as well, Now follows SystemNow to within a second.
    EXPECT_LT(std::abs(Now() - SystemNow()), 1.0 / 86400);
}

} // namespace
