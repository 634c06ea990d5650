/*
 * Implements the SQL functions that translated Oracle statements call on a SQLite connection, plus
 * the public text, number and date formatters they use. Each function reads its arguments through
 * textOf, numberOf, dateOf or decimalOf, computes in code points, doubles or decimals, and answers
 * through resultText, resultDate or resultNumber. resultText turns an empty text into NULL, and
 * dates travel as the text DateTimeToText writes and TextToDateTime reads back. Register must run
 * once per connection. Only the functions it binds with the connection as user data may call
 * sessionOf or read the connection, and exceptions raised inside guarded become SQLite errors
 * carrying their message.
 */
#include "platform/db/OracleFunctions.h"
#include "platform/rtl/SysUtils.h"

#include "platform/db/SqlLexer.h"
#include "platform/db/SqliteDriver.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Unicode.h"
#include "platform/rtl/Utf8.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace db::oracle_functions {

namespace {

// --- UTF-8 ---------------------------------------------------------------------------------

// The code points of s; a byte that starts no UTF-8 sequence is read as the Latin-1 character of its value.
std::vector<char32_t> decode(std::string_view s) {
    // There are never more code points than bytes, so reserving the byte count avoids regrowth.
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = rtl::DecodeUtf8(s, i, cp);
        out.push_back(n ? cp : static_cast<unsigned char>(s[i]));
        // Advancing at least one byte keeps the loop moving through input that is not valid UTF-8.
        i += n ? n : 1;
    }
    return out;
}

// Writes the half-open range [b, e) of code points; an e past the end stops at the last code
// point.
std::string encode(const std::vector<char32_t>& cps, size_t b, size_t e) {
    std::string out;
    for (size_t i = b; i < e && i < cps.size(); ++i) rtl::AppendUtf8(out, cps[i]);
    return out;
}

// Oracle's UPPER and LOWER map each character to one character (Unicode's simple case mapping: "ß" stays).
char32_t upperOf(char32_t c) {
    return rtl::SimpleUpperCase(c);
}

char32_t lowerOf(char32_t c) {
    return rtl::SimpleLowerCase(c);
}

// --- values ----------------------------------------------------------------------------------

// Numbers read and written before the session sets its formats: a point before the decimals.
const sqlite::SessionFormats kNoSession{"DD/MM/YYYY", '.', ','};

// The session's formats of the connection, or those before it sets them.
const sqlite::SessionFormats& sessionOf(sqlite3_context* ctx) {
    // The user data is the connection pointer that bind in Register passes. Formats() tests false
    // until the session sets its formats.
    const auto& formats = static_cast<sqlite::SqliteConnection*>(sqlite3_user_data(ctx))->Formats();
    return formats ? *formats : kNoSession;
}

// A stored number as the session's writer takes it: an INTEGER digit for digit.
std::optional<rtl::TDecimal> decimalOf(sqlite3_value* v) {
    // An INTEGER goes through DecimalFromInt64, so large integers keep every digit. NaN,
    // infinities, text and NULL give nullopt so callers fall back to other paths.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return rtl::DecimalFromInt64(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        if (!std::isfinite(sqlite3_value_double(v))) return std::nullopt;
        return rtl::DecimalFromFloat(sqlite3_value_double(v));
    default: return std::nullopt;
    }
}

void resultNumber(sqlite3_context* ctx, const rtl::TDecimal& d) {
    // The result is stored as INTEGER only when SessionNumberValue chose an Int64 variant,
    // otherwise as REAL.
    const rtl::Variant v = sqlite::SessionNumberValue(d);
    if (v.VarType() == rtl::TVarType::Int64) sqlite3_result_int64(ctx, v.AsInt64());
    else sqlite3_result_double(ctx, v.AsFloat());
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// NULL reads as "", which is how concatenation treats NULL as empty. A REAL is written through
// NumberText with '.', and text is taken byte for byte using its stored length.
std::string textOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return NumberText(sqlite3_value_double(v));
    case SQLITE_NULL: return "";
    default:
        return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
    }
}

void resultText(sqlite3_context* ctx, const std::string& s) {
    // Oracle has no empty text, so every function answering "" answers NULL; for example the
    // concatenation of two NULLs is NULL.
    if (s.empty()) sqlite3_result_null(ctx);
    else sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Reaches SQLite as an error only when thrown inside guarded.
[[noreturn]] void oraError(const std::string& m) { throw EDatabaseError(m); }

// A text that is empty or only spaces counts as NULL. Other text is read with '.' as the decimal
// character whatever the session sets, and raises ORA-01722 when it does not parse.
std::optional<double> numberOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return std::nullopt;
    default: {
        const std::string s = textOf(v);
        if (s.find_first_not_of(' ') == std::string::npos) return std::nullopt;
        rtl::TDecimal n;
        double d = 0;
        if (!rtl::TryStrToDecimal(s, '.', n) || !rtl::DecimalToFloat(n, d)) oraError("ORA-01722: invalid number");
        return d;
    }
    }
}

// Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2; NULL gives 0.
int64_t intArg(sqlite3_value* v) {
    auto d = numberOf(v);
    return d ? static_cast<int64_t>(std::trunc(*d)) : 0;
}

// Only TEXT that TextToDateTime accepts counts as a date, so a numeric argument to a date function
// yields NULL.
std::optional<double> dateOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        double d;
        if (sqlite::TextToDateTime(textOf(v), d)) return d;
    }
    return std::nullopt;
}

// Writes the date as text that dateOf can read back, so date results chain into other date
// functions.
void resultDate(sqlite3_context* ctx, double d) { resultText(ctx, sqlite::DateTimeToText(d)); }

// Keeps exceptions from crossing SQLite's C frames. Any std::exception, including EDatabaseError
// from oraError, becomes the statement's error, with the length -1 reading the message up to its
// terminator.
template <class F> void guarded(sqlite3_context* ctx, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// --- date formats ------------------------------------------------------------------------------

const char* kMonths[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO", "AGOSTO",
                         "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* kMon[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const char* kDays[] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};
const char* kDy[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};

// The case of the format element sets the case of the word. "MONTH" (two upper-case letters) keeps
// the word upper case, "Month" capitalizes only its first letter, and "month" gives it all in
// lower case.
std::string caseLike(const std::string& word, std::string_view pattern) {
    bool allUpper = pattern.size() > 1 && pattern[0] >= 'A' && pattern[0] <= 'Z' && pattern[1] >= 'A' && pattern[1] <= 'Z';
    bool firstUpper = !pattern.empty() && pattern[0] >= 'A' && pattern[0] <= 'Z';
    if (allUpper) return word;
    std::string low = LowerText(word);
    if (firstUpper && !low.empty()) {
        auto cps = decode(low);
        cps[0] = upperOf(cps[0]);
        return encode(cps, 0, cps.size());
    }
    return low;
}

// Zero-pads to width unless fm is set: pad(7, 2, false) gives "07" and pad(7, 2, true) gives "7".
std::string pad(int v, int width, bool fm) {
    std::string s = std::to_string(v);
    if (!fm)
        while (static_cast<int>(s.size()) < width) s = "0" + s;
    return s;
}

} // namespace

// Maps code point by code point, so a multibyte character stays one character and the length in
// characters is unchanged.
std::string UpperText(const std::string& s) {
    auto cps = decode(s);
    for (auto& c : cps) c = upperOf(c);
    return encode(cps, 0, cps.size());
}

std::string LowerText(const std::string& s) {
    auto cps = decode(s);
    for (auto& c : cps) c = lowerOf(c);
    return encode(cps, 0, cps.size());
}

// +inf becomes "~" and -inf or NaN become "-~". Other values are written with the pre-session
// formats, so the decimal character is always '.'.
std::string NumberText(double v) {
    if (std::isnan(v) || std::isinf(v)) return v > 0 ? "~" : "-~";
    return sqlite::WriteSessionNumber(rtl::DecimalFromFloat(v), kNoSession);
}

// Accepts an optional FM prefix, then digits 9 or 0, group separators ',' or G in the integer part
// only, and at most one '.' or D; anything else raises ORA-01481. The result is as wide as the
// model plus one place for the sign.
std::string FormatNumber(double v, const std::string& format) {
    std::string f = sql::UpperAscii(format);
    bool fm = false;
    if (f.compare(0, 2, "FM") == 0) {
        fm = true;
        f.erase(0, 2);
    }
    std::string intPart, fracPart;
    bool dot = false;
    for (char c : f) {
        if (c == '.' || c == 'D') {
            if (dot) oraError("ORA-01481: invalid number format model");
            dot = true;
        } else if (c == '9' || c == '0' || ((c == ',' || c == 'G') && !dot)) {
            (dot ? fracPart : intPart) += c == 'G' ? ',' : c;
        } else {
            oraError("ORA-01481: invalid number format model");
        }
    }
    // Each fraction slot is one decimal, and to_chars rounds to that many.
    int decimals = static_cast<int>(fracPart.size());
    // Fixed notation without the process locale: the decimal point is always '.'.
    char buf[400];
    // A value whose fixed form overflows the buffer fails here with an error code and is reported
    // as ORA-01481.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) oraError("ORA-01481: invalid number format model");
    std::string digits(buf, written.ptr);
    std::string ip = digits.substr(0, digits.find('.'));
    std::string fp = decimals ? digits.substr(digits.find('.') + 1) : "";
    // Only a value that still has a nonzero digit after rounding is negative, so -0.004 under
    // "9.99" prints with no minus.
    bool negative = v < 0 && digits.find_first_not_of("0.") != std::string::npos;
    while (ip.size() > 0 && ip[0] == '0') ip.erase(0, 1);
    // slots counts the digit positions of the integer part; firstZero is the slot of the first
    // '0', from which digits are always printed.
    int slots = 0, firstZero = -1;
    for (char c : intPart)
        if (c == '9' || c == '0') {
            if (c == '0' && firstZero < 0) firstZero = slots;
            ++slots;
        }
    size_t width = f.size() + 1;
    // Too many integer digits fill the whole width with '#': 1234 under "999" gives "####".
    if (static_cast<int>(ip.size()) > slots) return std::string(width, '#');
    int shown = static_cast<int>(ip.size());
    // A '0' in the model forces digits from its slot rightward: 5 under "0999" shows 4 digits,
    // "0005".
    if (firstZero >= 0) shown = std::max(shown, slots - firstZero);
    if (shown == 0 && decimals == 0) shown = 1; // zero shows one digit
    std::string body;
    int slot = 0;
    bool started = false;
    size_t di = 0;
    // Left-pads the significant digits with zeros to the shown count.
    std::string shownDigits = std::string(static_cast<size_t>(shown) - std::min<size_t>(ip.size(), static_cast<size_t>(shown)), '0') + ip;
    // Slots before the first shown digit become spaces. A group separator prints as ',' only after
    // a digit has started, else as a space. Trace: 1234.5 under "9,999.99" gives body "1,234",
    // then " 1,234.50" (width 9).
    for (char c : intPart) {
        if (c == ',') {
            body += started ? "," : " ";
            continue;
        }
        if (slot >= slots - shown) {
            body += shownDigits[di++];
            started = true;
        } else {
            body += ' ';
        }
        ++slot;
    }
    // sign right before the first shown character
    size_t first = body.find_first_not_of(' ');
    std::string lead = first == std::string::npos ? body : body.substr(0, first);
    std::string rest = first == std::string::npos ? "" : body.substr(first);
    std::string out = lead + (negative ? "-" : " ") + rest;
    // The decimal character printed is always '.', also for D.
    if (dot) out += "." + fp;
    while (out.size() < width) out = " " + out;
    // FM drops the leading blanks, so 5 under "FM999" gives "5".
    if (fm) {
        size_t b = out.find_first_not_of(' ');
        out = b == std::string::npos ? "" : out.substr(b);
    }
    return out;
}

// At each position it matches elements on an upper-cased copy, testing longer ones first (MONTH
// before MON before MM, DDD before DD, DY before D, HH24 before HH). Quoted literals and the case
// of words come from the original format, and an unknown element raises ORA-01821.
std::string FormatDate(double dt, const std::string& format) {
    int y, m, d, hh, mi, ss, ms;
    rtl::DecodeDate(dt, y, m, d);
    // Adding half a millisecond before decoding the time keeps a value a hair below a second
    // boundary, from floating-point days, from showing the previous second.
    rtl::DecodeTime(dt + 0.5 / 86400000.0, hh, mi, ss, ms);
    std::string out;
    bool fm = false;
    const std::string& f = format;
    std::string u = sql::UpperAscii(f);
    for (size_t i = 0; i < f.size();) {
        auto at = [&](const char* k) { return u.compare(i, std::char_traits<char>::length(k), k) == 0; };
        auto take = [&](const char* k) { i += std::char_traits<char>::length(k); };
        if (f[i] == '"') {
            size_t e = f.find('"', i + 1);
            if (e == std::string::npos) oraError("ORA-01861: literal does not match format string");
            out += f.substr(i + 1, e - i - 1);
            i = e + 1;
        } else if (at("FM")) { fm = !fm; take("FM"); }
        else if (at("YYYY") || at("RRRR")) { out += pad(y, 4, fm); take("YYYY"); }
        else if (at("YY") || at("RR")) { out += pad(y % 100, 2, false); take("YY"); }
        else if (at("MONTH")) {
            std::string w = caseLike(kMonths[m - 1], std::string_view(f).substr(i, 5));
            // Without FM, month names are padded to nine characters counted in code points, so a
            // name with an accented letter pads like the others.
            if (!fm) while (decode(w).size() < 9) w += ' ';
            out += w; take("MONTH");
        }
        else if (at("MON")) { out += caseLike(kMon[m - 1], std::string_view(f).substr(i, 3)); take("MON"); }
        else if (at("MM")) { out += pad(m, 2, fm); take("MM"); }
        else if (at("DDD")) { out += pad(rtl::DayOfTheYear(dt), 3, fm); take("DDD"); }
        else if (at("DD")) { out += pad(d, 2, fm); take("DD"); }
        else if (at("DAY")) { out += caseLike(kDays[rtl::DayOfWeek(dt) - 1], std::string_view(f).substr(i, 3)); take("DAY"); }
        else if (at("DY")) { out += caseLike(kDy[rtl::DayOfWeek(dt) - 1], std::string_view(f).substr(i, 2)); take("DY"); }
        else if (at("D")) { out += std::to_string(rtl::DayOfWeek(dt)); take("D"); }
        else if (at("HH24")) { out += pad(hh, 2, fm); take("HH24"); }
        else if (at("HH12") || at("HH")) { int h = hh % 12 == 0 ? 12 : hh % 12; out += pad(h, 2, fm); take(at("HH12") ? "HH12" : "HH"); }
        else if (at("MI")) { out += pad(mi, 2, fm); take("MI"); }
        else if (at("SS")) { out += pad(ss, 2, fm); take("SS"); }
        else if (at("AM") || at("PM")) { out += hh < 12 ? "AM" : "PM"; take("AM"); }
        else if (at("Q")) { out += std::to_string((m - 1) / 3 + 1); take("Q"); }
        else if (std::string_view("/-,.;: ").find(f[i]) != std::string_view::npos) { out += f[i]; ++i; }
        else oraError("ORA-01821: date format not recognized");
    }
    return out;
}

// Walks the format over the text. Fields the format lacks default to year 1, January, day 1 and
// midnight, and each number skips leading spaces and takes at most its element's width in digits.
// A mismatch returns false rather than throwing; the caller decides the error.
bool ParseDate(const std::string& text, const std::string& format, double& out) {
    std::string u = sql::UpperAscii(format);
    int y = 1, m = 1, d = 1, hh = 0, mi = 0, ss = 0;
    bool pm = false, ampm = false;
    size_t p = 0;
    auto num = [&](int maxDigits, int& v) {
        while (p < text.size() && text[p] == ' ') ++p;
        int n = 0;
        v = 0;
        while (p < text.size() && n < maxDigits && text[p] >= '0' && text[p] <= '9') {
            v = v * 10 + (text[p++] - '0');
            ++n;
        }
        return n > 0;
    };
    for (size_t i = 0; i < u.size();) {
        auto at = [&](const char* k) { return u.compare(i, std::char_traits<char>::length(k), k) == 0; };
        auto take = [&](const char* k) { i += std::char_traits<char>::length(k); };
        if (at("FM")) take("FM");
        else if (at("YYYY") || at("RRRR")) { if (!num(4, y)) return false; take("YYYY"); }
        else if (at("YY") || at("RR")) { if (!num(2, y)) return false; y += y < 50 ? 2000 : 1900; take("YY"); }
        else if (at("MON")) {
            // MONTH and MON both read a three-letter abbreviation matched against the same table
            // as FormatDate's MON.
            std::string w = sql::UpperAscii(text.substr(p, 3));
            int found = 0;
            for (int k = 0; k < 12; ++k)
                if (w == kMon[k]) found = k + 1;
            if (!found) return false;
            m = found;
            p += 3;
            take(at("MONTH") ? "MONTH" : "MON");
        }
        else if (at("MM")) { if (!num(2, m)) return false; take("MM"); }
        else if (at("DD")) { if (!num(2, d)) return false; take("DD"); }
        else if (at("HH24")) { if (!num(2, hh)) return false; take("HH24"); }
        else if (at("HH12") || at("HH")) { if (!num(2, hh)) return false; ampm = true; take(at("HH12") ? "HH12" : "HH"); }
        else if (at("MI")) { if (!num(2, mi)) return false; take("MI"); }
        else if (at("SS")) { if (!num(2, ss)) return false; take("SS"); }
        else if (at("AM") || at("PM")) {
            // Two characters are consumed; anything other than "PM" counts as AM.
            std::string w = sql::UpperAscii(text.substr(p, 2));
            pm = w == "PM";
            p += 2;
            take("AM");
        } else {
            // Any other format character, such as a separator, consumes one non-digit of text if
            // one is there, so "DD/MM/YYYY" also reads "01-02-2020". A digit is left for the next
            // number.
            if (p < text.size() && !(text[p] >= '0' && text[p] <= '9')) ++p;
            ++i;
        }
    }
    while (p < text.size() && text[p] == ' ') ++p;
    // Text left over after the format (other than spaces) rejects the whole value.
    if (p != text.size()) return false;
    // 12 PM stays 12 and 12 AM becomes 0: hh % 12 plus 12 when PM.
    if (ampm) hh = hh % 12 + (pm ? 12 : 0);
    double date, time;
    // Out-of-range fields such as month 13 or 31 February make the encoders fail, and so the parse
    // fails.
    if (!rtl::TryEncodeDate(y, m, d, date) || !rtl::TryEncodeTime(hh, mi, ss, 0, time)) return false;
    out = date + time;
    return true;
}

namespace {

// --- the SQL functions --------------------------------------------------------------------------

void fConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // NULL arguments add nothing, so ora_concat(NULL, 'a') is 'a' and the result is NULL only when
    // every part is empty.
    std::string s;
    for (int i = 0; i < argc; ++i) s += textOf(argv[i]);
    resultText(ctx, s);
}

// The set is taken as code points, so a multibyte character can be trimmed. Any character of the
// set is removed from the chosen ends.
std::string trimSet(const std::string& s, const std::string& set, bool left, bool right) {
    auto cps = decode(s);
    auto chars = decode(set);
    auto in = [&](char32_t c) { return std::find(chars.begin(), chars.end(), c) != chars.end(); };
    size_t b = 0, e = cps.size();
    if (left) while (b < e && in(cps[b])) ++b;
    if (right) while (e > b && in(cps[e - 1])) --e;
    return encode(cps, b, e);
}

void fTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool l, bool r) {
    // A NULL text or NULL set gives NULL; without a set, only spaces are trimmed.
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) return sqlite3_result_null(ctx);
    resultText(ctx, trimSet(textOf(argv[0]), argc > 1 ? textOf(argv[1]) : " ", l, r));
}

void fSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        // Any NULL argument yields NULL.
        if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) return sqlite3_result_null(ctx);
        auto cps = decode(textOf(argv[0]));
        int64_t n = static_cast<int64_t>(cps.size());
        int64_t pos = intArg(argv[1]);
        // Position 0 counts as 1.
        if (pos == 0) pos = 1;
        // A negative position counts from the end: with five characters, -2 becomes 4.
        if (pos < 0) pos = n + pos + 1;
        if (pos < 1 || pos > n) return sqlite3_result_null(ctx);
        int64_t len = argc > 2 ? intArg(argv[2]) : n;
        if (len < 1) return sqlite3_result_null(ctx);
        int64_t b = pos - 1;
        // The end is clipped to the text: SUBSTR('abcde', -2, 5) gives b = 3 and e = 5, so "de".
        int64_t e = std::min(n, b + len);
        resultText(ctx, encode(cps, static_cast<size_t>(b), static_cast<size_t>(e)));
    });
}

// Tried in order: a date text is formatted by the model, or "DD/MM/YYYY" without one. Other text
// without a model comes back unchanged, and a number without a model is written by the session's
// formats. Otherwise the value is read as a number and written by the model or by NumberText.
void fToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        std::optional<std::string> fmt;
        if (argc > 1) {
            if (isNull(argv[1])) return sqlite3_result_null(ctx);
            fmt = textOf(argv[1]);
        }
        if (auto d = dateOf(argv[0])) return resultText(ctx, FormatDate(*d, fmt ? *fmt : "DD/MM/YYYY"));
        int t = sqlite3_value_type(argv[0]);
        if (t == SQLITE_TEXT && !fmt) return resultText(ctx, textOf(argv[0]));
        if (!fmt)
            if (auto d = decimalOf(argv[0])) return resultText(ctx, sqlite::WriteSessionNumber(*d, sessionOf(ctx)));
        auto n = numberOf(argv[0]);
        if (!n) return sqlite3_result_null(ctx);
        resultText(ctx, fmt ? FormatNumber(*n, *fmt) : NumberText(*n));
    });
}

void fToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        // With a model and a text argument, group separators are stripped only when the model has
        // ',' or G, and the rest is read with '.' by from_chars into a REAL. The model is not
        // otherwise applied; TO_NUMBER('1,234.5', '9,999.9') gives 1234.5. A non-text argument
        // falls through and comes back unchanged.
        if (argc > 1 && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            std::string s = textOf(argv[0]);
            std::string f = sql::UpperAscii(textOf(argv[1]));
            if (f.find(',') != std::string::npos || f.find('G') != std::string::npos) std::erase(s, ',');
            sqlite3_value* tmp = nullptr;
            (void)tmp;
            size_t b = s.find_first_not_of(' ');
            if (b == std::string::npos) return sqlite3_result_null(ctx);
            s = s.substr(b);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            double d = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            // The trimmed text must be consumed entirely, or ORA-01722 is raised.
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) oraError("ORA-01722: invalid number");
            return sqlite3_result_double(ctx, d);
        }
        // Without a format model: a number stays as it is, a text reads by the session's decimal character.
        if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
        const std::string s = textOf(argv[0]);
        if (s.find_first_not_of(' ') == std::string::npos) return sqlite3_result_null(ctx);
        // Spaces-only text is NULL; other text is read with the session's decimal character.
        resultNumber(ctx, sqlite::ReadSessionNumber(s, sessionOf(ctx)));
    });
}

void fToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        // A single argument that already reads as a date passes through; otherwise the text is
        // parsed by the model, or "DD/MM/YYYY" without one.
        if (auto d = dateOf(argv[0]); d && argc == 1) return resultDate(ctx, *d);
        std::string fmt = argc > 1 ? textOf(argv[1]) : "DD/MM/YYYY";
        double d;
        if (!ParseDate(textOf(argv[0]), fmt, d)) oraError("ORA-01861: literal does not match format string");
        resultDate(ctx, d);
    });
}

// A date is cut to its day, the first of its month or the first of its year, and any other model
// raises ORA-01898. A number is truncated to the given places and returned as REAL; negative
// places work as well, so TRUNC(1234.5, -2) gives 1200.
void fTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        if (auto d = dateOf(argv[0])) {
            std::string f = argc > 1 ? sql::UpperAscii(textOf(argv[1])) : "DD";
            int y, m, dd;
            rtl::DecodeDate(*d, y, m, dd);
            if (f == "DD" || f == "DDD" || f == "J") return resultDate(ctx, std::floor(*d));
            // EncodeDate gives midnight, so truncating to month or year also drops the time.
            if (f == "MM" || f == "MON" || f == "MONTH") return resultDate(ctx, rtl::EncodeDate(y, m, 1));
            if (f == "YYYY" || f == "YY" || f == "YEAR" || f == "RRRR") return resultDate(ctx, rtl::EncodeDate(y, 1, 1));
            oraError("ORA-01898: too many precision specifiers");
        }
        auto n = numberOf(argv[0]);
        if (!n) return sqlite3_result_null(ctx);
        int64_t places = argc > 1 ? intArg(argv[1]) : 0;
        double f = std::pow(10.0, static_cast<double>(places));
        sqlite3_result_double(ctx, std::trunc(*n * f) / f);
    });
}

void fUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    resultText(ctx, UpperText(textOf(argv[0])));
}
void fLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    resultText(ctx, LowerText(textOf(argv[0])));
}
void fInitcap(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    auto cps = decode(textOf(argv[0]));
    bool startWord = true;
    for (auto& c : cps) {
        // A character counts as a letter when its upper and lower forms differ, or as a digit. Any
        // other character starts a new word, so "o'neil 2nd" becomes "O'Neil 2nd".
        bool letter = upperOf(c) != lowerOf(c) || (c >= '0' && c <= '9');
        c = startWord ? upperOf(c) : lowerOf(c);
        startWord = !letter;
    }
    resultText(ctx, encode(cps, 0, cps.size()));
}

void fLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    int64_t n = 0;
    // Text is counted in code points straight from its bytes. Other types are counted in the
    // characters of their text form, so 12.5 has length 4. A length of 0 yields NULL, as the empty
    // text is NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        n = static_cast<int64_t>(rtl::Utf8Length({p, static_cast<size_t>(sqlite3_value_bytes(argv[0]))}));
    } else {
        n = static_cast<int64_t>(decode(textOf(argv[0])).size());
    }
    if (n == 0) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<int64_t>(n));
}

// Any NULL argument yields NULL, and a position of 0 or an occurrence below 1 yields 0. A negative
// position searches backward from n + pos: INSTR('abcabc', 'b', -1) starts at index 5 and finds
// index 4, so 5.
void fInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        for (int i = 0; i < argc; ++i)
            if (isNull(argv[i])) return sqlite3_result_null(ctx);
        auto s = decode(textOf(argv[0]));
        auto sub = decode(textOf(argv[1]));
        int64_t pos = argc > 2 ? intArg(argv[2]) : 1;
        int64_t occ = argc > 3 ? intArg(argv[3]) : 1;
        if (pos == 0 || occ < 1) return sqlite3_result_int(ctx, 0);
        int64_t n = static_cast<int64_t>(s.size()), k = static_cast<int64_t>(sub.size());
        auto matchAt = [&](int64_t i) { return i >= 0 && i + k <= n && std::equal(sub.begin(), sub.end(), s.begin() + i); };
        if (pos > 0) {
            for (int64_t i = pos - 1; i + k <= n; ++i)
                if (matchAt(i) && --occ == 0) return sqlite3_result_int64(ctx, i + 1);
        } else {
            for (int64_t i = n + pos; i >= 0; --i)
                if (matchAt(i) && --occ == 0) return sqlite3_result_int64(ctx, i + 1);
        }
        sqlite3_result_int(ctx, 0);
    });
}

