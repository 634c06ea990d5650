#pragma once
// The module's lifetime, behind the image's exports and load hooks.
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <string>

namespace module {

// Load: the unit table in order, then the main block. Unload: what LibExit left, then the units backwards.
void Load();
// Load as the image's load constructor runs it: a failure is kept in LoadError and written to the
// standard error stream, never raised.
void LoadImage() noexcept;
// Why the last load failed ("" when it did not).
const std::string& LoadError();
// rtl::EInvalidOperation with LoadError (or, after LibExit, saying so) when the module cannot work.
void RequireLoaded();
void Unload();
// The image's static objects destroyed, the last made first, after Unload (ImageStatics.cpp).
void DestroyImageStatics();
// The main block: the control suite's pending initializations, the long-lived windows, the data module
// and the short date format.
void CorpoPrincipalModulo();

// The exports' work.
void DBSync(uint32_t databaseHandle);
void LibExit();

// Creates and shows the report window: modal (after the server-clock check, freed when it closes)
// or modeless (kept until LibExit or unload).
void ShowReport(bool modal);
// Around DBSync: the open report windows keep their chosen company, and open their company list
// again once the database is attached to the new session.
void KeepReportChoicesForSync();
void ReopenReportFormsAfterSync();
// Closes and frees every report form the module still holds (LibExit and unload).
void ReleaseReportForms();
// The modal report's clock check: more than 0.125 day apart (exactly 0.125 passes).
bool ServerClockTooFar(rtl::TDateTime server, rtl::TDateTime local);

} // namespace module
