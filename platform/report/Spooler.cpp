#include "platform/report/Spooler.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <cups/cups.h>

#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>

namespace rpt {

std::string RefusalText(TPrintRefusal why, const std::string& printer) {
    struct Text {
        TPrintRefusal why;
        const char* text;
        const char* unnamed; // when no printer was asked for (nullptr: the reason always has one)
        bool place = false;  // the text names where the spooler is looked for (SpoolerPlace) first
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
        {TPrintRefusal::NoSpooler,
         "Nenhum serviço de impressão atende em \"%s\"; o relatório não foi enviado à impressora \"%s\".",
         "Nenhum serviço de impressão atende em \"%s\"; o relatório não foi impresso.", true},
        {TPrintRefusal::Unresolved,
         "O nome \"%s\" do serviço de impressão não foi resolvido a tempo (o servidor de nomes não respondeu); o "
         "relatório não foi enviado à impressora \"%s\".",
         "O nome \"%s\" do serviço de impressão não foi resolvido a tempo (o servidor de nomes não respondeu); o "
         "relatório não foi impresso.",
         true},
        {TPrintRefusal::NoExchange,
         "O sistema não permitiu ao programa falar com o serviço de impressão (limite de linhas de execução ou "
         "memória esgotada); a impressão na impressora \"%s\" não foi confirmada.",
         "O sistema não permitiu ao programa falar com o serviço de impressão (limite de linhas de execução ou "
         "memória esgotada); o relatório não foi impresso."},
        {TPrintRefusal::NoDefault, nullptr,
         "Nenhuma impressora foi indicada e o sistema de impressão não tem uma impressora padrão. Nada foi "
         "impresso."},
        {TPrintRefusal::JobRefused,
         "O serviço de impressão recusou o trabalho enviado à impressora \"%s\". Nada foi impresso.", nullptr},
        {TPrintRefusal::JobStopped,
         "O serviço de impressão interrompeu o trabalho enviado à impressora \"%s\"; a impressão não foi "
         "concluída.",
         nullptr},
        {TPrintRefusal::Authentication,
         "A impressora \"%s\" pede autenticação para imprimir (usuário e senha), e ela não foi dada. Nada foi "
         "impresso.",
         "O serviço de impressão pede autenticação (usuário e senha), e ela não foi dada. Nada foi impresso."},
    };
    const Text* text = nullptr;
    for (const Text& t : kTexts)
        if (t.why == why) text = &t;
    if (!text) return RefusalText(TPrintRefusal::JobRefused, printer);
    const bool unnamed = (printer.empty() && text->unnamed) || !text->text;
    if (text->place)
        return unnamed ? rtl::Format(text->unnamed, {SpoolerPlace()})
                       : rtl::Format(text->text, {SpoolerPlace(), printer});
    if (unnamed) return text->unnamed;
    return rtl::Format(text->text, {printer});
}

std::string SpoolerPlace() {
    const std::string server = cupsServer();
    return server.empty() || server[0] == '/' ? server : server + ":" + std::to_string(ippPort());
}

TPrintRefusal RefusalOf(TSpoolerState state) {
    switch (state) {
    case TSpoolerState::Absent: return TPrintRefusal::NoSpooler;
    case TSpoolerState::Unresolved: return TPrintRefusal::Unresolved;
    case TSpoolerState::Unasked: return TPrintRefusal::NoExchange;
    default: return TPrintRefusal::NoService;
    }
}

bool HoldsPastTheBound(TSpoolerState state) {
    return state == TSpoolerState::Silent || state == TSpoolerState::Unresolved;
}

namespace {

// Whether the spooler stopped answering on this connection: a wait that ran out.
bool TimedOut(http_t* http) {
    return http && httpError(http) == ETIMEDOUT;
}

// A request about the queue `printer`, from this user.
ipp_t* QueueRequest(ipp_op_t op, const std::string& printer) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.c_str());
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// The password callback of an exchange no one answers for: the spooler's demand goes unanswered at
// once (the request is refused), never to the print library's own callback, which reads the terminal.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// An exchange with the spooler that could not be made: it neither sent its request nor read an answer.
struct ENoExchange {};

// One exchange with the spooler on a connection of ours (`exchange`: the print library's calls that
// send a request or read its answer, any of which may meet the spooler's demand for a password): what
// it returns, and the status it left (the print library's last error, kept per thread as its password
// callback is). One whose password the calling thread's callback answers runs where it is called. One
// no one answers for runs on a thread of its own whose callback answers none, as the calling thread's
// user and port, so that the module never sets the callback of a thread of the host's: the print
// library has no reading of a thread's callback to put it back by. An exchange no thread can be had for
// (the system's limit of threads, memory) is not made: ENoExchange, which the caller tells as a failure.
template <class Calls>
std::pair<std::invoke_result_t<Calls&>, ipp_status_t> Exchange(TPasswordAnswer who, Calls&& exchange) {
    if (who == TPasswordAnswer::Thread) {
        auto result = exchange();
        return {result, cupsLastError()};
    }
    std::pair<std::invoke_result_t<Calls&>, ipp_status_t> done{{}, IPP_STATUS_ERROR_INTERNAL};
    const std::string user = cupsUser();
    const int port = ippPort();
    try {
        std::thread([&] {
            cupsSetUser(user.c_str());
            ippSetPort(port);
            cupsSetPasswordCB2(NoPassword, nullptr);
            done.first = exchange();
            done.second = cupsLastError();
        }).join();
    } catch (const std::system_error&) {
        throw ENoExchange();
    } catch (const std::bad_alloc&) {
        throw ENoExchange();
    }
    return done;
}

// A request of ours and its answer (cupsDoRequest, which takes the request) as one exchange: the answer
// (nullptr when none) and the status; ENoExchange when it could not be made.
std::pair<ipp_t*, ipp_status_t> DoRequest(TPasswordAnswer who, http_t* http, ipp_t* request,
                                          const std::string& resource) {
    try {
        return Exchange(who, [&] { return cupsDoRequest(http, request, resource.c_str()); });
    } catch (const ENoExchange&) {
        ippDelete(request);
        throw;
    }
}

// The refusal the spooler's answer (its status) stands for; an answer that does not say (the library's
// own failure to find the queue, for one) is read from the queue's state.
TPrintRefusal LastRefusal(http_t* http, const std::string& printer, ipp_status_t last, TPasswordAnswer who) {
    if (TimedOut(http)) return TPrintRefusal::NoService;
    switch (last) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return TPrintRefusal::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND: return TPrintRefusal::Missing;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return TPrintRefusal::NoService;
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED: return TPrintRefusal::Authentication;
    default: break;
    }
    if (!http) return TPrintRefusal::JobRefused;
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-is-accepting-jobs");
    const auto [response, status] = DoRequest(who, http, request, "/");
    ipp_attribute_t* accepting = response ? ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)
                                          : nullptr;
    const bool refuses = accepting && !ippGetBoolean(accepting, 0);
    const bool answered = response != nullptr;
    ippDelete(response);
    if (!answered && TimedOut(http)) return TPrintRefusal::NoService;
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return TPrintRefusal::Missing;
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return TPrintRefusal::NoService;
    if (status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED)
        return TPrintRefusal::Authentication;
    return refuses ? TPrintRefusal::NotAccepting : TPrintRefusal::JobRefused;
}

