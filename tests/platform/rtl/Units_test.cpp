/*
 * Checks the unit tables of the runtime library. Each RTL_UNIT gives a unit_ object with a Name
 * and an InitCount, and a TUnitTable runs its units' init procedures in list order and their
 * finalization procedures in reverse. InitCount shows how many initialized tables hold a unit, so
 * a unit's procedures run only on its first Initialize and its last Finalize. The fixture clears
 * the log and the failure switch before each test, since the unit objects are shared by all of
 * them.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each procedure appends + or - and its letter, so one string comparison checks the order of
// calls.
std::string g_log;
bool g_failB = false;

void InitA() {
    g_log += "+A";
}
void FinalA() {
    g_log += "-A";
}
void InitB() {
    // When set, B throws before it logs, so B counts as not initialized.
    if (g_failB) throw rtl::Exception("B failed");
    g_log += "+B";
}
void FinalB() {
    g_log += "-B";
}
void FinalC() {
    g_log += "-C";
    throw rtl::Exception("C final failed");
}

} // namespace

RTL_UNIT(UnitA, InitA, FinalA);
RTL_UNIT(UnitB, InitB, FinalB);
// C has no init procedure yet still finalizes in its place in the reverse order.
RTL_UNIT(UnitC, nullptr, FinalC);
RTL_UNIT(UnitD, nullptr, nullptr);

namespace {

class Units : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_failB = false;
    }
};

TEST_F(Units, RunInOrderAndBackwards) {
    rtl::TUnitTable table({&unit_UnitD, &unit_UnitA, &unit_UnitB});
    table.Initialize();
    EXPECT_EQ(g_log, "+A+B");
    EXPECT_TRUE(table.Initialized());
    table.Finalize();
    EXPECT_EQ(g_log, "+A+B-B-A");
    EXPECT_FALSE(table.Initialized());
    EXPECT_EQ(unit_UnitA.InitCount, 0);
    EXPECT_STREQ(unit_UnitA.Name, "UnitA");
}

TEST_F(Units, EachUnitRunsOnceAcrossTablesAndRepeats) {
    rtl::TUnitTable first({&unit_UnitA, &unit_UnitB});
    rtl::TUnitTable second({&unit_UnitB, &unit_UnitA, &unit_UnitD});
    first.Initialize();
    first.Initialize(); // a second run of the same table counts nothing
    second.Initialize();
    EXPECT_EQ(g_log, "+A+B");
    EXPECT_EQ(unit_UnitA.InitCount, 2);
    first.Finalize(); // the other table still holds both units
    EXPECT_EQ(g_log, "+A+B");
    second.Finalize();
    EXPECT_EQ(g_log, "+A+B-A-B");
    second.Finalize(); // nothing left to undo
    EXPECT_EQ(g_log, "+A+B-A-B");
    EXPECT_EQ(unit_UnitB.InitCount, 0);
}

TEST_F(Units, FailedInitializationLeavesTheEarlierUnitsToFinalize) {
    g_failB = true;
    rtl::TUnitTable table({&unit_UnitA, &unit_UnitB, &unit_UnitD});
    EXPECT_THROW(table.Initialize(), rtl::Exception);
    // Only A finished, since B's throw leaves its count at zero.
    EXPECT_EQ(table.InitializedCount(), 1u);
    EXPECT_EQ(unit_UnitB.InitCount, 0);
    table.Finalize();
    EXPECT_EQ(g_log, "+A-A");
    // Once the cause is gone the table can run again.
    g_failB = false;
    table.Initialize();
    table.Finalize();
    EXPECT_EQ(g_log, "+A-A+A+B-B-A");
}

TEST_F(Units, AThrowingFinalizationDoesNotStopTheOthers) {
    rtl::TUnitTable table({&unit_UnitA, &unit_UnitC, &unit_UnitB});
    table.Initialize();
    try {
        table.Finalize();
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "C final failed");
    }
    // B, then C, then A are finalized even though C throws, and C's exception reaches the caller
    // once A has run.
    EXPECT_EQ(g_log, "+A+B-B-C-A");
    EXPECT_EQ(unit_UnitC.InitCount, 0);
}

} // namespace
