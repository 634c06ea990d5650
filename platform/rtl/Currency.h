#pragma once
// Currency: 64-bit fixed point with four decimals (ten-thousandths).
#include <compare>
#include <cstdint>
#include <string>

namespace rtl {

struct Currency {
    int64_t Raw = 0; // value * 10000

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) {
        Currency c;
        c.Raw = raw;
        return c;
    }
    // Rounds half away from zero to four decimals; EOverflow outside the range.
    static Currency FromDouble(double v);
    static constexpr Currency FromInt(int64_t v) { return FromRaw(v * 10000); }
    double ToDouble() const { return static_cast<double>(Raw) / 10000.0; }
    // Whole part and rounding to n decimals (half away from zero).
    Currency RoundTo(int decimals) const;
    int64_t Trunc() const { return Raw / 10000; }

    Currency operator+(Currency o) const { return FromRaw(Raw + o.Raw); }
    Currency operator-(Currency o) const { return FromRaw(Raw - o.Raw); }
    Currency operator-() const { return FromRaw(-Raw); }
    Currency& operator+=(Currency o) {
        Raw += o.Raw;
        return *this;
    }
    Currency& operator-=(Currency o) {
        Raw -= o.Raw;
        return *this;
    }
    // Products and quotients round half away from zero to four decimals.
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;
    Currency operator*(int64_t k) const { return FromRaw(Raw * k); }
    auto operator<=>(const Currency&) const = default;
    bool operator==(const Currency&) const = default;
};

// Shortest text of the value with the module's decimal separator, no thousands separator ("1234,56").
std::string CurrToStr(Currency c);
// Decimal text with the module's separator, exact to four decimals, the fifth rounding half away from zero.
// EConvertError "'%s' is not a valid floating point value" on bad text or outside the range.
Currency StrToCurr(const std::string& s);

} // namespace rtl
