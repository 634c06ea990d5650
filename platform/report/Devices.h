#pragma once
// The report's output devices. Pages stream from the paginator straight onto the device, so only the
// page being drawn is held in memory.
#include "platform/report/PrintDialogWatch.h"
#include "platform/report/Report.h"
#include "platform/rtl/Files.h"

#include <functional>
#include <string>

class QPrinter;

namespace rpt {

// A PDF file that could not be written in full: Cause is the system's error number (0 when the
// writer failed without one).
class EPdfWriteError : public rtl::EWriteError {
public:
    EPdfWriteError(std::string message, int cause) : rtl::EWriteError(std::move(message), cause) {}
    const char* ClassName() const noexcept override { return "EPdfWriteError"; }
};

// Writes the report as a PDF file (text kept as text, fonts embedded). Returns the page count.
// The file is written by the one writer that replaces a file whole (rtl/Files.h: TTempTarget), so an
// existing file is replaced only by a complete one. EPdfWriteError with the cause in the user's words
// (rtl::WriteCauseText: folder missing, no permission, disk full, device error) naming the file when it
// cannot be made or written in full: every write, the painter's end and the file's flush to disk are
// checked. A failing report leaves the file as it was.
int PrintToPdf(TppReport& report, const std::string& path);
// The same into a file the module claimed (a slip): written in the folder it was claimed in.
int PrintToPdf(TppReport& report, const rtl::TPrivateFile& file);

// The write call of the PDF files (write(2) by default; the same contract: bytes written or -1 with
// errno). Replaceable for tests (nullptr restores the default).
using TFileWriteFn = std::function<long(int fd, const char* data, unsigned long size)>;
void SetPdfFileWrite(TFileWriteFn fn);

// Prints onto a printer set up by the caller (the print dialog's page range is honoured). A printer
// set to print into a PDF file writes it as PrintToPdf does, complete or not at all, and fails as it
// fails (EPdfWriteError, an rtl::EWriteError) naming the file chosen. A printer of the system gets the
// report as one job (Spooler.h); a printer that holds neither a printer of the system nor a file (the
// printer asked for is not there, or none was) prints on the one the report asks for (AskedPrinter),
// which the spooler tells missing: EPrintRefused, NoDefault when nothing names one, NoService when the
// spooler does not answer.
int PrintToPrinter(TppReport& report, QPrinter& printer);

// A report's print on a printer as its Print does it: the spooler asked first (PrintTarget: EPrintRefused
// NoService, before Qt's print support asks it anything, when it does not answer), then, when the report
// shows the print dialog and the application does not say that no one is there to answer it
// (kNoPrintDialog), the printer set up (SetupPrinter), the dialog and the print (PrintToPrinter). A print
// with no dialog makes no printer of Qt's (whose constructor asks the print library with no bound): it
// is laid out on the report's paper and orientation and sent by the module alone on its bounded
// connections (Spooler.h), as lp sends a PDF, to the printer the report asks for; EPrintRefused
// NoDefault, NoService or NoSpooler when there is none. `printing` runs once the dialog is accepted (or
// at once without one), before the pages go. The pages printed; -1 when the user cancelled the dialog.
int PrintOnPrinter(TppReport& report, const std::function<void()>& printing = {});

// Prepares a printer for the report: paper, orientation, document name (the job's title and the PDF's),
// copies, and the printer the report asks for (AskedPrinter, or `asked`), which it returns ("" when
// nothing names one). Never the one Qt would take by itself: a printer asked for that the system does
// not list, or none, leaves it on neither a printer nor a file.
std::string SetupPrinter(const TppReport& report, QPrinter& printer);
std::string SetupPrinter(const TppReport& report, QPrinter& printer, const std::string& asked);

// What the "Screen" device does: the preview window registers itself here.
using TScreenDeviceFn = std::function<void(TppReport&)>;
void SetScreenDevice(TScreenDeviceFn fn);

} // namespace rpt
