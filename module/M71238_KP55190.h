#pragma once
// The module's exports, as the host calls them: 32-bit arguments, no results.
#include <cstdint>

extern "C" {
// Hands the host's open database connection (second argument: the engine's handle id) and its
// session parameters to the module. The first and third arguments are ignored.
void DBSync(uint32_t unused1, uint32_t databaseHandle, uint32_t unused3);
// Shows the cattle-purchases-by-period report form; the second argument's low byte is the modal flag.
void Ex_F_RRelacaoCompraGadoPeriodo(uint32_t unused, uint32_t modal);
// Releases the module's long-lived objects; the host calls it before unloading the module.
void LibExit();
}

// Signatures for dlsym.
using TDBSyncProc = void (*)(uint32_t, uint32_t, uint32_t);
using TExReportProc = void (*)(uint32_t, uint32_t);
using TLibExitProc = void (*)();
