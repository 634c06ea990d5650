// Cases whose need is missing, for tests/scripts/needs_test.sh: each is skipped, or fails where the
// run requires what it needs. Not part of the suite itself.
#include "tests/Needs.h"

TEST(Needs, PrintSpoolerMissing) { ZP_MISSING(zp_test::kNeedPrint, "no print spooler here"); }

TEST(Needs, XServerMissing) { ZP_MISSING(zp_test::kNeedX, "no virtual X server here"); }

TEST(Needs, OfficeSuiteMissing) { ZP_MISSING(zp_test::kNeedOffice, "no office suite here"); }
