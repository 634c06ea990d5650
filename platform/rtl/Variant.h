#pragma once
// Variant: the value a field or parameter holds.
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace rtl {

enum class TVarType { Null, Integer, Int64, Double, Currency, String, DateTime, Boolean, Bytes };

using TBytes = std::vector<uint8_t>;

class Variant {
public:
    Variant() = default; // Null
    Variant(int v) : v_(static_cast<int32_t>(v)) {}
    Variant(int64_t v) : v_(v) {}
    Variant(long long v) : v_(static_cast<int64_t>(v)) {}
    Variant(unsigned v) : v_(static_cast<int64_t>(v)) {}
    Variant(unsigned long v); // EVariantError "Variant overflow" beyond the Int64 range
    Variant(double v) : v_(v) {}
    Variant(Currency v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(bool v) : v_(v) {}
    Variant(TBytes v) : v_(std::move(v)) {}
    static Variant FromDateTime(TDateTime d) {
        Variant x;
        x.v_ = DateBox{d};
        return x;
    }
    static Variant Null() { return Variant(); }

    TVarType VarType() const;
    bool IsNull() const { return v_.index() == 0; }

    // Conversions with the platform's rules; EVariantError/EConvertError when impossible.
    // Null converts to 0, "", false and 0.0 where the platform allows (AsString of Null is "").
    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    TBytes AsBytes() const;

    bool operator==(const Variant& o) const;

private:
    int64_t ToInt64(TVarType target) const; // target names the type in the error text
    struct DateBox {
        TDateTime d;
        bool operator==(const DateBox&) const = default;
    };
    std::variant<std::monostate, int32_t, int64_t, double, Currency, std::string, DateBox, bool, TBytes> v_;
};

} // namespace rtl
