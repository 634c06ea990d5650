#pragma once
// The ODBC driver over unixODBC: the road to a real Oracle through its ODBC driver.
//
// The connection string is the alias's CONNECT (or "DSN=<SERVER NAME>" when the alias is not
// configured as ODBC but the database's driver is), with UID and PWD from "USER NAME" and
// "PASSWORD" appended (braced when they hold ';' or braces). Statements pass unchanged except
// for the parameters: ":name"/":1" become "?" per occurrence, each bound with its name's value.
// Numbers read as floats, dates and timestamps as date-times, long binary as blobs.
#include "platform/db/Driver.h"

#include <memory>

namespace db::odbc {

std::shared_ptr<Driver> MakeDriver();

// Appends ";KEY=value" to a connection string, bracing the value when it needs it.
std::string AppendAttribute(const std::string& connect, const std::string& key, const std::string& value);

} // namespace db::odbc
