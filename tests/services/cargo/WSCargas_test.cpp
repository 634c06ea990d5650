// Cargo service contract: what loading the unit WSCargas leaves in the SOAP registries.
#include "services/cargo/WSCargas.h"

#include "platform/rtl/Units.h"
#include "platform/soap/Namespaces.h"
#include "platform/soap/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using soap::TMemberKind;
using soap::TRemotableEntry;
using soap::TTypeKind;

const char* const kUnit = "WSCargas";

// Builds a data-contract namespace from the root that soap::ResolveRoot returns for this setting
// name and fallback, then appends the path with no separator, so the root must end in a slash as
// the fallback does.
std::string DataContract(const std::string& path) {
    return soap::ResolveRoot({"ZP_FREIGHT_DATACONTRACT_ROOT", "http://schemas.datacontract.org/2004/07/"}) + path;
}
// Namespace for arrays of built-in item types. Ns("arrays") maps here and not to a data-contract
// path.
std::string Arrays() {
    return soap::ResolveRoot({"ZP_FREIGHT_SERIALIZATION_ROOT", "http://schemas.microsoft.com/"}) +
           "2003/10/Serialization/Arrays";
}
// Namespace of the ICargas port type. SOAP actions are this value followed by "ICargas/" and the
// operation name.
std::string ServiceNs() { return soap::ResolveRoot({"ZP_CARGAS_SERVICE_NS", "http://tempuri.org/"}); }
// Paths as the contract writes them: "Embarcador.Frota" is short for "Dominio.ObjetosDeValor.Embarcador.Frota".
std::string Ns(const std::string& path) {
    // "arrays" is an alias and is not a contract path.
    if (path == "arrays") return Arrays();
    // rfind(prefix, 0) == 0 is a starts-with test, so full paths pass through unchanged. For
    // example, "SGT.WebService" gives DataContract("SGT.WebService"), and "Dominio.ObjetosDeValor"
    // is not prefixed a second time.
    if (path.rfind("Dominio.", 0) == 0 || path.rfind("SGT.", 0) == 0) return DataContract(path);
    // Short paths get the value-object prefix: "Embarcador.Frota" becomes
    // DataContract("Dominio.ObjetosDeValor.Embarcador.Frota").
    return DataContract("Dominio.ObjetosDeValor." + path);
}

// Loads the unit the way the module's unit table does.
class CargoContract : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The table holds only this unit and is static, so it
    // is built once and lives for the whole run.
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_WSCargas});
        // The unit's registrations happen here, so the registries must not be read before this
        // call.
        table.Initialize();
        // Keeps only entries whose type belongs to this unit, in registry order. RegistrationSteps
        // and the element-after-holder check depend on that order.
        for (const auto& e : soap::RemTypeRegistry().Entries())
            if (std::strcmp(e.Type->UnitName, kUnit) == 0) entries().push_back(e);
    }
    // A function-local static filled once in SetUpTestSuite and never changed afterwards. This is
    // why Holders() can hand out pointers into it.
    static std::vector<TRemotableEntry>& entries() {
        static std::vector<TRemotableEntry> e;
        return e;
    }
    // Linear scan that keeps every entry matching both namespace and XML name, in registration
    // order. A holder/element pair therefore comes back holder first.
    static std::vector<TRemotableEntry> Matching(const std::string& ns, const std::string& xml) {
        std::vector<TRemotableEntry> out;
        for (const auto& e : entries())
            if (e.Namespace == ns && e.XMLName() == xml) out.push_back(e);
        return out;
    }
    // The holder/element split rests only on the Parent pointer: a class with no parent is a
    // holder, and a class with a parent is an element.
    static bool IsHolder(const TRemotableEntry& e) { return e.Type->Kind == TTypeKind::Class && !e.Type->Parent; }
    static bool IsElement(const TRemotableEntry& e) { return e.Type->Kind == TTypeKind::Class && e.Type->Parent; }
    // Returns pointers into entries(). They stay valid because that vector is never modified after
    // setup.
    static std::vector<const TRemotableEntry*> Holders() {
        std::vector<const TRemotableEntry*> out;
        for (const auto& e : entries())
            if (IsHolder(e)) out.push_back(&e);
        return out;
    }
    // The ten holders exempt from the sorted-member rule. Their members follow a fixed sequence
    // and carry their own bit and Stored rules, checked in InvariantsOverEveryType.
    static bool IsBooking(const std::string& holder) {
        static const std::set<std::string> family{"Booking2", "BookingStatus2", "BookingStatusMaritme2",
            "BookingStatusAir2", "BookingPortage2", "BookingPortageFreight2", "BookingPortageRoutingInformation2",
            "BookingPortageCargoDetails2", "BookingContainer2", "BookingContainerDetails2"};
        return family.count(holder) > 0;
    }
    // The wire name of an array's items: the item type's XML name, or the XML Schema name of a built-in.
    static std::string ItemXMLName(const soap::TTypeInfo& array) {
        // No item type means an array of a built-in, so the name comes from the item kind, for
        // example "int" or "string".
        if (!array.ItemType) return soap::BuiltinXMLName(array.ItemKind);
        // Object and enumeration items are looked up in the registry.
        auto e = soap::RemTypeRegistry().Find(*array.ItemType);
        // The sentinel makes a missing registration fail the name comparison rather than
        // dereference an empty result.
        return e ? e->XMLName() : std::string("<unregistered>");
    }
};

