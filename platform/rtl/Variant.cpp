/*
 * Converts a Variant between its kinds on demand. VarType is the index of v_'s active alternative
 * cast to TVarType, and each As method switches on it; conversions that cannot be made throw
 * EVariantError naming both types. Integer results go through ToInt64, which rounds floats, dates,
 * currency and numeric text to the nearest whole number with ties to even. AsDateTime, and
 * AsCurrency for doubles and dates, rely on AsFloat. Equality compares like kinds directly, mixed
 * numeric kinds as int64 or double, and everything else as bytes or text.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace rtl {

namespace {

const char* TypeName(TVarType t) {
    switch (t) {
    case TVarType::Null:
        return "Null";
    case TVarType::Integer:
        return "Integer";
    case TVarType::Int64:
        return "Int64";
    case TVarType::Double:
        return "Double";
    case TVarType::Currency:
        return "Currency";
    case TVarType::String:
        return "String";
    case TVarType::DateTime:
        return "Date";
    case TVarType::Boolean:
        return "Boolean";
    case TVarType::Bytes:
        return "Array Byte";
    }
    return "Unknown";
}

[[noreturn]] void CannotConvert(TVarType from, TVarType to) {
    throw EVariantError(std::string("Could not convert variant of type (") + TypeName(from) +
                        ") into type (" + TypeName(to) + ")");
}

// Whole number nearest to v, ties to even, as the platform rounds floats into integers.
int64_t RoundToInt64(double v, TVarType from, TVarType to) {
    // Infinity and NaN have no whole number, so they fail as a conversion from the variant's type
    // to the target.
    if (!std::isfinite(v)) CannotConvert(from, to);
    // A value already whole is kept; otherwise the fraction above floor decides. 2.5 has diff 0.5
    // and an even floor 2, so it gives 2; 3.5 gives 4; -2.5 has floor -3, which is odd, so it
    // gives -2.
    const double r = std::nearbyint(v) == v ? v : [&] {
        const double f = std::floor(v);
        const double diff = v - f;
        if (diff > 0.5) return f + 1;
        if (diff < 0.5) return f;
        return std::fmod(f, 2.0) == 0 ? f : f + 1;
    }();
    // 2^63 does not fit in int64 while -2^63 does, so the bound is exclusive above and inclusive
    // below.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) throw EVariantError("Variant overflow");
    return static_cast<int64_t>(r);
}

} // namespace

Variant::Variant(unsigned long v) {
    // A value above the int64 maximum would turn negative in the cast, so it throws instead.
    if (v > static_cast<unsigned long>(std::numeric_limits<int64_t>::max())) throw EVariantError("Variant overflow");
    v_ = static_cast<int64_t>(v);
}

TVarType Variant::VarType() const {
    // Every As method relies on TVarType's order matching the order of v_'s alternatives.
    return static_cast<TVarType>(v_.index());
}

std::string Variant::AsString() const {
    switch (VarType()) {
    case TVarType::Null:
        return "";
    case TVarType::Integer:
        return IntToStr(std::get<int32_t>(v_));
    case TVarType::Int64:
        return IntToStr(std::get<int64_t>(v_));
    case TVarType::Double:
        return FloatToStr(std::get<double>(v_));
    case TVarType::Currency:
        return CurrToStr(std::get<Currency>(v_));
    case TVarType::String:
        return std::get<std::string>(v_);
    case TVarType::DateTime:
        return DateTimeToStr(std::get<DateBox>(v_).d);
    case TVarType::Boolean:
        return std::get<bool>(v_) ? "True" : "False";
    case TVarType::Bytes: {
        const TBytes& b = std::get<TBytes>(v_);
        return std::string(b.begin(), b.end());
    }
    }
    return "";
}

int64_t Variant::AsInt64() const {
    return ToInt64(TVarType::Int64);
}

// target only names the type in a conversion error; the caller narrows the result, as AsInteger
// does.
int64_t Variant::ToInt64(TVarType target) const {
    const TVarType t = VarType();
    switch (t) {
    case TVarType::Null:
        return 0;
    case TVarType::Integer:
        return std::get<int32_t>(v_);
    case TVarType::Int64:
        return std::get<int64_t>(v_);
    case TVarType::Double:
        return RoundToInt64(std::get<double>(v_), t, target);
    case TVarType::DateTime:
        return RoundToInt64(std::get<DateBox>(v_).d, t, target);
    case TVarType::Currency: {
        // Ties to even on the four decimals.
        const int64_t raw = std::get<Currency>(v_).Raw;
        // Division truncates toward zero, so r takes raw's sign. Raw -25000 gives q -2 and r
        // -5000, and since q is even the result is -2. Raw 35000 gives q 3 and r 5000, and since q
        // is odd the result is 4.
        int64_t q = raw / 10000, r = raw % 10000;
        if (r > 5000 || (r == 5000 && (q & 1)))
            ++q;
        else if (r < -5000 || (r == -5000 && (q & 1)))
            --q;
        return q;
    }
    case TVarType::Boolean:
        // True converts to -1, and AsFloat and AsCurrency give the same sign.
        return std::get<bool>(v_) ? -1 : 0;
    case TVarType::String: {
        // An integer text, else a float text rounded.
        const std::string& s = std::get<std::string>(v_);
        int64_t v = 0;
        // Integer text is tried first so that values beyond a double's exact range keep every
        // digit; "2.5" falls to the float path and rounds to 2.
        if (TryStrToInt64(s, v)) return v;
        double d = 0;
        if (TryStrToFloat(s, d)) return RoundToInt64(d, t, target);
        CannotConvert(t, target);
    }
    case TVarType::Bytes:
        CannotConvert(t, target);
    }
    return 0;
}

int32_t Variant::AsInteger() const {
    const int64_t v = ToInt64(TVarType::Integer);
    // A failed conversion is reported as one to Integer, while the narrowing is checked here:
    // 3000000000 throws an overflow.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        throw EVariantError("Variant overflow");
    }
    return static_cast<int32_t>(v);
}

double Variant::AsFloat() const {
    const TVarType t = VarType();
    switch (t) {
    case TVarType::Null:
        return 0.0;
    case TVarType::Integer:
        return std::get<int32_t>(v_);
    case TVarType::Int64:
        return static_cast<double>(std::get<int64_t>(v_));
    case TVarType::Double:
        return std::get<double>(v_);
    case TVarType::Currency:
        return std::get<Currency>(v_).ToDouble();
    case TVarType::DateTime:
        return std::get<DateBox>(v_).d;
    case TVarType::Boolean:
        return std::get<bool>(v_) ? -1.0 : 0.0;
    case TVarType::String: {
        double d = 0;
        if (TryStrToFloat(std::get<std::string>(v_), d)) return d;
        CannotConvert(t, TVarType::Double);
    }
    case TVarType::Bytes:
        CannotConvert(t, TVarType::Double);
    }
    return 0.0;
}

Currency Variant::AsCurrency() const {
    const TVarType t = VarType();
    switch (t) {
    case TVarType::Null:
        return Currency();
    case TVarType::Integer:
        return Currency::FromInt(std::get<int32_t>(v_));
    case TVarType::Int64: {
        const int64_t v = std::get<int64_t>(v_);
        // The bound is int64's range divided by 10000, which matches the four decimals that Raw
        // holds.
        if (v > std::numeric_limits<int64_t>::max() / 10000 ||
            v < std::numeric_limits<int64_t>::min() / 10000) {
            throw EVariantError("Variant overflow");
        }
        return Currency::FromInt(v);
    }
    case TVarType::Currency:
        return std::get<Currency>(v_);
    case TVarType::String:
        try {
            return StrToCurr(std::get<std::string>(v_));
        } catch (const EConvertError&) {
            CannotConvert(t, TVarType::Currency);
        }
    case TVarType::Boolean:
        return Currency::FromInt(std::get<bool>(v_) ? -1 : 0);
    case TVarType::Bytes:
        CannotConvert(t, TVarType::Currency);
    default:
        // Only Double and DateTime reach this default, and they go through AsFloat.
        return Currency::FromDouble(AsFloat());
    }
}

TDateTime Variant::AsDateTime() const {
    const TVarType t = VarType();
    switch (t) {
    case TVarType::String: {
        TDateTime d = 0;
        if (TryStrToDateTime(std::get<std::string>(v_), d)) return d;
        CannotConvert(t, TVarType::DateTime);
    }
    case TVarType::Bytes:
        CannotConvert(t, TVarType::DateTime);
    default:
        // Every kind but String and Bytes becomes a date through AsFloat, so Null gives 0 and True
        // gives -1.0.
        return AsFloat();
    }
}

bool Variant::AsBoolean() const {
    const TVarType t = VarType();
    switch (t) {
    case TVarType::Null:
        return false;
    case TVarType::Boolean:
        return std::get<bool>(v_);
    case TVarType::String: {
        const std::string& s = std::get<std::string>(v_);
        // The words True and False are checked before numeric text, then any float text is tested
        // against zero: "0.0" gives false and "2" gives true.
        if (SameText(s, "True")) return true;
        if (SameText(s, "False")) return false;
        double d = 0;
        if (TryStrToFloat(s, d)) return d != 0;
        CannotConvert(t, TVarType::Boolean);
    }
    case TVarType::Bytes:
        CannotConvert(t, TVarType::Boolean);
    case TVarType::Currency:
        // Currency is tested on its raw scaled value, without going through a double.
        return std::get<Currency>(v_).Raw != 0;
    default:
        return AsFloat() != 0;
    }
}

TBytes Variant::AsBytes() const {
    switch (VarType()) {
    case TVarType::Null:
        return {};
    case TVarType::Bytes:
        return std::get<TBytes>(v_);
    case TVarType::String: {
        const std::string& s = std::get<std::string>(v_);
        return TBytes(s.begin(), s.end());
    }
    default:
        CannotConvert(VarType(), TVarType::Bytes);
    }
}

bool Variant::operator==(const Variant& o) const {
    const TVarType a = VarType(), b = o.VarType();
    // Null equals only Null; every other kind differs from it, even 0 or an empty string.
    if (a == TVarType::Null || b == TVarType::Null) return a == b;
    // Equal kinds compare their stored values directly: Strings byte for byte, Doubles as doubles.
    if (a == b) return v_ == o.v_;
    const auto numeric = [](TVarType t) {
        return t == TVarType::Integer || t == TVarType::Int64 || t == TVarType::Double ||
               t == TVarType::Currency || t == TVarType::DateTime || t == TVarType::Boolean;
    };
    if (numeric(a) && numeric(b)) {
        if ((a == TVarType::Integer || a == TVarType::Int64) &&
            (b == TVarType::Integer || b == TVarType::Int64)) {
            // Integer and Int64 meet as int64, so large values keep every digit.
            return AsInt64() == o.AsInt64();
        }
        if (a == TVarType::Currency && b == TVarType::Currency) return v_ == o.v_;
        // The other mixed numeric kinds meet as doubles: Boolean True equals Integer -1, and an
        // Int64 beyond 2^53 can equal a nearby Double.
        return AsFloat() == o.AsFloat();
    }
    // A Bytes side makes both sides bytes, so a number against Bytes throws from AsBytes.
    if (a == TVarType::Bytes || b == TVarType::Bytes) return AsBytes() == o.AsBytes();
    // What is left, a String against a number, compares texts: String "1" equals Integer 1, but
    // "1.0" does not.
    return AsString() == o.AsString();
}

} // namespace rtl
