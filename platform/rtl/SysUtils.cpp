/*
 * Converts between numbers, dates, text and encodings. Number output turns a double or Currency
 * into a TDecimal (a digit string with no leading zeros, an exponent counted from the left and a
 * sign), rounds it with RoundDecimals or RoundSignificant, and then builds the text with
 * FixedText, GeneralText, ExponentText or a format-string section in ApplySection. Text input goes
 * the other way: TryStrToDecimal and ParseInt64 parse numbers, and ScanDate and ScanTime parse
 * dates and times. Public functions without a TFormatSettings argument read the process-wide one
 * that FormatSettings() returns. The rest holds string helpers with ASCII or Windows-1252 case
 * rules, edit-mask filling, Windows-1252, Latin-1 and UTF-8 conversion, and a scope that switches
 * the calling thread to the C locale.
 */
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <locale.h>

namespace rtl {

// A function-local static, built on the first call; callers get a reference, so a change made
// through it is seen by every later call that uses the default settings.
TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Decimal digits of a number: value = 0.D1D2D3... x 10^Exponent (Digits without leading zeros).
// ---------------------------------------------------------------------------------------------
namespace {

// Zeros at the end of Digits carry no value, because the exponent counts from the left. A digit
// string made only of zeros becomes the zero form (empty Digits, exponent 0), which the rest of
// the file detects with Digits.empty().
void StripTrailingZeros(TDecimal& d) {
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
    if (d.Digits.empty()) {
        d.Exponent = 0;
    }
}

// Currency's Raw is read as a count of ten-thousandths: the exponent is the digit count minus 4.
// Example: Raw -123450 gives Digits "123450" and Exponent 2, which is stripped to "12345", i.e.
// -0.12345e2 = -12.345.
TDecimal DecimalOf(Currency c) {
    TDecimal d;
    d.Negative = c.Raw < 0;
    // Subtracting from 0 in unsigned arithmetic gives the magnitude even for the most negative
    // Raw, where a signed negation would overflow.
    const uint64_t mag = d.Negative ? 0 - static_cast<uint64_t>(c.Raw) : static_cast<uint64_t>(c.Raw);
    if (mag == 0) {
        return d;
    }
    d.Digits = std::to_string(mag);
    d.Exponent = static_cast<int>(d.Digits.size()) - 4;
    StripTrailingZeros(d);
    return d;
}

// Rounds half away from zero so that at most `decimals` digits follow the decimal point.
void RoundDecimals(TDecimal& d, int decimals) {
    if (d.Digits.empty()) {
        return;
    }
    // keep is the number of digits left in front of the cut. Example: 12.345 (Digits "12345",
    // Exponent 2) to 2 decimals gives keep 4; the digit at index 4 is '5', so "1234" rounds up to
    // "1235", i.e. 12.35.
    const int keep = d.Exponent + decimals;
    if (keep >= static_cast<int>(d.Digits.size())) {
        return;
    }
    // A negative keep means the first digit lies two or more places past the last kept decimal, so
    // the value is under half a unit and becomes zero. keep 0 still rounds: 0.6 to 0 decimals
    // clears the digits, the carry inserts '1' and the result is 1.
    if (keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(keep));
    if (up) {
        // The carry runs left over the 9s. Example: 9.96 to 1 decimal keeps "99", both 9s turn
        // into 0, and a '1' is inserted in front with Exponent raised to 2. "100" is then stripped
        // to "1" with Exponent 2, i.e. 10.
        int i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') {
            d.Digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        } else {
            ++d.Digits[static_cast<size_t>(i)];
        }
    }
    StripTrailingZeros(d);
}

// Rounds to `digits` significant digits, half away from zero.
void RoundSignificant(TDecimal& d, int digits) {
    // The number of decimals that leaves `digits` significant digits is digits minus Exponent.
    // Example: 12345 (Exponent 5) to 3 digits rounds to -2 decimals, giving keep 3 and the result
    // 12300.
    if (!d.Digits.empty()) {
        RoundDecimals(d, digits - d.Exponent);
    }
}

// Digits and exponent of a scientific text "d.ddde[+-]x".
void ParseScientific(const char* first, const char* last, TDecimal& d) {
    // Example: "1.2345e+02" gives Digits "12345" and Exponent 2 + 1 = 3, i.e. 0.12345e3 = 123.45.
    // The +1 converts from the d.ddd form to the 0.ddd form.
    const char* e = std::find(first, last, 'e');
    d.Digits.clear();
    for (const char* p = first; p < e; ++p) {
        if (*p != '.') {
            d.Digits += *p;
        }
    }
    int exp = 0;
    // from_chars does not accept a leading '+', so it is stepped over; a '-' is left for
    // from_chars to read.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), last, exp);
    d.Exponent = exp + 1;
    StripTrailingZeros(d);
}

// The value rounded half away from zero to `precision` significant digits (1..18), the way the platform
// prepares a float for formatting. Up to 15 digits, a shortest text that reads back as the value and has no
// more digits than asked is the rounded value already (a double carries more than 15 digits). Otherwise forty
// digits are taken: they hold every tie exactly, so rounding them gives the same result as rounding the exact
// binary value.
TDecimal DecimalOf(double v, int precision = 15) {
    TDecimal d;
    d.Negative = std::signbit(v);
    const double a = std::fabs(v);
    // Zero, infinity and NaN all give the zero form; only the sign taken from signbit is kept.
    if (a == 0 || !std::isfinite(a)) {
        return d;
    }
    precision = std::clamp(precision, 1, 18);
    char buf[80];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // Example: 0.1 gives "1e-01", so Digits "1" and Exponent 0.
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    ParseScientific(buf, res.ptr, d);
    // A short text such as that of 0.1 is returned as it is. A value like 1/3, whose shortest text
    // has 16 digits, goes on to the 40-digit path.
    if (precision <= 15 && static_cast<int>(d.Digits.size()) <= precision) {
        return d;
    }
    // A precision of 39 in scientific form writes one digit before the point and 39 after it, so
    // 40 significant digits.
    res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 39);
    ParseScientific(buf, res.ptr, d);
    RoundSignificant(d, precision);
    return d;
}

std::string IntegerDigits(const TDecimal& d) {
    // Returns the digits in front of the point, with zeros added where the exponent reaches past
    // the digits (Digits "12", Exponent 4 gives "1200"). Returns "" for a value below 1 and for
    // zero.
    if (d.Digits.empty() || d.Exponent <= 0) {
        return "";
    }
    std::string r = d.Digits.substr(0, std::min<size_t>(d.Digits.size(), static_cast<size_t>(d.Exponent)));
    r.append(static_cast<size_t>(d.Exponent) - r.size(), '0');
    return r;
}

// Returns the digits after the point. A negative exponent puts zeros in front: "5" with Exponent
// -2 gives "005" (0.005). "12345" with Exponent 2 gives "345"; an integer gives "".
std::string FractionDigits(const TDecimal& d) {
    if (d.Digits.empty()) {
        return "";
    }
    if (d.Exponent >= 0) {
        return static_cast<size_t>(d.Exponent) < d.Digits.size()
                   ? d.Digits.substr(static_cast<size_t>(d.Exponent))
                   : std::string();
    }
    return std::string(static_cast<size_t>(-d.Exponent), '0') + d.Digits;
}

// A separator follows each digit that has a positive multiple of three digits to its right.
// Example: "1234567" with '.' gives "1.234.567".
std::string GroupThousands(const std::string& digits, char sep) {
    std::string r;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        r += digits[i];
        const size_t right = n - 1 - i;
        if (right > 0 && right % 3 == 0) {
            r += sep;
        }
    }
    return r;
}

