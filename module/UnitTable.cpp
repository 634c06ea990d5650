/*
 * Builds the module's list of unit records in a fixed order: a first block of service and
 * integration units, then every entry of the bank unit list from boleto::UnidadesBancos, then a
 * second block that ends with the report unit. Each record is declared here with RTL_DECLARE_UNIT
 * and taken by address as unit_<name>, and the vector's order is the order the caller receives.
 */
#include "module/UnitTable.h"

#include "boleto/cbBancos.h"

// A declaration alone adds nothing to the list; the unit only appears when ModuleUnits also names
// its &unit_ record.
RTL_DECLARE_UNIT(WS_CEP);
RTL_DECLARE_UNIT(WSIntegracaoRavex);
RTL_DECLARE_UNIT(U_IntegracaoMonitoramento);
RTL_DECLARE_UNIT(WSIntegracaoSafeTrace);
RTL_DECLARE_UNIT(U_IntegracaoSafeTrace);
RTL_DECLARE_UNIT(InvoiceCareServices1);
RTL_DECLARE_UNIT(WS_MDE);
RTL_DECLARE_UNIT(U_RoterizacaoVisilogWS);
RTL_DECLARE_UNIT(ApisulLogProd);
RTL_DECLARE_UNIT(WS_PamCard);
RTL_DECLARE_UNIT(U_AverbacaoSeguroATM);
RTL_DECLARE_UNIT(UMapeamentoDadosParaJSON);
RTL_DECLARE_UNIT(ApisulLog);
RTL_DECLARE_UNIT(WSCargas);
RTL_DECLARE_UNIT(PixCDLoc);
RTL_DECLARE_UNIT(WSNFe);
RTL_DECLARE_UNIT(WSCTe);
RTL_DECLARE_UNIT(WSMDFe);
RTL_DECLARE_UNIT(UDeDadosParaJSON);
RTL_DECLARE_UNIT(U_MascaraFPU);
RTL_DECLARE_UNIT(dxCore);
RTL_DECLARE_UNIT(U_GeraEtiquetaProducao);
RTL_DECLARE_UNIT(U_Constantes);
RTL_DECLARE_UNIT(U_FuncoesGerais);
RTL_DECLARE_UNIT(U_Datamodule_Library);
RTL_DECLARE_UNIT(C_PesquisaGlobal);
RTL_DECLARE_UNIT(C_PesquisaGlobal2);
RTL_DECLARE_UNIT(C_PesquisaGlobal5);
RTL_DECLARE_UNIT(C_PesquisaGlobal5Report);
RTL_DECLARE_UNIT(U_Preview);
RTL_DECLARE_UNIT(C_Print_Form5);
RTL_DECLARE_UNIT(U_RelatorioExportar);
RTL_DECLARE_UNIT(U_ProcessarContabilizacaoInconsistencia);
RTL_DECLARE_UNIT(U_Erro);
RTL_DECLARE_UNIT(U_RRelacaoCompraGadoPeriodo);

namespace module {

// A new vector is built on each call. The bank units sit between the two fixed blocks, so their
// count moves everything after them: the first block has 14 entries, so with 3 bank units
// unit_PixCDLoc lands at index 17.
std::vector<const rtl::TUnitInfo*> ModuleUnits() {
    // The service contracts and export texts register first, then the bank classes and the column
    // mappings; the frame's own units follow.
    std::vector<const rtl::TUnitInfo*> units{
        &unit_WS_CEP, &unit_WSIntegracaoRavex, &unit_U_IntegracaoMonitoramento, &unit_WSIntegracaoSafeTrace,
        &unit_U_IntegracaoSafeTrace, &unit_InvoiceCareServices1, &unit_WSCargas, &unit_WSNFe, &unit_WSCTe,
        &unit_WSMDFe, &unit_WS_MDE, &unit_U_RoterizacaoVisilogWS, &unit_ApisulLogProd, &unit_WS_PamCard,
    };
    // The bank list is read through a const reference and its pointers are only copied, so the
    // list itself is left unchanged.
    const auto& banks = boleto::UnidadesBancos();
    units.insert(units.end(), banks.begin(), banks.end());
    // The second block is appended after the banks; the order inside it is kept as written.
    units.insert(units.end(), {
        &unit_PixCDLoc,
        &unit_UDeDadosParaJSON,
        &unit_U_AverbacaoSeguroATM,
        &unit_UMapeamentoDadosParaJSON,
        &unit_ApisulLog,
        &unit_U_MascaraFPU,
        &unit_dxCore,
        &unit_U_GeraEtiquetaProducao,
        &unit_U_Constantes,
        &unit_U_FuncoesGerais,
        &unit_U_Datamodule_Library,
        &unit_C_PesquisaGlobal,
        &unit_C_PesquisaGlobal2,
        &unit_C_PesquisaGlobal5,
        &unit_C_PesquisaGlobal5Report,
        &unit_U_Preview,
        &unit_C_Print_Form5,
        &unit_U_RelatorioExportar,
        &unit_U_ProcessarContabilizacaoInconsistencia,
        &unit_U_Erro,
        &unit_U_RRelacaoCompraGadoPeriodo,
    });
    return units;
}

} // namespace module
