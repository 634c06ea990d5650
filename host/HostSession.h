#pragma once
// What the host does around the module: the stand-in ERP database, its own connection, the session
// rows it leaves for the module, and loading and unloading the module image.
#include "platform/db/DBTables.h"
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct HostOptions {
    std::string dbFolder = "demo-db";  // the stand-in's folder; created with demo data on first use
    int orders = 2000;                 // demo size when the folder is created
    int language = 1;                  // LANGUAGE row
    int company = 1;                   // DEFAULT COMPANY row and the host session's current company
    std::string user = "ZEPRA";        // the database login
    std::string modulePath;            // M71238_KP55190.so
};

// Creates the demo database when the folder holds none; returns true when it was created. A folder
// that holds part of one (files missing, or a creation that never came to its end) is told as
// incomplete (EInOutError) and left as it is.
bool EnsureDemoDatabase(const HostOptions& o);

// The host's own connection on the stand-in: opened on the engine's default session, its company
// made current, its "*BDE*" rows written. Closed when the object goes.
class HostConnection {
public:
    explicit HostConnection(const HostOptions& o);
    ~HostConnection();
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    db::TDBHandle Handle() const { return handle_; }
    // Writes the "*BDE*" rows: the connection keys, DEFAULT COMPANY and LANGUAGE.
    void WriteSessionRows(const HostOptions& o);
    // "*BDE*" rows still in the session table.
    int PendingSessionRows();
    db::TDatabase& Database() { return database_; }

    // The report's totals straight from the tables (a plain SQLite query of its own, not the
    // report's statement): rows, head count and value of the period, its last day included.
    struct Totals {
        int rows = 0;
        double heads = 0, value = 0;
    };
    Totals ReportTotals(rtl::TDateTime from, rtl::TDateTime to, int company, int rancher);

    // The same totals counted on a thread of their own while the caller goes on (the report run
    // beside them): the plain connection is opened here, on the caller's thread, and closed when
    // the object goes, after the count has ended. Get waits for the totals (once) and throws what
    // the count threw.
    class PendingTotals {
    public:
        PendingTotals(std::shared_ptr<void> connection, std::future<Totals> totals)
            : connection_(std::move(connection)), totals_(std::move(totals)) {}
        Totals Get() { return totals_.get(); }

    private:
        std::shared_ptr<void> connection_; // declared first: closed after the count's thread is done
        std::future<Totals> totals_;
    };
    PendingTotals CountReportTotals(rtl::TDateTime from, rtl::TDateTime to, int company, int rancher);

private:
    db::AliasInfo alias_;
    std::string user_;
    db::TDBHandle handle_ = 0;
    db::TDatabase database_;
};

// The module image, loaded with dlopen and unloaded with dlclose.
class ModuleImage {
public:
    explicit ModuleImage(const std::string& path);
    ~ModuleImage();
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;

    void DBSync(db::TDBHandle handle);
    // False when the image has no report export.
    bool ShowReport(bool modal);
    void LibExit();
    // Unloads now (the destructor does it otherwise); calls LibExit first when it was not called.
    void Unload();
    // Unloads without LibExit, as a faulty host would (the module then reports it).
    void UnloadUnreleased();

private:
    void* lib_ = nullptr;
    bool exited_ = false;
    void* sym(const char* name, bool required);
};

// The module path next to the host executable, else the build tree's.
std::string DefaultModulePath();

} // namespace host