// Fixed notation: digits, decimal separator, exactly `decimals` digits (thousands when asked).
std::string FixedText(TDecimal d, int decimals, bool thousands, const TFormatSettings& fs) {
    // Rounding comes first, so the fraction never has more than `decimals` digits.
    RoundDecimals(d, decimals);
    std::string ip = IntegerDigits(d);
    if (ip.empty()) {
        ip = "0";
    }
    std::string fp = FractionDigits(d);
    // Pads the fraction with zeros to exactly `decimals` digits: 2.5 with 3 decimals gives
    // fraction "500".
    fp.resize(static_cast<size_t>(std::max(decimals, 0)), '0');
    // The sign is tested after rounding, so -0.001 with 2 decimals prints as zero without a minus.
    std::string r = d.Negative && !d.Digits.empty() ? "-" : "";
    r += thousands ? GroupThousands(ip, fs.ThousandSeparator) : ip;
    if (decimals > 0) {
        r += fs.DecimalSeparator;
        r += fp;
    }
    return r;
}

// General notation with up to `precision` significant digits, scientific for very large or small values.
std::string GeneralText(TDecimal d, int precision, const TFormatSettings& fs, int expDigits = 0) {
    // The value is rounded before the choice of notation, so a carry that adds a digit (999.96 to
    // 4 digits gives 1000) is taken into account.
    RoundSignificant(d, precision);
    if (d.Digits.empty()) {
        return "0";
    }
    std::string r = d.Negative ? "-" : "";
    // Scientific notation is used when there are more integer digits than the precision, or when
    // the value is below 0.1e-4. Example: 1234567 at precision 3 rounds to "123" with Exponent 7 >
    // 3, giving 1, the separator, "23", then "E6". A positive exponent has no '+'.
    if (d.Exponent > precision || d.Exponent < -4) {
        r += d.Digits[0];
        if (d.Digits.size() > 1) {
            r += fs.DecimalSeparator;
            r += d.Digits.substr(1);
        }
        const int exp = d.Exponent - 1;
        r += exp < 0 ? "E-" : "E";
        std::string e = std::to_string(exp < 0 ? -exp : exp);
        // expDigits sets a minimum width for the exponent: with 2, 1E6 becomes 1E06.
        if (static_cast<int>(e.size()) < expDigits)
            e.insert(0, static_cast<size_t>(expDigits) - e.size(), '0');
        r += e;
        return r;
    }
    std::string ip = IntegerDigits(d);
    r += ip.empty() ? "0" : ip;
    const std::string fp = FractionDigits(d);
    if (!fp.empty()) {
        r += fs.DecimalSeparator;
        r += fp;
    }
    return r;
}

// Scientific notation with exactly `precision` digits: "-d,dddE+ddd".
std::string ExponentText(const TDecimal& d, int precision, int expDigits, const TFormatSettings& fs) {
    // Zero prints with exponent 0. Otherwise the exponent is the one for the d.ddd form, i.e. one
    // less than TDecimal's.
    const int exp = d.Digits.empty() ? 0 : d.Exponent - 1;
    std::string digits = d.Digits.empty() ? "0" : d.Digits;
    // The digits are cut or padded to exactly `precision`. Callers pass a value already rounded to
    // that precision, so a cut drops nothing. Example: "1234" with Exponent 4, precision 4 and
    // expDigits 3 gives 1, the separator, "234", then "E+003".
    digits.resize(static_cast<size_t>(precision), '0');
    std::string r = d.Negative && !d.Digits.empty() ? "-" : "";
    r += digits[0];
    if (precision > 1) {
        r += fs.DecimalSeparator;
        r += digits.substr(1);
    }
    r += exp < 0 ? "E-" : "E+";
    std::string e = std::to_string(exp < 0 ? -exp : exp);
    if (static_cast<int>(e.size()) < expDigits) e.insert(0, static_cast<size_t>(expDigits) - e.size(), '0');
    return r + e;
}

// ---------------------------------------------------------------------------------------------
// Number format strings: sections "positive;negative;zero", placeholders 0 # . , E+ E- and literals.
// ---------------------------------------------------------------------------------------------

std::vector<std::string> SplitSections(const std::string& fmt) {
    // A ';' inside single or double quotes belongs to the section. Quote characters are kept in
    // the section text, because ApplySection and Analyse treat them as literal delimiters.
    // Example: "0.00;'a;b'" gives two sections.
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : fmt) {
        if (quote) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

struct TSectionInfo {
    int IntPlaceholders = 0;
    // The count of integer placeholders from the first '0' to the point: the integer part is
    // padded with zeros up to this count.
    int MinIntDigits = 0;
    int FracPlaceholders = 0;
    // The position of the last '0' after the point. The fraction is padded with zeros up to it,
    // and '#' placeholders beyond it may stay empty.
    int MinFracDigits = 0;
    bool Thousands = false;
    bool Scientific = false;
    bool HasPoint = false;
};

bool IsExponentAt(const std::string& s, size_t i) {
    // An 'E' or 'e' counts only when a '+' or '-' follows it; a lone E is a literal.
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

TSectionInfo Analyse(const std::string& s) {
    TSectionInfo info;
    char quote = 0;
    int firstZero = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (info.Scientific) {
            continue;
        } else if (c == '0' || c == '#') {
            if (info.HasPoint) {
                ++info.FracPlaceholders;
                if (c == '0') info.MinFracDigits = info.FracPlaceholders;
            } else {
                if (c == '0' && firstZero < 0) firstZero = info.IntPlaceholders;
                ++info.IntPlaceholders;
            }
        } else if (c == '.') {
            info.HasPoint = true;
        } else if (c == ',') {
            info.Thousands = true;
        } else if (IsExponentAt(s, i)) {
            info.Scientific = true;
        }
    }
    // Example: "#,#00.0#" has IntPlaceholders 4 with the first '0' at index 2, so MinIntDigits is
    // 2. It has FracPlaceholders 2 and MinFracDigits 1, and Thousands is set.
    info.MinIntDigits = firstZero < 0 ? 0 : info.IntPlaceholders - firstZero;
    return info;
}

std::string ApplySection(const std::string& s, const TSectionInfo& info, TDecimal d, bool minus,
                         const TFormatSettings& fs) {
    std::string intDigits, fracDigits, expText;
    if (info.Scientific) {
        // In scientific sections the significant digits are the integer placeholders (at least
        // one) plus the fraction placeholders, capped at 18 below.
        const int sig = std::max(info.IntPlaceholders, 1) + info.FracPlaceholders;
        RoundSignificant(d, std::min(sig, 18));
        int exp = 0;
        if (!d.Digits.empty()) {
            // The exponent is moved so that exactly that many digits sit in front of the point.
            // Example: "0.00E+00" with 12345 rounds to "123" with Exponent 5. The printed exponent
            // is 5 - 1 = 4 and Exponent becomes 1, so intDigits is "1" and fracDigits "23".
            exp = d.Exponent - std::max(info.IntPlaceholders, 1);
            d.Exponent = std::max(info.IntPlaceholders, 1);
        }
        intDigits = IntegerDigits(d);
        fracDigits = FractionDigits(d);
        expText = std::to_string(exp < 0 ? -exp : exp);
        if (exp < 0)
            expText.insert(0, "-");
        else
            expText.insert(0, "+");
    } else {
        RoundDecimals(d, info.FracPlaceholders);
        intDigits = IntegerDigits(d);
        fracDigits = FractionDigits(d);
    }
    if (static_cast<int>(intDigits.size()) < info.MinIntDigits) {
        intDigits.insert(0, static_cast<size_t>(info.MinIntDigits) - intDigits.size(), '0');
    }
    while (static_cast<int>(fracDigits.size()) < info.MinFracDigits) {
        fracDigits += '0';
    }

    std::string out = minus ? "-" : "";
    const int L = static_cast<int>(intDigits.size());
    int intSeen = 0, fracSeen = 0;
    bool afterPoint = false, expDone = false;
    auto emitInt = [&](int idx) {
        out += intDigits[static_cast<size_t>(idx)];
        const int right = L - 1 - idx;
        if (info.Thousands && right > 0 && right % 3 == 0) out += fs.ThousandSeparator;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const size_t end = s.find(c, i + 1);
            out += s.substr(i + 1, (end == std::string::npos ? s.size() : end) - i - 1);
            i = end == std::string::npos ? s.size() : end;
            continue;
        }
        if (!expDone && !afterPoint && (c == '0' || c == '#') &&
            !(info.Scientific && intSeen >= info.IntPlaceholders)) {
            // If the value has more integer digits than there are placeholders, the extra digits
            // are written all at once at the first placeholder: "0" with 1234 gives offset 3,
            // writes "123", then "4". If it has fewer, the negative indices of the leading
            // placeholders write nothing: "#####" with 12 gives "12".
            const int offset = L - info.IntPlaceholders; // digits beyond the placeholders go before the first
            if (intSeen == 0) {
                for (int k = 0; k < offset; ++k)
                    emitInt(k);
            }
            const int idx = offset + intSeen;
            if (idx >= 0) emitInt(idx);
            ++intSeen;
        } else if (!expDone && c == '.' && !afterPoint) {
            afterPoint = true;
            // With no integer placeholder before the point (".00"), the integer digits of the
            // value are still written in front of the separator. A value below 1 then writes
            // nothing there.
            if (intSeen == 0 && L > 0) {
                for (int k = 0; k < L; ++k)
                    emitInt(k);
                intSeen = info.IntPlaceholders;
            }
            // The separator is written only when there are fraction digits, so "0.##" with 3 gives
            // "3" and no trailing separator.
            if (!fracDigits.empty()) out += fs.DecimalSeparator;
        } else if (!expDone && afterPoint && (c == '0' || c == '#')) {
            // Placeholders past the available fraction digits write nothing. '0' places are
            // already covered, because fracDigits was padded to MinFracDigits.
            if (fracSeen < static_cast<int>(fracDigits.size()))
                out += fracDigits[static_cast<size_t>(fracSeen)];
            ++fracSeen;
        } else if (c == ',' && !expDone) {
            // thousands flag, not written
        } else if (info.Scientific && !expDone && IsExponentAt(s, i)) {
            // An exponent that comes before any integer placeholder still gets the integer digits
            // first.
            if (intSeen == 0 && L > 0) {
                for (int k = 0; k < L; ++k)
                    emitInt(k);
            }
            out += s[i];
            const bool plus = s[i + 1] == '+';
            ++i;
            size_t zeros = 0;
            // The number of zeros after the sign sets the minimum width of the exponent. In the
            // example above "E+00" gives "E+04", so the full text is "1,23E+04" when the separator
            // is a comma.
            while (i + 1 < s.size() && s[i + 1] == '0') {
                ++zeros;
                ++i;
            }
            std::string mag = expText.substr(1);
            if (mag.size() < zeros) mag.insert(0, zeros - mag.size(), '0');
            // A negative exponent always shows '-'. A positive one shows '+' only for "E+"; "E-"
            // leaves it unsigned.
            if (expText[0] == '-')
                out += '-';
            else if (plus)
                out += '+';
            out += mag;
            expDone = true;
        } else {
            // Every other character is copied as it is, including placeholders that come after the
            // exponent.
            out += c;
        }
    }
    return out;
}

