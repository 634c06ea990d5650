#pragma once
// Formatting, conversion and text helpers with the platform's semantics.
// Texts are UTF-8; the "Latin-1" helpers understand the accented letters of U+00C0..U+00FF.
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Utf8.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Format settings private to the module: never the C locale, never process-global C state.
struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
};
// The module's settings object (one per loaded module image).
TFormatSettings& FormatSettings();

// Numbers
// FormatFloat: sections "positive;negative;zero" (an empty or missing section falls back to the first,
// with a leading "-" for negatives); placeholders 0 # . , E+ E- e+ e-; quoted and other characters literal.
// The value is taken with 15 significant digits and rounded half away from zero to the placeholders
// (so 1.005 with "0.00" shows "1,01"); a value that rounds to zero takes the zero section and no sign.
// An empty format gives FloatToStr.
std::string FormatFloat(const std::string& format, double value);
std::string FormatFloat(const std::string& format, double value, const TFormatSettings& fs);
std::string FormatCurr(const std::string& format, Currency value); // as FormatFloat, on the exact decimals
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
// The value rounded half away from zero to `precision` significant digits (1..18), then:
// ffGeneral shortest text, scientific when the exponent exceeds the precision or below 0.00001, `digits`
// the least exponent digits (0..4); ffExponent "d,ddddE+ddd" with `precision` digits and at least `digits`
// exponent digits; ffFixed `digits` decimals (0..18); ffNumber the same with thousands separators.
// ffFixed and ffNumber fall back to ffGeneral when the whole part has more digits than the precision.
std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double v, TFloatFormat format, int precision, int digits, const TFormatSettings& fs);
std::string IntToStr(int64_t v);
std::string FloatToStr(double v); // ffGeneral with 15 significant digits: "1234,5", "1E20", "1,5E-6"
std::string CurrToStrF(Currency v, int decimals); // fixed, 0..4 decimals, no thousands separator
// "'%s' is not a valid integer value". Leading blanks, a sign, decimal digits or hexadecimal ($FF, 0xFF);
// no trailing characters; outside the type's range is an error.
int32_t StrToInt(const std::string& s);
int64_t StrToInt64(const std::string& s);
int32_t StrToIntDef(const std::string& s, int32_t def);
bool TryStrToInt(const std::string& s, int32_t& out);
bool TryStrToInt64(const std::string& s, int64_t& out);
// "'%s' is not a valid floating point value". Blanks around, a sign, digits with the module's decimal
// separator, an optional exponent; no thousands separators.
double StrToFloat(const std::string& s);
double StrToFloat(const std::string& s, const TFormatSettings& fs);
bool TryStrToFloat(const std::string& s, double& out);
double StrToFloatDef(const std::string& s, double def);

// A decimal number with every digit it was written with: value = 0.D1D2D3... x 10^Exponent, Digits without
// leading or trailing zeros (empty for zero, which is never negative).
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0; // position of the decimal point relative to the first digit
    bool operator==(const TDecimal&) const = default;
};
// The text StrToFloat reads (blanks around, a sign, digits with the given decimal separator, an optional
// exponent; no thousands separators) as a decimal, whatever its size; false for any other text.
bool TryStrToDecimal(std::string_view s, char decimalSeparator, TDecimal& out);
TDecimal DecimalFromInt64(int64_t v);
// The shortest decimal that reads back as v (zero for what is not finite).
TDecimal DecimalFromFloat(double v);
// The whole number when the decimal is one and fits 64 bits.
bool DecimalToInt64(const TDecimal& d, int64_t& out);
// The nearest double; false when the magnitude is beyond a double's range.
bool DecimalToFloat(const TDecimal& d, double& out);
// Positional text, never an exponent: "-1234,5", "0,5", "1000000000000000". It is as long as the digits
// and the zeros the exponent asks for: the caller bounds the exponent.
std::string DecimalToStr(const TDecimal& d, char decimalSeparator);

