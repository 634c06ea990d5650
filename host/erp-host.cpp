// erp-host: the ERP's host application as the module sees it. Opens the stand-in ERP database
// (creating the demo database on first use), leaves the session rows, loads the module, hands it
// the connection with DBSync, shows the report, calls LibExit and unloads the module.
#include "host/HostSession.h"

#include "platform/rtl/Exceptions.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Usage() {
    std::puts(
        "usage: erp-host [options]\n"
        "  --db FOLDER        stand-in ERP database folder (default demo-db; created on first use)\n"
        "  --orders N         purchase orders of a new demo database (default 2000)\n"
        "  --language N       1 Portuguese, 2 Spanish, 3 English (default 1)\n"
        "  --company N        company of the session (default 1)\n"
        "  --user NAME        database login (default ZEPRA)\n"
        "  --module PATH      the module image (default: beside erp-host)\n"
        "  --sync-only        load, synchronise and release the module without showing the report");
}

} // namespace

int main(int argc, char** argv) {
    host::HostOptions o;
    bool syncOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "erp-host: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&]() {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end) {
                std::fprintf(stderr, "erp-host: %s expects a number, not '%s'\n", a.c_str(), v.c_str());
                std::exit(2);
            }
            return static_cast<int>(n);
        };
        if (a == "--db") o.dbFolder = value();
        else if (a == "--orders") o.orders = number();
        else if (a == "--language") o.language = number();
        else if (a == "--company") o.company = number();
        else if (a == "--user") o.user = value();
        else if (a == "--module") o.modulePath = value();
        else if (a == "--sync-only") syncOnly = true;
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "erp-host: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (o.modulePath.empty()) o.modulePath = host::DefaultModulePath();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    try {
        if (host::EnsureDemoDatabase(o)) std::printf("demo database created in %s\n", o.dbFolder.c_str());
        host::HostConnection connection(o);
        connection.WriteSessionRows(o);
        {
            host::ModuleImage module(o.modulePath);
            module.DBSync(connection.Handle());
            std::printf("module synchronised; session rows left: %d\n", connection.PendingSessionRows());
            if (!syncOnly && !module.ShowReport(true)) std::printf("the module has no report export yet\n");
            module.LibExit();
            module.Unload();
        }
        std::printf("module released\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erp-host: %s\n", e.what());
        return 1;
    }
    return 0;
}
