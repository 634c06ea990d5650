// The module's "Data_Base" database over an in-memory stand-in of its own, made once per test program
// from the test's statements (tables and rows beside the ERP's schemas).
#pragma once

#include "erp/StandIn.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/SysUtils.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace forms_test {

class StandInDatabase {
public:
    // sessionFormats: the session is set up as the module sets up a connection of its own (the ERP's
    // date and number formats).
    StandInDatabase(const std::string& alias, std::initializer_list<const char*> statements,
                    bool sessionFormats = false) {
        erp::Install();
        keeper_ = erp::Create(erp::RegisterAlias(alias, "memory:" + rtl::LowerCase(alias)));
        for (const char* sql : statements)
            keeper_->ExecNative(sql);
        database.SetName("Database1");
        database.SetDatabaseName("Data_Base");
        database.SetDriverName("ORACLE");
        database.SetLoginPrompt(false);
        database.Params().SetText("SERVER NAME=" + alias + "\nUSER NAME=ZEPRA");
        database.Open();
        if (sessionFormats) {
            db::TQuery nls;
            nls.SetDatabaseName("Data_Base");
            nls.SQL().SetText("BEGIN ZEPRA.SET_NLS_PARAMETERS; END;");
            nls.ExecSQL();
        }
    }
    db::TDatabase database;

private:
    std::shared_ptr<db::sqlite::SqliteConnection> keeper_;
};

} // namespace forms_test
