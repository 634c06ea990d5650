/*
 * Connects the named drivers, a process-wide handle table, sessions, databases and queries.
 * ConnectWith picks a driver and connection settings either from a configured alias or from the
 * driver name and server name. OpenConnection and TDatabase::Open store the resulting Connection
 * in the handle table under a nonzero handle tied to a session. A TDatabase opens such a
 * connection or adopts an existing handle, and it lists the TQuery objects opened through it so
 * that closing the database closes them first. A TQuery rebuilds its parameters whenever its SQL
 * lines change, fetches every row through the database's connection in DoOpen, and runs statements
 * without fetching rows in ExecSQL.
 */
#include "platform/db/DBTables.h"

#include "platform/db/OdbcDriver.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/SqliteDriver.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace db {

// ---------------------------------------------------------------------------------------------
// Drivers

namespace {

// Drivers are keyed by upper-cased name and guarded by m; builtins records whether FindDriver has
// added the built-in drivers yet.
struct DriverRegistry {
    std::mutex m;
    std::map<std::string, std::shared_ptr<Driver>> drivers;
    bool builtins = false;
};

// Engine-wide objects live until the process ends: databases and queries of any library may
// still reach them from their own static destructors.
DriverRegistry& drivers() {
    static DriverRegistry& r = *new DriverRegistry;
    return r;
}

// Handle table: one per engine, shared by the sessions.
struct HandleEntry {
    // ConnectionOf and RemoveConnection act only on entries of their own session, while
    // ConnectionFromHandle ignores this field.
    TSession* session;
    std::shared_ptr<Connection> connection;
};

struct HandleTable {
    std::mutex m;
    std::map<TDBHandle, HandleEntry> entries;
    // The next handle to try; 0 is never handed out, so TDatabase uses 0 for no connection.
    TDBHandle next = 1;
};

HandleTable& handles() {
    static HandleTable& t = *new HandleTable;
    return t;
}

} // namespace

void RegisterDriver(std::shared_ptr<Driver> driver) {
    auto& r = drivers();
    std::lock_guard lock(r.m);
    // Registering a name again replaces the earlier driver; names that differ only in ASCII case
    // share one key.
    r.drivers[sql::UpperAscii(driver->Name())] = std::move(driver);
}

std::shared_ptr<Driver> FindDriver(const std::string& name) {
    auto& r = drivers();
    std::lock_guard lock(r.m);
    if (!r.builtins) {
        r.builtins = true;
        // emplace does not overwrite, so a driver registered earlier under a built-in's name keeps
        // its place. The flag is set under the lock, so the built-ins are added once.
        for (auto d : {sqlite::MakeDriver(), odbc::MakeDriver()}) r.drivers.emplace(sql::UpperAscii(d->Name()), d);
    }
    auto it = r.drivers.find(sql::UpperAscii(rtl::Trim(name)));
    return it == r.drivers.end() ? nullptr : it->second;
}

// With no driver name or "ORACLE", the server name must be a configured alias, and the alias's
// driver entry picks the driver. With any other driver name, the alias is used only when its
// driver matches. Otherwise settings are built from the server name: a path for SQLITE or a DSN
// connect string for ODBC. Example: driver "sqlite" with server "data.db" and no alias gives
// info.path "data.db".
std::shared_ptr<Connection> ConnectWith(const std::string& driverName, const rtl::TStringList& params) {
    std::string dn = sql::UpperAscii(rtl::Trim(driverName));
    std::string server = rtl::Trim(params.Values("SERVER NAME"));
    auto alias = EngineConfig::Instance().Find(server);
    std::shared_ptr<Driver> driver;
    AliasInfo info;
    if (dn.empty() || dn == "ORACLE") {
        if (!alias) {
            std::string message = "ORA-12154: TNS:could not resolve the connect identifier specified";
            // An alias that the unreadable configuration may have held: the reason goes with it.
            if (const std::string& why = EngineConfig::Instance().LoadError(); !why.empty())
                message += " (" + why + ")";
            throw EDatabaseError(message);
        }
        info = *alias;
        driver = FindDriver(info.driver);
    } else {
        driver = FindDriver(dn);
        if (alias && sql::UpperAscii(alias->driver) == dn) {
            info = *alias;
        } else {
            info.name = server;
            info.driver = dn;
            if (dn == "SQLITE") info.path = server;
            else if (dn == "ODBC") info.connect = "DSN=" + server;
        }
    }
    // On the alias path the error names the alias's driver; otherwise it names the requested one.
    if (!driver) throw EDatabaseError("Unknown driver: " + (dn.empty() || dn == "ORACLE" ? info.driver : dn));
    return driver->Connect(params, info);
}

