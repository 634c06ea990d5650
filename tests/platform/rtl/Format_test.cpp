/*
 * Checks the rtl number, date and string formatting and parsing functions against default settings
 * that use ',' for decimals, '.' for thousands, dd/mm/yyyy dates and Portuguese day and month
 * names. Most tests walk a table of cases, compare each result exactly and label a failure with
 * its input. The parsing tests also check that bad input throws EConvertError with the input
 * quoted in a fixed message. The StrToDate test swaps the clock with SetClock and restores it with
 * nullptr, so its two-digit and missing years depend on that order.
 */
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rtl;

namespace {

// One row: a format pattern, the value and the exact text the default settings must give.
struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

// With the default settings 1234567.891 under "#,0.00" groups into "1.234.567,89". A value that
// rounds to zero at the shown decimals prints no sign (-0.001). Without a negative section the
// minus goes before any literal text ("-R$ 5,00"). Whole digits beyond the zeros are kept: 1234
// under "000" stays "1234".
TEST(FormatFloat, PatternsOfTheModule) {
    const FloatCase cases[] = {
        {"#,0.00;-#,0.00", 1234567.891, "1.234.567,89"},
        {"#,0.00;-#,0.00", -1234.5, "-1.234,50"},
        {"#,0.00;-#,0.00", 0, "0,00"},
        {"#,0.00;-#,0.00", 999.995, "1.000,00"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", 123, "123,00"},
        {"#,##0.00", 1000, "1.000,00"},
        {"#,##0.00", -0.001, "0,00"}, // rounds to zero: no minus sign
        {"#,##0.00", -1234567.5, "-1.234.567,50"},
        {"R$ #,##0.00", 1500.5, "R$ 1.500,50"},
        {"R$ #,##0.00", -5, "-R$ 5,00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"0000000000", 12345.5, "0000012346"},
        {"000", 1234, "1234"},
        {"00", 7, "07"},
    };
    for (const auto& c : cases) {
        // Streaming the format and value makes a failing row name itself.
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
}

// Worked case: 2.675 is stored just below 2.675, but at 15 significant digits it reads
// 2.67500000000000, and that tie rounds away from zero to "2,68". In 9.995 the carry adds a whole
// digit, giving "10,00".
TEST(FormatFloat, RoundsTheDecimalDigitsHalfAwayFromZero) {
    // The value is taken with 15 significant digits first, so 1.005 (stored as 1.00499999...) shows 1,01.
    const FloatCase cases[] = {
        {"0.00", 1.005, "1,01"},   {"0.00", 2.675, "2,68"},
        {"0.00", -2.675, "-2,68"}, {"0.00", 0.125, "0,13"},
        {"0.0", 0.05, "0,1"},      {"0.00", 1e-10, "0,00"},
        {"0.00", 9.995, "10,00"},  {"0.000", 1234.5675, "1234,568"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
}

// '#' is an optional digit, so 0 under "#" is empty and 0.5 under "#.##" loses its leading zero.
// Sections are positive;negative;zero, and the zero section is picked when the value rounds to
// zero (0.2 under "0"). An empty negative section falls back to the first one with a minus. A
// literal such as '-' between zeros splits the digits: 1234 under "00-00" is "12-34". "E+" always
// shows the exponent sign, "E-" only a negative one. An empty format gives the general form.
TEST(FormatFloat, PlaceholdersSectionsAndLiterals) {
    const FloatCase cases[] = {
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1,5"},
        {"#.##", 0.5, ",5"},
        {"#", 0, ""},
        {"#,##0", 1234567, "1.234.567"},
        {"00.000", 1.5, "01,500"},
        {"0;(0);'zero'", -5, "(5)"},
        {"0;(0);'zero'", 0.2, "zero"},
        {"0;;'zero'", -5, "-5"},
        {"0 'kg'", 12, "12 kg"},
        {"\"#\"0", 12, "#12"},
        {"00-00", 1234, "12-34"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E-00", 0.00012345, "1,23E-04"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"", 1234.5, "1234,5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
    }
}

// Settings passed to one call change only that call; the next call without them still gives the
// comma form.
TEST(FormatFloat, SettingsArePrivateAndSelectable) {
    TFormatSettings us;
    us.DecimalSeparator = '.';
    us.ThousandSeparator = ',';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy");
}

// FromRaw takes the value scaled by 10^4: 1234550000 is 123455,0000, and 5000 is 0,5, which rounds
// away from zero to 1 or -1. The int64 maximum, 922337203685477,5807, gives ",58" with every whole
// digit intact. CurrToStrF on 1,2345 with 2 digits gives "1,23".
TEST(FormatCurr, UsesTheExactFourDecimals) {
    EXPECT_EQ(FormatCurr("0000000000", Currency::FromRaw(1234550000)), "0000123455");
    EXPECT_EQ(FormatCurr("0", Currency::FromRaw(5000)), "1");
    EXPECT_EQ(FormatCurr("0", Currency::FromRaw(-5000)), "-1");
    EXPECT_EQ(FormatCurr("0000000000", Currency()), "0000000000");
    EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromRaw(std::numeric_limits<int64_t>::max())),
              "922.337.203.685.477,58");
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(12345), 2), "1,23");
}

// Fifteen significant digits hide the binary error, so 0.1 + 0.2 prints "0,3" and 1/3 shows
// fifteen threes. 1e15 needs sixteen whole digits and switches to "1E15", while a fifteen-digit
// integer stays fixed.
TEST(FloatToStr, ShortestWithFifteenDigits) {
    const struct {
        double v;
        const char* expected;
    } cases[] = {
        {1.5, "1,5"},
        {0.1 + 0.2, "0,3"},
        {-2, "-2"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {1.5e-6, "1,5E-6"},
        {0.00001, "0,00001"},
        {0, "0"},
        {1.0 / 3, "0,333333333333333"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.v), c.expected);
    }
}

// Precision counts significant digits. Digits counts decimals for ffFixed and ffNumber, and the
// minimum exponent digits for ffExponent and ffGeneral: 1234.5 at precision 4 and 2 digits gives
// "1,235E+03".
TEST(FloatToStrF, FormatsAndPrecision) {
    using F = TFloatFormat;
    const struct {
        double v;
        F f;
        int precision, digits;
        const char* expected;
    } cases[] = {
        {1234.5678, F::ffFixed, 15, 2, "1234,57"},
        {1234.5678, F::ffNumber, 15, 2, "1.234,57"},
        {-1234567.5, F::ffNumber, 20, 0, "-1.234.568"}, // precision above 18 counts as 18
        {2.5, F::ffFixed, 1, 0, "3"},                   // a tie at the precision rounds away from zero
        {1.005, F::ffFixed, 18, 2, "1,00"},             // eighteen digits see 1,00499999...
        {1.005, F::ffFixed, 15, 2, "1,01"},
        {1e20, F::ffFixed, 15, 2, "1E20"}, // more whole digits than the precision
        {1234.5, F::ffExponent, 4, 2, "1,235E+03"},
        {0.00012, F::ffExponent, 3, 0, "1,20E-4"},
        {0.5, F::ffGeneral, 15, 0, "0,5"},
        {1.5e-7, F::ffGeneral, 15, 2, "1,5E-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStrF(c.v, c.f, c.precision, c.digits), c.expected) << c.v;
    }
}

// Leading spaces, a sign and hex written with '$' or "0x" are accepted.
TEST(Conversions, IntegersAndTheirError) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -7"), -7);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(StrToInt64("9223372036854775807"), 9223372036854775807);
    // Long digit runs and the edges of the 64-bit range, in both bases.
    EXPECT_EQ(StrToInt64("-9223372036854775808"), -9223372036854775807 - 1);
    EXPECT_EQ(StrToInt64("-0x8000000000000000"), -9223372036854775807 - 1);
    EXPECT_EQ(StrToInt64("$7FFFFFFFFFFFFFFF"), 9223372036854775807);
    // Leading zeros do not count toward the length of the number.
    EXPECT_EQ(StrToInt64(std::string(40, '0') + "123"), 123);
    EXPECT_EQ(StrToInt64("00000000000000000009223372036854775807"), 9223372036854775807);
    // Overflow in either base throws, as does a long run of digits followed by junk.
    for (const char* bad : {"9223372036854775808", "-9223372036854775809", "18446744073709551616",
                            "0x10000000000000000", "99999999999999999999999999", "12345678901234567890x"})
        EXPECT_THROW(StrToInt64(bad), EConvertError) << bad;
    EXPECT_EQ(StrToIntDef("x", 1), 1);
    EXPECT_EQ(IntToStr(-9223372036854775807 - 1), "-9223372036854775808");
    // Trailing spaces, decimals, a doubled sign, a bare "0x" and values past 32 bits all fail. The
    // message quotes the input as given, and a return without a throw counts as a failure.
    for (const char* bad : {"", " ", "12 ", "1.0", "2147483648", "x", "--1", "0x"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}

// Unlike integers, spaces are allowed on both sides. The separator comes from the settings, so
// "1.5" fails under the defaults but "1.25" parses under '.'.
TEST(Conversions, FloatsAndTheirError) {
    EXPECT_DOUBLE_EQ(StrToFloat("1234,5"), 1234.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -0,25 "), -0.25);
    EXPECT_DOUBLE_EQ(StrToFloat("1,5E3"), 1500);
    EXPECT_DOUBLE_EQ(StrToFloat(",5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat("7"), 7);
    TFormatSettings us;
    us.DecimalSeparator = '.';
    EXPECT_DOUBLE_EQ(StrToFloat("1.25", us), 1.25);
    EXPECT_EQ(StrToFloatDef("x", -1), -1);
    for (const char* bad : {"", "1.5", "1.234,5", "abc", "1,5E", "1e999", ",", "1,5x"}) {
        try {
            StrToFloat(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + bad + "' is not a valid floating point value");
        }
    }
}

// The date is Friday 9 February 2024, 07:05:03.045. An "m" right after an hour means minutes, and
// "n" is always minutes. "c" is the short date with the long time, "t" the short time, and
// "dddddd" the long date.
TEST(FormatDateTime, PatternsOfTheModule) {
    const TDateTime d = EncodeDate(2024, 2, 9) + EncodeTime(7, 5, 3, 45);
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "09/02/2024"},
        {"dd/mm/yyyy h:nn", "09/02/2024 7:05"},
        {"dd/mm/yy hh:nn:ss:zzz", "09/02/24 07:05:03:045"},
        {"ddmmyy", "090224"},
        {"ddmmyyyy", "09022024"},
        {"hhmmss", "070503"}, // m after h is minutes
        {"yymmdd", "240209"},
        {"hhnnsszzz", "070503045"},
        {"d/m/yy", "9/2/24"},
        {"hh:mm", "07:05"},
        {"'Data:' dd \"de\" mmmm", "Data: 09 de fevereiro"},
        {"ddd dddd mmm", "sex sexta-feira fev"},
        {"h:nn am/pm", "7:05 am"},
        {"c", "09/02/2024 07:05:03"},
        {"z", "45"},
        {"t", "07:05"},
        {"dddddd", "sexta-feira, 9 de fevereiro de 2024"},
        {"hh ampm", "07 AM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(c.format, d), c.expected) << c.format;
    }
    // Noon counts as pm, and "h" shows 12.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 30, 0, 0)), "12:30 pm");
    // Day zero is 30/12/1899.
    EXPECT_EQ(FormatDateTime("ddmmyyyy", 0), "30121899");
    // DateTimeToStr leaves out a time of exactly midnight.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 9)), "09/02/2024"); // midnight: no time
    EXPECT_EQ(DateToStr(d), "09/02/2024");
}

// The day/month order comes from ShortDateFormat, and one-digit fields and surrounding spaces are
// accepted. With the clock set to 2026, "24" becomes 2024 and "80" becomes 1980, each within fifty
// years of 2026. A missing year is the clock's year. SetClock(nullptr) brings back the real clock
// for later tests.
TEST(StrToDate, ShortDateFormatAndErrors) {
    EXPECT_EQ(StrToDate("09/02/2024"), EncodeDate(2024, 2, 9));
    EXPECT_EQ(StrToDate(" 9/2/2024 "), EncodeDate(2024, 2, 9));
    SetClock([] { return EncodeDate(2026, 6, 1); });
    EXPECT_EQ(StrToDate("09/02/24"), EncodeDate(2024, 2, 9));
    EXPECT_EQ(StrToDate("09/02/80"), EncodeDate(1980, 2, 9)); // within fifty years of 2026
    EXPECT_EQ(StrToDate("09/02"), EncodeDate(2026, 2, 9));
    SetClock(nullptr);
    EXPECT_EQ(StrToDateTime("09/02/2024 07:05:03"), EncodeDate(2024, 2, 9) + EncodeTime(7, 5, 3, 0));
    EXPECT_EQ(StrToDateTime("09/02/2024"), EncodeDate(2024, 2, 9));
    // An impossible day, another field order, an empty string and trailing text all fail.
    for (const char* bad : {"31/02/2024", "2024-02-09", "", "09/02/2024x"}) {
        try {
            StrToDate(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid date");
        }
    }
    try {
        // An invalid hour after a valid date gives the date-and-time message, not the date one.
        StrToDateTime("09/02/2024 25:00");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'09/02/2024 25:00' is not a valid date and time");
    }
}

// Width pads on the left, and '-' pads on the right. Precision pads %d with zeros but cuts %s. %f
// defaults to two decimals, %n adds grouping, and %x is upper-case with -1 shown as 32 bits. "%1:"
// picks an argument by index. Every mismatch case throws: a string given to %d, too few arguments,
// an unknown directive and a trailing '%'.
TEST(Format, DirectivesAndMismatch) {
    EXPECT_EQ(Format("%s tem %d itens", {"Lote", 12}), "Lote tem 12 itens");
    EXPECT_EQ(Format("%5d|%-4s|%.3d|%%", {42, "ab", 7}), "   42|ab  |007|%");
    EXPECT_EQ(Format("%.2f %f %n", {3.14159, 2.0, 1234567.891}), "3,14 2,00 1.234.567,89");
    EXPECT_EQ(Format("%x %.4x", {255, 10}), "FF 000A");
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("%1:s %0:s", {"a", "b"}), "b a");
    EXPECT_EQ(Format("%.3s", {"abcdef"}), "abc");
    EXPECT_EQ(Format("%e", {1234.5}), "1,23450000000000E+003");
    for (const char* fmt : {"%d", "%s %s", "%f", "%q", "abc%"}) {
        try {
            Format(fmt, {"x"});
            ADD_FAILURE() << fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Format '") + fmt + "' invalid or incompatible with argument");
        }
    }
}

} // namespace