// A text at least n characters long is cut to its first n characters by both LPAD and RPAD;
// otherwise the fill cycles through the pad text. LPAD('7', 3, '0') gives "007" and RPAD('ab', 5,
// 'xy') gives "abxyx". A width below 1 or an empty pad yields NULL.
void fPad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    guarded(ctx, [&] {
        for (int i = 0; i < argc; ++i)
            if (isNull(argv[i])) return sqlite3_result_null(ctx);
        auto s = decode(textOf(argv[0]));
        int64_t n = intArg(argv[1]);
        if (n < 1) return sqlite3_result_null(ctx);
        auto p = decode(argc > 2 ? textOf(argv[2]) : " ");
        if (p.empty()) return sqlite3_result_null(ctx);
        size_t want = static_cast<size_t>(n);
        if (s.size() >= want) return resultText(ctx, encode(s, 0, want));
        std::vector<char32_t> fill;
        while (fill.size() + s.size() < want) fill.push_back(p[fill.size() % p.size()]);
        std::vector<char32_t> r = left ? fill : s;
        r.insert(r.end(), left ? s.begin() : fill.begin(), left ? s.end() : fill.end());
        resultText(ctx, encode(r, 0, r.size()));
    });
}

// The search is byte-wise. An empty or NULL search text returns the source unchanged, and a
// missing or NULL replacement removes each occurrence.
void fReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    std::string s = textOf(argv[0]);
    std::string a = textOf(argv[1]);
    std::string b = argc > 2 ? textOf(argv[2]) : "";
    if (a.empty()) return resultText(ctx, s);
    std::string r;
    size_t p = 0;
    for (size_t f; (f = s.find(a, p)) != std::string::npos; p = f + a.size()) r += s.substr(p, f - p) + b;
    r += s.substr(p);
    resultText(ctx, r);
}

// The quotient is truncated, so the result takes the sign of a: MOD(-7, 3) is -7 - 3 * -2 = -1. A
// divisor of 0 returns a.
void fMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        auto a = numberOf(argv[0]), b = numberOf(argv[1]);
        if (!a || !b) return sqlite3_result_null(ctx);
        if (*b == 0) return sqlite3_result_double(ctx, *a);
        sqlite3_result_double(ctx, *a - *b * std::trunc(*a / *b));
    });
}

// Months are added as a count of total months. A date on the last day of its month maps to the
// last day of the new month, so 30 April plus one gives 31 May. Other days are clamped, so 31
// January plus one gives the end of February. The time of day is kept.
void fAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        auto d = dateOf(argv[0]);
        if (!d || isNull(argv[1])) return sqlite3_result_null(ctx);
        int y, m, dd;
        rtl::DecodeDate(*d, y, m, dd);
        int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + intArg(argv[1]);
        int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
        bool lastDay = dd == rtl::DaysInMonth(y, m);
        int nd = lastDay ? rtl::DaysInMonth(ny, nm) : std::min(dd, rtl::DaysInMonth(ny, nm));
        resultDate(ctx, rtl::EncodeDate(ny, nm, nd) + (*d - std::floor(*d)));
    });
}

// The time of day is kept on the month's last day.
void fLastDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        auto d = dateOf(argv[0]);
        if (!d) return sqlite3_result_null(ctx);
        int y, m, dd;
        rtl::DecodeDate(*d, y, m, dd);
        resultDate(ctx, rtl::EncodeDate(y, m, rtl::DaysInMonth(y, m)) + (*d - std::floor(*d)));
    });
}

// date + days; date - days or date - date (days)
void fDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Dates are counted in days, so adding 0.5 adds twelve hours.
    guarded(ctx, [&] {
        auto d = dateOf(argv[0]);
        auto n = numberOf(argv[1]);
        if (!d || !n) return sqlite3_result_null(ctx);
        resultDate(ctx, *d + *n);
    });
}
void fDateSub(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        auto d = dateOf(argv[0]);
        if (!d || isNull(argv[1])) return sqlite3_result_null(ctx);
        // Date minus date gives a REAL count of days; date minus number gives a date.
        if (auto other = dateOf(argv[1])) return sqlite3_result_double(ctx, *d - *other);
        auto n = numberOf(argv[1]);
        if (!n) return sqlite3_result_null(ctx);
        resultDate(ctx, *d - *n);
    });
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

} // namespace