// Each class XML name in its namespace resolves to exactly two entries: a holder, then an element
// class deriving from it. Lookup by wire name yields the holder.
TEST_F(CargoContract, ClassPairsAreFoundByNamespaceAndXMLName) {
    struct Case {
        const char* path;
        const char* xml;
        const char* holder;
        const char* element;
    };
    // One XML name can live in several namespaces with different holders. "Pedido" appears in four
    // namespaces, with holders Pedido5 to Pedido8, so the numeric suffixes do not follow the XML
    // name.
    const Case cases[] = {
        {"Embarcador.Frota", "Proprietario", "Proprietario2", "Proprietario"},
        {"Embarcador.Frota", "Veiculo", "Veiculo4", "Veiculo2"},
        {"WebService.Rest", "Veiculo", "Veiculo3", "Veiculo"},
        {"Embarcador.CTe", "UnidadeMedida", "UnidadeMedida3", "UnidadeMedida"},
        {"WebService.Carga", "Pedido", "Pedido7", "Pedido3"},
        {"WebService.Carga.Resumo", "Pedido", "Pedido6", "Pedido2"},
        {"WebService.Carregamento.EncaixeRetira", "Pedido", "Pedido8", "Pedido4"},
        {"WebService.Rest.Unilever", "Pedido", "Pedido5", "Pedido"},
        {"Dominio.ObjetosDeValor", "Motorista", "Motorista5", "Motorista2"},
        {"Embarcador.Carga", "Motorista", "Motorista6", "Motorista3"},
        {"Embarcador.CTe", "NotaFiscal", "NotaFiscal6", "NotaFiscal3"},
        {"Embarcador.Carga.MontagemCarga", "BlocoCarregamento", "BlocoCarregamento3", "BlocoCarregamento"},
        // XML names that end in digits or carry the nine-character tail
        {"SGT.WebService", "RetornoOfArrayOfDocumentacaooGuvdyq5", "RetornoOfArrayOfDocumentacaooGuvdyq52",
         "RetornoOfArrayOfDocumentacaooGuvdyq5"},
        {"SGT.WebService", "RetornoOfArrayOfRateioFreteProdutoknUzgH84", "RetornoOfArrayOfRateioFreteProdutoknUzgH842",
         "RetornoOfArrayOfRateioFreteProdutoknUzgH84"},
        {"SGT.WebService", "PaginacaoOfProtocolosoGuvdyq5", "PaginacaoOfProtocolosoGuvdyq52",
         "PaginacaoOfProtocolosoGuvdyq5"},
        {"SGT.WebService", "RetornoOfArrayOfCargaCancelamentog6I2ue_Sm", "RetornoOfArrayOfCargaCancelamentog6I2ue_Sm2",
         "RetornoOfArrayOfCargaCancelamentog6I2ue_Sm"},
        {"SGT.WebService", "RetornoOfPaginacaoOfint51p1vPsU", "RetornoOfPaginacaoOfint51p1vPsU2",
         "RetornoOfPaginacaoOfint51p1vPsU"},
    };
    for (const auto& c : cases) {
        // Labels any failure inside this iteration with the case's path and XML name.
        SCOPED_TRACE(std::string(c.path) + " " + c.xml);
        auto found = Matching(Ns(c.path), c.xml);
        // ASSERT leaves the whole test before found[0] and found[1] are read when the count is
        // wrong.
        ASSERT_EQ(found.size(), 2u);
        EXPECT_STREQ(found[0].Type->Name, c.holder);
        EXPECT_STREQ(found[1].Type->Name, c.element);
        // The element's Parent is the holder's own TTypeInfo, not a copy with the same name.
        EXPECT_EQ(found[1].Type->Parent, found[0].Type);
        // When two entries share a namespace and XML name, FindByXMLName returns the holder, which
        // is registered first.
        EXPECT_EQ(soap::RemTypeRegistry().FindByXMLName(Ns(c.path), c.xml), found[0].Type);
    }
}

TEST_F(CargoContract, EnumerationsAndArraysAreFoundByWireName) {
    // The same XML name "UnidadeMedida" is a class pair in Embarcador.CTe but a single enumeration
    // here. Its C++ name UnidadeMedida2 differs from the wire name, so ExternalName carries the
    // wire name.
    auto unidade = Matching(Ns("Dominio.Enumeradores"), "UnidadeMedida");
    ASSERT_EQ(unidade.size(), 1u);
    EXPECT_EQ(unidade[0].Type->Kind, TTypeKind::Enumeration);
    EXPECT_EQ(unidade[0].Name, "UnidadeMedida2");
    EXPECT_EQ(unidade[0].ExternalName, "UnidadeMedida");
    // EnumerationValuesTravelAsSpelled pins the first and last of these seven values.
    EXPECT_EQ(unidade[0].Type->EnumValues.size(), 7u);

    struct Case {
        const char* path;
        const char* xml;
        const char* type;
        const char* item; // item holder class, or "" for a built-in or enumeration item
        const char* itemName;
    };
    // item is the C++ holder class of object items; itemName is the wire name of items for every
    // case.
    const Case cases[] = {
        {"WebService.Carga", "ArrayOfPedido", "ArrayOfPedido", "Pedido7", "Pedido"},
        {"WebService.Rest.Unilever", "ArrayOfPedido", "ArrayOfPedido2", "Pedido5", "Pedido"},
        {"WebService.Carga.Resumo", "ArrayOfPedido", "ArrayOfPedido3", "Pedido6", "Pedido"},
        {"Embarcador.Frota", "ArrayOfVeiculo", "ArrayOfVeiculo2", "Veiculo4", "Veiculo"},
        {"Dominio.ObjetosDeValor", "ArrayOfMotorista", "ArrayOfMotorista3", "Motorista5", "Motorista"},
        {"Embarcador.Enumeradores", "ArrayOfDiaSemana", "ArrayOfDiaSemana", "", "DiaSemana"},
        {"arrays", "ArrayOfint", "ArrayOfint", "", "int"},
        {"arrays", "ArrayOfstring", "ArrayOfstring", "", "string"},
        {"arrays", "ArrayOfanyType", "ArrayOfanyType", "", "anyType"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.xml);
        auto found = Matching(Ns(c.path), c.xml);
        // Arrays are never paired with element classes, so each wire name gives exactly one entry.
        ASSERT_EQ(found.size(), 1u);
        const auto& t = *found[0].Type;
        EXPECT_EQ(t.Kind, TTypeKind::Array);
        EXPECT_STREQ(t.Name, c.type);
        // ExternalName is empty when the C++ name already equals the wire name, and holds the wire
        // name otherwise. For example, ArrayOfPedido2 in WebService.Rest.Unilever must carry
        // "ArrayOfPedido", while ArrayOfPedido in WebService.Carga carries "".
        EXPECT_EQ(found[0].ExternalName, std::strcmp(c.type, c.xml) == 0 ? "" : c.xml);
        // Only object arrays name a holder class. Enumeration and built-in arrays skip this block,
        // and all cases still check the item's wire name below.
        if (*c.item) {
            ASSERT_NE(t.ItemType, nullptr);
            EXPECT_STREQ(t.ItemType->Name, c.item);
            EXPECT_EQ(t.ItemKind, TMemberKind::Object);
        }
        // Object items resolve through the holder's XML name, for example Pedido7 to "Pedido".
        EXPECT_EQ(ItemXMLName(t), c.itemName);
    }
}

