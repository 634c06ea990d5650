#pragma once
// The report's output devices. Pages stream from the paginator straight onto the device, so only the
// page being drawn is held in memory.
#include "platform/report/Report.h"

#include <functional>
#include <string>

class QPrinter;

namespace rpt {

// Writes the report as a PDF file (text kept as text, fonts embedded). Returns the page count.
// EInOutError "Cannot create file \"%s\"" when the file cannot be written; a file left half written by
// a failing report is removed.
int PrintToPdf(TppReport& report, const std::string& path);

// Prints onto a printer set up by the caller (the print dialog's page range is honoured).
int PrintToPrinter(TppReport& report, QPrinter& printer);

// Prepares a printer for the report: paper, orientation, document name, copies, printer name.
void SetupPrinter(const TppReport& report, QPrinter& printer);

// The print dialog; false when the user cancels. Replaceable for tests (nullptr restores the default).
using TPrintDialogFn = std::function<bool(QPrinter&)>;
void SetPrintDialog(TPrintDialogFn fn);
bool ExecutePrintDialog(QPrinter& printer);

// What the "Screen" device does: the preview window registers itself here.
using TScreenDeviceFn = std::function<void(TppReport&)>;
void SetScreenDevice(TScreenDeviceFn fn);

} // namespace rpt
