#pragma once
// The statement of the cattle-purchases report query, line by line, as the database receives it.
#include "platform/rtl/Classes.h"

namespace reports {

const rtl::TStringList& ReportQueryLines();

} // namespace reports
