/*
 * Converts the SOAP runtime's xs:dateTime and xs:decimal wrappers between native values and XML
 * text. Date-times pass through a count of milliseconds from the serial epoch. SerialToMs and
 * MsToSerial do the conversion, NativeToXS splits the count into a calendar day and a time of day,
 * and XSToNative builds the count back from parsed fields. CheckSerial and CheckOffset guard the
 * setters and the writer, and the parser applies the same limits, so both directions accept only
 * years 0001 to 9999 and offsets within 14 hours. Decimals are stored as canonical text made by
 * SetDecimalString, which the other decimal paths call or read.
 */
#include "platform/soap/XSTypes.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace soap {

namespace {
// Builds the type record for a wrapper class: a class kind with the given name and parent, the
// remaining fields left empty or null.
constexpr TTypeInfo WrapperInfo(const char* name, const TTypeInfo* parent) {
    TTypeInfo t{name, "", TTypeKind::Class, parent, {}, {}, TMemberKind::String, nullptr, nullptr};
    return t;
}
// The four records form a parent chain: TXSDateTime under TXSCustomDateTime under TRemotableXS,
// and TXSDecimal under TRemotableXS.
const TTypeInfo remotableXSInfo = WrapperInfo("TRemotableXS", nullptr);
const TTypeInfo customDateTimeInfo = WrapperInfo("TXSCustomDateTime", &remotableXSInfo);
const TTypeInfo dateTimeInfo = WrapperInfo("TXSDateTime", &customDateTimeInfo);
const TTypeInfo decimalInfo = WrapperInfo("TXSDecimal", &remotableXSInfo);

using namespace std::chrono;
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr int64_t kMsPerDay = 86400000;

// Serial <-> milliseconds since the epoch. The integer part counts days, the fraction is the time
// of day (also for serials before the epoch, whose fraction is the time of that day).
int64_t SerialToMs(rtl::TDateTime d) {
    // For -1.25, day is -1 and frac is 0.25, giving -86400000 + 21600000 = -64800000 ms, which is
    // 06:00 on the day before the epoch.
    double day = std::trunc(d);
    double frac = std::fabs(d - day);
    int64_t ms = std::llround(frac * kMsPerDay);
    // A fraction that rounds up to a whole day is held at the day's last millisecond, so it never
    // spills into the next day.
    if (ms >= kMsPerDay) ms = kMsPerDay - 1;
    return static_cast<int64_t>(day) * kMsPerDay + ms;
}
rtl::TDateTime MsToSerial(int64_t ms) {
    // Floor division: -64800000 gives day -1 and rest 21600000, and the serial becomes -1 - 0.25 =
    // -1.25, the inverse of SerialToMs. Before the epoch the fraction is subtracted because the
    // serial's sign carries over to it.
    int64_t day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    int64_t rest = ms - day * kMsPerDay;
    double frac = static_cast<double>(rest) / kMsPerDay;
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

// Marked noreturn, so the parse checks can use it as their failure branch and the code after a
// check may treat the fields as valid.
[[noreturn]] void BadDateTime(const std::string& text) {
    throw rtl::EConvertError("'" + text + "' is not a valid date and time");
}

// The years the type holds, 0001 to 9999, as day numbers of the serial.
constexpr int64_t kFirstDay = (sys_days{year{1} / January / 1} - kEpoch).count();
// Both are counted from the epoch day, so kFirstDay is negative.
constexpr int64_t kLastDay = (sys_days{year{9999} / December / 31} - kEpoch).count();
// Offsets from UTC the type holds: -14:00 to +14:00.
constexpr int kMaxOffsetMinutes = 14 * 60;

// A serial whose day lies in 0001-01-01 .. 9999-12-31 (the integer part counts the day, also
// before the epoch); not finite or beyond: EConvertError.
void CheckSerial(rtl::TDateTime d) {
    // Only the integer part is compared, so any time of day on the last day passes. to_chars
    // writes the shortest text of the value for the message.
    if (!std::isfinite(d) || std::trunc(d) < static_cast<double>(kFirstDay) ||
        std::trunc(d) > static_cast<double>(kLastDay)) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        throw rtl::EConvertError(std::string("Date and time value ") + std::string(buf, r.ptr) +
                                 " is not finite or lies outside the years 0001 to 9999");
    }
}

// The bounds are inclusive: -840 and 840 pass, and 841 throws.
void CheckOffset(int minutes) {
    if (minutes < -kMaxOffsetMinutes || minutes > kMaxOffsetMinutes)
        throw rtl::EConvertError("Time zone offset of " + std::to_string(minutes) +
                                 " minutes lies outside -14:00 to +14:00");
}

// Reads exactly n decimal digits at pos into out. It returns false when the text ends early or a
// character is not a digit, and leaves out unchanged in that case.
bool Digits(const std::string& s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}
} // namespace