// ---------------------------------------------------------------------------------------------
// Sessions and handles

TSession::TSession(std::string name) : name_(std::move(name)) {}

// Drops every handle entry of this session, which releases the table's share of those connections.
TSession::~TSession() {
    auto& t = handles();
    std::lock_guard lock(t.m);
    std::erase_if(t.entries, [this](const auto& e) { return e.second.session == this; });
}

TSession& Session() {
    // The default session is allocated and never deleted, like the tables above, so it outlives
    // static destructors.
    static TSession& s = *new TSession("Default");
    return s;
}

TDatabase* TSession::FindDatabase(const std::string& name) const {
    // Unnamed databases never match; the given name is trimmed and compared without regard to
    // case.
    for (TDatabase* d : databases_)
        if (!d->DatabaseName().empty() && sql::IEquals(d->DatabaseName(), rtl::Trim(name))) return d;
    return nullptr;
}

TDatabase& TSession::DatabaseByName(const std::string& name) const {
    if (TDatabase* d = FindDatabase(name)) return *d;
    throw EDatabaseError("Unknown database: " + name);
}

void TSession::add(TDatabase* d) { databases_.push_back(d); }
void TSession::remove(TDatabase* d) { std::erase(databases_, d); }

TDBHandle TSession::AddConnection(std::shared_ptr<Connection> c) {
    auto& t = handles();
    std::lock_guard lock(t.m);
    TDBHandle h = t.next;
    while (h == 0 || t.entries.count(h)) ++h;
    t.next = h + 1;
    t.entries[h] = HandleEntry{this, std::move(c)};
    return h;
}

std::shared_ptr<Connection> TSession::ConnectionOf(TDBHandle h) const {
    auto& t = handles();
    std::lock_guard lock(t.m);
    auto it = t.entries.find(h);
    // A handle of another session reads as missing.
    if (it == t.entries.end() || it->second.session != this) return nullptr;
    return it->second.connection;
}

void TSession::RemoveConnection(TDBHandle h) {
    auto& t = handles();
    std::lock_guard lock(t.m);
    auto it = t.entries.find(h);
    if (it != t.entries.end() && it->second.session == this) t.entries.erase(it);
}

// Uses the default session; the handle stays in the table until CloseConnection or that session's
// destruction.
TDBHandle OpenConnection(const rtl::TStringList& params, const std::string& driverName) {
    return Session().AddConnection(ConnectWith(driverName, params));
}

void CloseConnection(TDBHandle handle) { Session().RemoveConnection(handle); }

// Unlike TSession::ConnectionOf, this finds a handle of any session.
std::shared_ptr<Connection> ConnectionFromHandle(TDBHandle handle) {
    auto& t = handles();
    std::lock_guard lock(t.m);
    auto it = t.entries.find(handle);
    return it == t.entries.end() ? nullptr : it->second.connection;
}

// ---------------------------------------------------------------------------------------------
// TDatabase

namespace {
const char* kOpenDatabase = "Cannot perform this operation on an open database";
}

// The database registers with its session here and unregisters in the destructor, so the session
// lists only live databases.
TDatabase::TDatabase(TSession& session) : session_(session) { session_.add(this); }

TDatabase::~TDatabase() {
    // Close may run the disconnect handlers, which can throw, and the exception must not escape a
    // destructor.
    try {
        Close();
    } catch (...) {
    }
    for (TQuery* q : datasets_) q->Close();
    session_.remove(this);
}

void TDatabase::SetDatabaseName(const std::string& name) {
    // An open database cannot be renamed, and neither can it take a name that another database of
    // the session already uses.
    if (Connected()) throw EDatabaseError(kOpenDatabase);
    if (TDatabase* other = session_.FindDatabase(name); other && other != this)
        throw EDatabaseError("Duplicate database name '" + name + "'");
    databaseName_ = name;
}

void TDatabase::SetDriverName(const std::string& name) {
    if (Connected()) throw EDatabaseError(kOpenDatabase);
    driverName_ = name;
}

void TDatabase::Open() {
    if (Connected()) return;
    if (BeforeConnect) BeforeConnect(*this);
    // The connection is stored before AfterConnect so the handler can use it. If the handler
    // throws, the queries opened meanwhile are closed and the handle is removed, leaving the
    // database disconnected before the exception goes on.
    auto c = ConnectWith(driverName_, params_);
    connection_ = c;
    handle_ = session_.AddConnection(c);
    // owned_ marks a handle this database created, which Close removes from the table; adopted
    // handles are left in place.
    owned_ = true;
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            CloseDataSets();
            session_.RemoveConnection(handle_);
            connection_.reset();
            handle_ = 0;
            owned_ = false;
            throw;
        }
    }
}