// A wait on the spooler that ran out is given up (the library goes on waiting only when told to).
int GiveUp(http_t*, void*) {
    return 0;
}

// Why nothing could be connected to at an address, as connect(2) tells it within the bound: 0 when
// something listens there (or may: no answer within the bound).
int ConnectError(const http_addr_t& address) {
    const int fd = ::socket(httpAddrFamily(const_cast<http_addr_t*>(&address)), SOCK_STREAM | SOCK_CLOEXEC |
                            SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    int error = ::connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        socklen_t size = sizeof error;
        error = ::poll(&p, 1, kSpoolerWaitSeconds * 1000) == 1 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0
                    ? error
                    : 0;
    }
    ::close(fd);
    return error;
}

// Whether nothing listens where the spooler is named: every address it stands for refuses the
// connection (a closed port, a socket file with no listener) or is not there (no socket file). The
// print library's connect keeps no cause of its own (libcups 2.4.2 ends it with an error of its own
// closing), so the addresses are tried once more here.
bool NothingListens(const http_addrlist_t* addresses) {
    bool none = addresses != nullptr;
    for (const http_addrlist_t* a = addresses; a && none; a = a->next) {
        const int error = ConnectError(a->addr);
        none = error == ECONNREFUSED || error == ENOENT;
    }
    return none;
}