std::string FormatDecimal(const std::string& format, const TDecimal& value, const TFormatSettings& fs) {
    if (format.empty()) {
        return GeneralText(value, 15, fs);
    }
    const std::vector<std::string> sections = SplitSections(format);
    const std::string& pos = sections[0];
    TSectionInfo posInfo = Analyse(pos);

    // A value that rounds to zero under the positive section is formatted as zero.
    TDecimal rounded = value;
    if (posInfo.Scientific) {
        RoundSignificant(rounded, 18);
    } else {
        RoundDecimals(rounded, posInfo.FracPlaceholders);
    }
    const bool isZero = rounded.Digits.empty();
    TDecimal mag = value;
    mag.Negative = false;

    if (isZero) {
        if (sections.size() >= 3 && !sections[2].empty()) {
            // The zero section (or the positive section) gets a plain zero, so -0.004 with "0.00"
            // prints without a minus.
            return ApplySection(sections[2], Analyse(sections[2]), TDecimal{}, false, fs);
        }
        return ApplySection(pos, posInfo, TDecimal{}, false, fs);
    }
    if (value.Negative) {
        if (sections.size() >= 2 && !sections[1].empty()) {
            // The negative section gets the magnitude and supplies its own signs or literals:
            // "0;(0)" with -5 gives "(5)".
            return ApplySection(sections[1], Analyse(sections[1]), mag, false, fs);
        }
        // With no negative section, the positive section is used with a '-' in front.
        return ApplySection(pos, posInfo, mag, true, fs);
    }
    return ApplySection(pos, posInfo, mag, false, fs);
}

} // namespace

std::string FormatFloat(const std::string& format, double value) {
    return FormatFloat(format, value, FormatSettings());
}

std::string FormatFloat(const std::string& format, double value, const TFormatSettings& fs) {
    // NaN and infinities ignore the format and print as fixed words.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    return FormatDecimal(format, DecimalOf(value), fs);
}

std::string FormatCurr(const std::string& format, Currency value) {
    return FormatDecimal(format, DecimalOf(value), FormatSettings());
}

std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(v, format, precision, digits, FormatSettings());
}

// Uses the default settings' separators unless fs is given.
std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    // precision is clamped to 1..18, and DecimalOf below has already rounded to it, so each branch
    // starts from a rounded value.
    precision = std::clamp(precision, 1, 18);
    const TDecimal d = DecimalOf(v, precision);
    switch (format) {
    case TFloatFormat::ffGeneral:
        // For ffGeneral, `digits` is the minimum width of the exponent, capped at 4.
        return GeneralText(d, precision, fs, std::clamp(digits, 0, 4));
    case TFloatFormat::ffExponent:
        return ExponentText(d, precision, std::clamp(digits, 0, 4), fs);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
        // When a fixed or number value has more integer digits than the precision, it prints in
        // general form instead: 1e20 at precision 15 has Exponent 21, giving "1E20".
        if (d.Exponent > precision) return GeneralText(d, precision, fs);
        return FixedText(d, std::clamp(digits, 0, 18), format == TFloatFormat::ffNumber, fs);
    }
    // Reached only for a TFloatFormat value outside the four cases handled above.
    return "";
}

std::string IntToStr(int64_t v) {
    return std::to_string(v);
}

std::string FloatToStr(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    // Uses general form with 15 significant digits and the default separator, so 0.1 gives 0, the
    // separator and 1.
    return GeneralText(DecimalOf(v), 15, FormatSettings());
}

std::string CurrToStrF(Currency v, int decimals) {
    // Currency holds no more than four decimals, so a larger request is clamped to 4.
    return FixedText(DecimalOf(v), std::clamp(decimals, 0, 4), false, FormatSettings());
}

