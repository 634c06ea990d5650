#pragma once
// Print jobs handed to the system's print spooler and asked how they went. The printer a print asks
// for is the one the user or the system named (AskedPrinter), never one the print library or the print
// dialog put in its place: a printer named that is not there is refused as missing. A job is created on the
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
    NotAccepting, // the queue does not accept jobs
    Missing,      // no such printer (removed, or never set up)
    NoService,    // the spooler does not answer
    NoDefault,    // no printer was named and the spooler has no default one
    JobRefused,   // the spooler refused the job or its document
    JobStopped,   // the spooler stopped (cancelled or aborted) the job it had taken
};

// The user's text for a refusal, naming the printer (when one was asked for).
std::string RefusalText(TPrintRefusal why, const std::string& printer);

// The user's default printer as the system's lp reads it: LPDEST, then PRINTER (unless it says "lp"),
// then the Default line of ~/.cups/lpoptions, then that of the spooler's lpoptions (in CUPS_SERVERROOT,
// /etc/cups by default), each without its instance ("name/instance"); only when none of them names one,
// the default of the spooler (CUPS_SERVER, client.conf). "" when nothing names one. A name is given as
// written, whether or not the spooler has that printer: the print library would put its own default in
// the place of one it does not have.
std::string DefaultPrinter();
// The printer a report's print asks for: the report's own printer name, else DefaultPrinter().
std::string AskedPrinter(const std::string& reportPrinter);
// Whether the spooler answers.
bool SpoolerAnswers();

class EPrintRefused : public rtl::Exception {
public:
    EPrintRefused(TPrintRefusal why, std::string printer)
        : rtl::Exception(RefusalText(why, printer)), Why(why), Printer(std::move(printer)) {}
    const char* ClassName() const noexcept override { return "EPrintRefused"; }
    TPrintRefusal Why;
    std::string Printer;
};

// What the job asks of the printer besides the document.
struct TJobOptions {
    int Copies = 1;
    bool Collate = true;
    std::string Sides;     // "one-sided", "two-sided-long-edge", "two-sided-short-edge"; empty: the queue's
    std::string ColorMode; // "color", "monochrome"; empty: the queue's
    // Other options chosen in the print dialog, as name and value.
    std::vector<std::pair<std::string, std::string>> Extra;
};

// One job on a queue: a write-only device the PDF writer streams into. Opening it creates the job
// (EPrintRefused when the queue refuses it); Finish ends the document and checks the spooler's
// answer; a job neither finished nor done is cancelled when the device goes.
class TPrintJob : public QIODevice {
public:
    TPrintJob(std::string printer, std::string title, TJobOptions options);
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

    std::string printer_, title_;
    TJobOptions options_;
    std::unique_ptr<Connection> http_;
    int job_ = 0;
    bool done_ = false;
    // The document's bytes, sent to the spooler in pieces.
    rtl::TPieceWriter pieces_;
};

} // namespace rpt
