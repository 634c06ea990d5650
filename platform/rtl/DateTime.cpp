/*
 * Converts between calendar dates, times and serial day counts kept as doubles, and reads ISO
 * date-times into parts. Every decoder goes through Split, which separates a serial into a
 * truncated day and an absolute time of day in milliseconds, and through the civil-day helpers,
 * which count days from 1970 and are shifted by that day's serial. The clock and the zone are
 * replaceable functions held in process-wide slots behind one mutex. Parsed ISO values become
 * serials through SerialOf, which carries milliseconds that overflow or underflow a day into the
 * neighbouring day.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace rtl {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kUnixDateDelta = 25569; // 1970-01-01 as a serial

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts January and February as months of the previous year, so each year starts in March and
    // a leap day falls at its end; the day of the year below is counted from March 1.
    y -= m <= 2;
    // Floors a negative year to its 400-year era, since integer division truncates toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 1970-01-01 yields 0, which TryEncodeDate shifts to serial 25569.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: turns days since 1970-01-01 back into year, month and day, with the
// same March-based year and floored era.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the following calendar year in the March-based count, hence
    // the increment.
    year = static_cast<int>(y + (month <= 2));
}

// Splits a serial into its calendar day and the milliseconds of its time of day.
// The date part is the serial truncated toward zero and the time the absolute fraction
// (so -1.25 is 1899-12-29 06:00); a time that rounds to a full day carries into the next day.
void Split(TDateTime d, int64_t& day, int64_t& ms) {
    // Far outside the calendar (0001..9999) there is no date to decode.
    if (!std::isfinite(d) || std::fabs(d) > 1e7) {
        throw EConvertError("Invalid argument to date encode");
    }
    const double t = std::trunc(d);
    day = static_cast<int64_t>(t);
    // Example: 2.99999999999 gives about 86399999.999 ms, which rounds to 86400000; the carry
    // below turns that into day 3 at 00:00.
    ms = static_cast<int64_t>(std::llround(std::fabs(d - t) * static_cast<double>(kMSecsPerDay)));
    if (ms >= kMSecsPerDay) {
        ms -= kMSecsPerDay;
        day += 1;
    }
}

// Milliseconds on a linear time line, the same for positive and negative serials.
int64_t ToLinearMs(TDateTime d) {
    int64_t day = 0, ms = 0;
    Split(d, day, ms);
    // Example: -1.25 splits into day -1 and 21600000 ms, giving -64800000, which is 18 hours
    // before serial 0, the moment the encoding describes.
    return day * kMSecsPerDay + ms;
}

// One mutex guards both the clock slot and the zone slot.
std::mutex& ClockMutex() {
    static std::mutex m;
    return m;
}
// Empty until SetClock installs a function; an empty slot means the system clock.
ClockFn& ClockSlot() {
    static ClockFn fn;
    return fn;
}
ZoneFn& ZoneSlot() {
    static ZoneFn fn;
    return fn;
}

// The system clock in UTC.
TDateTime SystemUTC() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Floors toward the earlier day, so a clock before 1970 still leaves a non-negative fraction.
    const int64_t days = ms >= 0 ? ms / kMSecsPerDay : -((-ms + kMSecsPerDay - 1) / kMSecsPerDay);
    return static_cast<double>(days + kUnixDateDelta) +
           static_cast<double>(ms - days * kMSecsPerDay) / static_cast<double>(kMSecsPerDay);
}

// The system's zone rules: the offset in force at a moment in UTC (0 where the C library knows none).
int SystemOffsetMinutes(TDateTime utc) {
    // Same range as Split, so the DateTimeToUnix call below cannot throw.
    if (!std::isfinite(utc) || std::fabs(utc) > 1e7) return 0;
    const std::time_t secs = static_cast<std::time_t>(DateTimeToUnix(utc));
    std::tm tm{};
    if (!localtime_r(&secs, &tm)) return 0;
    // tm_gmtoff is in seconds east of UTC, which matches the seam's minutes-east convention.
    return static_cast<int>(tm.tm_gmtoff / 60);
}

// A serial from a day since 1970-01-01 and milliseconds from its start (any, even negative or beyond a day).
TDateTime SerialOf(int64_t days, int64_t ms) {
    const int64_t total = days * kMSecsPerDay + ms;
    // Floor division keeps the remainder non-negative. Example: day 0 with -1800000 ms floors to
    // day -1 with 84600000 ms left, serial 25568.979..., which is 23:30 the evening before.
    const int64_t day = total >= 0 ? total / kMSecsPerDay : -((-total + kMSecsPerDay - 1) / kMSecsPerDay);
    return static_cast<double>(day + kUnixDateDelta) +
           static_cast<double>(total - day * kMSecsPerDay) / static_cast<double>(kMSecsPerDay);
}

} // namespace

bool IsLeapYear(int year) {
    // Example: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gives 0, so TryEncodeDate rejects every day for it.
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    // Rejects days beyond the month's end, such as 2023-02-29, and years outside 1..9999.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kUnixDateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r)) {
        throw EConvertError("Invalid argument to date encode");
    }
    return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) {
        return false;
    }
    // Example: 12:00:00.000 is 43200000 ms, a serial fraction of 0.5.
    const int64_t ms = ((static_cast<int64_t>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
    out = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime r = 0;
    if (!TryEncodeTime(hour, min, sec, msec, r)) {
        throw EConvertError("Invalid argument to time encode");
    }
    return r;
}

void DecodeDate(TDateTime d, int& year, int& month, int& day) {
    int64_t serial = 0, ms = 0;
    Split(d, serial, ms);
    // Split truncates, so a negative serial's day is its integer part, not its floor.
    CivilFromDays(serial - kUnixDateDelta, year, month, day);
    if (year < 1) { // before 0001-01-01 the platform reports zeros
        year = month = day = 0;
    }
}

void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec) {
    int64_t serial = 0, ms = 0;
    Split(d, serial, ms);
    // Example: 45296789 ms gives 12:34:56.789.
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateParts DecodeDate(TDateTime d) {
    TDateParts p;
    DecodeDate(d, p.Year, p.Month, p.Day);
    return p;
}

TTimeParts DecodeTime(TDateTime d) {
    TTimeParts p;
    DecodeTime(d, p.Hour, p.Min, p.Sec, p.MSec);
    return p;
}

int DayOfTheYear(TDateTime d) {
    const TDateParts p = DecodeDate(d);
    int n = p.Day;
    // Example: 2024-03-01 counts 31 + 29 + 1 = 61.
    for (int m = 1; m < p.Month; ++m) {
        n += DaysInMonth(p.Year, m);
    }
    return n;
}

int DayOfWeek(TDateTime d) {
    int64_t serial = 0, ms = 0;
    Split(d, serial, ms);
    // Serial 0 (1899-12-30) was a Saturday.
    int64_t r = (serial + 6) % 7;
    // The remainder keeps the sign of a negative serial. Example: serial -7 gives -1, shifted to
    // 6, so day 7, a Saturday like serial 0.
    if (r < 0) {
        r += 7;
    }
    return static_cast<int>(r) + 1;
}

int64_t DaysBetween(TDateTime a, TDateTime b) {
    // Measured on the linear time line, so two serials on either side of 0 get their true
    // distance. Example: 2.75 and 1.5 are 30 hours apart, one whole day.
    int64_t span = ToLinearMs(a) - ToLinearMs(b);
    if (span < 0) {
        span = -span;
    }
    return span / kMSecsPerDay;
}

TDateTime IncDay(TDateTime d, int days) {
    return d + days;
}
TDateTime IncMonth(TDateTime d, int months) {
    int y = 0, m = 0, day = 0;
    DecodeDate(d, y, m, day);
    // Months are counted from year 0 so that whole years carry. Example: 2024-01-31 plus 1 gives
    // 24289, which is year 2024, month 2, and the day is clamped to 29.
    int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    const int ny = static_cast<int>(total / 12);
    const int nm = static_cast<int>(total % 12) + 1;
    // EncodeDate throws when the new year leaves 1..9999, including the zero year DecodeDate
    // reports for dates before year 1.
    const TDateTime date = EncodeDate(ny, nm, std::min(day, DaysInMonth(ny, nm)));
    const TDateTime time = std::fabs(d - std::trunc(d));
    // The time is reattached with the sign of the new date, so it keeps the absolute-fraction form
    // that Split expects.
    return date >= 0 ? date + time : date - time;
}

TDateTime DateOf(TDateTime d) {
    return std::trunc(d);
}
TDateTime TimeOf(TDateTime d) {
    // For negative serials the fraction is negative: -1.25 gives -0.25.
    return d - std::trunc(d);
}

void SetClock(ClockFn clock) {
    std::lock_guard<std::mutex> lock(ClockMutex());
    ClockSlot() = std::move(clock);
}

TDateTime Now() {
    // The function is copied under the lock and called outside it, so a clock function may call
    // Now, SetClock or the zone functions without blocking on the same mutex.
    ClockFn fn;
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        fn = ClockSlot();
    }
    // A seam's value is taken as local time; the system clock is read in UTC and converted through
    // the zone seam.
    return fn ? fn() : UTCToLocal(SystemUTC());
}

TDateTime NowUTC() {
    ClockFn fn;
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        fn = ClockSlot();
    }
    // The seam's local time is converted back, so Now and NowUTC describe the same moment under a
    // seam.
    return fn ? LocalToUTC(fn()) : SystemUTC();
}

void SetZone(ZoneFn zone) {
    std::lock_guard<std::mutex> lock(ClockMutex());
    ZoneSlot() = std::move(zone);
}

int LocalOffsetMinutes(TDateTime utc) {
    ZoneFn fn;
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        fn = ZoneSlot();
    }
    return fn ? fn(utc) : SystemOffsetMinutes(utc);
}

TDateTime UTCToLocal(TDateTime utc) {
    // Example: an offset of +60 adds 60/1440 = 0.041666... of a day.
    return utc + LocalOffsetMinutes(utc) / 1440.0;
}

TDateTime LocalToUTC(TDateTime local) {
    // The offset at the moment the local time would be were it UTC, then at the moment that gives.
    const int first = LocalOffsetMinutes(local);
    const TDateTime guess = local - first / 1440.0;
    const int second = LocalOffsetMinutes(guess);
    // Example with a fixed +60 zone: local 0.5 gives first 60, guess 0.458333..., and second 60
    // again, so the guess stands; the second offset is used only when the two differ.
    return second == first ? guess : local - second / 1440.0;
}

TDateTime Date() {
    return DateOf(Now());
}

TDateTime SystemNow() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Whole seconds for localtime_r; the milliseconds are added back from ms % 1000 below.
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    // Built from the local calendar fields rather than from an offset, so the result agrees with
    // the C library's local time at this instant.
    const int64_t days = DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                       static_cast<unsigned>(tm.tm_mday)) +
                         kUnixDateDelta;
    const int64_t msOfDay =
        ((static_cast<int64_t>(tm.tm_hour) * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000 + ms % 1000;
    return static_cast<double>(days) + static_cast<double>(msOfDay) / static_cast<double>(kMSecsPerDay);
}

TDateTime UnixToDateTime(int64_t seconds) {
    // Example: 0 gives 25569, and 86400 gives 25570.
    return static_cast<double>(kUnixDateDelta) + static_cast<double>(seconds) / 86400.0;
}

int64_t DateTimeToUnix(TDateTime d) {
    // Example: serial 25568.5 is -43200000 ms from the Unix day, so -43200 seconds.
    const int64_t ms = ToLinearMs(d) - kUnixDateDelta * kMSecsPerDay;
    // Floor toward the earlier second.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

TDateTime TIsoDateTime::AsWritten() const {
    // A leap second 60 can push the milliseconds to a full day: 23:59:60 gives 86400000, which
    // SerialOf carries into 00:00 of the next day.
    const int64_t ms = ((static_cast<int64_t>(Hour) * 60 + Min) * 60 + Sec) * 1000 + MSec;
    return SerialOf(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)), ms);
}

TDateTime TIsoDateTime::AsUTC() const {
    const int64_t ms = ((static_cast<int64_t>(Hour) * 60 + Min) * 60 + Sec) * 1000 + MSec -
                       static_cast<int64_t>(HasZone ? ZoneMinutes : 0) * 60000;
    return SerialOf(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)), ms);
}

bool TryReadIsoDateTime(std::string_view s, TIsoDateTime& out, const TIsoRules& rules) {
    std::size_t at = 0;
    // Reads exactly len digits. On failure, at may already have moved, but the whole read is then
    // abandoned.
    auto number = [&](std::size_t len, int& v) {
        if (s.size() - at < len) return false;
        v = 0;
        for (const std::size_t end = at + len; at < end; ++at) {
            if (s[at] < '0' || s[at] > '9') return false;
            v = v * 10 + (s[at] - '0');
        }
        return true;
    };
    // Consumes one character only when it is in the given set.
    auto take = [&](std::string_view any) {
        if (at >= s.size() || any.find(s[at]) == std::string_view::npos) return false;
        ++at;
        return true;
    };
    TIsoDateTime r;
    if (!number(4, r.Year) || !take("-") || !number(2, r.Month) || !take("-") || !number(2, r.Day)) return false;
    if (r.Year < 1 || r.Month < 1 || r.Month > 12 || r.Day < 1 || r.Day > DaysInMonth(r.Year, r.Month))
        return false;
    // Anything after the date must be a time, so a stray trailing character rejects the text.
    if (at < s.size()) {
        if (!take(rules.TimeSeparators) || !number(2, r.Hour) || !take(":") || !number(2, r.Min)) return false;
        r.HasTime = true;
        if (take(":")) {
            if (!number(2, r.Sec)) return false;
            if (take(".")) {
                const std::size_t first = at;
                // The scale runs 100, 10, 1 and then 0, so digits past the third are consumed but
                // add nothing. Example: .5 gives 500 and .123456 gives 123.
                for (int scale = 100; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10)
                    r.MSec += (s[at] - '0') * scale;
                // A dot with no digits does not read.
                if (at == first) return false;
            }
        }
        // The ranges are checked after the whole time is read, so 24:00 fails here.
        if (r.Hour > 23 || r.Min > 59 || r.Sec > (rules.LeapSecond ? 60 : 59)) return false;
        if (take("Zz")) {
            r.HasZone = true;
        } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
            const int sign = s[at++] == '-' ? -1 : 1;
            int hours = 0, minutes = 0;
            // The colon may be left out only under CompactZone. Example: -0330 with it gives -210
            // minutes.
            if (!number(2, hours) || (!take(":") && !rules.CompactZone) || !number(2, minutes)) return false;
            if (hours > rules.MaxZoneHours || minutes > 59) return false;
            r.HasZone = true;
            r.ZoneMinutes = sign * (hours * 60 + minutes);
        }
        // The whole text must be consumed. Example: 12:30:00x fails here.
        if (at != s.size()) return false;
    }
    if (rules.TimeRequired && !r.HasTime) return false;
    // out is written only on success.
    out = r;
    return true;
}

} // namespace rtl
