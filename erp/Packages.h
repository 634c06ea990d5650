#pragma once
// The ZEPRA routines on one stand-in connection, with the session state Oracle keeps per
// connection (current company, NLS set-up, enabled role).
#include "platform/db/SqliteDriver.h"
#include "platform/rtl/Variant.h"

#include <string>

namespace erp {

struct SessionState {
    rtl::Variant empresa;  // PKG_ZEPRA.SET_EMPRESA / GET_EMPRESA; Null until set
    bool nlsSet = false;   // SET_NLS_PARAMETERS ran
    bool roleEnabled = false; // ZEPRA_USER enabled
};

// Registers the routines, the private tables and the role check on c.
void InstallPackages(db::sqlite::SqliteConnection& c);
SessionState& StateOf(db::sqlite::SqliteConnection& c);

// The formatting routines, also for tests and the demo data.
std::string SoNumero(const std::string& s);      // digits only
std::string FormataCnpj(const std::string& s);   // 99.999.999/9999-99
std::string FormataCpf(const std::string& s);    // 999.999.999-99

} // namespace erp