// How long the other address family is waited on once one has given addresses: as clients that race
// their connections do, a name server that answers one family and drops the other's query does not
// hold the answer it gave.
constexpr std::chrono::milliseconds kOtherFamilyWait{50};

// The addresses the spooler's place (cupsServer, ippPort) stands for, looked up within the bound: nullptr
// when it stands for none, `state` then telling why (Unresolved: a lookup still waiting on the name
// server at the bound; Unasked: no lookup could be started; Absent: any other, a name that does not
// exist or has no address). The print library's lookup (httpAddrGetList) waits on the resolver with no bound of its own,
// so a host's name is looked up here by the C library's lookup that can be waited on for a time
// (getaddrinfo_a), and each address found is handed to the print library written out, to make its list
// of without a lookup. The IPv6 and IPv4 addresses are asked as two requests of that one lookup: asked
// as one, the C library holds the answer of one family until the other's query gives up (5 s where the
// name server drops it, as long as the bound). What either has found by the bound is taken. A socket
// file, "localhost" and an address in brackets need no lookup: those are the print library's alone.
http_addrlist_t* SpoolerAddresses(TSpoolerState& state) {
    state = TSpoolerState::Absent;
    const std::string server = cupsServer(), port = std::to_string(ippPort());
    if (server.empty() || server[0] == '/' || server[0] == '[' || rtl::SameText(server, "localhost"))
        return httpAddrGetList(server.c_str(), AF_UNSPEC, port.c_str());
    // What the lookup reads and writes while it runs, given up to it when it outlives the bound.
    constexpr int kFamilies[] = {AF_INET6, AF_INET};
    constexpr int kCount = std::size(kFamilies);
    struct Lookup {
        std::string name, service;
        addrinfo hints[kCount]{};
        gaicb requests[kCount]{};
    };
    auto lookup = std::make_unique<Lookup>();
    lookup->name = server;
    lookup->service = port;
    gaicb* requests[kCount];
    for (int i = 0; i < kCount; ++i) {
        lookup->hints[i].ai_family = kFamilies[i];
        lookup->hints[i].ai_socktype = SOCK_STREAM;
        lookup->requests[i].ar_name = lookup->name.c_str();
        lookup->requests[i].ar_service = lookup->service.c_str();
        lookup->requests[i].ar_request = &lookup->hints[i];
        requests[i] = &lookup->requests[i];
    }
    // EAI_AGAIN: some requests could not be started (no thread for them), each told by its own error;
    // any other failure started none.
    const int started = ::getaddrinfo_a(GAI_NOWAIT, requests, kCount, nullptr);
    if (started != 0 && started != EAI_AGAIN) return nullptr;
    int errors[kCount];
    bool any = false;
    for (int i = 0; i < kCount; ++i) {
        errors[i] = ::gai_error(requests[i]);
        any = any || errors[i] == EAI_INPROGRESS || errors[i] == 0;
    }
    if (!any && started == EAI_AGAIN) {
        state = TSpoolerState::Unasked;
        return nullptr;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point until = Clock::now() + std::chrono::seconds(kSpoolerWaitSeconds);
    bool shortened = false;
    // The requests are looked at every few milliseconds, not waited on with the C library's wait
    // (gai_suspend): in glibc 2.36 a request stores its answer before it takes the lock that wait checks
    // it under, so a wait that ends as a request does (at its time, or woken by the other request) may
    // leave its notice on the stack for the request to write into later.
    constexpr std::chrono::milliseconds kLookAgain{5};
    for (;;) {
        bool pending = false, found = false;
        for (int i = 0; i < kCount; ++i) {
            errors[i] = ::gai_error(requests[i]);
            pending = pending || errors[i] == EAI_INPROGRESS;
            found = found || (errors[i] == 0 && requests[i]->ar_result);
        }
        if (!pending) break;
        if (found && !shortened) {
            until = std::min(until, Clock::now() + kOtherFamilyWait);
            shortened = true;
        }
        const Clock::duration left = until - Clock::now();
        if (left <= Clock::duration::zero()) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, kLookAgain));
    }
    // Not within the bound: a request the C library cannot take back any more writes its answer when it
    // ends, into what is left to it here. One that ended meanwhile is taken as it ended.
    bool late = false, keep = false;
    for (int i = 0; i < kCount; ++i)
        if (errors[i] == EAI_INPROGRESS) {
            const int cancelled = ::gai_cancel(requests[i]);
            keep = keep || cancelled == EAI_NOTCANCELED;
            errors[i] = cancelled == EAI_ALLDONE ? ::gai_error(requests[i]) : EAI_INPROGRESS;
            late = late || errors[i] == EAI_INPROGRESS;
        }
    http_addrlist_t* addresses = nullptr;
    http_addrlist_t** end = &addresses;
    for (int i = 0; i < kCount; ++i) {
        if (errors[i] != 0) continue;
        for (const addrinfo* a = requests[i]->ar_result; a; a = a->ai_next) {
            char address[NI_MAXHOST];
            if (::getnameinfo(a->ai_addr, a->ai_addrlen, address, sizeof address, nullptr, 0, NI_NUMERICHOST) != 0)
                continue;
            *end = httpAddrGetList(address, a->ai_family, port.c_str());
            while (*end)
                end = &(*end)->next;
        }
        ::freeaddrinfo(requests[i]->ar_result);
        requests[i]->ar_result = nullptr;
    }
    if (keep) lookup.release();
    if (!addresses && late) state = TSpoolerState::Unresolved;
    return addresses;
}

