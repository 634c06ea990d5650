#pragma once
// Drives the module's report window the way a user would, through the widgets the module shows: the
// company, the period and the rancher are typed into the controls found by their component names,
// then Visualiza, Imprime or Exportar is clicked. Every modal window the module opens on the way is
// answered: the preview's first page is saved whole as a PNG file and the preview closed, the
// export dialog is filled and saved, the print dialog prints into the output file when one is named
// (whatever printers the machine has; without a file no print dialog opens and the module prints where
// lp would, and with no printer either the print is refused, naming --out), and message boxes are
// answered (overwrite: yes; opening the spreadsheet: no; the rest: their default); a window that asks a
// password (the print library's, through Qt's print support) is cancelled, no one being there to give
// one. Every window is told by a text of its own.
#include <string>
#include <vector>

class QWidget;

namespace host {

struct ReportRun {
    int company = 1;              // chosen in the company combo; refused when it does not offer it
    bool keepCompany = false;     // leave the company the window shows, as the user left it
    std::string from, to;         // "dd/mm/yyyy", as typed into the date fields
    int rancher = 0;              // 0: all
    std::string action;           // "visualiza", "imprime" or "exportar"
    std::string format;           // exportar: "xlsx" or "pdf"
    std::string output;           // exportar: the file as typed; imprime: the PDF file (no printer)
    std::string pngPrefix;        // visualiza: "<prefix>-<page>.png"
};

struct ReportOutcome {
    std::vector<std::string> messages; // every message box's text, in order
    // The module's refusals: warning and error boxes that asked nothing, and any other window
    // (the error window); a run with one of them did not succeed.
    std::vector<std::string> refusals;
    std::vector<std::string> files;    // files written
    std::string header;                // the rancher label and the period, as the window shows them
    int company = -1;                  // the company the report ran for (-1: none chosen)
};

// Runs one action on the open report window (the modeless one the module showed). A field that
// refuses its value ends the run there, before the next field is typed or the action clicked.
ReportOutcome DriveReport(const ReportRun& run);

// The module's report window, nullptr when none is shown.
QWidget* FindReportWindow();

} // namespace host
