// MDF-e service contract: what loading the unit WSMDFe leaves in the SOAP registries, and the ownership of
// its manifest messages.
#include "services/documents/WSMDFe.h"

#include "tests/services/documents/DocumentContract.h"

#include "platform/rtl/Units.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace doccontract;
using soap::TTypeKind;

// Unit name that the fixture setup passes to UnitEntries to pick this unit's entries out of the
// shared registries.
const char* const kUnit = "WSMDFe";

// Built on each call through soap::ResolveRoot from a name and a fallback root, so the namespace
// and action checks below compare against whatever root that call yields rather than a fixed
// literal.
std::string ServiceNs() { return soap::ResolveRoot({"ZP_MDFE_SERVICE_NS", "http://tempuri.org/"}); }

// All state here is static and shared by every test in the suite: the unit is loaded once, and
// each test reads the same snapshot of its registrations.
class MDFeContract : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The table is a function-local static and is never
    // finalized here, so the unit's registrations stay in the registries for every test that
    // follows.
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_WSMDFe});
        table.Initialize();
        // The snapshot is taken after Initialize, so it holds what loading the unit added. Its
        // order is the registration order that RegistrationOrderAndItemNames compares entry by
        // entry.
        entries() = UnitEntries(kUnit);
    }
    // A function-local static gives the suite one shared vector without an out-of-class
    // definition. It stays empty until SetUpTestSuite fills it.
    static std::vector<soap::TRemotableEntry>& entries() {
        static std::vector<soap::TRemotableEntry> e;
        return e;
    }
    // The registry lookup runs on the first call and its result is kept. The result is
    // dereferenced without a check, which is why tests assert that the port is found before they
    // call this.
    static const soap::TInterfaceEntry& Port() {
        static const auto intf = soap::InvRegistry().Find(WSMDFe::IMDFe::PortInfo());
        return *intf;
    }
    // Keeps, in registration order, every snapshot entry whose namespace is the one Ns gives for
    // the dotted path and whose XML name equals xml. Because of that order a holder comes before
    // its element: for ValePedagio under Dominio.ObjetosDeValor.MDFe the result is ValePedagio2,
    // then ValePedagio.
    static std::vector<soap::TRemotableEntry> Matching(const std::string& path, const std::string& xml) {
        std::vector<soap::TRemotableEntry> out;
        for (const auto& e : entries())
            if (e.Namespace == Ns(path) && e.XMLName() == xml) out.push_back(e);
        return out;
    }
};

// Expected operations in the port's method order. The port test pairs Methods[i] with
// kOperations[i], so reordering either this list or the unit's methods fails it.
const char* const kOperations[] = {
    "BuscarMDFes", "BuscarMDFesPorCarga", "BuscarMDFesPorPeriodo", "BuscarMDFePorProtocolo",
    "SolicitarEncerramentoMDFePorChaveCTe", "EnviarArquivoXMLMDFe", "ConsultaStatusMDFePorChaveCTe",
    "SolicitarEmissaoMDFe", "BuscarMDFesPorMDFeManual", "EnviarMDFeAquaviario", "AtualizarSituacaoMDFeAquaviario",
};

// The six totals are taken over the snapshot and the port. The methods total matches the 11 names
// in kOperations. Holders equal elements, which fits the one-holder-one-element pairing the class
// lookup test checks case by case.
TEST_F(MDFeContract, RegistrationTotals) {
    // Port() dereferences the lookup result, so the test stops here if the port was never
    // registered.
    ASSERT_TRUE(soap::InvRegistry().Find(WSMDFe::IMDFe::PortInfo()).has_value());
    const auto t = CountRegistrations(entries(), Port());
    EXPECT_EQ(t.methods, 11u);
    EXPECT_EQ(t.params, 28u);
    EXPECT_EQ(t.holders, 47u);
    EXPECT_EQ(t.elements, 47u);
    EXPECT_EQ(t.others, 49u);
    EXPECT_EQ(t.itemNames, 21u);
    EXPECT_EQ(t.all(), 206u);
}