// Expected method order on the port type, compared index by index with the registry and with
// CARGAS_OPERATIONS. Its length must equal the registered method count, which Census pins at 101.
const char* const kOperations[] = {
    "GerarEncaixeRetira", "AtualizarPLPeObejtoPostalCorreios", "RecebimentoBooking",
    "SolicitarPreCalculoCarga", "InformarRotaCarga", "IntegrarValePedagioCarga",
    "InformarDadosTransporteCarga", "InformarEmbarqueContainer", "GerarCarregamento", "AjustarDatasPedido",
    "CallbackIntegracaoBooking", "SalvarDocumentoTransporte", "AdicionarCargaCompleta",
    "EnviarCancelamentoCarga", "EnviarCargaDocumentos", "ConfirmarFrete", "InformarSeparacaoMercadoria",
    "SalvarNavioViagemDirecao", "AlterarQuantidadeContainerBooking", "BuscarCargasPorTransportador",
    "BuscarCargasPorTransportadorV2", "ConfirmarIntegracaoCargaTransportador", "EncerrarCarga",
    "BuscaTiposDeOperacao", "BuscarModelosVeiculares", "BuscarTiposDeCargaEmbarcador",
    "ConsultarCargaAtivaPorNumero", "AtualizarPedido", "AdicionarCarga", "AdicionarAgrupamentoDeCargas",
    "AgruparCargas", "AtualizarCarga", "AtualizarValorFrete", "AtualizarStatusPreCarga",
    "AtualizarRolagemCarga", "BuscarCarga", "BuscarCargasAgrupadasAguardandoIntegracao",
    "ConfirmarIntegracaoCargasAgrupadas", "BuscarSituacaoCarga", "BuscarDocumentacao",
    "BuscarDocumentacoesPendentesIntegracao", "BuscarCargasPendentesIntegracao",
    "BuscarCargasRedespachoPendenteIntegracao", "AdicionarPedido", "TransferirPedidoEntreCargas",
    "RemoverPedido", "ConfirmarIntegracaoCarga", "FecharCarga", "AverbarCarga", "BloquearCancelamentoCarga",
    "InformarSinitroAvariaCarga", "BuscarCargasAguardandoConfirmacaoCancelamento",
    "ConfirmarRecebimentoCancelamentoCarga", "SolicitarCancelamentoDaCarga",
    "SolicitarCancelamentoDosDocumentosDaCarga", "SolicitarCancelamentoDoPedido",
    "ConsultarDetalhesCancelamentoDaCarga", "ConsultarDetalhesCancelamentoDocumentosDaCarga",
    "ConsultarRateioFreteProdutos", "BuscarCargaPorCodigosIntegracao",
    "BuscarResumoCargaPorCodigosIntegracao", "BuscarCarregamentoEmMontagemPendenteIntegracao",
    "BuscarCarregamentosPendentesIntegracao", "BuscarPreCarga", "ConfirmarIntegracaoCarregamento",
    "ConfirmarIntegracaoCarregamentoEmMontagem", "VincularCargas", "BloquearCargaFilaCarregamento",
    "LiberarCargaFilaCarregamento", "LiberarEmissaoSemNFe", "SolicitarEnvioEmailDocumentosDaCarga",
    "ConfirmarImpressaoCarga", "ConfirmarIntegracaoCargaComCanhotosDigitalizados", "AlterarNumeroCarga",
    "RemoverOutrosNumerosCarga", "ConsultarCargaPedido", "InformarInicioViagemCarga",
    "BuscarCargasCanceladasPorTransportador", "ConfirmarIntegracaoCancelamentoTransportador",
    "BuscarDiarioBordo", "AlterarPedido", "AtualizarModeloVeicularCarga", "BuscarReciboValePedagio",
    "BuscarListaReciboValePedagio", "BuscarDocumentoCIOT", "ConsultarAlteracoesPedidosFinalizadas",
    "BuscarCargasComCanhotosDigitalizados", "CriarFaixaTemperatura", "AtualizarFaixaTemperatura",
    "BuscarEDINotfisCargas", "BuscarAgrupamentoCarga", "ConfirmarConsultaAlteracoesPedidosFinalizadas",
    "BuscarCargaPedidoDestinado", "BuscarDetalhesValePedagio", "ConfirmarIntegracaoCargaPedidoDestinado",
    "DisponibilizarCargaPedidosDestinadoParaSeparacao", "BuscarCargaPorTransportador", "SalvarProduto",
    "IniciarViagem", "FinalizarViagem", "AtualizarPrevisaoEntrega",
};

TEST_F(CargoContract, PortTypeBindingAndEveryOperation) {
    const auto& port = WSCargas::ICargas::PortInfo();
    // The interface registry returns an empty optional when the port type was never registered.
    auto intf = soap::InvRegistry().Find(port);
    ASSERT_TRUE(intf.has_value());
    EXPECT_EQ(intf->Namespace, ServiceNs());
    EXPECT_EQ(intf->WSDLEncoding, "utf-8");
    // The interface is registered document style without the literal option.
    EXPECT_TRUE(intf->HasOption(soap::ioDocument));
    EXPECT_FALSE(intf->HasOption(soap::ioLiteral));
    EXPECT_TRUE(intf->Documentation.empty());
    EXPECT_TRUE(intf->ExternalName.empty());
    // The action template keeps a %operationName% placeholder. ActionFor expands it per operation,
    // as the loop below checks.
    EXPECT_EQ(intf->SOAPAction, ServiceNs() + "ICargas/%operationName%");

    // Equal sizes make the index-by-index loop cover every registered method and every listed
    // name.
    ASSERT_EQ(intf->Methods.size(), std::size(kOperations));
    for (size_t i = 0; i < intf->Methods.size(); ++i) {
        const auto& m = intf->Methods[i];
        const std::string op = kOperations[i];
        SCOPED_TRACE(op);
        EXPECT_EQ(m.Name, op);
        EXPECT_TRUE(m.ExternalName.empty());
        EXPECT_EQ(m.Bits, 5u);
        // For example, "BuscarCarga" must give [ReturnName="BuscarCargaResult"].
        EXPECT_EQ(m.ReturnNameText, "[ReturnName=\"" + op + "Result\"]");
        EXPECT_EQ(intf->ActionFor(op), ServiceNs() + "ICargas/" + op);
        // Every method has at least its result row, which is always the last parameter.
        ASSERT_FALSE(m.Params.empty());
        const auto& result = m.Params.back();
        EXPECT_EQ(result.Name, op + "Result");
        // Results of all operations live in the SGT.WebService namespace, whatever the operation's
        // own types are.
        EXPECT_EQ(result.Namespace(), Ns("SGT.WebService"));
        EXPECT_EQ(result.Bits, 4u);
    }
}

