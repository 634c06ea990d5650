// erp-host: the ERP's host application as the module sees it. Opens the stand-in ERP database
// (creating the demo database on first use), leaves the session rows, loads the module, hands it
// the connection with DBSync, shows the report, calls LibExit and unloads the module.
//
// Interactive (a display and no --action): the report window is shown modally, as the ERP shows it;
// without a display to show it on the host refuses to start so.
// Non-interactive (--action, --demo, --sync-only): nothing is shown to anyone; the report window is
// drawn into memory (a Qt platform that draws into memory, whatever the platform variables name),
// modeless, and driven through its controls; see ReportDriver.h.
#include "forms/ExportFileName.h"
#include "host/HostSession.h"
#include "host/QtPlatform.h"
#include "host/ReportDriver.h"

#include "platform/rtl/ExceptionText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/SystemCause.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

void Usage() {
    std::puts(
        "usage: erp-host [options]\n"
        "  --db FOLDER        stand-in ERP database folder (default demo-db; created on first use)\n"
        "  --orders N         purchase orders of a new demo database, 0 to 1000000 (default 2000)\n"
        "  --language N       1 Portuguese, 2 Spanish, 3 English (default 1)\n"
        "  --company N        company of the session and of the report (default 1; one the user may choose)\n"
        "  --user NAME        database login (default ZEPRA)\n"
        "  --module PATH      the module image (default: beside erp-host)\n"
        "  --sync-only        load, synchronise and release the module without showing the report\n"
        "  --resync           unattended: synchronise once more after the report window opens\n"
        "  --from DATE --to DATE   the period, dd/mm/yyyy (default 01/01/2024 to 31/03/2024)\n"
        "  --rancher N        one rancher (default 0: all)\n"
        "  --action A         visualiza, imprime or exportar: run the report without a user (without a\n"
        "                     display the report window can only be run so)\n"
        "  --format F --out FILE   exportar: xlsx or pdf, and the file (the module gives it the format's\n"
        "                     extension; the files written are told); imprime: print into this PDF file\n"
        "                     instead of a printer\n"
        "  --png PREFIX       visualiza: save the preview's first page as PREFIX-1.png\n"
        "  --demo DIR         the whole road without a user: PDF, xlsx and the preview's first page in DIR");
}

// The folder was made before the run.
std::vector<host::ReportRun> DemoRuns(const host::ReportRun& base, const std::string& dir) {
    auto abs = [&](const char* name) { return std::filesystem::absolute(std::filesystem::path(dir) / name).string(); };
    host::ReportRun pdf = base, xlsx = base, view = base;
    pdf.action = xlsx.action = "exportar";
    pdf.format = "pdf";
    pdf.output = abs("ABT027.pdf");
    xlsx.format = "xlsx";
    xlsx.output = abs("ABT027.xlsx");
    view.action = "visualiza";
    view.pngPrefix = abs("ABT027-preview");
    return {pdf, xlsx, view};
}

// What a file looked like before a run: a run has written it only when it is there, not empty,
// and not the same file as before (an export replaces its target by a new one).
struct FileState {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
};
FileState StateOf(const std::string& path) {
    struct stat st {};
    FileState f;
    if (::stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.mtime = st.st_mtim;
    return f;
}
bool WrittenSince(const std::string& path, const FileState& before) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    if (!before.exists) return true;
    return st.st_dev != before.dev || st.st_ino != before.ino || st.st_mtim.tv_sec != before.mtime.tv_sec ||
           st.st_mtim.tv_nsec != before.mtime.tv_nsec;
}

// The one file a run owes and its state before the run: the file the export dialog writes for the
// name and format asked (the name with the format's extension), the file printed into, the preview's
// picture. Nothing else beside it (a log the run's output is redirected into) is the run's file.
struct Planned {
    std::string path;
    FileState before;
};
Planned Plan(const std::string& path) { return {path, StateOf(path)}; }

// One action on the report window; false when the module refused it or a file it owes was not
// written, whatever the module's box said on the way. company: the company the report ran for.
bool RunOnce(const host::ReportRun& r, int& company) {
    std::vector<Planned> planned;
    // Printing without a file goes to a printer; every other action owes its files, an export always.
    if (!r.output.empty())
        planned.push_back(Plan(r.action == "exportar" ? forms::ArquivoComExtensao(r.output, r.format) : r.output));
    if (!r.pngPrefix.empty()) planned.push_back(Plan(r.pngPrefix + "-1.png"));
    const bool unnamedExport = r.action == "exportar" && r.output.empty();

    host::ReportOutcome out = host::DriveReport(r);
    company = out.company;
    bool ok = true;
    for (const std::string& m : out.refusals) {
        std::fprintf(stderr, "erp-host: %s: %s\n", r.action.c_str(), m.c_str());
        ok = false;
    }
    // The module's last word explains a file not written (an export's box, for one), unless it was
    // a refusal, told above.
    const bool told = !out.refusals.empty();
    const std::string why = !told && !out.messages.empty() ? ": " + out.messages.back() : std::string();
    for (const Planned& p : planned) {
        if (WrittenSince(p.path, p.before)) {
            std::printf("written: %s\n", p.path.c_str());
            continue;
        }
        std::printf("NOT written: %s\n", p.path.c_str());
        ok = false;
        if (!told) std::fprintf(stderr, "erp-host: %s: %s not written%s\n", r.action.c_str(), p.path.c_str(), why.c_str());
    }
    if (unnamedExport) {
        std::printf("NOT written: no file was named\n");
        ok = false;
        if (!told) std::fprintf(stderr, "erp-host: exportar: no file written%s (name it with --out FILE)\n", why.c_str());
    }
    return ok;
}

