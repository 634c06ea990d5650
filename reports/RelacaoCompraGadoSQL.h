#pragma once
// The statement of the cattle-purchases report query, line by line, as the database receives it.
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"

namespace reports {

const rtl::TStringList& ReportQueryLines();

// The last instant (23:59:59) of the day of d: the value the period's end is bound to.
rtl::TDateTime FimDoDia(rtl::TDateTime d);

} // namespace reports
