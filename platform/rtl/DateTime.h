#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction the time of day.
#include <cstdint>
#include <functional>

namespace rtl {

using TDateTime = double;

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
};
struct TTimeParts {
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

// Raise EConvertError("Invalid argument to date encode" / "Invalid argument to time encode").
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeDate(TDateTime d, int& year, int& month, int& day);
void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec);
TDateParts DecodeDate(TDateTime d);
TTimeParts DecodeTime(TDateTime d);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
int DayOfTheYear(TDateTime d); // 1..366
int DayOfWeek(TDateTime d);    // 1 = Sunday .. 7 = Saturday
// Whole days between two moments (truncated toward zero, never negative).
int64_t DaysBetween(TDateTime a, TDateTime b);
TDateTime IncDay(TDateTime d, int days = 1);
// Months added; a day beyond the new month's end becomes its last day. The time of day is kept.
TDateTime IncMonth(TDateTime d, int months = 1);
TDateTime DateOf(TDateTime d); // the date part (floor for positive serials)
TDateTime TimeOf(TDateTime d);

// The clock seam: Now() and Date() read it. Tests replace it; nullptr restores the system clock.
using ClockFn = std::function<TDateTime()>;
void SetClock(ClockFn clock);
TDateTime Now();
TDateTime Date();
TDateTime SystemNow(); // the local system clock, ignoring the seam

// Conversion between the serial and Unix time (seconds, UTC taken as local).
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime d);

} // namespace rtl
