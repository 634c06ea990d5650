/*
 * Tests for the XML schema wrappers and for namespace resolution. TXSDateTime converts between a
 * serial day number plus an optional offset in minutes and the dateTime text. TXSDecimal keeps a
 * decimal as canonical text and converts it to and from double. ResolveRoot picks a namespace root
 * from the environment, then a settings file, then a default. Malformed or out-of-range input must
 * raise EConvertError and leave the value as it was, and every value that is accepted must
 * round-trip.
 */
#include "platform/soap/XSTypes.h"
#include "platform/soap/Namespaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace soap;

namespace {
// 2024-02-29 13:45:30.250 as a serial (days since 1899-12-30).
constexpr double kLeapDay = 45351.0;
// Serial for a time of day: milliseconds since midnight over 86,400,000, the milliseconds in a
// day. For example, 12:00:00.000 adds 43,200,000 / 86,400,000 = 0.5.
double At(double day, int h, int m, int s, int ms) {
    return day + (((h * 60 + m) * 60 + s) * 1000 + ms) / 86400000.0;
}
} // namespace

// Each serial and offset writes the expected text, and the text reads back to the same serial
// within 1e-9 of a day and the same offset. No offset writes no suffix, zero writes Z, and other
// offsets write a signed hours:minutes suffix. A fraction appears in these cases only when the
// milliseconds are nonzero.
TEST(XSDateTime, WritesAndReadsTheXMLForm) {
    struct Case {
        double serial;
        std::optional<int> offset;
        const char* text;
    } cases[] = {
        {At(kLeapDay, 13, 45, 30, 0), std::nullopt, "2024-02-29T13:45:30"},
        {At(kLeapDay, 13, 45, 30, 250), 0, "2024-02-29T13:45:30.250Z"},
        {At(kLeapDay, 0, 0, 0, 0), -180, "2024-02-29T00:00:00-03:00"},
        {At(kLeapDay, 23, 59, 59, 999), 330, "2024-02-29T23:59:59.999+05:30"},
        {0.0, std::nullopt, "1899-12-30T00:00:00"},
        {-1.25, std::nullopt, "1899-12-29T06:00:00"}, // before the epoch the fraction is the time of that day
    };
    for (const auto& c : cases) {
        TXSDateTime d;
        d.SetAsDateTime(c.serial);
        d.SetUTCOffsetMinutes(c.offset);
        EXPECT_EQ(d.NativeToXS(), c.text);
        TXSDateTime back;
        back.XSToNative(c.text);
        EXPECT_NEAR(back.AsDateTime(), c.serial, 1e-9) << c.text;
        EXPECT_EQ(back.UTCOffsetMinutes(), c.offset) << c.text;
    }
}

// A date alone reads as midnight, and a missing suffix leaves the offset empty. A fraction longer
// than three digits is read to the millisecond: .1234567 gives 123 ms.
TEST(XSDateTime, AcceptsDateOnlyAndLongFractions) {
    TXSDateTime d;
    d.XSToNative("2024-02-29");
    EXPECT_DOUBLE_EQ(d.AsDateTime(), kLeapDay);
    d.XSToNative("2024-02-29T13:45:30.1234567");
    EXPECT_NEAR(d.AsDateTime(), At(kLeapDay, 13, 45, 30, 123), 1e-9);
    EXPECT_FALSE(d.UTCOffsetMinutes());
}

// Each text breaks one rule: missing zero padding, a day the year lacks, an hour or minute out of
// range, missing seconds, a one-digit offset, an empty fraction, a stray suffix, a doubled Z, or
// non-digits.
TEST(XSDateTime, RejectsMalformedTexts) {
    for (const char* bad :
         {"", "2024-2-29", "2023-02-29T00:00:00", "2024-02-29T25:00:00", "2024-02-29T12:60:00",
          "2024-02-29T12:00", "2024-02-29T12:00:00+3", "2024-02-29T12:00:00.", "2024-02-29X",
          "2024-02-29T12:00:00ZZ", "abcd-ef-ghT00:00:00"}) {
        TXSDateTime d;
        EXPECT_THROW(d.XSToNative(bad), rtl::EConvertError) << bad;
    }
}

