// The schema compiler stops the build with the file and line of each fault in a schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// status is the raw return value of std::system and is only compared against zero; output holds
// stdout and stderr together.
struct Result {
    int status;
    std::string output;
};

// Every call in one process overwrites the same schema and log files, so the cases of one test run
// one after another; the unit defaults to "U".
Result RunSoapgen(const std::string& schema, const std::string& unit = "U") {
    // CTest runs the cases of this binary in parallel processes: each works in a folder of its own.
    const std::string dir = ::testing::TempDir() + "soapgen_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    const std::string in = dir + "soapgen_case.soap", log = dir + "soapgen_case.log";
    // The temporary stream flushes and closes at the end of this statement, before the compiler
    // reads the file.
    std::ofstream(in) << schema;
    // SOAPGEN_PATH gives the compiler's path; both of its output streams are redirected into the
    // log file.
    std::string cmd =
        std::string(SOAPGEN_PATH) + " --unit " + unit + " --out " + dir + " " + in + " >" + log + " 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream f(log);
    std::stringstream ss;
    ss << f.rdbuf();
    return {rc, ss.str()};
}

const char* kHead = "root r S \"urn:x/\"\nns N r A\n";

} // namespace

// The schema declares type T in namespace N with one string member, then binds class T2 to N.T in
// unit U and element T to T2.
TEST(Soapgen, AcceptsAWellFormedSchema) {
    Result r =
        RunSoapgen(std::string(kHead) + "type T @N\n  A string 5\nunit U\n  class T2 N.T\n  element T T2\n");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(Soapgen, ReportsSchemaFaultsWithTheirLine) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"type T @N\n  A Nada 5\nunit U\n  class T2 N.T\n", ":4: error: unknown type Nada"},
        {"ns O r B\ntype T @N\ntype T @O\ntype X @N\n  A T 5\nunit U\n  class X2 N.X\n",
         ":7: error: 'T' is declared in several namespaces"},
        {"type T @N\n  A string 5\n  A int 1\nunit U\n  class T2 N.T\n", ":5: error: member A twice in N.T"},
        {"type T @N\n  A string x\n", ":4: error: option bits expected: x"},
        {"type T @N\nunit U\n  element T T2\n  class T2 N.T\n",
         ":5: error: element T: T2 is not a holder class"},
        {"type T @N\n  A N.I 5\ntype I @N\nunit U\n  class T2 N.T\n",
         ":4: error: N.I is used by unit U but has no class, enum, array or scalar line in it"},
        {"type T @Z\n", ":3: error: unknown namespace Z"},
        {"enum E @N\nunit U\n  enum E N.E\n", ":3: error: enumeration N.E has no values"},
        {"port P @N\n  op F : 5\n    result boolean : 4\n",
         ":5: error: a registered result needs return=<name>"},
        {"type T @N\nunit U\n  class T2 N.T\n  class T3 N.T\n", ":6: error: N.T bound twice in unit U"},
        {"type T @N\n  A string 5 item=X\nunit U\n  class T2 N.T\n",
         ":4: error: item= on a member that is not an array"},
        {"type T @N\n  A string 5 noitem\nunit U\n  class T2 N.T\n",
         ":4: error: noitem on a member that is not an array"},
        {"array A @N of string\ntype T @N\n  L A 5 item=x noitem\n", ":5: error: item= and noitem on one member"},
        {"type T @N\nport P @N\n  op F\n    result N.T element\nunit U\n  port P\n  class T2 N.T\n",
         ":6: error: element: T2 has no element class in unit U"},
        {"port P @N\n  op F\n    result string element\nunit U\n  port P\n",
         ":5: error: element: string is not a complex type"},
        {"port P @N\n  op F\n    param x int sideways\n", ":5: error: ':' expected before the registration of x"},
    };
    for (const auto& c : cases) {
        Result r = RunSoapgen(std::string(kHead) + c.body);
        EXPECT_NE(r.status, 0) << c.body;
        // The output is searched for a substring, so a message only has to appear somewhere in the
        // log.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.body << "\n" << r.output;
    }
}

TEST(Soapgen, UnknownUnitIsAnError) {
    // The schema declares only unit U, but the compiler is asked for unit V.
    Result r = RunSoapgen(std::string(kHead) + "unit U\n", "V");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("no unit V"), std::string::npos) << r.output;
}