// Whether a parameter gets a registration row depends on its type. Integers never get one,
// strings, complex types and arrays always do, and booleans and decimals differ from one operation
// to another.
TEST_F(CargoContract, ParameterRegistrationFollowsTheParameterType) {
    const auto& port = WSCargas::ICargas::PortInfo();
    struct Case {
        const char* op;
        const char* param;
        bool registered;
        const char* path; // "" : no namespace
        const char* item;
        uint32_t bits;
    };
    // faixaInicial and faixaFinal are registered under AtualizarFaixaTemperatura but not under
    // CriarFaixaTemperatura, so the rule is per operation and not per parameter name.
    const Case cases[] = {
        // complex types: their namespace, nillable
        {"RecebimentoBooking", "booking", true, "WebService.Carga", "", 4},
        {"GerarCarregamento", "carregamento", true, "Embarcador.Carga", "", 4},
        {"GerarEncaixeRetira", "carregamentoIntegracao", true, "WebService.Carregamento.EncaixeRetira", "", 4},
        {"BuscarDocumentacao", "protocolo", true, "Embarcador.Documentos", "", 4},
        {"AdicionarAgrupamentoDeCargas", "Agrupador", true, "WebService.Carga.Agrupamento", "", 4},
        {"SalvarProduto", "produto", true, "Embarcador.Pedido", "", 4},
        // arrays: namespace and item name
        {"AgruparCargas", "ProtocoloCargas", true, "arrays", "int", 4},
        {"ConfirmarIntegracaoCargasAgrupadas", "ListaProtocoloCarga", true, "arrays", "int", 4},
        {"ConfirmarConsultaAlteracoesPedidosFinalizadas", "protocolosIntegracaoPedido", true, "arrays", "int", 4},
        {"VincularCargas", "protocolos", true, "WebService.Carga", "Protocolos", 4},
        {"DisponibilizarCargaPedidosDestinadoParaSeparacao", "pedidos", true, "WebService.Carga", "Pedido", 4},
        {"AtualizarPLPeObejtoPostalCorreios", "postagensCorreios", true, "WebService.Carga", "PostagemCorreios", 4},
        {"AtualizarStatusPreCarga", "etapas", true, "WebService.GestaoPatio", "AtualizacaoStatusEtapa", 4},
        // strings: no namespace, nillable
        {"EncerrarCarga", "ObservacaoEncerramento", true, "", "", 4},
        {"AverbarCarga", "numeroOrgemServico", true, "", "", 4},
        {"IniciarViagem", "nomeEmpurrador", true, "", "", 4},
        // integers: never registered
        {"EncerrarCarga", "protocoloIntegracaoCarga", false, "", "", 0},
        {"InformarSeparacaoMercadoria", "protocolo", false, "", "", 0},
        {"BuscaTiposDeOperacao", "inicio", false, "", "", 0},
        {"BuscaTiposDeOperacao", "limite", false, "", "", 0},
        // the exceptions: booleans, decimals and the one enumeration
        {"BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", true, "", "", 4},
        {"InformarSeparacaoMercadoria", "separacaoMercadoriaConfirmada", false, "", "", 0},
        {"AtualizarFaixaTemperatura", "faixaInicial", true, "", "", 4},
        {"AtualizarFaixaTemperatura", "faixaFinal", true, "", "", 4},
        {"CriarFaixaTemperatura", "faixaInicial", false, "", "", 0},
        {"CriarFaixaTemperatura", "faixaFinal", false, "", "", 0},
        {"AverbarCarga", "novoValorMercadoria", false, "", "", 0},
        {"AverbarCarga", "forma", true, "Dominio.Enumeradores", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + "." + c.param);
        // GetParamInfo answers for unregistered parameters too. Those report Registered false, an
        // empty namespace, no item name and bits 0.
        auto p = soap::InvRegistry().GetParamInfo(port, c.op, c.param);
        EXPECT_EQ(p.Registered, c.registered);
        // An empty path must mean an empty namespace. Passing "" to Ns would return the
        // value-object prefix instead.
        EXPECT_EQ(p.Namespace(), *c.path ? Ns(c.path) : "");
        // Non-array parameters report an empty item name, which matches the "" in their cases.
        EXPECT_EQ(p.ArrayItemName(), c.item);
        EXPECT_EQ(p.Bits, c.bits);
        if (*c.item) {
            // For arrays, NamespaceText combines the namespace and the item name. For
            // AgruparCargas that is the arrays namespace with "int".
            EXPECT_EQ(p.NamespaceText, soap::NamespaceText(Ns(c.path), c.item));
        }
    }

    // Rows per operation: the registered parameters in declaration order, then the result.
    auto intf = soap::InvRegistry().Find(port);
    ASSERT_TRUE(intf.has_value());
    std::map<std::string, std::vector<std::string>> rows;
    // operator[] creates an empty list on first use, so every method gets a key even with no rows.
    for (const auto& m : intf->Methods)
        for (const auto& p : m.Params) rows[m.Name].push_back(p.Name);
    using V = std::vector<std::string>;
    // novoValorMercadoria is absent because it is unregistered, while the enumeration parameter
    // forma keeps its place between its neighbours.
    EXPECT_EQ(rows["AverbarCarga"], (V{"numeroBooking", "numeroOrgemServico", "forma", "AverbarCargaResult"}));
    EXPECT_EQ(rows["BuscarCargasPendentesIntegracao"],
              (V{"codigoIntegracaoTipoOperacao", "codigoIntegracaoFilial", "BuscarCargasPendentesIntegracaoResult"}));
    EXPECT_EQ(rows["AtualizarFaixaTemperatura"],
              (V{"codigoIntegracao", "descricao", "faixaInicial", "faixaFinal", "AtualizarFaixaTemperaturaResult"}));
    // The unregistered faixaInicial and faixaFinal leave only the two registered parameters before
    // the result.
    EXPECT_EQ(rows["CriarFaixaTemperatura"], (V{"codigoIntegracao", "descricao", "CriarFaixaTemperaturaResult"}));
    EXPECT_EQ(rows["TransferirPedidoEntreCargas"],
              (V{"protocoloOriginal", "protocoloFinal", "TransferirPedidoEntreCargasResult"}));
    // These operations have the result as their only row.
    for (const char* op : {"BuscarCargasPorTransportador", "BuscarCargasAgrupadasAguardandoIntegracao",
                           "BuscarCargasCanceladasPorTransportador", "BuscarCargaPedidoDestinado", "FecharCarga"})
        EXPECT_EQ(rows[op], (V{std::string(op) + "Result"})) << op;
}

TEST_F(CargoContract, InvariantsOverEveryType) {
    // Index of each type in this unit's registration order. emplace keeps the first index if a
    // type were listed twice.
    std::map<const soap::TTypeInfo*, size_t> position;
    for (size_t i = 0; i < entries().size(); ++i) position.emplace(entries()[i].Type, i);
    // True only for non-null types registered by this unit, so a member type from another unit
    // fails the check.
    auto registered = [&](const soap::TTypeInfo* t) { return t && position.count(t) > 0; };

    for (const auto& e : entries()) {
        const auto& t = *e.Type;
        SCOPED_TRACE(t.Name);
        // Arrays of holders or enumerations must share the item's namespace. Built-in arrays have
        // no item type and are skipped.
        if (t.Kind == TTypeKind::Array && t.ItemType) {
            // an array lies in its item type's namespace
            ASSERT_TRUE(registered(t.ItemType)) << "array item";
            // For example, ArrayOfVeiculo2 and its item Veiculo4 both sit in Embarcador.Frota.
            EXPECT_EQ(e.Namespace, entries()[position[t.ItemType]].Namespace);
        }
        if (IsElement(e)) {
            // an element class derives from its holder, adds nothing and follows it, under the same names
            const auto* holder = t.Parent;
            ASSERT_TRUE(registered(holder));
            // The element is registered after its holder.
            EXPECT_LT(position[holder], position[&t]);
            // Inheritance is one level deep: a holder never has a parent itself.
            EXPECT_EQ(holder->Parent, nullptr);
            EXPECT_TRUE(t.Members.empty());
            const auto& h = entries()[position[holder]];
            EXPECT_EQ(e.Namespace, h.Namespace);
            EXPECT_EQ(e.XMLName(), h.XMLName());
            EXPECT_TRUE(e.PropNames.empty());
            // Element classes are done here and must not reach the holder checks below.
            continue;
        }
        // Enumerations and arrays have no member rules.
        if (!IsHolder(e)) continue;
        // Holder C++ names carry suffixes, for example Veiculo4 for the wire name Veiculo, so each
        // holder carries its XML name.
        EXPECT_FALSE(e.ExternalName.empty()) << "a holder is registered with its XML name";
        const bool booking = IsBooking(t.Name);
        std::vector<std::pair<std::string, std::string>> items;
        for (size_t i = 0; i < t.Members.size(); ++i) {
            const auto& m = t.Members[i];
            SCOPED_TRACE(m.Name);
            if (m.Type) {
                EXPECT_TRUE(registered(m.Type)) << "member type";
            }
            // strcmp < 0 between neighbours means strictly ascending byte order, which also rules
            // out duplicate member names. The booking family is exempt.
            if (!booking && i > 0) {
                EXPECT_LT(std::strcmp(t.Members[i - 1].Name, m.Name), 0) << "member order";
            }
            // These kinds are grouped as references. The grouping decides which bit values are
            // allowed below.
            const bool reference = m.Kind == TMemberKind::String || m.Kind == TMemberKind::Object ||
                                   m.Kind == TMemberKind::ObjectArray || m.Kind == TMemberKind::ValueArray ||
                                   m.Kind == TMemberKind::AnyType;
            // Booking members take bits 4 for reference kinds and bits 0 for the rest, with no
            // Stored function.
            if (booking) {
                EXPECT_EQ(m.Bits, reference ? 4u : 0u);
                EXPECT_EQ(m.Stored, nullptr);
            } else {
                // Other holders give reference members bits 5 and value members bits 1 or 5, and
                // always have a Stored function.
                if (reference) {
                    EXPECT_EQ(m.Bits, 5u);
                } else {
                    EXPECT_TRUE(m.Bits == 1u || m.Bits == 5u) << m.Bits;
                }
                EXPECT_NE(m.Stored, nullptr);
            }
            // Each array member contributes one pair: the member name and ArrayItemNameText of the
            // item's wire name. The registry's own lookup returns the bare item name.
            if (m.Kind == TMemberKind::ObjectArray || m.Kind == TMemberKind::ValueArray) {
                ASSERT_NE(m.Type, nullptr);
                items.emplace_back(m.Name, soap::ArrayItemNameText(ItemXMLName(*m.Type)));
                EXPECT_EQ(soap::RemTypeRegistry().GetArrayItemName(t, m.Name), ItemXMLName(*m.Type));
            }
        }
        // Holders with no array members must therefore have empty PropNames.
        EXPECT_EQ(e.PropNames, items) << "one item name per array member, in member order";
    }
}