// The first group takes no user data and is flagged deterministic, since its results depend only
// on its arguments. The bound group carries &c as user data and is not flagged, as its results
// depend on the session's formats, its clock, its user or its role. Names registered twice differ
// in argument count, and SQLite picks the registration by count; -1 takes any count.
void Register(sqlite::SqliteConnection& c) {
    sqlite3* db = c.Raw();
    struct Def {
        const char* name;
        int nArg;
        Fn fn;
    };
    // Lambdas without captures convert to the plain function pointer type Fn.
    static const Def defs[] = {
        {"ora_concat", -1, fConcat},
        {"ora_trim", 1, [](sqlite3_context* x, int n, sqlite3_value** v) { fTrim(x, n, v, true, true); }},
        {"ora_ltrim", -1, [](sqlite3_context* x, int n, sqlite3_value** v) { fTrim(x, n, v, true, false); }},
        {"ora_rtrim", -1, [](sqlite3_context* x, int n, sqlite3_value** v) { fTrim(x, n, v, false, true); }},
        {"ora_substr", 2, fSubstr},
        {"ora_substr", 3, fSubstr},
        {"ora_to_date", 1, fToDate},
        {"ora_to_date", 2, fToDate},
        {"ora_trunc", 1, fTrunc},
        {"ora_trunc", 2, fTrunc},
        {"ora_upper", 1, fUpper},
        {"ora_lower", 1, fLower},
        {"ora_initcap", 1, fInitcap},
        {"ora_length", 1, fLength},
        {"ora_instr", -1, fInstr},
        {"ora_lpad", -1, [](sqlite3_context* x, int n, sqlite3_value** v) { fPad(x, n, v, true); }},
        {"ora_rpad", -1, [](sqlite3_context* x, int n, sqlite3_value** v) { fPad(x, n, v, false); }},
        {"ora_replace", -1, fReplace},
        {"ora_mod", 2, fMod},
        {"ora_add_months", 2, fAddMonths},
        {"ora_last_day", 1, fLastDay},
        {"ora_date_add", 2, fDateAdd},
        {"ora_date_sub", 2, fDateSub},
    };
    for (const auto& d : defs) {
        int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        if (sqlite3_create_function_v2(db, d.name, d.nArg, flags, nullptr, d.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw EDatabaseError(sqlite3_errmsg(db));
    }
    // Connection-bound functions.
    auto bind = [&](const char* name, int nArg, Fn fn) {
        if (sqlite3_create_function_v2(db, name, nArg, SQLITE_UTF8, &c, fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw EDatabaseError(sqlite3_errmsg(db));
    };
    // Without a format model they read and write by the session's formats.
    bind("ora_to_char", 1, fToChar);
    bind("ora_to_char", 2, fToChar);
    bind("ora_to_number", 1, fToNumber);
    bind("ora_to_number", 2, fToNumber);
    // SysDate comes from the connection and is written as date text.
    bind("zdb_sysdate", 0, [](sqlite3_context* x, int, sqlite3_value**) {
        auto* conn = static_cast<sqlite::SqliteConnection*>(sqlite3_user_data(x));
        resultDate(x, conn->SysDate());
    });
    bind("zdb_user", 0, [](sqlite3_context* x, int, sqlite3_value**) {
        auto* conn = static_cast<sqlite::SqliteConnection*>(sqlite3_user_data(x));
        resultText(x, conn->UserName());
    });
    // A DATE ('D') or NUMBER ('N') column as LIKE sees it: written by the session's formats once they
    // are set, as it is before.
    bind("zdb_nls_text", 2, [](sqlite3_context* x, int, sqlite3_value** v) {
        auto* conn = static_cast<sqlite::SqliteConnection*>(sqlite3_user_data(x));
        const auto& formats = conn->Formats();
        const int type = sqlite3_value_type(v[0]);
        if (formats && textOf(v[1]) == "D")
            if (auto d = dateOf(v[0])) return resultText(x, FormatDate(*d, formats->dateFormat));
        if (formats && textOf(v[1]) == "N" && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
            if (auto d = decimalOf(v[0])) return resultText(x, sqlite::WriteSessionNumber(*d, *formats));
        sqlite3_result_value(x, v[0]);
    });
    // Hands the role name and password text to the connection; the call yields NULL, and an
    // exception becomes the statement's error.
    bind("zdb_set_role", 2, [](sqlite3_context* x, int, sqlite3_value** v) {
        auto* conn = static_cast<sqlite::SqliteConnection*>(sqlite3_user_data(x));
        guarded(x, [&] {
            conn->CallRole(textOf(v[0]), textOf(v[1]));
            sqlite3_result_null(x);
        });
    });
}

} // namespace db::oracle_functions
