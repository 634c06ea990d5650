#include "module/MainBlock.h"

namespace module {

void ReleaseReportForms() {}

} // namespace module