// Totals of the contract: a dropped or doubled row anywhere shows here.
TEST_F(CargoContract, Census) {
    // Named counters start at zero on first use of a key.
    std::map<std::string, size_t> n;
    std::set<std::string> namespaces;
    for (const auto& e : entries()) {
        const auto& t = *e.Type;
        namespaces.insert(e.Namespace);
        switch (t.Kind) {
        case TTypeKind::Enumeration:
            ++n["enumerations"];
            if (!e.ExternalName.empty()) ++n["enumerations under another name"];
            if (e.Namespace == Ns("Dominio.Enumeradores")) ++n["enumerations of Dominio.Enumeradores"];
            if (e.Namespace == Ns("Dominio.ObjetosDeValor.Enumerador")) ++n["enumerations of Enumerador"];
            if (e.Namespace == Ns("Embarcador.Enumeradores")) ++n["enumerations of Embarcador.Enumeradores"];
            n["enumeration values"] += t.EnumValues.size();
            break;
        case TTypeKind::Array:
            ++n["arrays"];
            if (!e.ExternalName.empty()) ++n["arrays under their wire name"];
            break;
        case TTypeKind::Scalar: ++n["scalars"]; break;
        case TTypeKind::Class:
            // Element classes are counted and leave the switch, so their members, none per the
            // invariants, are never added.
            if (t.Parent) {
                ++n["element classes"];
                if (!e.ExternalName.empty()) ++n["element classes with an XML name"];
                break;
            }
            ++n["holder classes"];
            // Holders in SGT.WebService are counted as envelopes and pages.
            if (e.Namespace == Ns("SGT.WebService")) ++n["envelopes and pages"];
            n["item names"] += e.PropNames.size();
            bool owns = false;
            for (const auto& m : t.Members) {
                ++n["members"];
                ++n["members with bits " + std::to_string(m.Bits)];
                // The optional and required counts must add up to members: 2147 + 56 = 2203.
                n[m.Optional() ? "optional members" : "required members"]++;
                // A holder counts as owning once it has at least one object, object-array, decimal
                // or date-time member.
                if (m.Kind == TMemberKind::Object || m.Kind == TMemberKind::ObjectArray ||
                    m.Kind == TMemberKind::Decimal || m.Kind == TMemberKind::DateTime)
                    owns = true;
                if (m.Kind == TMemberKind::AnyType) ++n["anyType members"];
            }
            if (owns) ++n["owning holders"];
            break;
        }
    }
    auto intf = soap::InvRegistry().Find(WSCargas::ICargas::PortInfo());
    ASSERT_TRUE(intf.has_value());
    size_t paramRows = 0;
    for (const auto& m : intf->Methods) paramRows += m.Params.size();
    n["RegisterMethodInfo"] = intf->Methods.size();
    n["RegisterParamInfo"] = paramRows;
    n["namespaces"] = namespaces.size();
    // Totals every registration. Entries are 234 + 234 + 91 + 89 = 648, so 3 + 101 + 187 + 648 +
    // 117 = 1056.
    n["all registrations"] = 3 + n["RegisterMethodInfo"] + paramRows + entries().size() + n["item names"];

    // The three per-namespace enumeration counts, 20 + 1 + 70, add up to the 91 enumerations. The
    // bits-4 and bits-0 members, 31 + 25, equal the 56 members of the ten booking holders listed
    // in BookingMembersKeepTheirSequence.
    const std::map<std::string, size_t> expected{
        {"holder classes", 234}, {"element classes", 234}, {"element classes with an XML name", 19},
        {"envelopes and pages", 38}, {"enumerations", 91}, {"enumerations under another name", 1},
        {"enumerations of Dominio.Enumeradores", 20}, {"enumerations of Enumerador", 1},
        {"enumerations of Embarcador.Enumeradores", 70}, {"enumeration values", 676},
        {"arrays", 89}, {"arrays under their wire name", 13},
        {"members", 2203}, {"optional members", 2147}, {"required members", 56},
        {"members with bits 5", 1439}, {"members with bits 1", 708}, {"members with bits 4", 31},
        {"members with bits 0", 25}, {"anyType members", 2}, {"owning holders", 147}, {"item names", 117},
        {"RegisterMethodInfo", 101}, {"RegisterParamInfo", 187}, {"namespaces", 36},
        {"all registrations", 1056},
    };
    for (const auto& [what, count] : expected) EXPECT_EQ(n[what], count) << what;
    // The unit registers no scalar types.
    EXPECT_EQ(n["scalars"], 0u);
}

