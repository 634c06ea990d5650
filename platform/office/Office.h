#pragma once
// Opening a written file for the user: first in the desktop's spreadsheet program (through the
// desktop's opener), else in the office suite. Programs are started by argument list, never through
// a shell; the file is passed as an absolute path or a file URL, so it cannot be read as an option.
//
// Settings (environment): ZP_SPREADSHEET_OPENER, the desktop's opener (default "xdg-open");
// ZP_OFFICE_SUITE, the office suite's program (default "soffice").
#include <functional>
#include <string>
#include <vector>

namespace office {

// Starts a program with its arguments; true when it runs (or ran and succeeded).
using TLauncher = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
// Replaces the launcher (tests); an empty function restores the default.
void SetLauncher(TLauncher launcher);

// The default launcher: the program is looked up on PATH and spawned without a shell. It counts as
// started when it exits with status 0 within the wait, or is still running at its end. It is started
// through a go-between that ends with the wait, so the program is never left a child of the caller
// (no zombie while the caller runs, and no handler of the caller's signals needed to reap it).
bool Spawn(const std::string& program, const std::vector<std::string>& args, int waitMs = 3000);

// The absolute form of a path (relative paths from the working folder).
std::string AbsolutePath(const std::string& path);

// The address the office suite loads: backslashes become slashes; "file:///" before a drive path
// ("C:/dados/x.xlsx"), "file://" before an absolute path ("/tmp/x.xlsx").
std::string FileUrl(const std::string& path);

// Opens the file in the desktop's spreadsheet program; false when that fails.
bool OpenInSpreadsheet(const std::string& path);
// Opens the file in the office suite, as a new document window; false when that fails.
bool OpenInOfficeSuite(const std::string& path);

} // namespace office