void TDatabase::Close() {
    if (!Connected()) return;
    if (BeforeDisconnect) BeforeDisconnect(*this);
    // Queries are closed before the connection is dropped.
    CloseDataSets();
    if (owned_) session_.RemoveConnection(handle_);
    connection_.reset();
    handle_ = 0;
    owned_ = false;
    if (AfterDisconnect) AfterDisconnect(*this);
}

void TDatabase::CloseDataSets() {
    // The loop runs over a copy because each TQuery::Close unregisters that query from datasets_.
    auto copy = datasets_;
    for (TQuery* q : copy) q->Close();
}

void TDatabase::SetHandle(TDBHandle handle) {
    // Setting the same nonzero handle again does nothing, and an owned open connection must be
    // closed first. Handle 0 detaches. Any other handle must belong to this session: its queries
    // are closed, and the connection is shared without ownership, so Close leaves the table entry
    // in place.
    if (handle == handle_ && handle != 0) return;
    if (Connected() && owned_) throw EDatabaseError(kOpenDatabase);
    if (handle == 0) {
        CloseDataSets();
        connection_.reset();
        handle_ = 0;
        return;
    }
    auto c = session_.ConnectionOf(handle);
    if (!c) throw EDatabaseError("Invalid database handle");
    CloseDataSets();
    connection_ = std::move(c);
    handle_ = handle;
    owned_ = false;
}

std::shared_ptr<Connection> TDatabase::EnsureConnection() {
    // Connects on demand, so StartTransaction and Execute connect implicitly, while Commit and
    // Rollback require an existing connection.
    if (!connection_) Open();
    return connection_;
}

void TDatabase::StartTransaction() { EnsureConnection()->StartTransaction(); }
void TDatabase::Commit() {
    if (!connection_) throw EDatabaseError("Database not connected");
    connection_->Commit();
}
void TDatabase::Rollback() {
    if (!connection_) throw EDatabaseError("Database not connected");
    connection_->Rollback();
}
bool TDatabase::InTransaction() const { return connection_ && connection_->InTransaction(); }

int64_t TDatabase::Execute(const std::string& sqlText, const TParams* params) {
    // Every parameter is passed, bound or not, unlike TQuery::boundParams. n starts at 0 and holds
    // whatever the connection writes through the pointer.
    std::vector<StatementParam> ps;
    if (params)
        for (int i = 0; i < params->Count(); ++i)
            ps.push_back(StatementParam{(*params)[i].Name(), (*params)[i].DataType(), (*params)[i].Value()});
    int64_t n = 0;
    EnsureConnection()->Execute(sqlText, ps, &n);
    return n;
}

void TDatabase::RegisterDataSet(TQuery* q) {
    // Duplicates are skipped, so a query registered again by DoOpen is listed once.
    if (std::find(datasets_.begin(), datasets_.end(), q) == datasets_.end()) datasets_.push_back(q);
}
void TDatabase::UnregisterDataSet(TQuery* q) { std::erase(datasets_, q); }

// ---------------------------------------------------------------------------------------------
// TSQLLines

void TSQLLines::changed() {
    // While updating_ is positive, changes only set pending_, and EndUpdate later reports them as
    // one change.
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    if (onChange_) onChange_();
}

void TSQLLines::EndUpdate() {
    // Only the outermost EndUpdate reports, and only if something changed; calls made while the
    // count is 0 are ignored.
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        changed();
    }
}

void TSQLLines::Set(int i, const std::string& s) {
    // Each editing method forwards to the string list and then reports the change, which for a
    // TQuery closes it and rebuilds its parameters.
    lines_[i] = s;
    changed();
}
int TSQLLines::Add(const std::string& s) {
    int r = lines_.Add(s);
    changed();
    return r;
}
void TSQLLines::Insert(int index, const std::string& s) {
    lines_.Insert(index, s);
    changed();
}
void TSQLLines::Delete(int index) {
    lines_.Delete(index);
    changed();
}
void TSQLLines::Clear() {
    lines_.Clear();
    changed();
}
void TSQLLines::Assign(const rtl::TStringList& other) {
    lines_.Assign(other);
    changed();
}
void TSQLLines::AddStrings(const rtl::TStringList& other) {
    lines_.AddStrings(other);
    changed();
}
void TSQLLines::SetText(const std::string& text) {
    lines_.SetText(text);
    changed();
}