// The spooler named by the settings of the process (CUPS_SERVER, client.conf), reached anew for each
// request so that no connection outlives it; every wait on it bounded. nullptr when it cannot be
// reached; `state` (when given) tells how: none there, its name not resolved in time or not looked up
// (SpoolerAddresses), the connection left pending past the bound, or a failure of another kind.
http_t* Connect(TSpoolerState* state = nullptr) {
    TSpoolerState lookup = TSpoolerState::Absent;
    http_addrlist_t* addresses = SpoolerAddresses(lookup);
    errno = 0;
    http_t* http = addresses ? httpConnect2(cupsServer(), ippPort(), addresses, AF_UNSPEC, cupsEncryption(), 1,
                                            kSpoolerWaitSeconds * 1000, nullptr)
                             : nullptr;
    const int error = errno;
    if (state)
        *state = http                                                              ? TSpoolerState::Answers
                 : !addresses                                                      ? lookup
                 : error == ETIMEDOUT || error == EINPROGRESS || error == EAGAIN ? TSpoolerState::Silent
                 : NothingListens(addresses)                                       ? TSpoolerState::Absent
                                                                                   : TSpoolerState::Fails;
    httpAddrFreeList(addresses);
    if (http) httpSetTimeout(http, kSpoolerWaitSeconds, GiveUp, nullptr);
    return http;
}

// A bounded request with no printer to the spooler (CUPS-Get-Default, CUPS-Get-Printers), no password
// answered: its answer (nullptr when none) and the spooler's state (Unasked when the exchange could not
// be made).
ipp_t* Ask(ipp_op_t op, const char* attribute, TSpoolerState& state) {
    http_t* http = Connect(&state);
    if (!http) return nullptr;
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, attribute);
    ipp_t* response = nullptr;
    try {
        response = DoRequest(TPasswordAnswer::NoOne, http, request, "/").first;
        state = response ? TSpoolerState::Answers : TimedOut(http) ? TSpoolerState::Silent : TSpoolerState::Fails;
    } catch (const ENoExchange&) {
        state = TSpoolerState::Unasked;
    }
    httpClose(http);
    return response;
}

// Create-Job for the queue `printer` on this connection, with the options given: the job's number, 0
// when the spooler refused it (`status` tells why). Asked here, not through the print library's
// cupsCreateJob: in libcups2 2.4.2 it first looks the queue up (cupsGetNamedDest, cupsCopyDestInfo) with
// waits of its own that the connection's bound does not cover.
int CreateJob(http_t* http, TPasswordAnswer who, const std::string& printer, const std::string& title, int count,
              cups_option_t* options, ipp_status_t& status) {
    ipp_t* request = QueueRequest(IPP_OP_CREATE_JOB, printer);
    if (!title.empty()) ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    ipp_t* response = nullptr;
    std::tie(response, status) = DoRequest(who, http, request, "/printers/" + printer);
    ipp_attribute_t* id = response ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
    const int job = id ? ippGetInteger(id, 0) : 0;
    ippDelete(response);
    return job;
}

