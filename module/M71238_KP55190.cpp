// The module image: its load and unload hooks and the three exports.
#include "module/M71238_KP55190.h"

#include "module/MainBlock.h"

__attribute__((constructor)) static void ModuleLoad() { module::Load(); }
__attribute__((destructor)) static void ModuleUnload() { module::Unload(); }

extern "C" {

void DBSync(uint32_t, uint32_t databaseHandle, uint32_t) { module::DBSync(databaseHandle); }

void Ex_F_RRelacaoCompraGadoPeriodo(uint32_t, uint32_t modal) { module::ShowReport((modal & 0xFFu) != 0); }

void LibExit() { module::LibExit(); }

} // extern "C"
