#pragma once
// The ERP database stand-in: the schemas of the ERP's Oracle database as SQLite databases (one per
// schema, attached under the schema's name), the ZEPRA packages as routines of every SQLITE
// connection, and the per-connection state Oracle keeps per session.
//
// Settings (never in source):
//   ZEPRA_ROLE_PASSWORD      the password of the role ZEPRA_USER (SET ROLE ... IDENTIFIED BY ...);
//   ZEPRA_SETTINGS           path of an INI file whose [STANDIN] section may hold
//                            "ROLE PASSWORD=..."; the environment variable wins over the file.
//   Without a configured password every SET ROLE ZEPRA_USER fails.
//   The alias of "SERVER NAME" (stand-in folder or memory name) and the SYSDATE offset are the
//   engine's configuration (ZDB_CONFIG, ZDB_ALIAS_<NAME>, see platform/db/EngineConfig.h).
//
// Private to each connection (as Oracle global temporary tables): ZEPRA.ZEPRA_SESSION,
// ZEPRA_FIS.INCONSISTENCIA_CONTABILIZACAO and ZEPRA_FIS.INCONSISTENCIA_PENDENTE (the findings of
// the accounting posting that GRAVA_INCONSISTENCIA records).
#include "platform/db/EngineConfig.h"
#include "platform/db/SqliteDriver.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace erp {

// Schemas of the stand-in, in attach order.
const std::vector<std::string>& Schemas();

// Registers the packages on every new SQLITE connection (idempotent).
void Install();

// Role password: the setting, or the test override when set.
std::optional<std::string> RolePassword();
void SetRolePasswordOverride(std::optional<std::string> password); // tests only

// Registers an alias for a stand-in: location is a folder, or "memory:<name>".
db::AliasInfo RegisterAlias(const std::string& alias, const std::string& location, double sysdateOffset = 0);

// Creates the schemas (tables, views, indexes; no rows) at the alias's location and returns a
// connection on them as user ZEPRA. For "memory:<name>" the returned connection keeps the
// in-memory databases alive: hold it as long as the stand-in is needed.
std::shared_ptr<db::sqlite::SqliteConnection> Create(const db::AliasInfo& alias);

// Opens a connection on an existing stand-in (as user).
std::shared_ptr<db::sqlite::SqliteConnection> Connect(const db::AliasInfo& alias, const std::string& user = "ZEPRA");

} // namespace erp