// A line of an lpoptions file: "Dest name[/instance] options" or "Default name[/instance] options".
struct TLpoptionsLine {
    bool Default = false;
    std::string Name, Instance, Options;
};

// The Dest and Default lines of an lpoptions file, in its order; none when the file is not there or
// cannot be read (the print library passes over it too). Read here, not through the print library's
// cupsGetNamedDest: with libcups2 2.4.2 (Debian 12) it falls, for a queue the spooler does not have,
// into an enumeration of every destination on connections of its own, with no bound.
std::vector<TLpoptionsLine> LpoptionsLines(const std::string& path) {
    constexpr size_t kLimit = size_t{1} << 20;
    std::vector<TLpoptionsLine> found;
    if (path.empty()) return found;
    rtl::TStringList lines;
    try {
        lines.SetText(rtl::ReadRegularFileBytes(path, kLimit));
    } catch (const rtl::Exception&) {
        return found;
    }
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = rtl::Trim(lines[i]);
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string::npos) continue;
        const std::string keyword = line.substr(0, blank);
        const bool isDefault = rtl::SameText(keyword, "Default");
        if (!isDefault && !rtl::SameText(keyword, "Dest")) continue;
        const std::string rest = rtl::Trim(line.substr(blank));
        const size_t end = rest.find_first_of(" \t");
        const std::string destination = rest.substr(0, end);
        const size_t slash = destination.find('/');
        TLpoptionsLine entry;
        entry.Default = isDefault;
        entry.Name = destination.substr(0, slash);
        entry.Instance = slash == std::string::npos ? std::string() : destination.substr(slash + 1);
        entry.Options = end == std::string::npos ? std::string() : rtl::Trim(rest.substr(end));
        if (!entry.Name.empty()) found.push_back(std::move(entry));
    }
    return found;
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

// The lpoptions files, the spooler's before the user's ("" for a user without a home).
std::vector<std::string> LpoptionsFiles() {
    const std::string home = HomeFolder();
    const char* serverRoot = std::getenv("CUPS_SERVERROOT");
    return {std::string(serverRoot && *serverRoot ? serverRoot : "/etc/cups") + "/lpoptions",
            home.empty() ? std::string() : home + "/.cups/lpoptions"};
}

// The printer LPDEST, PRINTER and the lpoptions files name, as written; "" when none does.
std::string NamedDefault() {
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value || (std::string_view(variable) == "PRINTER" && std::string_view(value) == "lp"))
            continue;
        if (std::string name = rtl::Trim(value); !QueueOf(name).empty()) return name;
    }
    // The user's lpoptions before the spooler's: the first Default line of each.
    const std::vector<std::string> files = LpoptionsFiles();
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        for (const TLpoptionsLine& line : LpoptionsLines(*file))
            if (line.Default) return line.Instance.empty() ? line.Name : line.Name + "/" + line.Instance;
    return {};
}

} // namespace

TSpoolerReply AskSpooler() {
    TSpoolerReply reply;
    ipp_t* response = Ask(IPP_OP_CUPS_GET_DEFAULT, "printer-name", reply.State);
    if (ipp_attribute_t* name = response ? ippFindAttribute(response, "printer-name", IPP_TAG_NAME) : nullptr)
        if (const char* text = ippGetString(name, 0, nullptr)) reply.Default = text;
    ippDelete(response);
    return reply;
}

std::vector<std::string> SpoolerQueues() {
    TSpoolerState state = TSpoolerState::Fails;
    ipp_t* response = Ask(IPP_OP_CUPS_GET_PRINTERS, "printer-name", state);
    std::vector<std::string> queues;
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a; a = ippNextAttribute(response))
        if (ippGetGroupTag(a) == IPP_TAG_PRINTER && ippGetValueTag(a) == IPP_TAG_NAME && ippGetName(a) &&
            std::string_view(ippGetName(a)) == "printer-name")
            if (const char* text = ippGetString(a, 0, nullptr)) queues.emplace_back(text);
    ippDelete(response);
    return queues;
}

bool SpoolerAnswers() {
    return AskSpooler().State == TSpoolerState::Answers;
}

