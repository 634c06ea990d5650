// The host's own totals query on a stand-in whose files change under the running host: a schema file
// that went and a file that is no database are told as the module's statements tell them.
#include "host/HostSession.h"
#include "platform/rtl/ExceptionText.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class HostTotals : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zp-host-totals-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        o.dbFolder = (dir / "db").string();
        o.orders = 10;
        fs::create_directories(o.dbFolder);
        host::EnsureDemoDatabase(o);
        connection = std::make_unique<host::HostConnection>(o);
    }
    void TearDown() override {
        connection.reset();
        fs::remove_all(dir);
    }
    // What the totals of the first quarter of 2024 fail with ("" when they do not).
    std::string Failure() {
        try {
            connection->ReportTotals(rtl::EncodeDate(2024, 1, 1), rtl::EncodeDate(2024, 3, 31), 1, 0);
        } catch (const std::exception& e) {
            return rtl::ExceptionMessage(e);
        }
        return "";
    }
    fs::path dir;
    host::HostOptions o;
    std::unique_ptr<host::HostConnection> connection;
};

TEST_F(HostTotals, FilesChangedUnderTheRunningHostAreToldAsTheModuleTellsThem) {
    ASSERT_EQ(Failure(), "");
    const std::string folder = fs::absolute(o.dbFolder).string();
    fs::remove(fs::path(folder) / "ZEPRA_PEC.db");
    EXPECT_EQ(Failure(), "A tabela ou visão ZEPRA_PEC.ORDEM_COMPRA_GADO não existe no banco de dados: a pasta \"" +
                             folder + "\" não tem o arquivo ZEPRA_PEC.db do esquema ZEPRA_PEC.");
    const std::string mat = folder + "/ZEPRA_MAT.db";
    fs::remove(mat);
    std::ofstream(mat, std::ios::binary) << std::string(4096, 'x');
    const std::string told = Failure();
    EXPECT_EQ(told.rfind("O arquivo \"" + mat + "\" não é um arquivo de banco de dados: restaure-o", 0), 0u) << told;
}

} // namespace
