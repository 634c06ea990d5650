// The module image: its load and unload hooks and the three exports.
#include "module/M71238_KP55190.h"

#include "module/MainBlock.h"

#include <cstdio>
#include <exception>

__attribute__((constructor)) static void ModuleLoad() { module::LoadImage(); }
__attribute__((destructor)) static void ModuleUnload() {
    // No exception may leave the unload either: the host's dlclose would end the process.
    try {
        module::Unload();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
    }
    // The image's static objects go after the module's cleanup, which uses them, whenever the image goes.
    module::DestroyImageStatics();
}

extern "C" {

void DBSync(uint32_t, uint32_t databaseHandle, uint32_t) { module::DBSync(databaseHandle); }

void Ex_F_RRelacaoCompraGadoPeriodo(uint32_t, uint32_t modal) { module::ShowReport((modal & 0xFFu) != 0); }

void LibExit() { module::LibExit(); }

} // extern "C"
