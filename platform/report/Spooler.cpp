#include "platform/report/Spooler.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <cups/cups.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace rpt {

std::string RefusalText(TPrintRefusal why, const std::string& printer) {
    struct Text {
        TPrintRefusal why;
        const char* text;
        const char* unnamed; // when no printer was asked for (nullptr: the reason always has one)
    };
    static const Text kTexts[] = {
        {TPrintRefusal::NotAccepting, "A impressora \"%s\" não está aceitando trabalhos de impressão. Nada foi impresso.",
         nullptr},
        {TPrintRefusal::Missing,
         "A impressora \"%s\" não existe no sistema de impressão (foi removida ou não está instalada). Nada foi "
         "impresso.",
         nullptr},
        {TPrintRefusal::NoService,
         "O serviço de impressão não respondeu; o relatório não foi enviado à impressora \"%s\".",
         "O serviço de impressão não respondeu; o relatório não foi impresso."},
        {TPrintRefusal::NoDefault, nullptr,
         "Nenhuma impressora foi indicada e o sistema de impressão não tem uma impressora padrão. Nada foi "
         "impresso."},
        {TPrintRefusal::JobRefused,
         "O serviço de impressão recusou o trabalho enviado à impressora \"%s\". Nada foi impresso.", nullptr},
        {TPrintRefusal::JobStopped,
         "O serviço de impressão interrompeu o trabalho enviado à impressora \"%s\"; a impressão não foi "
         "concluída.",
         nullptr},
    };
    const Text* text = &kTexts[4];
    for (const Text& t : kTexts)
        if (t.why == why) text = &t;
    if ((printer.empty() && text->unnamed) || !text->text) return text->unnamed;
    return rtl::Format(text->text, {printer});
}

namespace {

// The refusal the spooler's last answer on this thread stands for; an answer that does not say
// (the library's own failure to find the queue, for one) is read from the queue's state.
TPrintRefusal LastRefusal(http_t* http, const std::string& printer) {
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return TPrintRefusal::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND: return TPrintRefusal::Missing;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return TPrintRefusal::NoService;
    default: break;
    }
    if (!http) return TPrintRefusal::JobRefused;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-is-accepting-jobs");
    ipp_t* response = cupsDoRequest(http, request, "/");
    const ipp_status_t status = cupsLastError();
    ipp_attribute_t* accepting = response ? ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)
                                          : nullptr;
    const bool refuses = accepting && !ippGetBoolean(accepting, 0);
    ippDelete(response);
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return TPrintRefusal::Missing;
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return TPrintRefusal::NoService;
    return refuses ? TPrintRefusal::NotAccepting : TPrintRefusal::JobRefused;
}

// The spooler named by the settings of the process (CUPS_SERVER, client.conf), reached anew for each
// job so that no connection outlives it.
http_t* Connect() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

// A printer's name as lp takes it from a default: the part before the instance ("name/instance").
std::string WithoutInstance(std::string name) {
    name = rtl::Trim(name);
    const size_t slash = name.find('/');
    return slash == std::string::npos ? name : name.substr(0, slash);
}

// The printer the first "Default" line of an lpoptions file names ("Default name[/instance] options");
// "" when the file names none, is not there or cannot be read (the print library passes over it too).
std::string LpoptionsDefault(const std::string& path) {
    constexpr size_t kLimit = size_t{1} << 20;
    rtl::TStringList lines;
    try {
        lines.SetText(rtl::ReadRegularFileBytes(path, kLimit));
    } catch (const rtl::Exception&) {
        return {};
    }
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = rtl::Trim(lines[i]);
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string::npos || !rtl::SameText(line.substr(0, blank), "Default")) continue;
        const std::string value = rtl::Trim(line.substr(blank));
        return WithoutInstance(value.substr(0, value.find_first_of(" \t")));
    }
    return {};
}

// The user's home folder as the print library finds it: HOME, else the user's entry.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::string DefaultPrinter() {
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value || (std::string_view(variable) == "PRINTER" && std::string_view(value) == "lp"))
            continue;
        if (std::string name = WithoutInstance(value); !name.empty()) return name;
    }
    // The user's lpoptions before the spooler's.
    const std::string home = HomeFolder();
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    const std::string files[] = {home.empty() ? std::string() : home + "/.cups/lpoptions",
                                 std::string(serverRoot && *serverRoot ? serverRoot : "/etc/cups") + "/lpoptions"};
    for (const std::string& file : files)
        if (std::string name = file.empty() ? std::string() : LpoptionsDefault(file); !name.empty()) return name;
    http_t* http = Connect();
    if (!http) return {};
    // Nothing above names one (the library reads the same variables first): the spooler's own default.
    const char* name = cupsGetDefault2(http);
    std::string found = name ? name : "";
    httpClose(http);
    return found;
}

