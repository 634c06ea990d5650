/*
 * Registers units with init and finalize procedures. dxInitialize runs the pending inits in
 * registration order, and dxFinalize runs the finalizers in reverse. A unit added while the loader
 * is running is initialized at once.
 */
#include "platform/ui/UnitLoader.h"

#include <string>
#include <vector>

namespace ui {

namespace {
struct Unit {
    std::string Name;
    TdxUnitProc Init, Final;
    bool Initialized = false;
};
struct Loader {
    std::vector<Unit> Units;
    bool Running = false; // between dxInitialize and dxFinalize
};
Loader& loader() {
    static Loader l;
    return l;
}
} // namespace

void dxUnitsLoaderAddUnit(const char* name, TdxUnitProc init, TdxUnitProc final) {
    auto& l = loader();
    l.Units.push_back(Unit{name ? name : "", init, final});
    // Between dxInitialize and dxFinalize, a newly added unit is initialized immediately.
    if (l.Running) {
        Unit& u = l.Units.back();
        if (u.Init) u.Init();
        u.Initialized = true;
    }
}

void dxInitialize() {
    auto& l = loader();
    l.Running = true;
    // The loop uses an index because Init may add units, which can reallocate the vector. Those
    // added units are already initialized, so they are skipped.
    for (size_t i = 0; i < l.Units.size(); ++i) {
        if (l.Units[i].Initialized) continue;
        l.Units[i].Initialized = true;
        if (l.Units[i].Init) l.Units[i].Init();
    }
}

void dxFinalize() {
    auto& l = loader();
    l.Running = false;
    // Reverse order, so later units are finalized before the units they were registered after.
    for (size_t i = l.Units.size(); i-- > 0;) {
        if (!l.Units[i].Initialized) continue;
        l.Units[i].Initialized = false;
        if (l.Units[i].Final) l.Units[i].Final();
    }
}

bool dxIsInitialized() {
    for (const auto& u : loader().Units)
        if (u.Initialized) return true;
    // True while any unit is still initialized or the loader is running, so dxCheckFinalized
    // throws until dxFinalize has run.
    return loader().Running;
}

void dxCheckFinalized() {
    if (dxIsInitialized()) throw rtl::Exception("Need call dxFinalize before free library!");
}

} // namespace ui
