#pragma once
// Sessions, databases and queries.
//
// A session owns a set of databases (TDatabase objects, found by DatabaseName without regard to
// case) and a share of the engine's handle table: a handle is a 32-bit id naming one open
// connection of one session, so a host can pass it through a 32-bit argument. The default
// session always exists.
//
// A TDatabase either opens a connection of its own (Open, or the first query that needs it;
// AfterConnect runs then) or attaches to an open connection by its handle (SetHandle; no
// AfterConnect). Closing an attached database detaches it; the connection stays open.
//
// A host opens its connection with OpenConnection (after erp::Install() when the database is the
// stand-in, so that its packages exist on the connection) and hands the handle on; the module's
// database attaches with SetHandle(handle).
#include "platform/db/DB.h"
#include "platform/db/Driver.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {

class TDatabase;
class TQuery;

using TDBHandle = uint32_t; // 0: none

class TSession {
public:
    explicit TSession(std::string name);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    const std::string& SessionName() const { return name_; }
    // A database by name, without regard to case; nullptr when none.
    TDatabase* FindDatabase(const std::string& name) const;
    // FindDatabase, else EDatabaseError "Unknown database: <name>"... as the engine would, a
    // temporary database is not created: every query of the module names a configured one.
    TDatabase& DatabaseByName(const std::string& name) const;
    int DatabaseCount() const { return static_cast<int>(databases_.size()); }
    TDatabase& Databases(int i) const { return *databases_.at(static_cast<size_t>(i)); }

    // Handle table of this session.
    TDBHandle AddConnection(std::shared_ptr<Connection> c);
    std::shared_ptr<Connection> ConnectionOf(TDBHandle h) const; // nullptr when not of this session
    void RemoveConnection(TDBHandle h);

private:
    friend class TDatabase;
    void add(TDatabase* d);
    void remove(TDatabase* d);
    std::string name_;
    std::vector<TDatabase*> databases_;
};

// The default session ("Default").
TSession& Session();

// For the host: opens a connection on the default session from its own parameter list
// (name=value lines as a database's Params) and returns its handle. driverName as TDatabase's.
// EDatabaseError when the connection fails.
TDBHandle OpenConnection(const rtl::TStringList& params, const std::string& driverName = "ORACLE");
// Closes a connection opened by OpenConnection. Databases attached to it keep it until they detach.
void CloseConnection(TDBHandle handle);
// The connection behind a handle of any session; nullptr when the handle is unknown.
std::shared_ptr<Connection> ConnectionFromHandle(TDBHandle handle);

using TDatabaseNotifyEvent = std::function<void(TDatabase&)>;

class TDatabase {
public:
    explicit TDatabase(TSession& session = db::Session());
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    const std::string& Name() const { return name_; } // component name ("Database1")
    void SetName(const std::string& n) { name_ = n; }
    const std::string& DatabaseName() const { return databaseName_; }
    // EDatabaseError "Cannot perform this operation on an open database" while connected;
    // "Duplicate database name '<name>'" when the session has it already (any case).
    void SetDatabaseName(const std::string& name);
    const std::string& DriverName() const { return driverName_; }
    void SetDriverName(const std::string& name);
    TSession& Session() const { return session_; }