// ---------------------------------------------------------------------------------------------
// TQuery

std::vector<std::string> ParseParamNames(const std::string& sqlText) {
    // Collects parameter tokens in order of first appearance, one entry per name without regard to
    // case: ":a ... :B ... :A" yields a and B. Tokenize may throw, and sqlChanged catches that.
    std::vector<std::string> names;
    for (const auto& t : sql::Tokenize(sqlText)) {
        if (t.kind != sql::Tok::Param) continue;
        bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sql::IEquals(n, t.text); });
        if (!seen) names.push_back(t.text);
    }
    return names;
}

// The SQL lines call sqlChanged on every change they report.
TQuery::TQuery(TSession& session) : session_(session), sql_([this] { sqlChanged(); }) {}

TQuery::~TQuery() {
    try {
        Close();
    } catch (...) {
    }
    // If a registration is still in place after Close, it is removed here.
    if (registeredWith_) registeredWith_->UnregisterDataSet(this);
}

void TQuery::SetDatabaseName(const std::string& name) {
    // The query is closed first, so an open result is never tied to a database it no longer names.
    Close();
    databaseName_ = name;
}

TDatabase& TQuery::Database() const { return session_.DatabaseByName(databaseName_); }

void TQuery::SetParamCheck(bool v) {
    paramCheck_ = v;
    sqlChanged();
}

void TQuery::sqlChanged() {
    // Any change closes the query and rebuilds params_ from the text. Each name found gets a new
    // ftUnknown parameter, but a name that existed before gets a full copy of its old parameter.
    // Example: the text ":id" with id set to 7, changed to ":id and :name", keeps id = 7 and adds
    // an unbound name.
    Close();
    prepared_ = false;
    // The copy is taken before Clear so that old values can be carried over.
    TParams old = params_;
    params_.Clear();
    if (!paramCheck_) return;
    std::vector<std::string> names;
    try {
        names = ParseParamNames(sql_.Text());
    } catch (const rtl::Exception&) {
        return; // an unfinished text (quote still open while lines are added) has no parameters yet
    }
    for (const auto& n : names) {
        TParam& p = params_.CreateParam(TFieldType::ftUnknown, n, TParamType::ptInput);
        if (const TParam* o = old.FindParam(n)) p = TParam(*o);
    }
}

std::vector<StatementParam> TQuery::boundParams() const {
    std::vector<StatementParam> ps;
    for (int i = 0; i < params_.Count(); ++i) {
        const TParam& p = params_[i];
        // A parameter passes if it has a value or at least a type, so a typed but unset parameter
        // is sent with its Null value.
        if (!p.Bound() && p.DataType() == TFieldType::ftUnknown)
            throw EDatabaseError("No value for parameter '" + p.Name() + "'");
        ps.push_back(StatementParam{p.Name(), p.DataType(), p.Value()});
    }
    return ps;
}

void TQuery::DoOpen(std::vector<ColumnDef>& columns, std::vector<std::vector<rtl::Variant>>& rows) {
    TDatabase& d = Database();
    auto conn = d.EnsureConnection();
    auto cursor = conn->Execute(sql_.Text(), boundParams(), nullptr);
    if (!cursor) Error("Error creating cursor handle");
    // Each fetch fills the newest row; the loop leaves one unused row at the end, which pop_back
    // removes.
    rows.emplace_back();
    while (cursor->Fetch(rows.back())) rows.emplace_back();
    rows.pop_back();
    // after the fetch: a column without a declared type takes the type of its first value
    for (const auto& c : cursor->Columns()) columns.push_back(ColumnDef{c.name, c.type, c.size});
    // Registration comes only after a successful fetch, so a failed open leaves the database's
    // list unchanged.
    registeredWith_ = &d;
    d.RegisterDataSet(this);
}

void TQuery::DoClose() {
    // Clearing registeredWith_ lets the destructor skip unregistering.
    if (registeredWith_) {
        registeredWith_->UnregisterDataSet(this);
        registeredWith_ = nullptr;
    }
}

void TQuery::ExecSQL() {
    // Any open result is closed first; only the affected-row count is kept.
    Close();
    TDatabase& d = Database();
    auto conn = d.EnsureConnection();
    int64_t n = 0;
    conn->Execute(sql_.Text(), boundParams(), &n);
    rowsAffected_ = n;
}

} // namespace db