// Each constructor runs after its base's, so the most derived class makes the last SetClassType
// call.
TRemotableXS::TRemotableXS() {
    SetClassType(remotableXSInfo);
}
const TTypeInfo& TRemotableXS::ClassInfo() {
    return remotableXSInfo;
}
TXSCustomDateTime::TXSCustomDateTime() {
    SetClassType(customDateTimeInfo);
}
const TTypeInfo& TXSCustomDateTime::ClassInfo() {
    return customDateTimeInfo;
}
TXSDateTime::TXSDateTime() {
    SetClassType(dateTimeInfo);
}
const TTypeInfo& TXSDateTime::ClassInfo() {
    return dateTimeInfo;
}
TXSDecimal::TXSDecimal() {
    SetClassType(decimalInfo);
}
const TTypeInfo& TXSDecimal::ClassInfo() {
    return decimalInfo;
}

void TXSCustomDateTime::SetAsDateTime(rtl::TDateTime v) {
    // The check comes before the store, so value_ keeps its old value when the check throws.
    CheckSerial(v);
    value_ = v;
}

void TXSCustomDateTime::SetUTCOffsetMinutes(std::optional<int> minutes) {
    // An empty optional marks a floating time and needs no check.
    if (minutes) CheckOffset(*minutes);
    offset_ = minutes;
}

rtl::TDateTime TXSCustomDateTime::AsUTCDateTime() const {
    CheckSerial(value_);
    if (!offset_) return value_;
    // Subtracts the offset: 12:00 written with +02:00 (120 minutes) becomes 10:00 UTC, and the
    // millisecond count is turned back into a serial.
    return MsToSerial(SerialToMs(value_) - static_cast<int64_t>(*offset_) * 60000);
}

std::string TXSCustomDateTime::NativeToXS() const {
    CheckSerial(value_);
    if (offset_) CheckOffset(*offset_);
    int64_t ms = SerialToMs(value_);
    // Uses the same floor division as MsToSerial. Serial 1.5 gives 129600000 ms, which is day 1
    // and rest 43200000, written as 12:00:00 on the day after the epoch.
    int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    int64_t rest = ms - days * kMsPerDay;
    year_month_day ymd{kEpoch + std::chrono::days{days}};
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                          static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                          static_cast<int>(rest / 1000 % 60));
    std::string out(buf, static_cast<size_t>(n));
    // Milliseconds appear only when not zero, always as three digits: 5 ms is written as .005.
    if (rest % 1000) {
        std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(rest % 1000));
        out += buf;
    }
    if (offset_) {
        int off = *offset_;
        // A zero offset is written as Z and any other as a sign and hh:mm, so -90 becomes -01:30.
        if (off == 0) {
            out += 'Z';
        } else {
            std::snprintf(buf, sizeof buf, "%c%02d:%02d", off < 0 ? '-' : '+', std::abs(off) / 60,
                          std::abs(off) % 60);
            out += buf;
        }
    }
    return out;
}