    // name=value list; replace it whole with Params().Assign(...) or Params().SetText(...).
    rtl::TStringList& Params() { return params_; }
    const rtl::TStringList& Params() const { return params_; }
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool v) { loginPrompt_ = v; } // kept for callers; no login dialog exists
    bool KeepConnection() const { return keepConnection_; }
    void SetKeepConnection(bool v) { keepConnection_ = v; }

    bool Connected() const { return connection_ != nullptr; }
    void SetConnected(bool v) { v ? Open() : Close(); }
    // Opens a connection of its own (driver, Params) and runs AfterConnect; no-op when connected.
    void Open();
    // Closes the datasets and the connection (an attached connection is only detached).
    void Close();
    void CloseDataSets();

    // The handle of the current connection (own or attached), 0 when not connected.
    TDBHandle Handle() const { return handle_; }
    // Attaches to an open connection of this database's session; 0 detaches without closing.
    // EDatabaseError "Cannot perform this operation on an open database" when connected on its own,
    // "Invalid database handle" when the handle is not an open connection of this session.
    void SetHandle(TDBHandle handle);
    bool Attached() const { return Connected() && !owned_; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs a statement on this database; returns the rows affected.
    int64_t Execute(const std::string& sql, const TParams* params = nullptr);

    TDatabaseNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

    // The connection, opening one of its own when needed.
    std::shared_ptr<Connection> EnsureConnection();
    const std::shared_ptr<Connection>& CurrentConnection() const { return connection_; }

    // Datasets that use this database (queries register when they open).
    void RegisterDataSet(TQuery* q);
    void UnregisterDataSet(TQuery* q);
    int DataSetCount() const { return static_cast<int>(datasets_.size()); }

private:
    TSession& session_;
    std::string name_;
    std::string databaseName_;
    std::string driverName_;
    rtl::TStringList params_;
    bool loginPrompt_ = true;
    bool keepConnection_ = true;
    std::shared_ptr<Connection> connection_;
    TDBHandle handle_ = 0;
    bool owned_ = false;
    std::vector<TQuery*> datasets_;
};

// The SQL text of a query, as lines. Any change closes the query and re-parses its parameters.
class TSQLLines {
public:
    explicit TSQLLines(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
    int Count() const { return lines_.Count(); }
    const std::string& operator[](int i) const { return lines_[i]; }
    const std::string& Strings(int i) const { return lines_[i]; }
    void Set(int i, const std::string& s);
    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear();
    void Assign(const rtl::TStringList& other);
    void AddStrings(const rtl::TStringList& other);
    int IndexOf(const std::string& s) const { return lines_.IndexOf(s); }
    // Lines joined with CR LF, each followed by CR LF; setting splits on CR LF, LF or CR.
    std::string Text() const { return lines_.Text(); }
    void SetText(const std::string& text);
    // Several edits, one re-parse at the end.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    const rtl::TStringList& Lines() const { return lines_; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

private:
    void changed();
    rtl::TStringList lines_;
    std::function<void()> onChange_;
    int updating_ = 0;
    bool pending_ = false;
};

class TQuery : public TDataSet {
public:
    explicit TQuery(TSession& session = db::Session());
    ~TQuery() override;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name); // closes the query
    TSession& Session() const { return session_; }
    // The database this query names; EDatabaseError when the session has none by that name.
    TDatabase& Database() const;

    TSQLLines& SQL() { return sql_; }
    const TSQLLines& SQL() const { return sql_; }

    // Parameters in order of first appearance (":name" and ":1"), one per distinct name (any case).
    // Re-parsing keeps the values and types of the names that remain.
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    int ParamCount() const { return params_.Count(); }
    TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool v);

    void Prepare() { prepared_ = true; }
    void UnPrepare() { prepared_ = false; }
    bool Prepared() const { return prepared_; }

    // Runs the statement without a result set (DML, blocks, DDL).
    void ExecSQL();
    int64_t RowsAffected() const { return rowsAffected_; }

protected:
    void DoOpen(std::vector<ColumnDef>& columns, std::vector<std::vector<rtl::Variant>>& rows) override;
    void DoClose() override;

private:
    void sqlChanged();
    std::vector<StatementParam> boundParams() const;

    TSession& session_;
    std::string databaseName_;
    TSQLLines sql_;
    TParams params_;
    bool paramCheck_ = true;
    bool prepared_ = false;
    int64_t rowsAffected_ = -1;
    TDatabase* registeredWith_ = nullptr;
};

// Parameter names of a statement in order of first appearance (names as first written), skipping
// texts in quotes and comments. ":=" and "::" are not parameters.
std::vector<std::string> ParseParamNames(const std::string& sql);

} // namespace db