// Registration runs in seven consecutive steps; each closes with a known class, and the counts of classes,
// enumerations and arrays, and item names per step are fixed.
TEST_F(CargoContract, RegistrationSteps) {
    struct Step {
        size_t classes, enumsAndArrays, items;
        const char* first;
        const char* last;
    };
    // Class counts add up to 468, which is 234 holders plus 234 elements. Others add up to 180,
    // which is 91 enumerations plus 89 arrays. Items add up to the 117 item names.
    const Step steps[] = {
        {10, 90, 0, "BookingPortage2", "Proprietario"},
        {97, 3, 16, "TipoComunicacaoRastreador2", "AlteracaoPedido"},
        {100, 0, 22, "RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU2", "BookingPortageRoutingInformation"},
        {56, 44, 9, "BookingPortageFreight2", "NotaFiscal2"},
        {74, 26, 30, "InformacaoModal2", "ModalAereoManuseio"},
        {88, 12, 33, "NotaFiscal6", "FreteValor"},
        {43, 5, 7, "ISS2", "Carregamento2"},
    };
    size_t i = 0;
    for (size_t s = 0; s < std::size(steps); ++s) {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        size_t classes = 0, others = 0, items = 0;
        std::string first, last;
        // A step ends at its last class. Enumerations and arrays that follow it are counted in the
        // next step. Any left after the final step's last class make the end check below fail.
        while (i < entries().size() && classes < steps[s].classes) {
            const auto& e = entries()[i++];
            if (e.Type->Kind != TTypeKind::Class) {
                ++others;
                continue;
            }
            // first and last take class names only, never enumeration or array names.
            if (classes++ == 0) first = e.Type->Name;
            last = e.Type->Name;
            items += e.PropNames.size();
        }
        EXPECT_EQ(classes, steps[s].classes);
        EXPECT_EQ(others, steps[s].enumsAndArrays);
        EXPECT_EQ(items, steps[s].items);
        EXPECT_EQ(first, steps[s].first);
        EXPECT_EQ(last, steps[s].last);
    }
    // Every entry has been consumed, so no trailing enumeration or array follows the last step.
    EXPECT_EQ(i, entries().size());

    // holders with array members, in registration order (a sample from the start, the middle and the end)
    std::vector<std::string> withArrays;
    // Holders() keeps registration order, so the samples below are the first four and last three
    // holders with array members.
    for (const auto* h : Holders())
        if (!h->PropNames.empty()) withArrays.push_back(h->Type->Name);
    ASSERT_EQ(withArrays.size(), 67u);
    using V = std::vector<std::string>;
    EXPECT_EQ(V(withArrays.begin(), withArrays.begin() + 4), (V{"GrupoPessoa2", "Veiculo3", "Pedido5", "Agrupador2"}));
    EXPECT_EQ(V(withArrays.end() - 3, withArrays.end()),
              (V{"FreteNegociado2", "CarregamentoPreCarga2", "PaginacaoOfCarregamentoYCIsJlsP2"}));
}

// ---- messages built from the declarations: kinds and ownership that wrong rows would break -------------

// Records the class of every object as its destruction finishes.
class DestroyLog {
public:
    // Installs one destroy observer for this object's lifetime. Objects destroyed before it is
    // built or after it is gone are not recorded.
    DestroyLog() {
        soap::SetDestroyObserver([this](const soap::TRemotable& o) { names.push_back(o.ClassName()); });
    }
    // Clearing the observer stops the lambda, which captures this, from being called after the log
    // is destroyed.
    ~DestroyLog() { soap::SetDestroyObserver({}); }
    std::vector<std::string> names;
};

template <class T>
std::unique_ptr<T> New() {
    return std::make_unique<T>();
}

TEST_F(CargoContract, VehicleFreesItsArraysFirstThenItsObjectsInMemberOrder) {
    using namespace WSCargas;
    auto v = New<Veiculo4>();
    ArrayOfAnexo anexos;
    anexos.Append(New<Anexo2>());
    v->SetAnexos(anexos);
    ArrayOfEquipamento equipamentos;
    equipamentos.Append(New<Equipamento2>());
    v->SetEquipamentos(equipamentos);
    ArrayOfMotorista2 motoristas;
    motoristas.Append(New<Motorista6>());
    // The second slot stays empty. No name appears for it in the log.
    motoristas.SetLength(2); // an empty slot frees nothing
    v->SetMotoristas(motoristas);
    ArrayOfVeiculo2 reboques;
    auto reboque = New<Veiculo4>();
    // The trailer owns its own Modelo2. The log shows it freed just before the trailer's Veiculo4.
    reboque->SetModelo(New<Modelo2>());
    reboques.Append(std::move(reboque));
    v->SetReboques(reboques);
    v->SetValorContainerAverbacao(New<soap::TXSDecimal>());
    v->SetTransportador(New<Empresa3>());
    // Setters run in the reverse of member order. The log below must still follow member order.
    v->SetTipoComunicacaoRastreador(New<TipoComunicacaoRastreador2>());
    v->SetTecnologiaRastreador(New<TecnologiaRastreador2>());
    v->SetSegmentoVeiculo(New<SegmentoVeiculo2>());
    v->SetProprietario(New<Proprietario2>());
    v->SetModeloVeicular(New<ModeloVeicular2>());
    v->SetModelo(New<Modelo2>());
    v->SetGrupoPessoaSegmento(New<GrupoPessoa2>());
    v->SetCentroResultado(New<CentroResultado3>());
    v->SetCapacidadeMaximaTanque(New<soap::TXSDecimal>());

    DestroyLog log;
    v.reset();
    using V = std::vector<std::string>;
    // The log shows the four array members first, in member order, each freeing its items. Then
    // come the eleven object members in member-name order, from CapacidadeMaximaTanque to
    // ValorContainerAverbacao, and finally the vehicle itself.
    EXPECT_EQ(log.names, (V{"Anexo2", "Equipamento2", "Motorista6", "Modelo2", "Veiculo4", "TXSDecimal",
                            "CentroResultado3", "GrupoPessoa2", "Modelo2", "ModeloVeicular2", "Proprietario2",
                            "SegmentoVeiculo2", "TecnologiaRastreador2", "TipoComunicacaoRastreador2", "Empresa3",
                            "TXSDecimal", "Veiculo4"}));
}

TEST_F(CargoContract, PagedEnvelopeFreesItemsThenPageThenItself) {
    using namespace WSCargas;
    auto page = New<PaginacaoOfProtocolosVQbIXuKl2>();
    ArrayOfProtocolos2 itens;
    for (int i = 0; i < 3; ++i) itens.Append(New<Protocolos4>());
    page->SetItens(itens);
    // A value member, so it adds nothing to the log.
    page->SetNumeroTotalDeRegistro(3);
    auto env = New<RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU2>();
    env->SetObjeto(std::move(page));
    // Status was never assigned, so it is not marked specified.
    EXPECT_FALSE(env->Status_Specified());

    // payloads that are values own nothing
    auto strings = New<RetornoOfArrayOfstringuHEDJ7Dj2>();
    // String and int payloads are plain values. Only their holder classes appear in the log.
    strings->SetObjeto(ArrayOfstring{"a", "b"});
    auto ints = New<PaginacaoOfint2>();
    ints->SetItens(ArrayOfint{1, 2});

    DestroyLog log;
    env.reset();
    strings.reset();
    ints.reset();
    using V = std::vector<std::string>;
    // Children are logged before their parent: the three items, then the page, then the envelope,
    // then each value-payload holder alone.
    EXPECT_EQ(log.names, (V{"Protocolos4", "Protocolos4", "Protocolos4", "PaginacaoOfProtocolosVQbIXuKl2",
                            "RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU2", "RetornoOfArrayOfstringuHEDJ7Dj2",
                            "PaginacaoOfint2"}));
}

