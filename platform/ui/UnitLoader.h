#pragma once
// The control suite's unit loader: units register an initialization and a finalization; the main
// block runs the pending initializations (dxInitialize) and LibExit the finalizations in reverse order
// (dxFinalize). Unloading the module while units are still initialized is the error
// "Need call dxFinalize before free library!".
#include "platform/rtl/Exceptions.h"

namespace ui {

using TdxUnitProc = void (*)();

// Registers a unit; units registered while the loader is initialized are initialized at once.
void dxUnitsLoaderAddUnit(const char* name, TdxUnitProc init, TdxUnitProc final);
// Runs the initializations not yet run, in registration order.
void dxInitialize();
// Runs the finalizations of initialized units in reverse order of registration.
void dxFinalize();
bool dxIsInitialized();
// The unload check: raises rtl::Exception "Need call dxFinalize before free library!" while any unit
// is initialized.
void dxCheckFinalized();

} // namespace ui
