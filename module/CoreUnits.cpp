// Load-time units of the frame that hold no window: the floating-point mask, the control suite's
// core registration and the two critical sections that nothing enters.
#include "platform/rtl/Units.h"
#include "platform/ui/UnitLoader.h"

#include <cfenv>
#include <memory>
#include <mutex>

namespace module {

class TCriticalSection {
public:
    virtual ~TCriticalSection() = default;
    void Enter() { m_.lock(); }
    void Leave() { m_.unlock(); }

private:
    std::mutex m_;
};
class TFixCriticalSection : public TCriticalSection {};

namespace {

// Floating-point faults give infinities and NaNs instead of traps.
void MaskFloatingPoint() {
    std::feclearexcept(FE_ALL_EXCEPT);
    fedisableexcept(FE_ALL_EXCEPT);
}

void dxCoreInit() {
    ui::dxUnitsLoaderAddUnit("cxClasses", nullptr, nullptr);
    ui::dxUnitsLoaderAddUnit("cxGrid", nullptr, nullptr);
}

// Created at load and never entered; they live as long as the module image.
std::unique_ptr<TFixCriticalSection> g_fixCriticalSection;
std::unique_ptr<TCriticalSection> g_criticalSection;

void GeraEtiquetaInit() { g_fixCriticalSection = std::make_unique<TFixCriticalSection>(); }
void ConstantesInit() { g_criticalSection = std::make_unique<TCriticalSection>(); }

} // namespace
} // namespace module

RTL_UNIT(U_MascaraFPU, module::MaskFloatingPoint, nullptr);
RTL_UNIT(dxCore, module::dxCoreInit, nullptr);
RTL_UNIT(U_GeraEtiquetaProducao, module::GeraEtiquetaInit, nullptr);
RTL_UNIT(U_Constantes, module::ConstantesInit, nullptr);