TEST_F(CargoContract, BookingMembersAreAlwaysStoredOthersOnlyOnceAssigned) {
    using namespace WSCargas;
    BookingContainerDetails2 details;
    // Booking classes never get a Stored function. The check reads only ClassInfo, and the
    // instance is not consulted.
    for (const auto& m : BookingContainerDetails2::ClassInfo().Members) EXPECT_EQ(m.Stored, nullptr) << m.Name;
    // BookingStatusAir2 lacks the StatusRemarks member that BookingStatusMaritme2 has.
    EXPECT_EQ(BookingStatusAir2::ClassInfo().Members.size(), 4u); // no StatusRemarks

    PortoViagem2 porto;
    // Stored takes the object. On a fresh instance every member reports not stored.
    for (const auto& m : PortoViagem2::ClassInfo().Members) EXPECT_FALSE(m.Stored(porto)) << m.Name;
    // Assigning even an empty string marks the member specified. Its siblings stay unspecified.
    porto.SetCodigo("");
    EXPECT_TRUE(porto.Codigo_Specified());
    EXPECT_FALSE(porto.Descricao_Specified());
}

// The booking family keeps the order of the partner's sequence, which is not the order of the names.
TEST_F(CargoContract, BookingMembersKeepTheirSequence) {
    const std::map<std::string, std::string> expected{
        {"Booking2", "ProtocolReferenceIntegration ClientReference Reference ModeOfTransport TypeOfTransport Status "
                     "Portage Container"},
        {"BookingStatus2", "ShipmentStatus StatusMaritme StatusAir"},
        {"BookingStatusMaritme2", "StatusCode StatusDateTime UTCTimeDifference StatusLocation StatusRemarks"},
        {"BookingStatusAir2", "StatusCode StatusDateTime UTCTimeDifference StatusLocation"},
        {"BookingPortage2", "Freight RoutingInformation CargoDetails"},
        {"BookingPortageFreight2", "BookingDate BookingNumber Despachante PortOfLoading PortOfLoadingETS "
                                   "PortOfDischargeETA RevisionOfDeparture Departure RevisionArrival FinalArrival "
                                   "GateOutDestination ShippingLineSCACCode OceanBLNo VoyageNo VesselName "
                                   "ShipmentMovement CargoDeadline DraftDeadline"},
        {"BookingPortageRoutingInformation2", "RoutingCode VoyageNo VesselName PortOfoadingLocation PortOfLoading "
                                              "PortOfDischargLocation PortOfDischarge"},
        {"BookingPortageCargoDetails2", "TotalNumberOfPackages"},
        {"BookingContainer2", "ContainerDetails"},
        {"BookingContainerDetails2", "EmptyGate TerminalName ContainerAtCY ContainerNumber SealNumber "
                                     "EmptyGateInDestination"},
    };
    std::map<std::string, std::string> actual;
    // Collects each booking holder's member names, joined by single spaces, in declared order, and
    // compares them with the expected sequences as whole strings.
    for (const auto* h : Holders()) {
        if (!IsBooking(h->Type->Name)) continue;
        std::string names;
        for (const auto& m : h->Type->Members) names += (names.empty() ? "" : " ") + std::string(m.Name);
        actual[h->Type->Name] = names;
    }
    EXPECT_EQ(actual, expected);

    // freeing a portage frees freight, routing information and cargo details in that order
    using namespace WSCargas;
    // Setters run in the reverse of member order. Destruction still follows member order.
    auto portage = New<BookingPortage2>();
    portage->SetCargoDetails(New<BookingPortageCargoDetails2>());
    portage->SetFreight(New<BookingPortageFreight2>());
    portage->SetRoutingInformation(New<BookingPortageRoutingInformation2>());
    DestroyLog log;
    portage.reset();
    EXPECT_EQ(log.names, (std::vector<std::string>{"BookingPortageFreight2", "BookingPortageRoutingInformation2",
                                                   "BookingPortageCargoDetails2", "BookingPortage2"}));
}

TEST_F(CargoContract, EnumerationValuesTravelAsSpelled) {
    using namespace WSCargas;
    // Value-initialized so that TryStringToEnum has a defined value to overwrite.
    TipoContaBanco conta{};
    // The literal is split after the hex escape because "\xA7a" would read the 'a' as a further
    // hex digit.
    EXPECT_EQ(soap::EnumToString(TipoContaBanco::Poupanca), "Poupan\xC3\xA7" "a");
    ASSERT_TRUE(soap::TryStringToEnum("Poupan\xC3\xA7" "a", conta));
    // The enumeration's ordinal must match the position of the spelling that was parsed.
    EXPECT_EQ(static_cast<int>(conta), 2);
    EXPECT_EQ(soap::EnumToString(conta), "Poupan\xC3\xA7" "a");
    TipoEmbarcacao barco{};
    ASSERT_TRUE(soap::TryStringToEnum("Lan\xC3\xA7" "amentoDeLinhas", barco));
    EXPECT_EQ(static_cast<int>(barco), 50);

    struct Case {
        const soap::TTypeInfo& type;
        size_t count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {TypeInfoOf(UnidadeMedida2{}), 7, "M3", "M3_ST"},
        {TypeInfoOf(TipoIntegracao{}), 117, "NaoInformada", "Deca"},
        {TypeInfoOf(TipoEmbarcacao{}), 56, "Nenhum", "Psv"},
        {TypeInfoOf(ParametroRateioFormula{}), 12, "todos", "Volume"},
        {TypeInfoOf(SituacaoFilial{}), 9, "SemSitaucao", "DesativadoCriadoComErro"},
        {TypeInfoOf(TipoPropostaMultimodal{}), 9, "Nenhum", "FaturamentoContabilidade"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.Name);
        ASSERT_EQ(c.type.EnumValues.size(), c.count);
        EXPECT_STREQ(c.type.EnumValues.front(), c.first);
        EXPECT_STREQ(c.type.EnumValues.back(), c.last);
    }
}

// ---- port type in C++: every operation takes holders and returns the holder of its envelope ------------