// Dates: FormatDateTime with c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt
// am/pm a/p ampm, "/" and ":" (the settings' separators) and quoted literals. m after h means minutes.
// Day and month names are Portuguese.
std::string FormatDateTime(const std::string& format, TDateTime d);
std::string FormatDateTime(const std::string& format, TDateTime d, const TFormatSettings& fs);
std::string DateToStr(TDateTime d);     // ShortDateFormat
std::string DateTimeToStr(TDateTime d); // ShortDateFormat + " " + LongTimeFormat (time omitted at 00:00)
// "'%s' is not a valid date" / "'%s' is not a valid date and time". Day, month and year in the order of
// ShortDateFormat, separated by DateSeparator; without a year the current one; a year of one or two digits
// lies within fifty years of the current one (read through the clock seam). Time "h:n[:s[.z]]" [am|pm].
TDateTime StrToDate(const std::string& s);
bool TryStrToDate(const std::string& s, TDateTime& out);
TDateTime StrToDateTime(const std::string& s);
bool TryStrToDateTime(const std::string& s, TDateTime& out);

// Format: "%" [index ":"] ["-"] [width|*] ["." precision|*] type, types d u x (integers), s (text),
// f n m e g (floats, the module's separators; n and m with thousands) and %%. Arguments must match the type.
struct FormatArg {
    enum Kind { Str, Int, Float } kind;
    std::string s;
    int64_t i = 0;
    double f = 0;
    FormatArg(const std::string& v) : kind(Str), s(v) {}
    FormatArg(const char* v) : kind(Str), s(v) {}
    FormatArg(int v) : kind(Int), i(v) {}
    FormatArg(int64_t v) : kind(Int), i(v) {}
    FormatArg(unsigned v) : kind(Int), i(v) {}
    FormatArg(long long v) : kind(Int), i(static_cast<int64_t>(v)) {}
    FormatArg(unsigned long v) : kind(Int), i(static_cast<int64_t>(v)) {}
    FormatArg(unsigned long long v) : kind(Int), i(static_cast<int64_t>(v)) {}
    FormatArg(double v) : kind(Float), f(v) {}
};
// "Format '%s' invalid or incompatible with argument" on a mismatch.
std::string Format(const std::string& fmt, std::initializer_list<FormatArg> args);

// Texts
std::string Trim(std::string_view s); // removes characters <= ' ' at both ends
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string Copy(const std::string& s, int64_t index, int64_t count); // 1-based, clamped, on bytes
int Pos(const std::string& sub, const std::string& s);                // 1-based, 0 when absent
std::string UpperCase(const std::string& s);                          // a..z only
std::string LowerCase(const std::string& s);                          // A..Z only
std::string AnsiUpperCase(const std::string& s); // also the Latin-1 accented letters (UTF-8)
std::string AnsiLowerCase(const std::string& s);
bool SameText(std::string_view a, std::string_view b); // ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);
enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          unsigned flags);
std::string StringOfChar(char c, int64_t count);
std::string QuotedStr(const std::string& s); // 'it''s'
// Edit masks: "mask;save;blank" with the data characters 0 9 # L l A a C c, the directives ! > < \ and
// literal characters ("/" and ":" the module's separators, "_" a blank). With save "0" the value holds only
// the data characters and the literals are inserted; missing positions show the blank character (default "
// "). Without "!" the value fills the mask from the left; with "!" from the right, so blanks lead. Characters
// beyond the mask are kept (at the end, or with "!" at the start). Case directives have no effect.
std::string FormatMaskText(const std::string& editMask, const std::string& value);
bool StartsText(const std::string& prefix, const std::string& s);

// Encoding (UTF-8 itself: Utf8.h)
std::string Windows1252ToUtf8(const std::string& bytes);
void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes);
std::string Utf8ToWindows1252(const std::string& text); // '?' for what the code page lacks
std::string Latin1ToUtf8(const std::string& bytes);
// A text as UTF-8: kept when it already is, else read as the ERP's single-byte code page
// (Windows-1252), so that a name stored by a Windows-1252 client still reads "JOSÉ".
std::string ValidUtf8(std::string text);
// A text as files and pages can hold it: ValidUtf8, and every character XML 1.0 cannot hold (the
// control characters other than tab, line feed and carriage return, NUL among them, and U+FFFE,
// U+FFFF) replaced by a space, so that nothing cuts the text short or breaks the file.
std::string FileText(std::string text);

// While it lives, this thread formats and reads numbers in the C locale (a dot before the decimals),
// whatever the process's locale says; the thread's own locale is put back at its end. For C libraries
// that print numbers with the C library's printf family. The process's locale is never changed.
class TCLocaleScope {
public:
    TCLocaleScope();
    ~TCLocaleScope();
    TCLocaleScope(const TCLocaleScope&) = delete;
    TCLocaleScope& operator=(const TCLocaleScope&) = delete;

private:
    void* previous_ = nullptr;
};

} // namespace rtl