// ---------------------------------------------------------------------------------------------
// Text to number
// ---------------------------------------------------------------------------------------------
namespace {

// Leading blanks allowed, then an optional sign and decimal digits or a hexadecimal number ($FF, 0xFF).
bool ParseInt64(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    // Only spaces are skipped, and only in front; a trailing blank or any other extra character
    // makes the parse fail.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool neg = false;
    // The sign comes before a hexadecimal prefix, so "-$10" is -16.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing after the sign or prefix ("", "-", "$", "0x") is not a number.
    if (i >= s.size()) return false;
    const auto digitOf = [base](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // 64-bit arithmetic while one more digit cannot overflow it, 128-bit beyond.
    constexpr uint64_t kSafe = (std::numeric_limits<uint64_t>::max() - 15) / 16;
    uint64_t small = 0;
    for (; i < s.size() && small <= kSafe; ++i) {
        const int digit = digitOf(s[i]);
        if (digit < 0) return false;
        small = small * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    unsigned __int128 mag = small;
    for (; i < s.size(); ++i) {
        const int digit = digitOf(s[i]);
        if (digit < 0) return false;
        mag = mag * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // The magnitude is stopped once it passes 2^64, so the 128-bit value never overflows. 2^64
        // itself goes on to the range check, where it fails.
        if (mag > (static_cast<unsigned __int128>(1) << 64)) return false;
    }
    __int128 v = neg ? -static_cast<__int128>(mag) : static_cast<__int128>(mag);
    // Example with the int32 range: "-2147483648" passes, while "2147483648" and "$FFFFFFFF"
    // (4294967295) are above hi and fail.
    if (v < lo || v > hi) return false;
    out = static_cast<int64_t>(v);
    return true;
}

bool ParseFloat(const std::string& s, const TFormatSettings& fs, double& out) {
    // Surrounding blanks are trimmed. The text has no hexadecimal form, and it fails when the
    // value is out of a double's range.
    TDecimal d;
    return TryStrToDecimal(s, fs.DecimalSeparator, d) && DecimalToFloat(d, out);
}

EConvertError NotInteger(const std::string& s) {
    return EConvertError("'" + s + "' is not a valid integer value");
}
EConvertError NotFloat(const std::string& s) {
    return EConvertError("'" + s + "' is not a valid floating point value");
}

} // namespace

int32_t StrToInt(const std::string& s) {
    int64_t v = 0;
    // On failure the EConvertError quotes the text exactly as it was given.
    if (!ParseInt64(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        throw NotInteger(s);
    return static_cast<int32_t>(v);
}

int64_t StrToInt64(const std::string& s) {
    int64_t v = 0;
    if (!ParseInt64(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), v))
        throw NotInteger(s);
    return v;
}

bool TryStrToInt(const std::string& s, int32_t& out) {
    int64_t v = 0;
    if (!ParseInt64(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool TryStrToInt64(const std::string& s, int64_t& out) {
    return ParseInt64(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), out);
}

int32_t StrToIntDef(const std::string& s, int32_t def) {
    int32_t v = 0;
    // Any failure, including a value out of range, gives def.
    return TryStrToInt(s, v) ? v : def;
}

double StrToFloat(const std::string& s) {
    return StrToFloat(s, FormatSettings());
}

double StrToFloat(const std::string& s, const TFormatSettings& fs) {
    double v = 0;
    if (!ParseFloat(s, fs, v)) throw NotFloat(s);
    return v;
}

bool TryStrToFloat(const std::string& s, double& out) {
    return ParseFloat(s, FormatSettings(), out);
}

double StrToFloatDef(const std::string& s, double def) {
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

bool TryStrToDecimal(std::string_view s, char decimalSeparator, TDecimal& out) {
    // Trim removes every byte up to and including space, so tabs and line ends around the number
    // are accepted.
    const std::string t = Trim(s);
    TDecimal d;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.Negative = t[i++] == '-';
    auto digit = [&](size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    // point counts the integer digits; after the exponent and the leading zeros are applied, it
    // becomes TDecimal's Exponent. Example: "-0012.50e1" gives digits "001250" and point 4 + 1 =
    // 5. Removing the two leading zeros gives "1250" with point 3, which is stripped to "125":
    // -125.
    int64_t point = 0; // digits before the decimal character
    for (; digit(i); ++i, ++point)
        d.Digits += t[i];
    if (i < t.size() && t[i] == decimalSeparator)
        for (++i; digit(i); ++i)
            d.Digits += t[i];
    // At least one digit is needed on either side of the separator: ".5" and "5." parse, "." does
    // not.
    if (d.Digits.empty()) return false;
    // Far beyond what a double or any text holds, the exponent only tells too large or too small.
    constexpr int64_t kCap = 1'000'000'000;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
        // An 'e' must be followed by at least one digit, so "1e" and "1e+" fail.
        if (!digit(i)) return false;
        int64_t e = 0;
        for (; digit(i); ++i)
            e = std::min(kCap, e * 10 + (t[i] - '0'));
        point += negative ? -e : e;
    }
    // Anything left over fails. With '.' as the separator, "1,5" fails.
    if (i != t.size()) return false;
    const size_t first = d.Digits.find_first_not_of('0');
    // An all-zero value gives the zero form and loses its sign, so "-0" equals "0".
    if (first == std::string::npos) {
        out = TDecimal{};
        return true;
    }
    d.Digits.erase(0, first);
    point -= static_cast<int64_t>(first);
    // The clamp keeps the exponent inside an int. Even the clamped value is far beyond any double,
    // so DecimalToFloat still fails on it.
    d.Exponent = static_cast<int>(std::clamp(point, -2 * kCap, 2 * kCap));
    StripTrailingZeros(d);
    out = std::move(d);
    return true;
}

TDecimal DecimalFromInt64(int64_t v) {
    TDecimal d;
    if (v == 0) return d;
    d.Negative = v < 0;
    d.Digits = std::to_string(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
    // Trailing zeros of the integer move into the exponent: 1200 gives "12" with Exponent 4.
    d.Exponent = static_cast<int>(d.Digits.size());
    StripTrailingZeros(d);
    return d;
}

TDecimal DecimalFromFloat(double v) {
    TDecimal d;
    if (v == 0 || !std::isfinite(v)) return d;
    d.Negative = v < 0;
    char buf[80];
    // Gives the shortest round-trip digits without rounding to 15 as DecimalOf does, so every
    // digit the double needs is kept (0.1 gives "1" with Exponent 0).
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    ParseScientific(buf, res.ptr, d);
    return d;
}

bool DecimalToInt64(const TDecimal& d, int64_t& out) {
    const int n = static_cast<int>(d.Digits.size());
    if (n == 0) {
        out = 0;
        return true;
    }
    // Only integral values (Exponent at least the digit count) with at most 19 integer digits can
    // fit.
    if (d.Exponent < n || d.Exponent > 19) return false;
    unsigned __int128 mag = 0;
    for (char c : d.Digits)
        mag = mag * 10 + static_cast<unsigned>(c - '0');
    for (int k = n; k < d.Exponent; ++k)
        mag *= 10;
    // A negative value may reach a magnitude of 2^63, so -9223372036854775808 is accepted.
    const unsigned __int128 limit =
        static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + (d.Negative ? 1 : 0);
    if (mag > limit) return false;
    const uint64_t m = static_cast<uint64_t>(mag);
    // Negating in unsigned arithmetic avoids overflow for 2^63.
    out = d.Negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
    return true;
}

bool DecimalToFloat(const TDecimal& d, double& out) {
    if (d.Digits.empty()) {
        out = 0;
        return true;
    }
    // The digits are written as "0.ddd" with TDecimal's exponent, matching the 0.ddd x 10^Exponent
    // form exactly. Example: "125" with Exponent 3 gives "0.125e3".
    const std::string text = (d.Negative ? "-0." : "0.") + d.Digits + "e" + std::to_string(d.Exponent);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars reports result_out_of_range for a value too large for a double, so that value
    // returns false and out keeps its old value.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string DecimalToStr(const TDecimal& d, char decimalSeparator) {
    if (d.Digits.empty()) return "0";
    std::string s = d.Negative ? "-" : "";
    const int n = static_cast<int>(d.Digits.size());
    // Writes plain digits with no exponent. Example with "125": Exponent 5 gives "12500", Exponent
    // 1 gives 1, the separator and "25", and Exponent -1 gives 0, the separator and "0125".
    if (d.Exponent >= n) {
        s += d.Digits;
        s.append(static_cast<size_t>(d.Exponent - n), '0');
    } else if (d.Exponent > 0) {
        s += d.Digits.substr(0, static_cast<size_t>(d.Exponent));
        s += decimalSeparator;
        s += d.Digits.substr(static_cast<size_t>(d.Exponent));
    } else {
        s += '0';
        s += decimalSeparator;
        s.append(static_cast<size_t>(-d.Exponent), '0');
        s += d.Digits;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------------------------
namespace {

const char* const kShortMonth[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                     "jul", "ago", "set", "out", "nov", "dez"};
const char* const kLongMonth[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const char* const kShortDay[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kLongDay[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira",   "sábado"};

std::string Pad(int64_t v, int width) {
    // The sign goes in front of the padding zeros: Pad(-5, 3) gives "-005".
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `word` is compared as written with the lowered characters of s, so it must be given in lower
// case.
bool StartsWithNoCase(const std::string& s, size_t i, const char* word) {
    const size_t n = std::strlen(word);
    if (i + n > s.size()) return false;
    for (size_t k = 0; k < n; ++k) {
        if (Lower(s[i + k]) != word[k]) return false;
    }
    return true;
}

// Any marker outside quotes switches every hour in the whole format to 12-hour form, including
// hours that come before the marker.
bool HasAmPm(const std::string& f) {
    char quote = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (quote) {
            if (f[i] == quote) quote = 0;
        } else if (f[i] == '"' || f[i] == '\'') {
            quote = f[i];
        } else if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
                   StartsWithNoCase(f, i, "ampm")) {
            return true;
        }
    }
    return false;
}

void FormatInto(std::string& out, const std::string& f, TDateTime d, const TFormatSettings& fs, int depth) {
    // The d, t and c expansions re-enter this function with depth + 1. Stopping past depth 2 ends
    // a settings format that names itself.
    if (depth > 2) return;
    const TDateParts dp = DecodeDate(d);
    const TTimeParts tp = DecodeTime(d);
    const bool twelve = HasAmPm(f);
    char last = 0;
    for (size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            const size_t end = f.find(c, i + 1);
            out += f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1);
            // A quote that is never closed makes the rest of the format literal.
            i = end == std::string::npos ? f.size() : end + 1;
            continue;
        }
        const char lc = Lower(c);
        if (lc == 'a') {
            if (StartsWithNoCase(f, i, "am/pm")) {
                out += tp.Hour >= 12 ? "pm" : "am";
                i += 5;
                continue;
            }
            if (StartsWithNoCase(f, i, "a/p")) {
                out += tp.Hour >= 12 ? 'p' : 'a';
                i += 3;
                continue;
            }
            if (StartsWithNoCase(f, i, "ampm")) {
                out += tp.Hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                i += 4;
                continue;
            }
        }
        if (c == '/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        if (!(lc >= 'a' && lc <= 'z')) {
            out += c;
            ++i;
            continue;
        }
        // A run of one letter, in any case, forms one token whose length n chooses the form:
        // "yyyy" is n 4.
        size_t n = 1;
        while (i + n < f.size() && Lower(f[i + n]) == lc)
            ++n;
        char token = lc;
        // 'm' right after an 'h' token means minutes. Separators and other non-letters end with
        // continue and never update last, so "hh:mm" and "h mm" still give minutes.
        if (token == 'm' && last == 'h') token = 'n';
        bool consumed = true;
        switch (token) {
        case 'y':
            // Two or fewer letters give the year modulo 100 on two digits; three or more give at
            // least four digits.
            out += n <= 2 ? Pad(dp.Year % 100, 2) : Pad(dp.Year, 4);
            break;
        case 'm':
            if (n == 1)
                out += std::to_string(dp.Month);
            else if (n == 2)
                out += Pad(dp.Month, 2);
            else if (dp.Month >= 1)
                out += n == 3 ? kShortMonth[dp.Month - 1] : kLongMonth[dp.Month - 1];
            break;
        case 'd':
            if (n == 1)
                out += std::to_string(dp.Day);
            else if (n == 2)
                out += Pad(dp.Day, 2);
            else if (n == 3)
                out += kShortDay[DayOfWeek(d) - 1];
            else if (n == 4)
                out += kLongDay[DayOfWeek(d) - 1];
            else if (n == 5)
                FormatInto(out, fs.ShortDateFormat, d, fs, depth + 1);
            else
                FormatInto(out, fs.LongDateFormat, d, fs, depth + 1);
            break;
        case 'h': {
            int h = tp.Hour;
            // In 12-hour form, hours 0 and 12 both show as 12.
            if (twelve) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += n == 1 ? std::to_string(h) : Pad(h, 2);
            break;
        }
        case 'n':
            out += n == 1 ? std::to_string(tp.Min) : Pad(tp.Min, 2);
            break;
        case 's':
            out += n == 1 ? std::to_string(tp.Sec) : Pad(tp.Sec, 2);
            break;
        case 'z':
            // Fewer than three z's show the milliseconds unpadded.
            out += n < 3 ? std::to_string(tp.MSec) : Pad(tp.MSec, 3);
            break;
        case 'c':
            FormatInto(out, fs.ShortDateFormat, d, fs, depth + 1);
            // The time is added only when it is not exactly midnight.
            if (tp.Hour || tp.Min || tp.Sec || tp.MSec) {
                out += ' ';
                FormatInto(out, fs.LongTimeFormat, d, fs, depth + 1);
            }
            // Each 'c' in a run expands on its own, so "cc" writes the date and time twice.
            n = 1;
            break;
        case 't':
            FormatInto(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, d, fs, depth + 1);
            break;
        default:
            consumed = false;
        }
        if (!consumed) {
            // Letters with no meaning are copied as written, with their whole run.
            out.append(f, i, n);
        }
        last = token;
        i += n;
    }
}

} // namespace

std::string FormatDateTime(const std::string& format, TDateTime d) {
    return FormatDateTime(format, d, FormatSettings());
}

std::string FormatDateTime(const std::string& format, TDateTime d, const TFormatSettings& fs) {
    std::string out;
    // An empty format is treated as "c".
    FormatInto(out, format.empty() ? std::string("c") : format, d, fs, 0);
    return out;
}

std::string DateToStr(TDateTime d) {
    return FormatDateTime(FormatSettings().ShortDateFormat, d);
}
std::string DateTimeToStr(TDateTime d) {
    return FormatDateTime("c", d);
}

namespace {

// Order of day, month and year in the short date format: "dmy", "mdy" or "ymd".
std::string DateOrder(const std::string& f) {
    // Collects the first d, m and y in the order they appear: "dd/mm/yyyy" gives "dmy" and
    // "m/d/yy" gives "mdy". A format lacking any of the three gives "dmy".
    std::string order;
    for (char c : f) {
        const char l = Lower(c);
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
    }
    return order.size() == 3 ? order : std::string("dmy");
}

bool ScanNumber(const std::string& s, size_t& i, int& value, int& digits) {
    value = 0;
    digits = 0;
    // Reads at most 9 digits, so the int cannot overflow. A longer run leaves the rest unread, and
    // callers then reject it as extra text.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 9) {
        value = value * 10 + (s[i] - '0');
        ++i;
        ++digits;
    }
    return digits > 0;
}

void SkipBlanks(const std::string& s, size_t& i) {
    while (i < s.size() && s[i] == ' ')
        ++i;
}

bool ScanDate(const std::string& s, size_t& i, const TFormatSettings& fs, TDateTime& out) {
    int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    int count = 0;
    SkipBlanks(s, i);
    // count ends as the number of numbers read. Example: "25/12" reads 25, the separator and 12,
    // then finds no separator and leaves count at 2. "25/12/2040" reaches 3 through the loop. A
    // lone "25" gives 1 and fails.
    for (; count < 3; ++count) {
        if (!ScanNumber(s, i, n[count], digits[count])) return false;
        if (count < 2) {
            if (i < s.size() && s[i] == fs.DateSeparator) {
                ++i;
            } else {
                ++count;
                break;
            }
        }
    }
    if (count < 2) return false;
    const std::string order = DateOrder(fs.ShortDateFormat);
    int y = 0, m = 0, dd = 0, yDigits = 0;
    // Two numbers are a day and a month in the order of the short date format, in the current
    // year.
    if (count == 2) {
        // Day and month only: the current year.
        y = DecodeDate(Now()).Year;
        yDigits = 4;
        const bool monthFirst = order.find('m') < order.find('d');
        m = monthFirst ? n[0] : n[1];
        dd = monthFirst ? n[1] : n[0];
    } else {
        for (int k = 0; k < 3; ++k) {
            if (order[static_cast<size_t>(k)] == 'd')
                dd = n[k];
            else if (order[static_cast<size_t>(k)] == 'm')
                m = n[k];
            else {
                y = n[k];
                yDigits = digits[k];
            }
        }
    }
    // A year of one or two digits lands in [current - 50, current + 50). Example with a current
    // year of 2070: century is 2020 and the base is 2000, so 25 becomes 2025, and 10 becomes 2010,
    // which is below 2020, so 2110.
    if (yDigits <= 2) {
        // Two-digit years fall within fifty years of the current one.
        const int current = DecodeDate(Now()).Year;
        const int century = current - 50;
        y += century / 100 * 100;
        if (y < century) y += 100;
    }
    // Month and day ranges are checked by TryEncodeDate, not here.
    return TryEncodeDate(y, m, dd, out);
}

bool ScanTime(const std::string& s, size_t& i, const TFormatSettings& fs, TDateTime& out) {
    int h = 0, mi = 0, sec = 0, ms = 0, digits = 0;
    SkipBlanks(s, i);
    if (!ScanNumber(s, i, h, digits)) return false;
    // An hour alone is not a time: minutes after the time separator are required, and seconds and
    // milliseconds are optional.
    if (i < s.size() && s[i] == fs.TimeSeparator) {
        ++i;
        if (!ScanNumber(s, i, mi, digits)) return false;
        if (i < s.size() && s[i] == fs.TimeSeparator) {
            ++i;
            if (!ScanNumber(s, i, sec, digits)) return false;
            // Milliseconds follow either '.' or the decimal separator, and their digits are read
            // as a count of milliseconds.
            if (i < s.size() && (s[i] == '.' || s[i] == fs.DecimalSeparator)) {
                ++i;
                if (!ScanNumber(s, i, ms, digits)) return false;
            }
        }
    } else {
        return false;
    }
    SkipBlanks(s, i);
    // With am or pm the hour must be 1..12: 12am becomes 0, 12pm stays 12 and 1pm becomes 13. The
    // remaining ranges are checked by TryEncodeTime.
    if (StartsWithNoCase(s, i, "am") || StartsWithNoCase(s, i, "pm")) {
        if (h < 1 || h > 12) return false;
        const bool pm = Lower(s[i]) == 'p';
        h %= 12;
        if (pm) h += 12;
        i += 2;
    }
    return TryEncodeTime(h, mi, sec, ms, out);
}

} // namespace

bool TryStrToDate(const std::string& s, TDateTime& out) {
    size_t i = 0;
    TDateTime d = 0;
    if (!ScanDate(s, i, FormatSettings(), d)) return false;
    SkipBlanks(s, i);
    // Only trailing spaces may follow the date. out is written only on success.
    if (i != s.size()) return false;
    out = d;
    return true;
}

TDateTime StrToDate(const std::string& s) {
    TDateTime d = 0;
    if (!TryStrToDate(s, d)) throw EConvertError("'" + s + "' is not a valid date");
    return d;
}

bool TryStrToDateTime(const std::string& s, TDateTime& out) {
    const TFormatSettings& fs = FormatSettings();
    size_t i = 0;
    TDateTime d = 0, t = 0;
    // Accepts a date alone, a date followed by a time, or (after restarting at 0) a time alone,
    // which then falls on day 0.
    if (ScanDate(s, i, fs, d)) {
        SkipBlanks(s, i);
        if (i == s.size()) {
            out = d;
            return true;
        }
        if (!ScanTime(s, i, fs, t)) return false;
    } else {
        i = 0;
        if (!ScanTime(s, i, fs, t)) return false;
    }
    SkipBlanks(s, i);
    if (i != s.size()) return false;
    // A time on a date before day 0 counts away from zero, as the serials do.
    out = d < 0 ? d - t : d + t;
    return true;
}

TDateTime StrToDateTime(const std::string& s) {
    TDateTime d = 0;
    if (!TryStrToDateTime(s, d)) throw EConvertError("'" + s + "' is not a valid date and time");
    return d;
}

// ---------------------------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------------------------
std::string Format(const std::string& fmt, std::initializer_list<FormatArg> args) {
    // Every malformed specifier, missing argument or argument of the wrong kind throws this one
    // EConvertError, which quotes the whole format.
    const auto bad = [&]() {
        return EConvertError("Format '" + fmt + "' invalid or incompatible with argument");
    };
    const TFormatSettings& fs = FormatSettings();
    // The arguments are kept as pointers so that an index can jump to any of them.
    std::vector<const FormatArg*> list;
    for (const FormatArg& a : args)
        list.push_back(&a);
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= fmt.size()) throw bad();
        if (fmt[i] == '%') {
            out += '%';
            continue;
        }
        // [index:] [-] [width] [.prec] type
        size_t j = i;
        int num = 0;
        bool hasNum = false;
        while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') {
            num = num * 10 + (fmt[j] - '0');
            hasNum = true;
            ++j;
        }
        // "%1:s" moves the argument position to index 1. The specifiers after it continue from
        // there, so "%1:s %s" uses arguments 1 and 2.
        if (hasNum && j < fmt.size() && fmt[j] == ':') {
            next = static_cast<size_t>(num);
            i = j + 1;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1, prec = -1;
        auto readNum = [&](int& target) {
            if (i < fmt.size() && fmt[i] == '*') {
                // '*' takes the width or precision from the next argument, which must be an Int.
                if (next >= list.size() || list[next]->kind != FormatArg::Int) throw bad();
                target = static_cast<int>(list[next++]->i);
                ++i;
                return;
            }
            if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                target = 0;
                while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                    target = target * 10 + (fmt[i++] - '0');
            }
        };
        readNum(width);
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            // A '.' with no digits after it sets the precision to 0.
            prec = 0;
            readNum(prec);
        }
        // A specifier that ends the format, or that runs out of arguments, throws.
        if (i >= fmt.size() || next >= list.size()) throw bad();
        const FormatArg& a = *list[next++];
        const char type = Lower(fmt[i]);
        std::string item;
        switch (type) {
        case 'd':
        case 'u': {
            if (a.kind != FormatArg::Int) throw bad();
            int64_t v = a.i;
            // 'u' reads a negative value as 32-bit unsigned: -1 gives 4294967295.
            if (type == 'u' && v < 0) v = static_cast<int64_t>(static_cast<uint32_t>(v));
            std::string digits = v < 0 ? std::to_string(v).substr(1) : std::to_string(v);
            // The precision pads the digits with zeros and keeps the minus in front: %.5d of -42
            // gives "-00042".
            if (prec > 0 && static_cast<int>(digits.size()) < prec)
                digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
            item = (v < 0 ? "-" : "") + digits;
            break;
        }
        case 'x': {
            if (a.kind != FormatArg::Int) throw bad();
            static const char* hex = "0123456789ABCDEF";
            uint64_t v = static_cast<uint64_t>(a.i);
            // Values in the 32-bit signed or unsigned range print as 32 bits, so -1 gives
            // "FFFFFFFF". Values outside that range print all 64 bits.
            if (a.i >= std::numeric_limits<int32_t>::min() && a.i <= std::numeric_limits<uint32_t>::max()) {
                v &= 0xFFFFFFFFull;
            }
            do {
                item.insert(item.begin(), hex[v & 15]);
                v >>= 4;
            } while (v);
            if (prec > 0 && static_cast<int>(item.size()) < prec)
                item.insert(0, static_cast<size_t>(prec) - item.size(), '0');
            break;
        }
        case 's':
            if (a.kind != FormatArg::Str) throw bad();
            // For strings the precision is a maximum length: %.2s of "abc" gives "ab".
            item = prec >= 0 && static_cast<size_t>(prec) < a.s.size()
                       ? a.s.substr(0, static_cast<size_t>(prec))
                       : a.s;
            break;
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (a.kind != FormatArg::Float) throw bad();
            if (!std::isfinite(a.f)) {
                item = std::isnan(a.f) ? "NAN" : (a.f > 0 ? "INF" : "-INF");
                break;
            }
            // 'f' and 'n' default to 2 decimals, and 'n' adds thousands separators. 'm' is
            // formatted the same as 'n'.
            if (type == 'f')
                item = FixedText(DecimalOf(a.f), prec < 0 ? 2 : std::min(prec, 18), false, fs);
            else if (type == 'n' || type == 'm')
                item = FixedText(DecimalOf(a.f), prec < 0 ? 2 : std::min(prec, 18), true, fs);
            else if (type == 'g') {
                const int p = prec <= 0 || prec > 15 ? 15 : prec;
                item = GeneralText(DecimalOf(a.f, p), p, fs);
            } else {
                const int p = prec <= 0 || prec > 18 ? 15 : prec;
                // 'e' always writes three exponent digits: %.4e of 1234.5 rounds to "1235", giving
                // 1, the separator, "235", then "E+003".
                item = ExponentText(DecimalOf(a.f, p), p, 3, fs);
            }
            break;
        }
        default:
            throw bad();
        }
        // The width pads with spaces, after the item when '-' was given. An item already wider
        // than the width is left as it is.
        if (width > 0 && static_cast<int>(item.size()) < width) {
            const std::string fill(static_cast<size_t>(width) - item.size(), ' ');
            item = left ? item + fill : fill + item;
        }
        out += item;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------------------
namespace {
bool IsBlank(char c) {
    // Every byte from 0 to space counts as blank. Bytes of 0x80 and above are not blank, because
    // the comparison is unsigned.
    return static_cast<unsigned char>(c) <= ' ';
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b]))
        ++b;
    return s.substr(b);
}

std::string TrimRight(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return s.substr(0, e);
}

std::string Copy(const std::string& s, int64_t index, int64_t count) {
    const int64_t len = static_cast<int64_t>(s.size());
    // The index is 1-based; an index below 1 counts as 1 and one past the end gives "". Example:
    // Copy("abcdef", 3, 2) gives "cd", and Copy("abc", 0, 2) gives "ab".
    const int64_t start = index < 1 ? 0 : std::min(index - 1, len);
    if (count <= 0) return "";
    count = std::min(count, len - start);
    return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

int Pos(const std::string& sub, const std::string& s) {
    // Returns a 1-based position, with 0 for no match and for an empty sub.
    if (sub.empty()) return 0;
    const size_t p = s.find(sub);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

std::string UpperCase(const std::string& s) {
    std::string r = s;
    // Only ASCII letters change; the bytes of other characters are left untouched.
    for (char& c : r)
        c = Upper(c);
    return r;
}

std::string LowerCase(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        c = Lower(c);
    return r;
}

namespace {

// Case mapping of the letters the Windows-1252 code page knows, as code points.
char32_t AnsiUpper(char32_t cp) {
    // Besides ASCII, 0xE0..0xFE (except 0xF7) move down by 32, and the switch handles four more
    // code points. Any other code point is returned unchanged.
    if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
    switch (cp) {
    case 0xFF:
        return 0x178;
    case 0x161:
        return 0x160;
    case 0x153:
        return 0x152;
    case 0x17E:
        return 0x17D;
    default:
        return cp;
    }
}

char32_t AnsiLower(char32_t cp) {
    // The inverse of AnsiUpper: 0xC0..0xDE (except 0xD7) move up by 32, and the same four pairs
    // are handled by the switch.
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    switch (cp) {
    case 0x178:
        return 0xFF;
    case 0x160:
        return 0x161;
    case 0x152:
        return 0x153;
    case 0x17D:
        return 0x17E;
    default:
        return cp;
    }
}

} // namespace

namespace {

template <typename Map> std::string MapUtf8(const std::string& s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t n = DecodeUtf8(s, i, cp);
        // Invalid bytes are copied one at a time, so text mixing UTF-8 with stray bytes still
        // keeps all its bytes.
        if (n == 0) { // not UTF-8: the byte stays as it is
            out += s[i++];
            continue;
        }
        AppendUtf8(out, map(cp));
        i += n;
    }
    return out;
}

} // namespace

std::string AnsiUpperCase(const std::string& s) {
    return MapUtf8(s, AnsiUpper);
}
std::string AnsiLowerCase(const std::string& s) {
    return MapUtf8(s, AnsiLower);
}

int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Letters are folded to ASCII upper case and compared as unsigned bytes, so any other byte
        // sorts by its value. Example: "abc" against "ABD" gives 'C' - 'D' = -1.
        const int ca = static_cast<unsigned char>(Upper(a[i]));
        const int cb = static_cast<unsigned char>(Upper(b[i]));
        if (ca != cb) return ca - cb;
    }
    // When one text is a prefix of the other, the shorter one sorts first.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(std::string_view a, std::string_view b) {
    // The size test rejects texts of different lengths before any byte is compared.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          unsigned flags) {
    if (from.empty()) return s;
    const bool all = flags & rfReplaceAll;
    const bool icase = flags & rfIgnoreCase;
    const std::string hay = icase ? AnsiUpperCase(s) : s;
    const std::string needle = icase ? AnsiUpperCase(from) : from;
    // Upper-casing keeps byte lengths of the letters it maps except ÿ; fall back to ASCII folding then.
    const bool sameLayout = hay.size() == s.size() && needle.size() == from.size();
    // The search runs on folded copies, but the text is cut at the same offsets in s. When folding
    // changed a byte length the offsets would not line up, so ASCII-only folding, which keeps
    // every length, is used instead.
    const std::string& h = sameLayout ? hay : (icase ? UpperCase(s) : s);
    const std::string& nd = sameLayout ? needle : (icase ? UpperCase(from) : from);
    std::string out;
    size_t i = 0;
    while (i <= s.size()) {
        const size_t p = h.find(nd, i);
        if (p == std::string::npos) break;
        // The text between matches is copied from s, so the case of unmatched text is kept.
        out.append(s, i, p - i);
        out += to;
        // The search resumes after the match, so replaced text is never searched again: replacing
        // "aa" with "a" in "aaaa" gives "aa".
        i = p + nd.size();
        if (!all) break;
    }
    out.append(s, std::min(i, s.size()), std::string::npos);
    return out;
}

std::string StringOfChar(char c, int64_t count) {
    return count > 0 ? std::string(static_cast<size_t>(count), c) : "";
}

std::string QuotedStr(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        // Each quote is doubled: it's becomes 'it''s'.
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

bool StartsText(const std::string& prefix, const std::string& s) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// ---------------------------------------------------------------------------------------------
// Edit masks
// ---------------------------------------------------------------------------------------------
namespace {

struct TMaskPart {
    // True for a position the value fills; false for a literal.
    bool Data;    // a position the value fills
    char Literal; // the character written when not data
};

bool IsDataChar(char c) {
    // The mask characters that take a character of the value.
    return c == '0' || c == '9' || c == '#' || c == 'L' || c == 'l' || c == 'A' || c == 'a' || c == 'C' ||
           c == 'c';
}

bool IsSaveField(const std::string& f) {
    // Only a field that is exactly "0" turns off saving literals; an empty field keeps them.
    return !(f.size() == 1 && f[0] == '0');
}

} // namespace

std::string FormatMaskText(const std::string& editMask, const std::string& value) {
    // Fields: the mask; "0" when the value carries no literals; the blank character.
    std::vector<size_t> seps;
    // A backslash escapes the next character, so "\;" is not a field separator.
    for (size_t i = 0; i < editMask.size(); ++i) {
        if (editMask[i] == '\\') {
            ++i;
        } else if (editMask[i] == ';') {
            seps.push_back(i);
        }
    }
    std::string mask = editMask;
    bool saveLiterals = true;
    char blank = ' ';
    // The last two separators split off the save-literals field and the blank. Example:
    // "!99/99;0;_" gives the mask "!99/99", no saved literals and the blank '_'.
    if (seps.size() >= 2) {
        const size_t a = seps[seps.size() - 2], b = seps.back();
        mask = editMask.substr(0, a);
        saveLiterals = IsSaveField(editMask.substr(a + 1, b - a - 1));
        // The blank stays a space when nothing follows the last ';'.
        if (b + 1 < editMask.size()) blank = editMask[b + 1];
    } else if (seps.size() == 1) {
        mask = editMask.substr(0, seps[0]);
        saveLiterals = IsSaveField(editMask.substr(seps[0] + 1));
    }

    const TFormatSettings& fs = FormatSettings();
    std::vector<TMaskPart> parts;
    bool reverse = false;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        // '!' takes effect wherever it stands in the mask.
        if (c == '!') {
            reverse = true;
        } else if (c == '>' || c == '<') {
            // case directives: they act while typing, not here
        } else if (c == '\\') {
            if (i + 1 < mask.size()) parts.push_back({false, mask[++i]});
        } else if (IsDataChar(c)) {
            parts.push_back({true, 0});
        } else if (c == '/') {
            parts.push_back({false, fs.DateSeparator});
        } else if (c == ':') {
            parts.push_back({false, fs.TimeSeparator});
        } else if (c == '_') {
            // '_' in the mask writes a space.
            parts.push_back({false, ' '});
        } else {
            parts.push_back({false, c});
        }
    }

    std::string out = value;
    if (saveLiterals) {
        // The value already holds the literals: each position takes the value's character in turn,
        // a literal position shows the mask's literal and missing data positions show the blank.
        std::string r;
        // Example: mask "99/99" with value "12/3" gives "12", the date separator, "3" and one
        // blank. The value's own '/' is replaced by the mask's literal at that position.
        for (size_t k = 0; k < parts.size(); ++k) {
            if (!parts[k].Data)
                r += parts[k].Literal;
            else
                r += k < value.size() ? value[k] : blank;
        }
        if (value.size() > parts.size()) r.append(value, parts.size(), std::string::npos);
        return r;
    }
    if (!reverse) {
        // From the left: literals go in between, missing positions become blanks at the end;
        // characters beyond the mask stay at the end.
        size_t pos = 0;
        // Example: "99/99" with value "1234" gives "12/34", and with "12" it gives "12/" and two
        // blanks.
        for (const TMaskPart& p : parts) {
            if (!p.Data) {
                out.insert(pos, 1, p.Literal);
            } else if (pos >= out.size()) {
                out += blank;
            }
            ++pos;
        }
        return out;
    }
    // "!": from the right, so a short value fills the last positions and blanks lead;
    // characters beyond the mask stay at the start.
    size_t pos = out.size(); // characters not yet placed: out[0 .. pos)
    // Example: "!99/99" with value "123" and a blank of space gives " 1/23".
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!it->Data) {
            out.insert(pos, 1, it->Literal);
        } else if (pos == 0) {
            out.insert(out.begin(), blank);
        } else {
            --pos;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------------------------
namespace {
// Windows-1252 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

std::string Windows1252ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    AppendWindows1252AsUtf8(out, bytes);
    return out;
}

// Bytes below 0x80 and from 0xA0 on are the code point of the same value.
void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes) {
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F) {
            // Undefined bytes map to the C1 control of the same value, as the system conversion does.
            AppendUtf8(out, kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b);
        } else {
            AppendUtf8(out, b);
        }
    }
}