std::string AskedPrinter(const std::string& reportPrinter) {
    return reportPrinter.empty() ? DefaultPrinter() : reportPrinter;
}

bool SpoolerAnswers() {
    http_t* http = Connect();
    if (http) httpClose(http);
    return http != nullptr;
}

struct TPrintJob::Connection {
    http_t* http = nullptr;
    ~Connection() {
        if (http) httpClose(http);
    }
};

TPrintJob::TPrintJob(std::string printer, std::string title, TJobOptions options)
    : printer_(std::move(printer)), title_(std::move(title)), options_(std::move(options)),
      pieces_([this](const char* data, size_t size) {
          return cupsWriteRequestData(http_->http, data, size) == HTTP_STATUS_CONTINUE ? 0 : -1;
      }) {}

TPrintJob::~TPrintJob() {
    if (job_ > 0 && !done_) Cancel();
}

bool TPrintJob::open(OpenMode mode) {
    http_ = std::make_unique<Connection>();
    http_->http = Connect();
    if (!http_->http) throw EPrintRefused(TPrintRefusal::NoService, printer_);

    cups_option_t* options = nullptr;
    int count = 0;
    if (options_.Copies > 1) {
        count = cupsAddOption("copies", std::to_string(options_.Copies).c_str(), count, &options);
        count = cupsAddOption("multiple-document-handling",
                              options_.Collate ? "separate-documents-collated-copies"
                                               : "separate-documents-uncollated-copies",
                              count, &options);
    }
    if (!options_.Sides.empty()) count = cupsAddOption("sides", options_.Sides.c_str(), count, &options);
    if (!options_.ColorMode.empty())
        count = cupsAddOption("print-color-mode", options_.ColorMode.c_str(), count, &options);
    for (const auto& [name, value] : options_.Extra)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    job_ = cupsCreateJob(http_->http, printer_.c_str(), title_.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job_ <= 0) {
        job_ = 0;
        throw EPrintRefused(LastRefusal(http_->http, printer_), printer_);
    }
    if (cupsStartDocument(http_->http, printer_.c_str(), job_, title_.c_str(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        const TPrintRefusal why = LastRefusal(http_->http, printer_);
        Cancel();
        throw EPrintRefused(why, printer_);
    }
    return QIODevice::open(mode);
}

qint64 TPrintJob::writeData(const char* data, qint64 size) {
    if (job_ <= 0) return -1;
    return pieces_.Write(data, static_cast<size_t>(size)) ? size : -1;
}

int TPrintJob::Finish() {
    if (job_ <= 0) throw EPrintRefused(TPrintRefusal::JobRefused, printer_);
    const bool sent = pieces_.Flush();
    // The document is ended in every case: the spooler's answer tells why a write was refused.
    const ipp_status_t status = cupsFinishDocument(http_->http, printer_.c_str());
    if (!sent || status > IPP_STATUS_OK_CONFLICTING) {
        const TPrintRefusal why = LastRefusal(http_->http, printer_);
        Cancel();
        throw EPrintRefused(why, printer_);
    }
    done_ = true;
    // A job the spooler took and stopped at once (a filter that failed, a printer that went away).
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", job_);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    if (ipp_t* response = cupsDoRequest(http_->http, request, "/")) {
        ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        const int value = state ? ippGetInteger(state, 0) : 0;
        ippDelete(response);
        if (value == IPP_JSTATE_CANCELED || value == IPP_JSTATE_ABORTED)
            throw EPrintRefused(TPrintRefusal::JobStopped, printer_);
    }
    return job_;
}

void TPrintJob::Cancel() noexcept {
    if (job_ > 0 && !done_) {
        // A document half sent holds the connection: it is dropped, and the job cancelled on a new one.
        http_.reset();
        if (http_t* http = Connect()) {
            cupsCancelJob2(http, printer_.c_str(), job_, 0);
            httpClose(http);
        }
    }
    done_ = true;
}

} // namespace rpt
