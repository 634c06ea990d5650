#pragma once
// The formats by which an Oracle session converts, implicitly, a text compared with a DATE or NUMBER
// column (NLS_DATE_FORMAT, NLS_NUMERIC_CHARACTERS), and writes such a column where a text is wanted
// (LIKE). A connection of the SQLITE driver carries them once its session set-up sets them; before
// that it converts nothing and compares as SQLite does.
//
// Reading follows Oracle's rules for a format without FX: a numeric element takes up to its width of
// digits (5/1/2024 reads as 05/01/2024), any punctuation stands for the format's punctuation, and a
// text that does not read raises EDatabaseError with Oracle's code and wording.
#include "platform/db/Driver.h"
#include "platform/db/OracleDialect.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <optional>
#include <string>
#include <string_view>

namespace db::sqlite {

struct SessionFormats {
    std::string dateFormat = "DD/MM/YYYY";
    char decimal = ',';   // NLS_NUMERIC_CHARACTERS: decimal character, then group separator
    char group = '.';
};

// A text as a date of the format: elements DD, MM, YYYY/RRRR, YY/RR, HH24/HH, MI, SS and punctuation.
rtl::TDateTime ReadSessionDate(std::string_view text, const std::string& format);
// A text as a number, every digit kept: sign, digits, one decimal character, an exponent; the group
// separator, any other character and a magnitude beyond a double's make it an invalid number
// (ORA-01722), as without a format model.
rtl::TDecimal ReadSessionNumber(std::string_view text, const SessionFormats& f);
// A number as TO_CHAR writes it without a format model, with the session's decimal character: every
// digit, no exponent ("12345678901234567", "10,5", ",5" for 0.5), unless the text would pass 64
// characters (then "1,5E+100").
std::string WriteSessionNumber(const rtl::TDecimal& d, const SessionFormats& f);
// What a number binds as: a whole number that fits 64 bits as an integer, so that it compares with an
// INTEGER column digit for digit; else the nearest double.
rtl::Variant SessionNumberValue(const rtl::TDecimal& d);

// What binds for a parameter compared with a column of that kind: a text, unless empty or blank, read
// as a date or a number by the formats; nullopt when the parameter binds as it is.
std::optional<StatementParam> SessionValue(const StatementParam& p, oracle::ColumnKind kind, const SessionFormats& f);

} // namespace db::sqlite