std::string Utf8ToWindows1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t n = DecodeUtf8(text, i, cp);
        // Each invalid byte becomes one '?'.
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += n;
        // These code points are single Windows-1252 bytes of the same value.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            // A zero entry matches the C1 control of the same value, so the undefined bytes
            // survive a round trip through AppendWindows1252AsUtf8. A code point found nowhere
            // becomes '?'.
            if (kCp1252High[k] == cp || (kCp1252High[k] == 0 && cp == static_cast<char32_t>(0x80 + k))) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::string ValidUtf8(std::string text) {
    // Text that is not valid UTF-8 is converted as Windows-1252 in full, including any part that
    // was itself valid UTF-8.
    if (IsValidUtf8(text)) return text;
    return Windows1252ToUtf8(text);
}

namespace {

// A character XML 1.0 cannot hold, from the UTF-8 text at i (n bytes): C0 controls other than tab,
// line feed and carriage return; U+FFFE and U+FFFF (EF BF BE, EF BF BF).
size_t unfitAt(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Returns the byte length of the character to replace, or 0 to keep it.
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r' ? 0 : 1;
    // The & 0xFE mask matches both BE and BF as the third byte.
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
        return 3;
    return 0;
}

bool fitsFiles(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (unfitAt(s, i)) return false;
    return true;
}

} // namespace

std::string FileText(std::string text) {
    const bool utf8 = IsValidUtf8(text);
    // Valid UTF-8 with nothing unfit is returned unchanged.
    if (utf8 && fitsFiles(text)) return text;
    const std::string s = utf8 ? std::move(text) : Windows1252ToUtf8(text);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // Each unfit character becomes a single space, including the three-byte ones.
        if (const size_t n = unfitAt(s, i)) {
            out += ' ';
            i += n;
        } else {
            out += s[i++];
        }
    }
    return out;
}

namespace {

locale_t cLocale() {
    // Created once and never freed. If newlocale fails it is null, and TCLocaleScope then changes
    // nothing.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

TCLocaleScope::TCLocaleScope() {
    // uselocale changes only the calling thread's locale, and previous_ keeps the one to put back.
    if (const locale_t c = cLocale()) previous_ = ::uselocale(c);
}

TCLocaleScope::~TCLocaleScope() {
    // The destructor restores the thread's locale only when the constructor changed it.
    if (previous_) ::uselocale(static_cast<locale_t>(previous_));
}

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each byte is its own code point, so 0x80..0x9F become C1 controls, not the Windows-1252
    // characters.
    for (char ch : bytes)
        AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

} // namespace rtl