// AsUTCDateTime removes the offset, so 22:30 at -03:00 becomes 01:30 the next day. Without an
// offset, the local value comes back unchanged.
TEST(XSDateTime, ConvertsToUTC) {
    TXSDateTime d;
    d.XSToNative("2024-02-29T22:30:00-03:00");
    EXPECT_NEAR(d.AsUTCDateTime(), At(kLeapDay + 1, 1, 30, 0, 0), 1e-9);
    d.XSToNative("2024-02-29T22:30:00");
    EXPECT_NEAR(d.AsUTCDateTime(), At(kLeapDay, 22, 30, 0, 0), 1e-9);
}

// The canonical form drops the plus sign, leading and trailing zeros and a trailing point. It adds
// a leading zero before a bare fraction and turns negative zero into 0. Digits beyond double
// precision are kept, as the long case shows.
TEST(XSDecimal, KeepsEveryDigitInCanonicalForm) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0"},
        {"-0.00", "0"},
        {"+12.50", "12.5"},
        {"007.0100", "7.01"},
        {".5", "0.5"},
        {"5.", "5"},
        {"-1234567890123456789.123456789012345678", "-1234567890123456789.123456789012345678"},
    };
    for (const auto& c : cases) {
        TXSDecimal d;
        d.XSToNative(c.in);
        EXPECT_EQ(d.NativeToXS(), c.out) << c.in;
    }
    // Rejected texts: empty, a lone point or sign, exponent form, a comma, two points, a leading
    // space, and NaN. Each failure leaves the value at 0.
    for (const char* bad : {"", ".", "-", "1e5", "1,5", "1.2.3", " 1", "NaN"}) {
        TXSDecimal d;
        EXPECT_THROW(d.SetDecimalString(bad), rtl::EConvertError) << bad;
        EXPECT_EQ(d.DecimalString(), "0");
    }
}

// 0.1 comes out as "0.1" rather than its full binary expansion and reads back equal. Whole numbers
// get no fraction, and NaN raises.
TEST(XSDecimal, DoubleConversions) {
    TXSDecimal d;
    d.SetAsDouble(0.1);
    EXPECT_EQ(d.DecimalString(), "0.1");
    EXPECT_DOUBLE_EQ(d.AsDouble(), 0.1);
    d.SetAsDouble(-2500);
    EXPECT_EQ(d.DecimalString(), "-2500");
    EXPECT_THROW(d.SetAsDouble(std::nan("")), rtl::EConvertError);
}

// Values the text cannot carry raise on the way in, so every value written reads back.
TEST(XSDateTime, RefusesValuesBeyondWhatTheTextCarries) {
    // first and last are the serials of the earliest and latest dates a four-digit year allows.
    // One day beyond either raises, as do NaN, the infinities and huge values.
    const double first = -693593.0; // 0001-01-01
    const double last = 2958465.0;  // 9999-12-31
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, last + 1, first - 1, 9.3e18}) {
        TXSDateTime d;
        EXPECT_THROW(d.SetAsDateTime(bad), rtl::EConvertError) << bad;
        EXPECT_EQ(d.NativeToXS(), "1899-12-30T00:00:00") << "the value stays as it was";
    }
    // Offsets beyond 14 hours in either direction raise, and so does 14:59. After the throw the
    // offset stays empty.
    for (int bad : {841, -841, 14 * 60 + 59, 100000}) {
        TXSDateTime d;
        EXPECT_THROW(d.SetUTCOffsetMinutes(bad), rtl::EConvertError) << bad;
        EXPECT_FALSE(d.UTCOffsetMinutes());
    }
    // At the extremes the offset still fits. The first serial minus half a day writes as noon on
    // the first day, and a fraction just under a whole day on the last serial writes 23:59:59.999
    // without rolling over.
    struct Case {
        double serial;
        int offset;
        const char* text;
    } edges[] = {
        {first, 840, "0001-01-01T00:00:00+14:00"},
        {first - 0.5, -840, "0001-01-01T12:00:00-14:00"},
        {last + 0.99999999, 0, "9999-12-31T23:59:59.999Z"},
    };
    for (const auto& c : edges) {
        TXSDateTime d;
        d.SetAsDateTime(c.serial);
        d.SetUTCOffsetMinutes(c.offset);
        EXPECT_EQ(d.NativeToXS(), c.text);
        TXSDateTime back;
        back.XSToNative(d.NativeToXS());
        EXPECT_EQ(back.NativeToXS(), c.text);
    }
    // The text side enforces the same limits: year zero, hour 24, and offsets past 14:00 in either
    // direction all raise.
    for (const char* bad : {"0000-01-01T00:00:00", "9999-12-31T24:00:00", "2024-02-29T12:00:00+14:01",
                            "2024-02-29T12:00:00-15:00"}) {
        TXSDateTime d;
        EXPECT_THROW(d.XSToNative(bad), rtl::EConvertError) << bad;
    }
}

