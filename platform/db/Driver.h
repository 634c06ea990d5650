#pragma once
// The driver interface behind TDatabase: a driver opens connections from a parameter list, a
// connection runs statements with named parameters and yields cursors.
//
// Statements reach a connection exactly as the module wrote them (Oracle SQL with ":name" and
// ":1" parameters); each driver turns them into what its back end takes.
#include "platform/db/DB.h"
#include "platform/db/EngineConfig.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace db {

struct ColumnInfo {
    std::string name;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;
};

// A statement's parameter value: the name as written (without the colon) and its typed value.
struct StatementParam {
    std::string name;
    TFieldType type = TFieldType::ftUnknown;
    rtl::Variant value;
};

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    // Next row into row (one value per column); false at the end.
    virtual bool Fetch(std::vector<rtl::Variant>& row) = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual std::string DriverName() const = 0;
    // The database user of the connection (upper case, as the server reports it).
    virtual std::string UserName() const = 0;
    // Runs one statement text (an anonymous block counts as one). Returns a cursor when the
    // statement yields rows, else nullptr; rowsAffected gets the changed-row count when asked.
    // Errors raise EDatabaseError with the driver's text.
    virtual std::unique_ptr<Cursor> Execute(const std::string& sql, const std::vector<StatementParam>& params,
                                            int64_t* rowsAffected = nullptr) = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::string Name() const = 0; // "SQLITE", "ODBC"
    // params: the database's name=value list ("SERVER NAME", "USER NAME", "PASSWORD", ...);
    // alias: what the engine configuration says about "SERVER NAME".
    virtual std::shared_ptr<Connection> Connect(const rtl::TStringList& params, const AliasInfo& alias) = 0;
};

// Drivers are found by name without regard to case. SQLITE and ODBC are built in.
void RegisterDriver(std::shared_ptr<Driver> driver);
std::shared_ptr<Driver> FindDriver(const std::string& name); // nullptr when unknown

// Opens a connection as a TDatabase of that driver name would: the alias of "SERVER NAME" picks
// the driver when driverName is "ORACLE" or empty. EDatabaseError when it cannot connect.
std::shared_ptr<Connection> ConnectWith(const std::string& driverName, const rtl::TStringList& params);

} // namespace db