std::string DefaultPrinter() {
    if (std::string named = NamedDefault(); !named.empty()) return named;
    // Nothing above names one (the library reads the same variables first): the spooler's own default.
    return AskSpooler().Default;
}

std::string AskedPrinter(const std::string& reportPrinter) {
    return reportPrinter.empty() ? DefaultPrinter() : reportPrinter;
}

TPrintTarget PrintTarget(const std::string& reportPrinter) {
    const std::string named = reportPrinter.empty() ? NamedDefault() : reportPrinter;
    const TSpoolerReply reply = AskSpooler();
    return {named.empty() ? reply.Default : named, reply.State};
}

std::string PrinterForPrint(const std::string& reportPrinter) {
    const TPrintTarget target = PrintTarget(reportPrinter);
    if (HoldsPastTheBound(target.State)) throw EPrintRefused(RefusalOf(target.State), QueueOf(target.Printer));
    return target.Printer;
}

std::string QueueOf(const std::string& destination) {
    const std::string name = rtl::Trim(destination);
    return name.substr(0, name.find('/'));
}

std::vector<std::pair<std::string, std::string>> DestinationOptions(const std::string& destination) {
    const std::string name = rtl::Trim(destination);
    const size_t slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    cups_option_t* options = nullptr;
    int count = 0;
    // As the print library reads them for one destination: the first line of each file that names it.
    for (const std::string& file : LpoptionsFiles())
        for (const TLpoptionsLine& line : LpoptionsLines(file))
            if (rtl::SameText(line.Name, queue) && rtl::SameText(line.Instance, instance)) {
                count = cupsParseOptions(line.Options.c_str(), count, &options);
                break;
            }
    std::vector<std::pair<std::string, std::string>> found;
    for (int i = 0; i < count; ++i)
        found.emplace_back(options[i].name, options[i].value ? options[i].value : "");
    cupsFreeOptions(count, options);
    return found;
}

std::vector<std::pair<std::string, std::string>> JobDefaults(const std::string& destination,
                                                             const std::vector<std::string>& options) {
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<std::string> defaults;
    for (const std::string& option : options)
        defaults.push_back(option + "-default");
    if (http_t* http = defaults.empty() ? nullptr : Connect()) {
        ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, QueueOf(destination));
        std::vector<const char*> names;
        for (const std::string& name : defaults)
            names.push_back(name.c_str());
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(names.size()), nullptr, names.data());
        // An exchange that could not be made shows lpoptions' values alone: the job's own requests
        // tell that failure.
        ipp_t* response = nullptr;
        try {
            response = DoRequest(TPasswordAnswer::NoOne, http, request, "/").first;
        } catch (const ENoExchange&) {
        }
        for (size_t i = 0; i < options.size(); ++i)
            if (ipp_attribute_t* a =
                    response ? ippFindAttribute(response, defaults[i].c_str(), IPP_TAG_ZERO) : nullptr) {
                char value[256];
                ippAttributeString(a, value, sizeof value);
                found.emplace_back(options[i], value);
            }
        ippDelete(response);
        httpClose(http);
    }
    for (const auto& option : DestinationOptions(destination)) {
        if (std::find(options.begin(), options.end(), option.first) == options.end()) continue;
        const auto given =
            std::find_if(found.begin(), found.end(), [&](const auto& o) { return o.first == option.first; });
        if (given == found.end())
            found.push_back(option);
        else
            given->second = option.second;
    }
    return found;
}

struct TPrintJob::Connection {
    http_t* http = nullptr;
    ~Connection() {
        if (http) httpClose(http);
    }
};

TPrintJob::TPrintJob(const std::string& destination, std::string title, TJobOptions options,
                     TPasswordAnswer passwords)
    : destination_(rtl::Trim(destination)), printer_(QueueOf(destination)), title_(std::move(title)),
      options_(std::move(options)), passwords_(passwords),
      pieces_([this](const char* data, size_t size) {
          return cupsWriteRequestData(http_->http, data, size) == HTTP_STATUS_CONTINUE ? 0 : -1;
      }) {}

TPrintJob::~TPrintJob() {
    if (job_ > 0 && !done_) Cancel();
}

