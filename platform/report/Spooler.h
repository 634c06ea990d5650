#pragma once
// Print jobs handed to the system's print spooler and asked how they went. The printer a print asks
// for is the one the user or the system named (AskedPrinter), never one the print library or the print
// dialog put in its place: a printer named that is not there is refused as missing. The job carries
// what lp would send for that printer: the options of its lpoptions line, the queue's own defaults for
// what they leave out, and over both only what the user chose. The spooler is asked on connections of
// our own, every wait bounded: one that does not answer is told, never waited on. A job is created on the
// queue before the first page is drawn, so a queue that takes no jobs is told at once; the pages then
// stream into it as one PDF document, and the spooler's answer to the document and the job's state
// right after it are read. Every refusal is an EPrintRefused whose text names the printer, in the
// words of RefusalText: the preview, the report windows and the print dialog's road all show that.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <QIODevice>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rpt {

// Why a print did not reach the printer.
enum class TPrintRefusal {
    NotAccepting,   // the queue does not accept jobs
    Missing,        // no such printer (removed, or never set up)
    NoService,      // the spooler does not answer
    NoSpooler,      // no spooler runs where it is named (nothing listens there)
    Unresolved,     // the host name of the spooler's place did not resolve within the bound
    NoExchange,     // no exchange with the spooler could be made: the system gave no thread for it
    NoDefault,      // no printer was named and the spooler has no default one
    JobRefused,     // the spooler refused the job or its document
    JobStopped,     // the spooler stopped (cancelled or aborted) the job it had taken
    Authentication, // the printer asks a user and password to print, and none was given
};

// The user's text for a refusal, naming the printer (when one was asked for); NoSpooler and Unresolved
// name where the spooler is looked for too (SpoolerPlace).
std::string RefusalText(TPrintRefusal why, const std::string& printer);

// How the spooler (CUPS_SERVER, client.conf) takes a request asked on a connection of our own, each
// wait (the host name's lookup, the connection, every answer, every piece of a document sent) bounded by
// kSpoolerWaitSeconds.
enum class TSpoolerState {
    Answers, // it answered
    Absent,  // nothing listens where it is named: a closed port, a socket file with no listener or none,
             // a host name that does not exist (or that the C library gave up on before the bound)
    Fails,   // it failed at once: what listens there is no spooler
    Silent,  // it took the connection, or left it pending, and said nothing within the bound
    Unresolved, // its host name did not resolve within the bound (the name server did not answer)
    Unasked,    // it could not be asked: the system gave no thread for the exchange (its limit of
                // threads, memory)
};
inline constexpr int kSpoolerWaitSeconds = 5;
// Where the spooler is looked for, as the user names it: its socket file, or its host and port.
std::string SpoolerPlace();
// The refusal a spooler that did not answer stands for: NoSpooler when none runs there, Unresolved when
// its name did not resolve in time, NoExchange when it could not be asked, else NoService.
TPrintRefusal RefusalOf(TSpoolerState state);
// Whether a spooler in this state would hold Qt's print support past the bound, which asks it with no
// bound of its own: it takes the connection and says nothing, or its name does not resolve in time.
bool HoldsPastTheBound(TSpoolerState state);

// Who answers when the spooler asks a user and password on a connection of ours. The print library
// keeps the callback that answers (cupsSetPasswordCB2) per thread, and its own reads the terminal.
enum class TPasswordAnswer {
    NoOne,  // no one: the request goes unanswered and is refused, and no callback of the host's thread is
            // changed (the exchange runs on a thread of the module's own, whose callback answers none)
    Thread, // the callback of the calling thread: the one Qt's print support sets there (its password
            // dialog) in the window
};

// The spooler asked for its default printer (CUPS-Get-Default): its state, and the printer it names
// ("" for none, or when it did not answer).
struct TSpoolerReply {
    TSpoolerState State = TSpoolerState::Fails;
    std::string Default;
};
TSpoolerReply AskSpooler();
// The queues the spooler lists (CUPS-Get-Printers), none when it does not answer.
std::vector<std::string> SpoolerQueues();
// Whether the spooler answers.
bool SpoolerAnswers();
// (These asks answer no password: a spooler that asks one for them is told as one that failed.)

