/*
 * Converts texts to dates and numbers by a session's formats, and numbers back to text, as Oracle
 * does when it converts implicitly. ReadSessionDate walks the upper-cased format one element at a
 * time while a second cursor moves through the trimmed text. ReadSessionNumber reads a decimal
 * with the session's decimal character. SessionValue chooses between the two by the column kind,
 * and SessionNumberValue decides whether the result binds as an integer or a double. Each failure
 * goes through fail and raises EDatabaseError with an Oracle error code.
 */
#include "platform/db/SessionFormats.h"

#include "platform/db/DB.h"
#include "platform/db/SqlLexer.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace db::sqlite {

namespace {

[[noreturn]] void fail(const char* message) { throw EDatabaseError(message); }

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool blank(char c) { return c == ' ' || c == '\t'; }

// Strips only spaces and tabs, not line breaks. The result views the caller's buffer, so that
// buffer must outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

rtl::TDateTime ReadSessionDate(std::string_view text, const std::string& format) {
    const std::string_view t = trimmed(text);
    const std::string u = sql::UpperAscii(format);
    // What the format leaves out is the current year and month, day 1, midnight.
    int y = 0, m = 0, d = 1, hh = 0, mi = 0, ss = 0;
    // The year and month come from today and the day is reset to 1. For example, format 'HH24:MI'
    // with text '10:30' gives the first of the current month at 10:30.
    rtl::DecodeDate(rtl::Now(), y, m, d);
    d = 1;
    bool twelveHours = false;
    // p is the position in the text and i the position in the format. The number lambda below
    // fails with ORA-01840 when the text is already used up, and with ORA-01858 when no digit is
    // found.
    size_t p = 0;
    // A numeric element: up to width digits.
    auto number = [&](size_t width, int& v) {
        if (p >= t.size()) fail("ORA-01840: input value not long enough for date format");
        size_t n = 0;
        v = 0;
        // Stops at the width or at the first non-digit. With format DD/MM/YYYY, "5/1/2024" reads 5
        // and stops at '/'. With DDMM, "0512" reads 05 and leaves 12 for MM.
        while (p < t.size() && n < width && digit(t[p])) {
            v = v * 10 + (t[p++] - '0');
            ++n;
        }
        if (n == 0) fail("ORA-01858: a non-numeric character was found where a numeric was expected");
    };
    for (size_t i = 0; i < u.size();) {
        auto at = [&](const char* k) { return u.compare(i, std::char_traits<char>::length(k), k) == 0; };
        auto take = [&](const char* k) { i += std::char_traits<char>::length(k); };
        // The four-letter year is tested before YY/RR so that it is not read as a two-digit year.
        // RRRR has the same length, so take("YYYY") advances past either one.
        if (at("YYYY") || at("RRRR")) {
            number(4, y);
            if (y == 0) fail("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
            take("YYYY");
        } else if (at("YY") || at("RR")) {
            int v = 0;
            number(2, v);
            // i has not advanced yet, so at("RR") still sees this element. RR maps 50..99 to 19xx
            // and 00..49 to 20xx, while YY always adds 2000: '75' reads as 1975 under RR and as
            // 2075 under YY.
            y = (at("RR") && v >= 50 ? 1900 : 2000) + v;
            take("YY");
        } else if (at("MM")) {
            number(2, m);
            if (m < 1 || m > 12) fail("ORA-01843: not a valid month");
            take("MM");
        } else if (at("DD")) {
            number(2, d);
            if (d < 1 || d > 31) fail("ORA-01847: day of month must be between 1 and last day of month");
            take("DD");
        } else if (at("HH24")) {
            number(2, hh);
            if (hh > 23) fail("ORA-01850: hour must be between 0 and 23");
            take("HH24");
        } else if (at("HH12") || at("HH")) {
            number(2, hh);
            if (hh < 1 || hh > 12) fail("ORA-01849: hour must be between 1 and 12");
            twelveHours = true;
            // at() is evaluated before take moves i, so the element's own length is the one
            // skipped.
            take(at("HH12") ? "HH12" : "HH");
        } else if (at("MI")) {
            number(2, mi);
            if (mi > 59) fail("ORA-01851: minutes must be between 0 and 59");
            take("MI");
        } else if (at("SS")) {
            number(2, ss);
            if (ss > 59) fail("ORA-01852: seconds must be between 0 and 59");
            take("SS");
        } else if (!letter(u[i]) && !digit(u[i]) && u[i] != '"') {
            // Punctuation of the format: any punctuation of the text stands for it, or none.
            while (p < t.size() && !letter(t[p]) && !digit(t[p])) ++p;
            // One punctuation character of the format swallows any run of non-alphanumeric
            // characters in the text, even an empty run. So '/' matches "-", " " or nothing. A '"'
            // in the format falls through to ORA-01821.
            ++i;
        } else {
            fail("ORA-01821: date format not recognized");
        }
    }
    // Text left over after the whole format has been read is an error, not ignored.
    if (p < t.size()) fail("ORA-01830: date format picture ends before converting entire input string");
    // No meridian element is read, so a twelve-hour 12 becomes hour 0, and 1..11 keep their value.
    if (twelveHours && hh == 12) hh = 0;
    rtl::TDateTime date = 0, time = 0;
    // Each field is range-checked above, but only encoding catches impossible combinations such as
    // 31/02.
    if (!rtl::TryEncodeDate(y, m, d, date)) fail("ORA-01839: date not valid for month specified");
    // Hour, minute and second are already within range here, so the result of encoding is not
    // checked.
    rtl::TryEncodeTime(hh, mi, ss, 0, time);
    return date + time;
}

// Only the session's decimal character is passed to the reader. The conversion to double only
// rejects magnitudes a double cannot hold; the returned decimal keeps every digit.
rtl::TDecimal ReadSessionNumber(std::string_view text, const SessionFormats& f) {
    rtl::TDecimal d;
    double v = 0;
    if (!rtl::TryStrToDecimal(text, f.decimal, d) || !rtl::DecimalToFloat(d, v)) fail("ORA-01722: invalid number");
    return d;
}

// A whole value that fits in int64 becomes an integer Variant, so it compares exactly with INTEGER
// columns. Anything else becomes the nearest double.
rtl::Variant SessionNumberValue(const rtl::TDecimal& d) {
    int64_t whole = 0;
    if (rtl::DecimalToInt64(d, whole)) return rtl::Variant(whole);
    double v = 0;
    rtl::DecimalToFloat(d, v);
    return rtl::Variant(v);
}

std::optional<StatementParam> SessionValue(const StatementParam& p, oracle::ColumnKind kind, const SessionFormats& f) {
    // nullopt tells the caller to bind the parameter unchanged. That happens for kind Other, for
    // NULL, for non-text parameters and for blank text.
    if (kind == oracle::ColumnKind::Other || p.value.IsNull()) return std::nullopt;
    const bool text = p.type == TFieldType::ftString || p.type == TFieldType::ftMemo ||
                      (p.type == TFieldType::ftUnknown && p.value.VarType() == rtl::TVarType::String);
    if (!text) return std::nullopt;
    const std::string s = p.value.AsString();
    if (trimmed(s).empty()) return std::nullopt;
    if (kind == oracle::ColumnKind::Date)
        return StatementParam{p.name, TFieldType::ftDateTime, rtl::Variant::FromDateTime(ReadSessionDate(s, f.dateFormat))};
    // ftUnknown lets the binder pick the SQLite type from the Variant: an Int64 binds as an
    // integer and a Double as a float.
    return StatementParam{p.name, TFieldType::ftUnknown, SessionNumberValue(ReadSessionNumber(s, f))};
}

std::string WriteSessionNumber(const rtl::TDecimal& d, const SessionFormats& f) {
    // As long as the text stays within Oracle's 64 characters, positional; beyond, one digit before the
    // decimal character and an exponent.
    constexpr int kWidth = 64;
    // The value is 0.d1d2... × 10^x. The positional length is x when the digits need padding
    // zeros, n+1 when the decimal character falls inside, and 1+n-x for a leading decimal
    // character plus zeros. Examples: digits "15" with x=3 give "150" (3 characters); "105" with
    // x=2 gives "10,5" (4); "5" with x=0 gives ",5" (2).
    const int n = static_cast<int>(d.Digits.size()), x = d.Exponent;
    const int64_t length = (d.Negative ? 1 : 0) + (x >= n ? int64_t{x} : x > 0 ? n + 1 : 1 + int64_t{n} - x);
    if (length > kWidth) {
        std::string s = d.Negative ? "-" : "";
        s += d.Digits[0];
        if (n > 1) s += f.decimal + d.Digits.substr(1);
        // The scientific form puts one digit before the decimal character, so the exponent is x-1.
        // Digits "15" with x=101 give "1,5E+100".
        const int64_t e = int64_t{x} - 1;
        return s + (e < 0 ? "E-" : "E+") + std::to_string(e < 0 ? -e : e);
    }
    std::string s = rtl::DecimalToStr(d, f.decimal);
    // Oracle writes no zero before the decimal character.
    if (s.compare(0, 2, std::string("0") + f.decimal) == 0) s.erase(0, 1);
    else if (s.compare(0, 3, std::string("-0") + f.decimal) == 0) s.erase(1, 1);
    // After the zero is stripped, "0,5" becomes ",5" and "-0,5" becomes "-,5".
    return s;
}

} // namespace db::sqlite
