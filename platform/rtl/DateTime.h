#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction the time of day.
#include <cstdint>
#include <functional>
#include <string_view>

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
// The moment of Now() in UTC: the system clock's own, or the seam's local time taken to UTC.
TDateTime NowUTC();

// The zone seam: the local zone's offset from UTC in minutes east, at a moment in UTC. The system's zone
// rules unless a test sets a function; nullptr restores them. Now() without a clock, NowUTC() with one,
// and the conversions below read it.
using ZoneFn = std::function<int(TDateTime utc)>;
void SetZone(ZoneFn zone);
int LocalOffsetMinutes(TDateTime utc);
TDateTime UTCToLocal(TDateTime utc);
// A local time that a change of the offset skips or repeats is taken with one of the offsets around it.
TDateTime LocalToUTC(TDateTime local);

// An ISO-8601 / RFC 3339 date-time as written: "yyyy-mm-dd", then, after one of the caller's separators,
// a time "hh:mm", seconds ":ss" and a fraction ".f..." optional, then a zone optional: "Z" (either case)
// or an offset "+hh:mm" / "-hh:mm". A zone stands only after a time.
struct TIsoDateTime {
    int Year = 0, Month = 0, Day = 0;
    bool HasTime = false;
    int Hour = 0, Min = 0, Sec = 0, MSec = 0; // MSec: the fraction's first three digits, the rest dropped
    bool HasZone = false;
    int ZoneMinutes = 0; // east of UTC: "-03:00" is -180, "Z" 0
    // The date and time as written, the zone set aside. Serials on the linear time line: the day plus the
    // fraction of its time (from 1899-12-30 on, the runtime's own encoding); a second 60 is the first of
    // the next minute.
    TDateTime AsWritten() const;
    // The moment in UTC: as written less the zone's offset; without a zone, as written.
    TDateTime AsUTC() const;
};
// What each caller allows beside the form above.
struct TIsoRules {
    std::string_view TimeSeparators = "T"; // the characters that may stand between the date and the time
    bool TimeRequired = false;             // a date alone does not read
    bool CompactZone = false;              // an offset also as "+hhmm"
    bool LeapSecond = false;               // second 60 (a leap second) reads
    int MaxZoneHours = 23;                 // the offset's largest hours
};
// Reads the whole of s. False when it is no such text, or names no day of the calendar (years 0001 to
// 9999), no time of a day (hours 00 to 23, minutes and seconds 00 to 59), or no offset the rules allow
// (minutes 00 to 59).
bool TryReadIsoDateTime(std::string_view s, TIsoDateTime& out, const TIsoRules& rules = {});

// Conversion between the serial and Unix time (seconds, UTC taken as local).
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime d);

} // namespace rtl