// Each path maps to six counts in the order of the comment below. The SGT.WebService result count
// of 11 is one result per operation. The single scalar and single parameter under "message" are
// StreamBody and the arquivo parameter of EnviarArquivoXMLMDFe.
TEST_F(MDFeContract, TypesAndParametersPerNamespace) {
    ASSERT_TRUE(soap::InvRegistry().Find(WSMDFe::IMDFe::PortInfo()).has_value());
    // classes, enumerations, arrays, scalars; parameters, results
    const std::map<std::string, PathCount> expected{
        {"SGT.WebService", {7, 0, 0, 0, 0, 11}},
        {"Dominio.Enumeradores", {0, 5, 0, 0, 1, 0}},
        {"Dominio.ObjetosDeValor", {2, 0, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.Enumerador", {0, 1, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.MDFe", {2, 0, 2, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.WebService", {1, 0, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.WebService.MDFe", {4, 0, 1, 0, 2, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", {12, 0, 8, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Enumeradores", {0, 26, 0, 0, 5, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Financeiro", {1, 0, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Frota", {8, 0, 2, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Localidade", {4, 0, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas", {6, 0, 1, 0, 0, 0}},
        {"arrays", {0, 0, 2, 0, 0, 0}},
        {"message", {0, 0, 0, 1, 1, 0}},
    };
    // Whole-map equality: an extra namespace, a missing one or any changed count fails the test.
    EXPECT_EQ(CountByPath(entries(), Port()), expected);
}

TEST_F(MDFeContract, PortTypeBindingAndEveryOperation) {
    auto intf = soap::InvRegistry().Find(WSMDFe::IMDFe::PortInfo());
    ASSERT_TRUE(intf.has_value());
    EXPECT_EQ(intf->Namespace, ServiceNs());
    EXPECT_EQ(intf->WSDLEncoding, "utf-8");
    EXPECT_TRUE(intf->HasOption(soap::ioDocument));
    EXPECT_TRUE(intf->Documentation.empty());
    EXPECT_TRUE(intf->ExternalName.empty());
    // The action is a template. ActionFor fills %operationName%, so for BuscarMDFes it yields
    // ServiceNs() + "IMDFe/BuscarMDFes", as checked inside the loop.
    EXPECT_EQ(intf->SOAPAction, ServiceNs() + "IMDFe/%operationName%");
    // Asserted rather than expected because the loop indexes kOperations by the method count.
    ASSERT_EQ(intf->Methods.size(), std::size(kOperations));
    // Collects every resolved action. The set size checked after the loop equals 11 only if no two
    // operations resolve to the same action.
    std::set<std::string> actions;
    for (size_t i = 0; i < intf->Methods.size(); ++i) {
        const auto& m = intf->Methods[i];
        const std::string op = kOperations[i];
        SCOPED_TRACE(op);
        EXPECT_EQ(m.Name, op);
        EXPECT_TRUE(m.ExternalName.empty());
        EXPECT_EQ(m.Bits, 5u);
        EXPECT_EQ(m.ReturnNameText, "[ReturnName=\"" + op + "Result\"]");
        actions.insert(intf->ActionFor(op));
        EXPECT_EQ(intf->ActionFor(op), ServiceNs() + "IMDFe/" + op);
        // Guards the back() calls below, which would be undefined on an empty vector.
        ASSERT_FALSE(m.Params.empty());
        // The result is registered as the method's last parameter, named after the operation with
        // a Result suffix and placed in SGT.WebService.
        EXPECT_EQ(m.Params.back().Name, op + "Result");
        EXPECT_EQ(m.Params.back().Namespace(), Ns("SGT.WebService"));
        EXPECT_EQ(m.Params.back().Bits, 4u);
    }
    EXPECT_EQ(actions.size(), std::size(kOperations));
}

// GetParamInfo also answers for parameters that are not registered. Those come back with
// Registered false, no namespace and zero bits, as the cases for protocoloIntegracaoCarga, inicio
// and dataEvento show.
TEST_F(MDFeContract, ParameterRegistrationFollowsTheParameterType) {
    const auto& port = WSMDFe::IMDFe::PortInfo();
    struct Case {
        const char* op;
        const char* param;
        bool registered;
        const char* path; // "" : no namespace
        uint32_t bits;
    };
    const Case cases[] = {
        {"BuscarMDFes", "protocoloIntegracaoCarga", false, "", 0},
        {"BuscarMDFes", "tipoDocumentoRetorno", true, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 0},
        {"BuscarMDFes", "inicio", false, "", 0},
        {"BuscarMDFesPorCarga", "limite", false, "", 0},
        {"BuscarMDFesPorPeriodo", "dataInicial", true, "", 4},
        {"BuscarMDFesPorPeriodo", "dataFinal", true, "", 4},
        {"BuscarMDFePorProtocolo", "protocoloMDFe", false, "", 0},
        {"EnviarArquivoXMLMDFe", "arquivo", true, "message", 0},
        {"SolicitarEmissaoMDFe", "mdfeManual", true, "Dominio.ObjetosDeValor.WebService.MDFe", 4},
        {"EnviarMDFeAquaviario", "mdfeAquaviario", true, "Dominio.ObjetosDeValor.WebService.MDFe", 4},
        {"AtualizarSituacaoMDFeAquaviario", "statusMDFe", true, "Dominio.Enumeradores", 0},
        {"AtualizarSituacaoMDFeAquaviario", "dataEvento", false, "", 0},
        {"AtualizarSituacaoMDFeAquaviario", "motivo", true, "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + "." + c.param);
        auto p = soap::InvRegistry().GetParamInfo(port, c.op, c.param);
        EXPECT_EQ(p.Registered, c.registered);
        // An empty path (first character zero) means the expected namespace is the empty string,
        // and Ns is not called. Otherwise the dotted path is resolved, for example "message" for
        // the arquivo stream.
        EXPECT_EQ(p.Namespace(), *c.path ? Ns(c.path) : "");
        EXPECT_EQ(p.Bits, c.bits);
    }
    // The port's parameter lists hold only registered parameters plus the result. BuscarMDFes
    // lists tipoDocumentoRetorno and its result without protocoloIntegracaoCarga or inicio, and
    // AtualizarSituacaoMDFeAquaviario leaves out dataEvento.
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& m : Port().Methods)
        for (const auto& p : m.Params) rows[m.Name].push_back(p.Name);
    using V = std::vector<std::string>;
    // operator[] inserts an empty vector for an unknown method name, so a missing method fails as
    // an empty-list mismatch rather than an exception.
    EXPECT_EQ(rows["AtualizarSituacaoMDFeAquaviario"],
              (V{"chaveMDFe", "statusMDFe", "protocolo", "mensagemRetornoSefaz", "motivo",
                 "AtualizarSituacaoMDFeAquaviarioResult"}));
    EXPECT_EQ(rows["BuscarMDFes"], (V{"tipoDocumentoRetorno", "BuscarMDFesResult"}));
    EXPECT_EQ(rows["BuscarMDFesPorCarga"], (V{"tipoDocumentoRetorno", "BuscarMDFesPorCargaResult"}));
}

// Each case names an XML name in a namespace that must match exactly two entries: a holder first
// and its element class second, with the element's Parent pointing at the holder. Namesakes in
// different namespaces get distinct type names, for example Empresa3 under Dominio.ObjetosDeValor
// and Empresa4 under the Pessoas namespace.
TEST_F(MDFeContract, ClassesAreFoundByNamespaceAndXMLName) {
    struct Case {
        const char* path;
        const char* xml;
        const char* holder;
        const char* element;
    };
    const Case cases[] = {
        {"Dominio.ObjetosDeValor.WebService.MDFe", "MDFe", "MDFe2", "MDFe"},
        {"Dominio.ObjetosDeValor.WebService.MDFe", "ProtocoloMDFeManual", "ProtocoloMDFeManual2", "ProtocoloMDFeManual"},
        {"Dominio.ObjetosDeValor.MDFe", "ValePedagio", "ValePedagio2", "ValePedagio"},
        {"Dominio.ObjetosDeValor.MDFe", "CIOT", "CIOT2", "CIOT"},
        {"Dominio.ObjetosDeValor", "Empresa", "Empresa3", "Empresa"},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas", "Empresa", "Empresa4", "Empresa2"},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", "Motorista", "Motorista2", "Motorista"},
        {"SGT.WebService", "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU", "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU2",
         "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU"},
        {"SGT.WebService", "RetornoOfStatusMDFeCgwIm_SdB", "RetornoOfStatusMDFeCgwIm_SdB2",
         "RetornoOfStatusMDFeCgwIm_SdB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.xml);
        auto found = Matching(c.path, c.xml);
        // Asserted because both found[0] and found[1] are read below.
        ASSERT_EQ(found.size(), 2u);
        EXPECT_STREQ(found[0].Type->Name, c.holder);
        EXPECT_STREQ(found[1].Type->Name, c.element);
        EXPECT_EQ(found[1].Type->Parent, found[0].Type);
        EXPECT_EQ(found[0].ExternalName, c.xml);
        // The element carries an external name only when its type name differs from the XML name.
        // The MDFe element gets "", while Empresa2 gets "Empresa".
        EXPECT_EQ(found[1].ExternalName, std::strcmp(c.element, c.xml) == 0 ? "" : c.xml);
    }
    // StreamBody is the one scalar, registered alone under "message" with no holder.
    auto stream = Matching("message", "StreamBody");
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_EQ(stream[0].Type->Kind, TTypeKind::Scalar);
}

// Covers every entry kind at once (holders, elements, arrays and enumerations), so inserting or
// moving any declaration changes this list.
TEST_F(MDFeContract, RegistrationOrderAndItemNames) {
    std::vector<std::string> names;
    for (const auto& e : entries()) names.push_back(e.Type->Name);
    using V = std::vector<std::string>;
    // the unit's declaration order, which is its registration order
    EXPECT_EQ(names, (V{
        "ArrayOfValePedagio", "ArrayOfVeiculo", "ArrayOfEquipamento", "ArrayOfCIOT", "ArrayOfMDFe",
        "TipoInclusaoPedagioBaseCalculoICMS", "TipoModalMDFe", "DirecaoViagemMultimodal", "TipoEmbarcacao",
        "ModoCompraValePedagioTarget", "TipoVeiculo", "TipoMotorista", "TipoCarroceria", "TipoRodado",
        "TipoPropriedadeVeiculo", "TipoProprietarioVeiculo", "StatusMDFe", "UnidadeMedida", "TipoCompraValePedagio",
        "TipoPessoa", "TipoModeloVeicularCarga", "TipoDocumentoRetorno", "ModalPropostaMultimodal",
        "TipoPropostaMultimodal", "TipoCobrancaMultimodal", "ArrayOfstring", "TipoComunicacaoRastreador2",
        "TipoComunicacaoRastreador", "CIOT2", "CIOT", "Banco2", "Banco", "Proprietario2", "Proprietario",
        "ArrayOfint", "Regiao2", "Pais2", "SegmentoVeiculo2", "SegmentoVeiculo", "TecnologiaRastreador2",
        "TecnologiaRastreador", "PaginacaoOfMDFeUBGeyIFJ2", "PaginacaoOfMDFeUBGeyIFJ", "ProtocoloMDFeManual2",
        "ProtocoloMDFeManual", "CentroResultado2", "CentroResultado", "ValePedagio2", "ValePedagio", "StreamBody",
        "MDFe2", "MDFe", "Empresa3", "Localidade2", "Localidade", "Equipamento2", "Equipamento", "Marca2", "Marca",
        "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU2", "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU",
        "RetornoOfStatusMDFeCgwIm_SdB2", "RetornoOfStatusMDFeCgwIm_SdB", "RetornoOfboolean2", "RetornoOfboolean",
        "RetornoOfstring2", "RetornoOfstring", "RetornoOfMDFeUBGeyIFJ2", "RetornoOfMDFeUBGeyIFJ",
        "RetornoOfProtocoloMDFeManualUBGeyIFJ2", "RetornoOfProtocoloMDFeManualUBGeyIFJ", "Certificado2",
        "Certificado", "Modelo2", "Modelo", "TipoContaBanco", "TipoPagamentoCIOT", "Escolaridade", "TipoParentesco",
        "EstadoCivil", "TipoFavorecidoCIOT", "IndicadorIE", "TipoServicoMultimodal", "ParametroRateioFormula",
        "TipoEmissaoCTeDocumentos", "RegimeTributario", "Empresa", "Pessoa2", "Pessoa", "Navio2", "Schedule2",
        "Schedule", "ArrayOfSchedule", "Viagem2", "TerminalPorto2", "ArrayOfAnexo", "MotoristaContato2", "Anexo2",
        "ArrayOfTerminalPorto", "MDFeAquaviario2", "MDFeAquaviario", "Porto2", "Porto", "Anexo", "TerminalPorto",
        "Navio", "Viagem", "MotoristaContato", "MesoRegiao2", "MesoRegiao", "OrgaoEmissorRG",
        "ArrayOfModeloVeicular", "EnderecoDadosComplementares2", "EnderecoDadosComplementares", "Endereco2",
        "Endereco", "Regiao", "Pais", "DadosBancarios2", "DadosBancarios", "ArrayOfMotoristaContato", "Empresa4",
        "Empresa2", "ArrayOfDadosBancarios", "Motorista2", "Motorista", "ArrayOfMotorista", "MDFeManual2",
        "MDFeManual", "Veiculo2", "Veiculo", "DivisaoCapacidadeModeloVeicular2", "DivisaoCapacidadeModeloVeicular",
        "ArrayOfDivisaoCapacidadeModeloVeicular", "ModeloVeicular2", "ModeloVeicular", "UnidadeDeMedida2",
        "UnidadeDeMedida", "TipoOperacao2", "TipoOperacao", "ArrayOfTipoOperacao", "GrupoPessoa2", "GrupoPessoa",
    }));

    // Only holders carry PropNames here, one per array-typed member. The 21 strings below equal
    // the itemNames total from RegistrationTotals. Each text names the array's item, for example
    // int for MDFe2.ProtocolosDeCTe.
    std::vector<std::string> items;
    for (const auto& e : entries())
        for (const auto& [member, text] : e.PropNames) items.push_back(std::string(e.Type->Name) + "." + member + "=" + text);
    EXPECT_EQ(items, (V{
        "PaginacaoOfMDFeUBGeyIFJ2.Itens=[ArrayItemName=\"MDFe\"]",
        "MDFe2.ChavesDeCTe=[ArrayItemName=\"string\"]",
        "MDFe2.ProtocolosDeCTe=[ArrayItemName=\"int\"]",
        "Viagem2.Schedules=[ArrayItemName=\"Schedule\"]",
        "MDFeAquaviario2.TerminaisDestino=[ArrayItemName=\"TerminalPorto\"]",
        "MDFeAquaviario2.TerminaisOrigem=[ArrayItemName=\"TerminalPorto\"]",
        "Motorista2.ListaContatos=[ArrayItemName=\"MotoristaContato\"]",
        "Motorista2.ListaDadosBancarios=[ArrayItemName=\"DadosBancarios\"]",
        "MDFeManual2.ListaCIOT=[ArrayItemName=\"CIOT\"]",
        "MDFeManual2.ListaValePedagio=[ArrayItemName=\"ValePedagio\"]",
        "MDFeManual2.Motoristas=[ArrayItemName=\"Motorista\"]",
        "MDFeManual2.ProtocolosDasCargas=[ArrayItemName=\"int\"]",
        "Veiculo2.Anexos=[ArrayItemName=\"Anexo\"]",
        "Veiculo2.Equipamentos=[ArrayItemName=\"Equipamento\"]",
        "Veiculo2.Motoristas=[ArrayItemName=\"Motorista\"]",
        "Veiculo2.Reboques=[ArrayItemName=\"Veiculo\"]",
        "ModeloVeicular2.DivisaoCapacidade=[ArrayItemName=\"DivisaoCapacidadeModeloVeicular\"]",
        "TipoOperacao2.CNPJsDaOperacao=[ArrayItemName=\"string\"]",
        "TipoOperacao2.CNPJsDestinatariosNaoAutorizados=[ArrayItemName=\"string\"]",
        "GrupoPessoa2.ModelosVeiculares=[ArrayItemName=\"ModeloVeicular\"]",
        "GrupoPessoa2.TiposOperacaoes=[ArrayItemName=\"TipoOperacao\"]",
    }));
}

TEST_F(MDFeContract, ServiceTypesMembersAndValues) {
    using namespace WSMDFe;
    // Renders members in declaration order as Name:Bits joined by single spaces. The empty check
    // keeps a leading space off the first pair.
    auto names = [](const soap::TTypeInfo& t) {
        std::string s;
        for (const auto& m : t.Members) s += (s.empty() ? "" : " ") + std::string(m.Name) + ":" + std::to_string(m.Bits);
        return s;
    };
    EXPECT_EQ(names(MDFe2::ClassInfo()),
              "Chave:5 ChavesDeCTe:5 DataAutorizacao:1 DataEmissao:5 Numero:1 PDF:5 Protocolo:1 "
              "ProtocoloAutorizacao:5 ProtocolosDeCTe:5 Serie:1 StatusMDFe:1 TransportadoraEmitente:5 UFDestino:5 "
              "UFOrigem:5 XML:5 XMLAutorizacao:5");
    EXPECT_EQ(names(ProtocoloMDFeManual2::ClassInfo()), "protocoloMDFeManual:1");
    EXPECT_EQ(names(ValePedagio2::ClassInfo()),
              "CNPJFornecedor:5 CNPJResponsavel:5 CodigoAgendamentoPorto:5 NumeroComprovante:5 QuantidadeEixos:1 "
              "TipoCompra:5 ValorValePedagio:1");
    // a value payload is optional, not nillable; a message or page payload is both
    EXPECT_EQ(names(RetornoOfStatusMDFeCgwIm_SdB2::ClassInfo()),
              "CodigoMensagem:1 DataRetorno:5 Mensagem:5 Objeto:1 Status:1");
    EXPECT_EQ(names(RetornoOfMDFeUBGeyIFJ2::ClassInfo()),
              "CodigoMensagem:1 DataRetorno:5 Mensagem:5 Objeto:5 Status:1");
    // the two carriers are different company records
    EXPECT_EQ(MDFe2::ClassInfo().Members[11].Type, &Empresa4::ClassInfo());
    EXPECT_EQ(MDFeAquaviario2::ClassInfo().Members[8].Type, &Empresa3::ClassInfo());

    // A fresh envelope reports no payload. Writing an enum value marks it specified, and the value
    // reads back by its enumerator name.
    RetornoOfStatusMDFeCgwIm_SdB2 status;
    EXPECT_FALSE(status.Objeto_Specified());
    status.SetObjeto(StatusMDFe::Encerrado);
    EXPECT_TRUE(status.Objeto_Specified());
    EXPECT_EQ(soap::EnumToString(status.Objeto()), "Encerrado");

    struct Case {
        const soap::TTypeInfo& type;
        std::vector<std::string> values;
    };
    // EnumValues must list the names in exactly this order, so each value's position is part of
    // the contract.
    const Case cases[] = {
        {TypeInfoOf(TipoModalMDFe{}), {"Todos", "Rodoviario", "Aquaviario"}},
        {TypeInfoOf(TipoCompraValePedagio{}), {"Nenhum", "Cartao", "Tag", "Cupom"}},
        {TypeInfoOf(TipoDocumentoRetorno{}), {"Nenhum", "PDF", "XML", "Todos"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.Name);
        EXPECT_EQ(std::vector<std::string>(c.type.EnumValues.begin(), c.type.EnumValues.end()), c.values);
    }
}

// Wraps make_unique so the ownership tests below read as a chain of owned objects handed to
// setters.
template <class T>
std::unique_ptr<T> New() {
    return std::make_unique<T>();
}

// Builds two manifests, each owning a date, a company and two value arrays, puts them in a page
// inside an envelope, then releases only the envelope. The expected log frees each manifest's
// objects before the manifest, the manifests before the page, and the page before the envelope.
// The string and int arrays add no names.
TEST_F(MDFeContract, PagedAnswerFreesEveryManifestWithWhatItOwns) {
    using namespace WSMDFe;
    ArrayOfMDFe itens;
    for (int i = 0; i < 2; ++i) {
        auto m = New<MDFe2>();
        m->SetDataAutorizacao(New<soap::TXSDateTime>());
        m->SetTransportadoraEmitente(New<Empresa4>());
        m->SetChavesDeCTe(ArrayOfstring{"k1", "k2"});
        m->SetProtocolosDeCTe(ArrayOfint{1, 2});
        itens.Append(std::move(m));
    }
    auto page = New<PaginacaoOfMDFeUBGeyIFJ2>();
    // itens stays in scope, yet both MDFe2 objects are expected to be freed by env.reset(), so the
    // page must hold them after this call.
    page->SetItens(itens);
    auto env = New<RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU2>();
    env->SetObjeto(std::move(page));

    // Created after all objects are built, so the expectation below covers only what the reset
    // frees.
    DestroyLog log;
    env.reset();
    using V = std::vector<std::string>;
    EXPECT_EQ(log.names, (V{"TXSDateTime", "Empresa4", "MDFe2", "TXSDateTime", "Empresa4", "MDFe2",
                            "PaginacaoOfMDFeUBGeyIFJ2", "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU2"}));
}

// The request frees its lists in member order (the CIOT, the vale with its decimal, the driver),
// then the vehicle, then itself. The aquaviario record frees Localidade2 after MDFe2 even though
// SetOrigem was called before SetMDFe, so the order follows the type rather than the setter calls.
TEST_F(MDFeContract, ManualRequestFreesItsListsThenItsVehicle) {
    using namespace WSMDFe;
    auto req = New<MDFeManual2>();
    ArrayOfCIOT ciots;
    ciots.Append(New<CIOT2>());
    req->SetListaCIOT(ciots);
    ArrayOfValePedagio vales;
    auto vale = New<ValePedagio2>();
    vale->SetValorValePedagio(New<soap::TXSDecimal>());
    vales.Append(std::move(vale));
    req->SetListaValePedagio(vales);
    ArrayOfMotorista motoristas;
    motoristas.Append(New<Motorista2>());
    req->SetMotoristas(motoristas);
    // The int array adds no name to the log.
    req->SetProtocolosDasCargas(ArrayOfint{7});
    req->SetVeiculo(New<Veiculo2>());

    auto aqua = New<MDFeAquaviario2>();
    ArrayOfTerminalPorto destino;
    destino.Append(New<TerminalPorto2>());
    aqua->SetTerminaisDestino(destino);
    aqua->SetOrigem(New<Localidade2>());
    aqua->SetMDFe(New<MDFe2>());
    aqua->SetViagem(New<Viagem2>());

    DestroyLog log;
    req.reset();
    aqua.reset();
    using V = std::vector<std::string>;
    EXPECT_EQ(log.names, (V{"CIOT2", "TXSDecimal", "ValePedagio2", "Motorista2", "Veiculo2", "MDFeManual2",
                            "TerminalPorto2", "MDFe2", "Localidade2", "Viagem2", "MDFeAquaviario2"}));
}

} // namespace