bool TPrintJob::open(OpenMode mode) {
    http_ = std::make_unique<Connection>();
    TSpoolerState state = TSpoolerState::Fails;
    http_->http = Connect(&state);
    if (!http_->http) throw EPrintRefused(RefusalOf(state), printer_);

    // What lp sends: the destination's lpoptions, what the report and the user asked over them; the
    // spooler puts the queue's own defaults in for what none of them names.
    struct Options {
        int count = 0;
        cups_option_t* list = nullptr;
        ~Options() { cupsFreeOptions(count, list); }
    } options;
    for (const auto& [name, value] : DestinationOptions(destination_))
        options.count = cupsAddOption(name.c_str(), value.c_str(), options.count, &options.list);
    if (options_.Copies > 1) {
        options.count =
            cupsAddOption("copies", std::to_string(options_.Copies).c_str(), options.count, &options.list);
        options.count = cupsAddOption("multiple-document-handling",
                                      options_.Collate ? "separate-documents-collated-copies"
                                                       : "separate-documents-uncollated-copies",
                                      options.count, &options.list);
    }
    for (const auto& [name, value] : options_.Extra)
        options.count = cupsAddOption(name.c_str(), value.c_str(), options.count, &options.list);
    try {
        ipp_status_t status = IPP_STATUS_OK;
        job_ = CreateJob(http_->http, passwords_, printer_, title_, options.count, options.list, status);
        if (job_ <= 0) {
            job_ = 0;
            throw EPrintRefused(LastRefusal(http_->http, printer_, status, passwords_), printer_);
        }
        const auto [started, why] = Exchange(passwords_, [&] {
            return cupsStartDocument(http_->http, printer_.c_str(), job_, title_.c_str(), CUPS_FORMAT_PDF, 1);
        });
        if (started != HTTP_STATUS_CONTINUE) {
            const TPrintRefusal refusal = LastRefusal(http_->http, printer_, why, passwords_);
            Cancel();
            throw EPrintRefused(refusal, printer_);
        }
    } catch (const ENoExchange&) {
        Cancel();
        throw EPrintRefused(TPrintRefusal::NoExchange, printer_);
    }
    return QIODevice::open(mode);
}

qint64 TPrintJob::writeData(const char* data, qint64 size) {
    if (job_ <= 0) return -1;
    return pieces_.Write(data, static_cast<size_t>(size)) ? size : -1;
}

int TPrintJob::Finish() {
    if (job_ <= 0) throw EPrintRefused(TPrintRefusal::JobRefused, printer_);
    try {
        const bool sent = pieces_.Flush();
        // The document is ended in every case: the spooler's answer tells why a write was refused.
        const ipp_status_t status =
            Exchange(passwords_, [&] { return cupsFinishDocument(http_->http, printer_.c_str()); }).first;
        // (An answer that did not come within the bound leaves the status of the request before it.)
        if (!sent || status > IPP_STATUS_OK_CONFLICTING || TimedOut(http_->http)) {
            const TPrintRefusal why = LastRefusal(http_->http, printer_, status, passwords_);
            Cancel();
            throw EPrintRefused(why, printer_);
        }
        // A job the spooler took and stopped at once (a filter that failed, a printer that went away).
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                         job_);
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
        ipp_t* response = DoRequest(passwords_, http_->http, request, "/").first;
        done_ = true;
        if (response) {
            ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
            const int value = state ? ippGetInteger(state, 0) : 0;
            ippDelete(response);
            if (value == IPP_JSTATE_CANCELED || value == IPP_JSTATE_ABORTED)
                throw EPrintRefused(TPrintRefusal::JobStopped, printer_);
        }
    } catch (const ENoExchange&) {
        // The job is taken back as far as it can be: a print told as not confirmed is not printed.
        Cancel();
        throw EPrintRefused(TPrintRefusal::NoExchange, printer_);
    }
    return job_;
}

void TPrintJob::Cancel() noexcept {
    if (job_ > 0 && !done_) {
        // A document half sent holds the connection: it is dropped, and the job cancelled on a new one.
        http_.reset();
        if (http_t* http = Connect()) {
            try {
                Exchange(passwords_, [&] { return cupsCancelJob2(http, printer_.c_str(), job_, 0); });
            } catch (const ENoExchange&) {
                // Nothing more can be done: the spooler ends a job whose document never came whole.
            }
            httpClose(http);
        }
    }
    done_ = true;
}

} // namespace rpt