#define CARGAS_OPERATIONS(X) \
    X(GerarEncaixeRetira) X(AtualizarPLPeObejtoPostalCorreios) X(RecebimentoBooking) \
    X(SolicitarPreCalculoCarga) X(InformarRotaCarga) X(IntegrarValePedagioCarga) \
    X(InformarDadosTransporteCarga) X(InformarEmbarqueContainer) X(GerarCarregamento) X(AjustarDatasPedido) \
    X(CallbackIntegracaoBooking) X(SalvarDocumentoTransporte) X(AdicionarCargaCompleta) \
    X(EnviarCancelamentoCarga) X(EnviarCargaDocumentos) X(ConfirmarFrete) X(InformarSeparacaoMercadoria) \
    X(SalvarNavioViagemDirecao) X(AlterarQuantidadeContainerBooking) X(BuscarCargasPorTransportador) \
    X(BuscarCargasPorTransportadorV2) X(ConfirmarIntegracaoCargaTransportador) X(EncerrarCarga) \
    X(BuscaTiposDeOperacao) X(BuscarModelosVeiculares) X(BuscarTiposDeCargaEmbarcador) \
    X(ConsultarCargaAtivaPorNumero) X(AtualizarPedido) X(AdicionarCarga) X(AdicionarAgrupamentoDeCargas) \
    X(AgruparCargas) X(AtualizarCarga) X(AtualizarValorFrete) X(AtualizarStatusPreCarga) \
    X(AtualizarRolagemCarga) X(BuscarCarga) X(BuscarCargasAgrupadasAguardandoIntegracao) \
    X(ConfirmarIntegracaoCargasAgrupadas) X(BuscarSituacaoCarga) X(BuscarDocumentacao) \
    X(BuscarDocumentacoesPendentesIntegracao) X(BuscarCargasPendentesIntegracao) \
    X(BuscarCargasRedespachoPendenteIntegracao) X(AdicionarPedido) X(TransferirPedidoEntreCargas) \
    X(RemoverPedido) X(ConfirmarIntegracaoCarga) X(FecharCarga) X(AverbarCarga) X(BloquearCancelamentoCarga) \
    X(InformarSinitroAvariaCarga) X(BuscarCargasAguardandoConfirmacaoCancelamento) \
    X(ConfirmarRecebimentoCancelamentoCarga) X(SolicitarCancelamentoDaCarga) \
    X(SolicitarCancelamentoDosDocumentosDaCarga) X(SolicitarCancelamentoDoPedido) \
    X(ConsultarDetalhesCancelamentoDaCarga) X(ConsultarDetalhesCancelamentoDocumentosDaCarga) \
    X(ConsultarRateioFreteProdutos) X(BuscarCargaPorCodigosIntegracao) X(BuscarResumoCargaPorCodigosIntegracao) \
    X(BuscarCarregamentoEmMontagemPendenteIntegracao) X(BuscarCarregamentosPendentesIntegracao) \
    X(BuscarPreCarga) X(ConfirmarIntegracaoCarregamento) X(ConfirmarIntegracaoCarregamentoEmMontagem) \
    X(VincularCargas) X(BloquearCargaFilaCarregamento) X(LiberarCargaFilaCarregamento) X(LiberarEmissaoSemNFe) \
    X(SolicitarEnvioEmailDocumentosDaCarga) X(ConfirmarImpressaoCarga) \
    X(ConfirmarIntegracaoCargaComCanhotosDigitalizados) X(AlterarNumeroCarga) X(RemoverOutrosNumerosCarga) \
    X(ConsultarCargaPedido) X(InformarInicioViagemCarga) X(BuscarCargasCanceladasPorTransportador) \
    X(ConfirmarIntegracaoCancelamentoTransportador) X(BuscarDiarioBordo) X(AlterarPedido) \
    X(AtualizarModeloVeicularCarga) X(BuscarReciboValePedagio) X(BuscarListaReciboValePedagio) \
    X(BuscarDocumentoCIOT) X(ConsultarAlteracoesPedidosFinalizadas) X(BuscarCargasComCanhotosDigitalizados) \
    X(CriarFaixaTemperatura) X(AtualizarFaixaTemperatura) X(BuscarEDINotfisCargas) X(BuscarAgrupamentoCarga) \
    X(ConfirmarConsultaAlteracoesPedidosFinalizadas) X(BuscarCargaPedidoDestinado) X(BuscarDetalhesValePedagio) \
    X(ConfirmarIntegracaoCargaPedidoDestinado) X(DisponibilizarCargaPedidosDestinadoParaSeparacao) \
    X(BuscarCargaPorTransportador) X(SalvarProduto) X(IniciarViagem) X(FinalizarViagem) \
    X(AtualizarPrevisaoEntrega)

// Only the specialization below is defined. A member whose type does not match it, such as a const
// member, fails to compile.
template <class M>
struct Signature;
template <class R, class... A>
struct Signature<R (WSCargas::ICargas::*)(A...)> {
    using Result = typename R::element_type;
    static constexpr size_t Arity = sizeof...(A);
    // parameters that are messages of the contract are holder classes, never element classes
    static bool HoldersOnly() {
        // A comma fold calls one lambda per parameter type. Only pointer parameters of this unit
        // are checked, and any element class among them turns ok false. Integers, strings and
        // types from other units are ignored.
        bool ok = true;
        (
            [&] {
                if constexpr (std::is_pointer_v<A>) {
                    const auto& t = std::remove_pointer_t<A>::ClassInfo();
                    if (std::strcmp(t.UnitName, kUnit) == 0) ok = ok && !t.Parent;
                }
            }(),
            ...);
        return ok;
    }
};

TEST_F(CargoContract, OperationsReturnTheirEnvelopeHolders) {
    std::map<std::string, size_t> results;
    std::vector<std::string> order;
    size_t params = 0;
// Each expansion checks one operation in a block of its own. The returned class must be a
// registered holder in SGT.WebService whose XML name starts with "RetornoOf". The block counts
// envelopes per XML name, adds up the declared arity and records the order.
#define CARGAS_CHECK(op)                                                                                 \
    {                                                                                                    \
        using S = Signature<decltype(&WSCargas::ICargas::op)>;                                           \
        const auto& r = S::Result::ClassInfo();                                                          \
        EXPECT_EQ(r.Parent, nullptr) << #op;                                                             \
        EXPECT_TRUE(S::HoldersOnly()) << #op;                                                            \
        auto e = soap::RemTypeRegistry().Find(r);                                                        \
        ASSERT_TRUE(e.has_value()) << #op;                                                               \
        EXPECT_EQ(e->Namespace, Ns("SGT.WebService")) << #op;                                            \
        EXPECT_EQ(e->XMLName().rfind("RetornoOf", 0), 0u) << #op;                                        \
        ++results[e->XMLName()];                                                                         \
        params += S::Arity;                                                                              \
        order.push_back(#op);                                                                            \
    }
    // Expands the check once per operation in list order. Taking the member's address fails to
    // compile if an operation is missing or overloaded.
    CARGAS_OPERATIONS(CARGAS_CHECK)
#undef CARGAS_CHECK
    EXPECT_EQ(order, std::vector<std::string>(std::begin(kOperations), std::end(kOperations)));
    // Of the 187 parameter rows, 101 are results, which leaves 86 rows for these 157 declared
    // parameters.
    EXPECT_EQ(params, 157u);
    // The 101 operations share 29 distinct envelope types.
    EXPECT_EQ(results.size(), 29u);
    EXPECT_EQ(results["RetornoOfboolean"], 54u);
    EXPECT_EQ(results["RetornoOfint"], 5u);
    EXPECT_EQ(results["RetornoOfstring"], 5u);
    EXPECT_EQ(results["RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX"], 3u);
    size_t paged = 0;
    for (const auto& [name, count] : results)
        if (name.rfind("RetornoOfPaginacaoOf", 0) == 0) paged += count;
    EXPECT_EQ(paged, 12u); // the eleven paged lists and the toll-voucher details
    EXPECT_EQ(results["RetornoOfPaginacaoOfValePedagioVQbIXuKl51p1vPsU"], 1u);
    EXPECT_EQ(results["RetornoOfArrayOfCargaVQbIXuKl"], 3u);
}

} // namespace
