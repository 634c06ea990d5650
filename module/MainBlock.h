#pragma once
// The module's lifetime, behind the image's exports and load hooks.
#include <cstdint>

namespace module {

// Load: the unit table in order, then the main block. Unload: what LibExit left, then the units backwards.
void Load();
void Unload();
// The main block: the control suite's pending initializations, the long-lived windows, the data module
// and the short date format.
void CorpoPrincipalModulo();

// The exports' work.
void DBSync(uint32_t databaseHandle);
void LibExit();

// Closes and frees every report form the module still holds (LibExit and unload).
void ReleaseReportForms();

} // namespace module
