#pragma once
// Scalar wrappers of the SOAP runtime: TXSDateTime (xs:dateTime) and TXSDecimal (xs:decimal).
// Each converts between its native value and its XML text. A message that refers to one owns it.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/soap/Remotable.h"

#include <optional>
#include <string>

namespace soap {

class TRemotableXS : public TRemotable {
public:
    TRemotableXS();
    static const TTypeInfo& ClassInfo();
    virtual std::string NativeToXS() const = 0;
    // EConvertError when the text is not a valid value of the type.
    virtual void XSToNative(const std::string& text) = 0;
};

class TXSCustomDateTime : public TRemotableXS {
public:
    TXSCustomDateTime();
    static const TTypeInfo& ClassInfo();

    // The moment as written (local to its own offset), as a TDateTime serial. EConvertError for a
    // value that is not finite or lies outside the years 0001 to 9999.
    rtl::TDateTime AsDateTime() const { return value_; }
    void SetAsDateTime(rtl::TDateTime v);
    // Offset from UTC in minutes when the text carried one ("Z" is 0); none for a floating time.
    // EConvertError outside -14:00 to +14:00.
    std::optional<int> UTCOffsetMinutes() const { return offset_; }
    void SetUTCOffsetMinutes(std::optional<int> minutes);
    // The same moment in UTC; a floating time is taken as UTC.
    rtl::TDateTime AsUTCDateTime() const;

    // "yyyy-mm-ddThh:nn:ss[.zzz][Z|+hh:nn|-hh:nn]"; milliseconds written only when not zero. Years
    // 0001 to 9999 and offsets up to 14:00 either way, on writing and on reading.
    std::string NativeToXS() const override;
    void XSToNative(const std::string& text) override;

private:
    rtl::TDateTime value_ = 0;
    std::optional<int> offset_;
};

class TXSDateTime : public TXSCustomDateTime {
public:
    TXSDateTime();
    static const TTypeInfo& ClassInfo();
};

// The decimal is kept as its canonical text, so no digit is lost whatever its precision.
class TXSDecimal : public TRemotableXS {
public:
    TXSDecimal();
    static const TTypeInfo& ClassInfo();

    const std::string& DecimalString() const { return text_; }
    // EConvertError "'<text>' is not a valid decimal value" unless [+-]digits[.digits].
    void SetDecimalString(const std::string& text);
    // EConvertError beyond the double range; a value too small for a double is 0.
    double AsDouble() const;
    // Shortest text that reads back as the same double.
    void SetAsDouble(double v);

    std::string NativeToXS() const override { return text_; }
    void XSToNative(const std::string& text) override { SetDecimalString(text); }

private:
    std::string text_ = "0";
};

} // namespace soap