// The user's default printer as the system's lp reads it: LPDEST, then PRINTER (unless it says "lp"),
// then the Default line of ~/.cups/lpoptions, then that of the spooler's lpoptions (in CUPS_SERVERROOT,
// /etc/cups by default), as written ("name" or "name/instance"); only when none of them names one, the
// default of the spooler (AskSpooler). "" when nothing names one. A name is given as written, whether or
// not the spooler has that printer: the print library would put its own default in the place of one it
// does not have.
std::string DefaultPrinter();
// The printer a report's print asks for: the report's own printer name, else DefaultPrinter().
std::string AskedPrinter(const std::string& reportPrinter);
// The printer a print asks for (AskedPrinter, "" when nothing names one) and the state of the spooler
// asked once for it (AskSpooler), nothing thrown.
struct TPrintTarget {
    std::string Printer;
    TSpoolerState State = TSpoolerState::Fails;
};
TPrintTarget PrintTarget(const std::string& reportPrinter);
// The printer a print asks for (AskedPrinter), the spooler asked first, before Qt's print support asks it
// anything (Qt's print support waits on a spooler that does not answer for good): EPrintRefused
// (RefusalOf its state, naming the printer) when it would hold Qt's print support (HoldsPastTheBound). A
// spooler that fails at once is left to be told by the job (the print library fails at once too, and a
// file can still be printed into).
std::string PrinterForPrint(const std::string& reportPrinter);

// The application property (on the QApplication) by which a host says that no one is there to answer a
// print dialog: a print that would show one prints as if it were accepted as it opens, and no dialog is
// made (erp-host's unattended print without a file).
inline constexpr char kNoPrintDialog[] = "zp-no-print-dialog";

// The queue a destination ("name" or "name/instance") prints on: the name before the instance.
std::string QueueOf(const std::string& destination);
// The options lp sends for a destination ("name" or "name/instance") besides those given: those of the
// line of the spooler's lpoptions that names it (a "Dest" or "Default" line, its instance alike), then
// those of the user's over them. The queue's own defaults (print-color-mode-default, sides-default, ...)
// are the spooler's, for what neither names.
std::vector<std::pair<std::string, std::string>> DestinationOptions(const std::string& destination);
// What a job on a destination carries for the options named (copies, sides, ...) when it names none of
// them itself: the destination's options (DestinationOptions) over the queue's own defaults (its
// "copies-default", "sides-default", ...), which the spooler is asked for on a connection of our own
// within the bound, no password answered. An option neither gives, or that only the queue would give
// when the spooler does not answer, is left out.
std::vector<std::pair<std::string, std::string>> JobDefaults(const std::string& destination,
                                                             const std::vector<std::string>& options);

class EPrintRefused : public rtl::Exception {
public:
    EPrintRefused(TPrintRefusal why, std::string printer)
        : rtl::Exception(RefusalText(why, printer)), Why(why), Printer(std::move(printer)) {}
    const char* ClassName() const noexcept override { return "EPrintRefused"; }
    TPrintRefusal Why;
    std::string Printer;
};

// What the job asks of the printer besides the document, over the destination's options
// (DestinationOptions) and the queue's defaults, which hold for what it leaves out.
struct TJobOptions {
    int Copies = 0; // more than one: the copies the report asks for; 0: the destination's
    bool Collate = true;
    // The options the user chose in the print dialog, as name and value (sides, print-color-mode,
    // copies, number-up, ...).
    std::vector<std::pair<std::string, std::string>> Extra;
};

// One job on a destination ("name" or "name/instance": the queue, with the instance's options): a
// write-only device the PDF writer streams into. Opening it creates the job (EPrintRefused naming the
// queue when it refuses it); Finish ends the document and checks the spooler's answer; a job neither
// finished nor done is cancelled when the device goes. Every wait on the spooler is bounded
// (kSpoolerWaitSeconds): one it does not answer in time is told as NoService, a spooler where none runs
// as NoSpooler. An exchange that could not be made (no thread for it) is a failure, told as NoExchange,
// never taken for the spooler's answer. The job is created by a request of our own on the job's
// connection, as lp creates one.
// A printer that asks a user and password is answered as `passwords` says, and refused as
// Authentication when none is given.
class TPrintJob : public QIODevice {
public:
    TPrintJob(const std::string& destination, std::string title, TJobOptions options,
              TPasswordAnswer passwords = TPasswordAnswer::NoOne);
    ~TPrintJob() override;
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // Creates the job and starts its document. EPrintRefused when the spooler says no.
    bool open(OpenMode mode) override;
    // The writer closes its device when it ends; the job stays open until Finish or Cancel.
    void close() override { QIODevice::close(); }

    // Whether a write was refused (the spooler stopped taking the document).
    bool Failed() const { return pieces_.Failed(); }
    // Sends what is buffered and ends the document; EPrintRefused when the spooler refuses it or has
    // stopped the job. Returns the job's number.
    int Finish();
    // Cancels the job (nothing of it is printed).
    void Cancel() noexcept;

    const std::string& Printer() const { return printer_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Connection;

    std::string destination_, printer_, title_;
    TJobOptions options_;
    TPasswordAnswer passwords_;
    std::unique_ptr<Connection> http_;
    int job_ = 0;
    bool done_ = false;
    // The document's bytes, sent to the spooler in pieces.
    rtl::TPieceWriter pieces_;
};

} // namespace rpt
