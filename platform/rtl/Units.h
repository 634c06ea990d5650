#pragma once
// Unit initialization and finalization in link order.
// Each unit with code at load declares a TUnitInfo; module/ holds the one ordered list and runs it from the
// library's load constructor, and backwards at unload. Nothing relies on C++ static-initialization order:
// a TUnitInfo is constant-initialized data, so it is ready before any constructor of the image runs.
#include <cstddef>
#include <vector>

namespace rtl {

struct TUnitInfo {
    const char* Name;
    void (*Initialization)(); // may be nullptr
    void (*Finalization)();   // may be nullptr
    // Run-once counter: the initialization runs when it goes 0 -> 1, the finalization when it
    // comes back to 0. Several tables (or the same one run twice) may name a unit.
    mutable int InitCount = 0;
};

// Runs units in order. Each unit's initialization runs once however many tables run it;
// Finalize runs backwards over the units this table counted and finalizes those whose count reaches 0.
class TUnitTable {
public:
    explicit TUnitTable(std::vector<const TUnitInfo*> units) : units_(std::move(units)) {}
    // In order; a second call on the same table does nothing. When an initialization throws, the units
    // before it stay initialized (Finalize undoes them) and the exception propagates.
    void Initialize();
    // Backwards. Every finalization runs even when one throws; the first exception is rethrown at the end.
    void Finalize();
    bool Initialized() const { return initialized_ > 0; }
    size_t InitializedCount() const { return initialized_; }
    const std::vector<const TUnitInfo*>& Units() const { return units_; }

private:
    std::vector<const TUnitInfo*> units_;
    size_t initialized_ = 0; // units_[0 .. initialized_) hold a count from this table
};

} // namespace rtl

// Declares a unit: RTL_UNIT(U_Erro, init, final) defines `const rtl::TUnitInfo unit_U_Erro` (external
// linkage), RTL_DECLARE_UNIT(U_Erro) declares it where the ordered list is built.
#define RTL_DECLARE_UNIT(Name) extern const ::rtl::TUnitInfo unit_##Name
#define RTL_UNIT(Name, Init, Final)                                                                          \
    RTL_DECLARE_UNIT(Name);                                                                                  \
    constinit const ::rtl::TUnitInfo unit_##Name {                                                           \
#Name, Init, Final                                                                                   \
    }
