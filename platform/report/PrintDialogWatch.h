#pragma once
// The print dialog: Qt's, shown for a printer set up for a report, and what the user chose in it,
// read from its widgets while it runs.
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QPrinter;

namespace rpt {

// The print dialog; false when the user cancels. A destination the dialog put in place of the printer
// asked for (the one set up, when the system does not list it) is not taken: unless the user chose a
// printer or a file in it, the printer asked for stays. What the user chose is read from Qt's printer
// (its destination and job settings as set up, as the dialog offers them once shown, and as the user
// left them). Of the job's settings only those the user changed are kept for the job (sides, colour,
// copies, the options of its tabs): what the dialog writes by itself (one page a sheet whatever
// lpoptions says) leaves the destination's lpoptions and the queue's defaults in force. Which settings
// the user changed the dialog's widgets tell, as the user first saw them and as the user left them.
// The copies, the pages a sheet and the sides the dialog opens showing as the job carries them when they
// are left (the destination's lpoptions over the queue's defaults, the spooler asked within the bound;
// the copies the report asks for over both), for the destination it offers and for each one the user
// picks in it: what the user sees and leaves is what prints, and what the user sets goes as set.
// Nothing is shown before the dialog, no other printer is made, and once the dialog is accepted
// nothing of Qt's asks the spooler. Replaceable for tests (nullptr restores the default): whatever the
// stand-in changes in the printer is the user's.
using TPrintDialogFn = std::function<bool(QPrinter&)>;
void SetPrintDialog(TPrintDialogFn fn);
bool ExecutePrintDialog(QPrinter& printer, const std::string& asked);

// The options the print dialog chose for the job (ExecutePrintDialog leaves there only those the user
// changed), as name and value one after the other.
QStringList DialogOptions(QPrinter& printer);

// The object names of the widgets of Qt's print dialog, and of the properties dialog it opens over
// itself, that the dialog is read from: a Qt whose dialog names one otherwise leaves what the user sets
// there unread.
std::vector<std::string> DialogWidgetNames();

} // namespace rpt
