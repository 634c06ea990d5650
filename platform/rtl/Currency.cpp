/*
 * Currency arithmetic works on Raw, an int64 count of ten-thousandths. Products and quotients are
 * formed in 128 bits, rounded half away from zero by DivRound, and range-checked by Checked, which
 * throws EOverflow. FromDouble scales and rounds a double. CurrToStr and StrToCurr convert text
 * with the decimal separator from FormatSettings, StrToCurr parsing digits by hand so no binary
 * floating point is involved.
 */
#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace rtl {

namespace {

using i128 = __int128;

// Quotient of n / d rounded half away from zero.
i128 DivRound(i128 n, i128 d) {
    // The sign is decided before both operands become magnitudes. DivRound(-7, 2): q=3, remainder
    // 1 doubled is 2 ≥ 2, so q becomes 4 and the result is -4.
    const bool neg = (n < 0) != (d < 0);
    if (n < 0) n = -n;
    if (d < 0) d = -d;
    i128 q = n / d;
    // A doubled remainder at least the divisor means half or more, so the magnitude rounds up.
    if ((n % d) * 2 >= d) {
        ++q;
    }
    return neg ? -q : q;
}

int64_t Checked(i128 v) {
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) {
        throw EOverflow("Floating point overflow");
    }
    return static_cast<int64_t>(v);
}

} // namespace

Currency Currency::FromDouble(double v) {
    const double x = v * 10000.0;
    // 2^63 is the first value outside the range.
    if (!std::isfinite(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) {
        throw EOverflow("Floating point overflow");
    }
    const double r = std::round(x); // half away from zero
    if (r >= 9223372036854775808.0) {
        throw EOverflow("Floating point overflow");
    }
    return FromRaw(static_cast<int64_t>(r));
}

Currency Currency::RoundTo(int decimals) const {
    // Four decimals are already the full precision.
    if (decimals >= 4) {
        return *this;
    }
    if (decimals < 0) {
        decimals = 0;
    }
    int64_t unit = 1;
    // unit = 10^(4 - decimals). RoundTo(2) on 1.2350 (Raw 12350): unit 100, 123.5 rounds to 124,
    // giving Raw 12400 (1.24).
    for (int i = decimals; i < 4; ++i) {
        unit *= 10;
    }
    return FromRaw(Checked(DivRound(Raw, unit) * unit));
}

Currency Currency::operator*(Currency o) const {
    // The product of two raws carries eight decimals. 1.5 * 2.5: 15000 * 25000 = 375000000,
    // divided by 10000 gives 37500 (3.75).
    return FromRaw(Checked(DivRound(static_cast<i128>(Raw) * o.Raw, 10000)));
}

Currency Currency::operator/(Currency o) const {
    if (o.Raw == 0) {
        throw EZeroDivide("Floating point division by zero");
    }
    // The dividend is scaled by 10000 first so the quotient keeps four decimals.
    return FromRaw(Checked(DivRound(static_cast<i128>(Raw) * 10000, o.Raw)));
}

std::string CurrToStr(Currency c) {
    const bool neg = c.Raw < 0;
    // Magnitude as unsigned, so the most negative value has one too.
    const uint64_t mag = neg ? 0 - static_cast<uint64_t>(c.Raw) : static_cast<uint64_t>(c.Raw);
    std::string r = std::to_string(mag / 10000);
    uint64_t frac = mag % 10000;
    if (frac != 0) {
        std::string f = std::to_string(frac);
        // Padded to four digits, then trailing zeros dropped: Raw 10050 gives "1", the separator,
        // then "005".
        f.insert(0, 4 - f.size(), '0');
        while (!f.empty() && f.back() == '0') {
            f.pop_back();
        }
        r += FormatSettings().DecimalSeparator;
        r += f;
    }
    return neg ? "-" + r : r;
}

Currency StrToCurr(const std::string& s) {
    const auto bad = [&]() { return EConvertError("'" + s + "' is not a valid floating point value"); };
    const std::string t = Trim(s);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        ++i;
    }
    i128 whole = 0;
    int digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        whole = whole * 10 + (t[i] - '0');
        // Stopping early bounds the 128-bit accumulator however many digits follow. The exact
        // range test comes after the sign.
        if (whole > (static_cast<i128>(1) << 64)) {
            throw bad();
        }
        ++i;
        ++digits;
    }
    i128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == FormatSettings().DecimalSeparator) {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            if (fracDigits < 4) {
                frac = frac * 10 + (t[i] - '0');
                ++fracDigits;
            } else if (fracDigits == 4) {
                // Only the fifth decimal counts, deciding the rounding; later digits are skipped.
                // "1.23456" gives Raw 12346.
                roundUp = t[i] >= '5';
                ++fracDigits;
            }
            ++i;
            ++digits;
        }
    }
    // digits includes decimals, so ".5" and "5." are both accepted, while "", "+" and "." are not.
    if (digits == 0 || i != t.size()) {
        throw bad();
    }
    for (int k = std::min(fracDigits, 4); k < 4; ++k) {
        // Short fractions are padded: ".5" becomes 5000.
        frac *= 10;
    }
    // The round-up is added before the sign, which makes negatives round away from zero too.
    i128 raw = whole * 10000 + frac + (roundUp ? 1 : 0);
    if (neg) {
        raw = -raw;
    }
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) {
        throw bad();
    }
    return Currency::FromRaw(static_cast<int64_t>(raw));
}

} // namespace rtl