// AsDouble raises when the value overflows a double in either sign, but a value too small for a
// double reads as 0. The largest finite double and the smallest negative subnormal both round-trip
// exactly.
TEST(XSDecimal, BeyondTheDoubleRangeRaises) {
    TXSDecimal d;
    d.SetDecimalString("1" + std::string(400, '0'));
    EXPECT_THROW(d.AsDouble(), rtl::EConvertError);
    d.SetDecimalString("-1" + std::string(400, '0') + ".5");
    EXPECT_THROW(d.AsDouble(), rtl::EConvertError);
    d.SetDecimalString("0." + std::string(400, '0') + "1");
    EXPECT_EQ(d.AsDouble(), 0.0) << "too small for a double: 0";
    d.SetAsDouble(1.7976931348623157e308);
    EXPECT_EQ(d.AsDouble(), 1.7976931348623157e308);
    d.SetAsDouble(-4.9e-324);
    EXPECT_EQ(d.AsDouble(), -4.9e-324);
}

// ClassName and InheritsFrom follow the wrapper class chain, from TXSDateTime through
// TXSCustomDateTime and TRemotableXS to TRemotable. TXSDecimal does not descend from
// TXSCustomDateTime.
TEST(XSTypes, WrappersKnowTheirClasses) {
    TXSDateTime d;
    TXSDecimal x;
    EXPECT_STREQ(d.ClassName(), "TXSDateTime");
    EXPECT_TRUE(d.InheritsFrom(TXSCustomDateTime::ClassInfo()));
    EXPECT_TRUE(d.InheritsFrom(TRemotableXS::ClassInfo()));
    EXPECT_TRUE(d.InheritsFrom(TRemotable::ClassInfo()));
    EXPECT_FALSE(x.InheritsFrom(TXSCustomDateTime::ClassInfo()));
}

// ResolveRoot checks the named environment variable first, then that key in the file named by
// ZP_SETTINGS, then the default.
TEST(Namespaces, EnvironmentThenSettingsFileThenDefault) {
    const TNamespaceRoot root{"ZP_SOAP_TEST_ROOT_X", "http://default.invalid/"};
    unsetenv("ZP_SOAP_TEST_ROOT_X");
    unsetenv("ZP_SETTINGS");
    EXPECT_EQ(ResolveRoot(root), "http://default.invalid/");

    std::string path = ::testing::TempDir() + "soap_settings.ini";
    {
        std::ofstream f(path);
        // The file holds comment lines starting with # and ;, a key that merely begins with the
        // wanted name, and the wanted key padded with spaces. The expected result shows that keys
        // match whole and values are trimmed.
        f << "# comment\n; other\nZP_SOAP_TEST_ROOT_XY = http://wrong.invalid/\n ZP_SOAP_TEST_ROOT_X = "
             "http://file.invalid/ \n";
    }
    setenv("ZP_SETTINGS", path.c_str(), 1);
    EXPECT_EQ(ResolveRoot(root), "http://file.invalid/");

    setenv("ZP_SOAP_TEST_ROOT_X", "http://env.invalid/", 1);
    EXPECT_EQ(ResolveRoot(root), "http://env.invalid/");
    setenv("ZP_SOAP_TEST_ROOT_X", "", 1); // empty counts as unset
    EXPECT_EQ(ResolveRoot(root), "http://file.invalid/");
    // Both variables are cleared again so later tests in the same process see neither.
    unsetenv("ZP_SOAP_TEST_ROOT_X");
    unsetenv("ZP_SETTINGS");
}
