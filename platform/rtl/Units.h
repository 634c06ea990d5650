#pragma once
// Unit initialization and finalization in link order.
// Each unit with code at load declares a TUnitInfo; module/ holds the one ordered list and runs it from the
// library's load constructor, and backwards at unload. Nothing relies on C++ static-initialization order.
#include <string>
#include <vector>

namespace rtl {

struct TUnitInfo {
    const char* Name;
    void (*Initialization)(); // may be nullptr
    void (*Finalization)();   // may be nullptr
};

// Runs units in order: each unit's initialization runs once, however often the table runs
// (a counter per unit, as the platform's initialization counter).
class TUnitTable {
public:
    explicit TUnitTable(std::vector<const TUnitInfo*> units) : units_(std::move(units)) {}
    void Initialize();  // in order; skips units already initialized
    void Finalize();    // backwards, only units this table initialized
    bool Initialized() const { return initialized_ > 0; }
    const std::vector<const TUnitInfo*>& Units() const { return units_; }

private:
    std::vector<const TUnitInfo*> units_;
    size_t initialized_ = 0;
};

} // namespace rtl

// Declares a unit: RTL_UNIT(U_Erro, init, final) defines `extern const rtl::TUnitInfo unit_U_Erro`.
#define RTL_DECLARE_UNIT(Name) extern const ::rtl::TUnitInfo unit_##Name
#define RTL_UNIT(Name, Init, Final) const ::rtl::TUnitInfo unit_##Name{#Name, Init, Final}