// A number option's value within its range; a usage error (status 2) otherwise. A number is written
// in decimal digits (a minus sign before them is read, to be told out of range): no other base, no
// blanks. Digits beyond what a number holds are out of range too, not a text that is no number.
int NumberOption(const std::string& option, const std::string& value, int low, int high) {
    int n = 0;
    const size_t sign = value.rfind('-', 0) == 0 ? 1 : 0;
    const bool decimal =
        value.size() > sign && value.find_first_not_of("0123456789", sign) == std::string::npos;
    if (!decimal) {
        std::fprintf(stderr, "erp-host: %s expects a number (decimal digits), not '%s'\n", option.c_str(),
                     value.c_str());
        std::exit(2);
    }
    if (!rtl::TryStrToInt(value, n) || n < low || n > high) {
        std::fprintf(stderr, "erp-host: %s must be from %d to %d, not %s\n", option.c_str(), low, high,
                     value.c_str());
        std::exit(2);
    }
    return n;
}

// A date as the host takes it (what the module's date reading accepts: "1/1/2024", "01/01/24"),
// rewritten the way a user types it into the window's date field: two-digit day and month and a
// four-digit year. False when it is no date.
bool DateAsTyped(std::string& text, rtl::TDateTime& date) {
    if (!rtl::TryStrToDate(text, date)) return false;
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(date, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    text = buf;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    host::HostOptions o;
    host::ReportRun run;
    run.from = "01/01/2024";
    run.to = "31/03/2024";
    std::string demoDir;
    bool demo = false, syncOnly = false, resync = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "erp-host: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        constexpr int kMost = std::numeric_limits<int>::max();
        auto number = [&](int low, int high) { return NumberOption(a, value(), low, high); };
        if (a == "--db") o.dbFolder = value();
        else if (a == "--orders") o.orders = number(0, 1000000);
        else if (a == "--language") o.language = number(1, 3);
        else if (a == "--company") o.company = number(0, kMost);
        else if (a == "--user") o.user = value();
        else if (a == "--module") o.modulePath = value();
        else if (a == "--sync-only") syncOnly = true;
        else if (a == "--resync") resync = true;
        else if (a == "--from") run.from = value();
        else if (a == "--to") run.to = value();
        else if (a == "--rancher") run.rancher = number(0, kMost);
        else if (a == "--action") run.action = value();
        else if (a == "--format") run.format = value();
        else if (a == "--out") run.output = value();
        else if (a == "--png") run.pngPrefix = value();
        else if (a == "--demo") {
            demoDir = value();
            demo = true;
        }
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "erp-host: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    // Names as typed: UTF-8 text, as the window and the module hold them (another byte would be read
    // as some other character, and a file of another name written), and a folder named where one is
    // asked for.
    const std::pair<const char*, const std::string*> names[] = {
        {"--out", &run.output}, {"--db", &o.dbFolder}, {"--demo", &demoDir}};
    for (const auto& [option, name] : names)
        if (!rtl::IsValidUtf8(*name)) {
            std::fprintf(stderr, "erp-host: %s takes a name in UTF-8 text; the one given holds other bytes\n",
                         option);
            return 2;
        }
    if (o.dbFolder.empty() || (demo && demoDir.empty())) {
        std::fprintf(stderr, "erp-host: %s needs a folder, not an empty name\n", o.dbFolder.empty() ? "--db" : "--demo");
        return 2;
    }
    rtl::TDateTime from = 0, to = 0;
    if (!DateAsTyped(run.from, from) || !DateAsTyped(run.to, to)) {
        std::fprintf(stderr, "erp-host: the period must be given as dd/mm/yyyy\n");
        return 2;
    }
    for (char& c : run.format)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (run.action == "exportar" && run.format != "xlsx" && run.format != "pdf") {
        std::fprintf(stderr, "erp-host: --format must be xlsx or pdf, not '%s'\n", run.format.c_str());
        return 2;
    }
    if (!run.action.empty() && run.action != "visualiza" && run.action != "imprime" && run.action != "exportar") {
        std::fprintf(stderr, "erp-host: unknown action '%s'\n", run.action.c_str());
        return 2;
    }
    if (!run.output.empty()) run.output = std::filesystem::absolute(run.output).string();
    if (!run.pngPrefix.empty()) run.pngPrefix = std::filesystem::absolute(run.pngPrefix).string();
    run.company = o.company;
    if (o.modulePath.empty()) o.modulePath = host::DefaultModulePath();
    if (demo) {
        std::error_code ec;
        if (std::filesystem::exists(demoDir, ec) && !std::filesystem::is_directory(demoDir, ec)) {
            std::fprintf(stderr, "erp-host: --demo needs a folder, and '%s' is not one\n", demoDir.c_str());
            return 2;
        }
        if (std::filesystem::create_directories(demoDir, ec), ec) {
            const std::string first = (std::filesystem::path(demoDir) / "ABT027.pdf").string();
            std::fprintf(stderr, "erp-host: --demo: %s\n", rtl::WriteCauseText(ec.value(), first, first).c_str());
            return 2;
        }
    }
    const bool unattended = !run.action.empty() || demo;
    // Only the report window shown for a user needs a screen: shown where nobody can see it, it
    // would wait for that user for ever. The platform is chosen before Qt starts one, which ends the
    // program where none it tries starts.
    const bool window = !unattended && !syncOnly;
    host::PlatformChoice choice;
    // Without the window nothing is shown to anyone: it is drawn into memory, whatever platform the
    // variables name (a desktop's platform would be asked to show windows, to focus them, for input
    // no one gives, and could hang or fail on the way).
    std::string memory, memoryWhy;
    {
        int probeArgc = 1;
        QCoreApplication probe(probeArgc, argv);
        if (window)
            choice = host::ChoosePlatform();
        else
            memory = host::MemoryPlatform(memoryWhy);
    }
    if (window && choice.screen != host::Screen::Visible) {
        const char* platforms = choice.named ? "the platforms QT_QPA_PLATFORM names"
                                             : "the platforms Qt tries where QT_QPA_PLATFORM names none";
        std::string why = choice.why;
        if (choice.screen == host::Screen::Memory)
            why += (why.empty() ? "" : "; ") + choice.entry + " draws into memory only";
        if (why.empty()) why = "none";
        std::fprintf(stderr,
                     "erp-host: there is no display to show the report window on (%s: %s): run the report "
                     "without a user with --action visualiza, imprime or exportar (or --demo DIR), or give it "
                     "a display\n",
                     platforms, why.c_str());
        return 2;
    }
    // Qt is handed the platform that starts, and so tries none before it that does not.
    std::vector<char*> qtArgs{argv[0]};
    std::string platformArg = "-platform";
    if (!window) {
        if (memory.empty()) {
            std::fprintf(stderr, "erp-host: no Qt platform that draws into memory is installed (%s)\n",
                         memoryWhy.c_str());
            return 2;
        }
        qtArgs.push_back(platformArg.data());
        qtArgs.push_back(memory.data());
    } else if (!choice.first) {
        qtArgs.push_back(platformArg.data());
        qtArgs.push_back(choice.entry.data());
    }
    int qtArgc = static_cast<int>(qtArgs.size());
    qtArgs.push_back(nullptr);

    std::setvbuf(stdout, nullptr, _IOLBF, 0); // in step with stderr when both go to one place
    QApplication app(qtArgc, qtArgs.data());
    int status = 0;
    try {
        if (host::EnsureDemoDatabase(o)) std::printf("demo database created in %s\n", o.dbFolder.c_str());
        host::HostConnection connection(o);
        connection.WriteSessionRows(o);
        host::ModuleImage module(o.modulePath);
        try {
            module.DBSync(connection.Handle());
            std::printf("module synchronised; session rows left: %d\n", connection.PendingSessionRows());
            if (unattended) {
                std::vector<host::ReportRun> runs =
                    demo ? DemoRuns(run, demoDir) : std::vector<host::ReportRun>{run};
                module.ShowReport(false);
                int company = -1;
                if (resync) {
                    // As an ERP that hands its session over again while the window is open.
                    connection.WriteSessionRows(o);
                    module.DBSync(connection.Handle());
                    std::printf("module synchronised again; session rows left: %d\n", connection.PendingSessionRows());
                }
                // The totals are counted beside the report, for the company asked; a report that
                // ran for another, or a count that could not start, has them counted after it.
                std::optional<host::HostConnection::PendingTotals> counted;
                try {
                    counted.emplace(connection.CountReportTotals(from, to, run.company, run.rancher));
                } catch (const std::exception&) {
                }
                for (const host::ReportRun& r : runs)
                    if (!RunOnce(r, company)) status = 1;
                if (status == 0) {
                    // Counted for the company the report ran for.
                    auto t = counted && company == run.company
                                 ? counted->Get()
                                 : connection.ReportTotals(from, to, company, run.rancher);
                    std::printf("report totals (company %d, %s a %s): %d rows, %s head, value %s\n", company,
                                run.from.c_str(), run.to.c_str(), t.rows, rtl::FormatFloat("#,0", t.heads).c_str(),
                                rtl::FormatFloat("#,0.00;-#,0.00", t.value).c_str());
                }
            } else if (!syncOnly) {
                module.ShowReport(true);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "erp-host: %s\n", rtl::ExceptionMessage(e).c_str());
            status = 1;
        }
        // Released in every case, before the image is unloaded.
        module.LibExit();
        module.Unload();
        std::printf("module released\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erp-host: %s\n", rtl::ExceptionMessage(e).c_str());
        return 1;
    }
    return status;
}