void TXSCustomDateTime::XSToNative(const std::string& text) {
    int y, mo, d, h = 0, mi = 0, s = 0, msec = 0;
    // The date part is required: a four-digit year and two-digit month and day at fixed positions.
    // No sign and no longer year are accepted.
    if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
        text[7] != '-' || !Digits(text, 8, 2, d))
        BadDateTime(text);
    size_t p = 10;
    // The time is optional. Without a T the text may go straight on to an offset, and a date alone
    // means midnight.
    if (p < text.size() && text[p] == 'T') {
        if (!Digits(text, p + 1, 2, h) || p + 3 >= text.size() || text[p + 3] != ':' ||
            !Digits(text, p + 4, 2, mi) || p + 6 >= text.size() || text[p + 6] != ':' ||
            !Digits(text, p + 7, 2, s))
            BadDateTime(text);
        p += 9;
        if (p < text.size() && text[p] == '.') {
            size_t q = p + 1;
            // The digit weights run 100, 10, 1 and then 0, so only the first three fraction digits
            // count: .5 is 500 ms and .1239 is 123 ms. At least one digit is required.
            int scale = 100;
            while (q < text.size() && text[q] >= '0' && text[q] <= '9') {
                msec += (text[q] - '0') * scale;
                scale /= 10;
                ++q;
            }
            if (q == p + 1) BadDateTime(text);
            p = q;
        }
    }
    std::optional<int> offset;
    if (p < text.size()) {
        int oh, om;
        // Z must end the text. A numeric offset must be exactly six characters, with minutes below
        // 60 and a total of at most 14:00.
        if (text[p] == 'Z' && p + 1 == text.size()) {
            offset = 0;
        } else if ((text[p] == '+' || text[p] == '-') && p + 6 == text.size() && Digits(text, p + 1, 2, oh) &&
                   text[p + 3] == ':' && Digits(text, p + 4, 2, om) && om < 60 && oh * 60 + om <= kMaxOffsetMinutes) {
            offset = (oh * 60 + om) * (text[p] == '-' ? -1 : 1);
        } else {
            BadDateTime(text);
        }
    }
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() rejects impossible days, such as a 31st in a 30-day month. 24:00:00 is allowed only
    // with zero minutes, seconds and fraction, and it then rolls into the next day.
    if (!ymd.ok() || h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s || msec))) BadDateTime(text);
    int64_t days = (sys_days{ymd} - kEpoch).count();
    int64_t ms = days * kMsPerDay + ((h * 60 + mi) * 60 + s) * 1000LL + msec;
    // Only what the writer can write back: the years 0001 to 9999 (24:00 of 9999-12-31 is beyond).
    const int64_t day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    // The day is taken after the time is added, so 24:00 on the last supported day falls outside
    // the range.
    if (day < kFirstDay || day > kLastDay) BadDateTime(text);
    // Both fields are assigned only after every check, so a failed parse leaves the object
    // unchanged.
    value_ = MsToSerial(ms);
    offset_ = offset;
}

void TXSDecimal::SetDecimalString(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    // The sign is optional; negative only remembers a minus for the final text.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string intPart, fracPart;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        intPart += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            fracPart += text[i++];
    }
    // Rejects trailing characters and text with no digits at all, such as an empty string, '.',
    // '+' or '-'.
    if (i != text.size() || (intPart.empty() && fracPart.empty()))
        throw rtl::EConvertError("'" + text + "' is not a valid decimal value");
    // Canonical form: no leading zeros, no trailing fraction zeros, no "-0".
    size_t nz = intPart.find_first_not_of('0');
    // An empty or all-zero integer part becomes 0. For example, '+007.500' gives '7.5', '.5' gives
    // '0.5' and '-0.00' gives '0'.
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    while (!fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    std::string out = intPart;
    if (!fracPart.empty()) out += "." + fracPart;
    // The minus is dropped for zero, so zero has one form.
    if (negative && out != "0") out = "-" + out;
    text_ = out;
}

double TXSDecimal::AsDouble() const {
    double v = 0;
    const auto r = std::from_chars(text_.data(), text_.data() + text_.size(), v);
    // Canonical text has an integer part of 0 exactly when its magnitude is below 1. An
    // out-of-range result there is therefore underflow, and any other out-of-range result is
    // overflow.
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the double range raises; a value too small for it is 0 (of its sign).
        const bool tiny = text_[0] == '0' || (text_[0] == '-' && text_[1] == '0'); // integer part 0
        if (!tiny) throw rtl::EConvertError("'" + text_ + "' lies outside the range of a double");
        return text_[0] == '-' ? -0.0 : 0.0;
    }
    // from_chars must consume the whole text. The canonical form never carries a plus sign, which
    // from_chars would refuse.
    if (r.ec != std::errc() || r.ptr != text_.data() + text_.size())
        throw rtl::EConvertError("'" + text_ + "' is not a valid decimal value");
    return v;
}

void TXSDecimal::SetAsDouble(double v) {
    // NaN and the infinities have no decimal form and are refused.
    if (!std::isfinite(v))
        throw rtl::EConvertError("'" + std::to_string(v) + "' is not a valid decimal value");
    char buf[512];
    // Fixed notation without a precision gives the shortest digits that read back as v: 0.1 gives
    // '0.1' and 1e21 gives a 22-digit integer. The result is then made canonical, so -0.0 ends as
    // '0'.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    SetDecimalString(std::string(buf, r.ptr));
}

} // namespace soap
