// CT-e service contract: what loading the unit WSCTe leaves in the SOAP registries, and the ownership of its
// correction-letter, invoice, title and endorsement messages.
#include "services/documents/WSCTe.h"

#include "tests/services/documents/DocumentContract.h"

#include "platform/rtl/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <type_traits>

namespace {

using namespace doccontract;
using soap::TTypeKind;

// Registry entries are filtered by this unit name, so only types whose UnitName is exactly "WSCTe"
// are counted by the tests below.
const char* const kUnit = "WSCTe";

// The SOAP service namespace, resolved through soap::ResolveRoot with a key and a default in the
// same form the data-contract and serialization roots use in DocumentContract.h; action URIs are
// built by appending "ICTe/" and the operation name to it.
std::string ServiceNs() { return soap::ResolveRoot({"ZP_CTE_SERVICE_NS", "http://tempuri.org/"}); }

// Shared fixture: the unit is initialized once per suite, and every test then reads the same
// snapshot of its remotable entries and its registered port.
class CTeContract : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The table is a function-local static, so it
    // outlives the suite. Initialize must run before UnitEntries because the registrations are
    // made by the unit's initialization; reading entries earlier would yield an empty list.
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_WSCTe});
        table.Initialize();
        entries() = UnitEntries(kUnit);
    }
    // A function-local static holds the snapshot, so it exists before SetUpTestSuite fills it and
    // is shared by all tests. The vector is copied once from the registry, so later registrations
    // are not seen.
    static std::vector<soap::TRemotableEntry>& entries() {
        static std::vector<soap::TRemotableEntry> e;
        return e;
    }
    // Looks the port up once and keeps the optional result for the process lifetime; callers get a
    // reference to the held entry. It is dereferenced directly, so tests that need a registered
    // port assert that with Find first.
    static const soap::TInterfaceEntry& Port() {
        static const auto intf = soap::InvRegistry().Find(WSCTe::ICTe::PortInfo());
        return *intf;
    }
    // Returns every snapshot entry whose namespace equals Ns(path) and whose XML name equals xml,
    // in registration order. NamesakesAreToldApartByNamespace relies on that order: a holder is
    // registered before its element class, so it comes first.
    static std::vector<soap::TRemotableEntry> Matching(const std::string& path, const std::string& xml) {
        std::vector<soap::TRemotableEntry> out;
        for (const auto& e : entries())
            if (e.Namespace == Ns(path) && e.XMLName() == xml) out.push_back(e);
        return out;
    }
};

// The 42 operation names in the order the port lists its methods. PortTypeBindingAndEveryOperation
// compares them index by index, so this order must follow the registration order, not just the
// same set of names.
const char* const kOperations[] = {
    "BuscarAverbacaoCTes", "BuscarCTes", "BuscarCTesTk",
    "BuscarCTesPorCarga", "BuscarCTesPorOcorrencia", "BuscarCTesPorBoleto",
    "BuscarCTesPorPeriodo", "BuscarCTesPorPeriodoTk", "BuscarCTesComplementaresAguardandoIntegracao",
    "ConfirmarIntegracaoCTeComplementar", "GerarCCe", "EnviarCCe",
    "ConfirmarRecebimentoCancelamentoCTeComplementar", "BuscarCTePorProtocolo", "InformarPrevisaoPagamentoCTe",
    "ConfirmarPagamentoCTe", "BuscarProtocoloCTesCanceladosAguardandoConfirmacaoConsulta", "BuscarTitulosPorPeriodo",
    "BuscarCTeCanceladoPorProtocolo", "ConfirmarConsultaCTeCancelado", "BuscarOutrosDocsPorPeriodo",
    "BuscarFaturaCTes", "QuitarTituloCTe", "BuscarFaturasCTePorProtocolo",
    "BuscarNotaFiscal", "BuscarCTesFaturadosPendenteDeIntegracao", "ConfirmarIntegracaoCTeFaturado",
    "VerificarSituacaoCTe", "EnviarArquivoXMLCTe", "AnularCTe",
    "IntegrarDadosCTesAnteriores", "IntegrarCTesAnteriores", "ReemitirCTesRejeitados",
    "RetornarIntegracaoPagamento", "BuscarCTePorChave", "EnviarCTeAnterior",
    "EnviarDadosAverbacao", "BuscarDadosAverbacao", "SalvarDadosDoMercante",
    "IntegrarDadosCTeAnteriores", "RealizarAnulacaoGerencial", "EnviarCTe",
};

// The two namespace paths that both hold types named CTe, CTeComplementar and their arrays.
// Several case tables use them to tell the namesakes apart.
const std::string kEmbCTe = "Dominio.ObjetosDeValor.Embarcador.CTe";
const std::string kWsCTe = "Dominio.ObjetosDeValor.WebService.CTe";

// Totals of what the unit's initialization registers. The total is 3 + 42 + 110 + 119 + 119 + 111
// + 53 = 557, per Totals::all.
TEST_F(CTeContract, RegistrationTotals) {
    ASSERT_TRUE(soap::InvRegistry().Find(WSCTe::ICTe::PortInfo()).has_value());
    const auto t = CountRegistrations(entries(), Port());
    EXPECT_EQ(t.methods, 42u);
    EXPECT_EQ(t.params, 110u);
    EXPECT_EQ(t.holders, 119u);
    EXPECT_EQ(t.elements, 119u);
    // "others" covers everything that is neither a holder nor an element. By the per-namespace
    // table these are 62 enumerations (21 + 1 + 40), 48 arrays and 1 scalar, which adds up to 111.
    EXPECT_EQ(t.others, 111u);
    // Sum of PropNames sizes over holders. ItemNamesInRegistrationOrder lists the same 53 pairs
    // one by one.
    EXPECT_EQ(t.itemNames, 53u);
    EXPECT_EQ(t.all(), 557u);

    // Walks every member of every holder. Each member must carry a stored-flag accessor (non-null
    // Stored), and members are tallied by their Bits value.
    size_t members = 0, nillable = 0, optionalOnly = 0;
    for (const auto& e : entries())
        if (IsHolder(e))
            for (const auto& m : e.Type->Members) {
                ++members;
                // The comparison yields a bool, which adds 0 or 1.
                nillable += m.Bits == 5u;
                optionalOnly += m.Bits == 1u;
                EXPECT_NE(m.Stored, nullptr) << e.Type->Name << "." << m.Name;
            }
    // 678 + 380 = 1058, so every holder member has Bits 5 or Bits 1; any other value would make
    // these three counts stop adding up.
    EXPECT_EQ(members, 1058u);
    EXPECT_EQ(nillable, 678u);
    EXPECT_EQ(optionalOnly, 380u);
}

// Compares per-path counts of types and of namespaced parameters against the expected description.
// A path missing from either map makes the maps unequal.
TEST_F(CTeContract, TypesAndParametersPerNamespace) {
    ASSERT_TRUE(soap::InvRegistry().Find(WSCTe::ICTe::PortInfo()).has_value());
    const std::string E = "Dominio.ObjetosDeValor.Embarcador.";
    const std::string W = "Dominio.ObjetosDeValor.WebService";
    // classes, enumerations, arrays, scalars; parameters, results
    const std::map<std::string, PathCount> expected{
        {"SGT.WebService", {20, 0, 0, 0, 0, 42}},
        {"Dominio.Enumeradores", {0, 21, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor", {2, 0, 1, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.CTe", {1, 0, 1, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.Enumerador", {0, 1, 0, 0, 0, 0}},
        {W, {1, 0, 0, 0, 0, 0}},
        {W + ".Carga", {1, 0, 0, 0, 6, 0}},
        {W + ".CTe", {17, 0, 11, 0, 5, 0}},
        {W + ".Ocorrencia", {2, 0, 1, 0, 0, 0}},
        {E + "Carga", {14, 0, 8, 0, 0, 0}},
        {E + "ConfiguracaoContabil", {2, 0, 1, 0, 0, 0}},
        {E + "CTe", {34, 0, 19, 0, 5, 0}},
        {E + "Enumeradores", {0, 40, 0, 0, 12, 0}},
        {E + "Escrituracao", {1, 0, 0, 0, 1, 0}},
        {E + "Financeiro", {1, 0, 0, 0, 0, 0}},
        {E + "Frete", {3, 0, 1, 0, 0, 0}},
        {E + "Frota", {8, 0, 2, 0, 0, 0}},
        {E + "ICMS", {1, 0, 0, 0, 0, 0}},
        {E + "ISS", {1, 0, 0, 0, 0, 0}},
        {E + "Localidade", {4, 0, 0, 0, 0, 0}},
        {E + "Pessoas", {6, 0, 1, 0, 0, 0}},
        {"arrays", {0, 0, 2, 0, 1, 0}},
        {"message", {0, 0, 0, 1, 1, 0}},
    };
    // Cross-checks with other tests: the class counts sum to 119 holders. Results are 42, one per
    // operation, all in SGT.WebService. The 31 namespaced parameters plus 42 results cover only 73
    // of the 110 parameters, because CountByPath skips parameters with an empty namespace.
    EXPECT_EQ(CountByPath(entries(), Port()), expected);
}

// Checks the port-level binding settings, then walks each method against kOperations in order.
// Every method gets the same SOAP action template, Bits and return naming, and its last parameter
// must be the result.
TEST_F(CTeContract, PortTypeBindingAndEveryOperation) {
    auto intf = soap::InvRegistry().Find(WSCTe::ICTe::PortInfo());
    ASSERT_TRUE(intf.has_value());
    EXPECT_EQ(intf->Namespace, ServiceNs());
    EXPECT_EQ(intf->WSDLEncoding, "utf-8");
    EXPECT_TRUE(intf->HasOption(soap::ioDocument));
    EXPECT_TRUE(intf->Documentation.empty());
    EXPECT_TRUE(intf->ExternalName.empty());
    // The registered action keeps the %operationName% placeholder. ActionFor replaces it, so
    // "EnviarCTe" gives ServiceNs() + "ICTe/EnviarCTe".
    EXPECT_EQ(intf->SOAPAction, ServiceNs() + "ICTe/%operationName%");
    EXPECT_EQ(intf->ActionFor("EnviarCTe"), ServiceNs() + "ICTe/EnviarCTe");
    // An ASSERT rather than an EXPECT, so the loop below never indexes past the end of kOperations
    // when the counts differ.
    ASSERT_EQ(intf->Methods.size(), std::size(kOperations));
    size_t enumParams = 0;
    for (size_t i = 0; i < intf->Methods.size(); ++i) {
        const auto& m = intf->Methods[i];
        const std::string op = kOperations[i];
        SCOPED_TRACE(op);
        EXPECT_EQ(m.Name, op);
        EXPECT_TRUE(m.ExternalName.empty());
        EXPECT_EQ(m.Bits, 5u);
        // The return name is stored as attribute text of the form [ReturnName="<op>Result"], not
        // as a bare name.
        EXPECT_EQ(m.ReturnNameText, "[ReturnName=\"" + op + "Result\"]");
        EXPECT_EQ(intf->ActionFor(op), ServiceNs() + "ICTe/" + op);
        ASSERT_FALSE(m.Params.empty());
        // The result travels as the last entry of Params. That is why CountByPath counts index
        // Params.size() - 1 as a result and every earlier index as a parameter.
        EXPECT_EQ(m.Params.back().Name, op + "Result");
        EXPECT_EQ(m.Params.back().Namespace(), Ns("SGT.WebService"));
        EXPECT_EQ(m.Params.back().Bits, 4u);
        // The loop only counts parameters named tipoDocumentoRetorno. Each one must sit in the
        // Embarcador.Enumeradores namespace with Bits 0.
        for (const auto& p : m.Params)
            if (p.Name == "tipoDocumentoRetorno") {
                ++enumParams;
                EXPECT_EQ(p.Namespace(), Ns("Dominio.ObjetosDeValor.Embarcador.Enumeradores"));
                EXPECT_EQ(p.Bits, 0u);
            }
    }
    // These 12 parameters are the 12 parameters that TypesAndParametersPerNamespace attributes to
    // Embarcador.Enumeradores.
    EXPECT_EQ(enumParams, 12u);
    EXPECT_EQ(soap::EnumToString(WSCTe::TipoDocumentoRetorno::Todos), "Todos");
}

// Looks single parameters up by port, operation and name, then checks each operation's registered
// parameter sequence and one C++ signature.
TEST_F(CTeContract, ParameterRegistrationAndOrder) {
    const auto& port = WSCTe::ICTe::PortInfo();
    struct Case {
        const char* op;
        const char* param;
        bool registered;
        std::string path; // "" : no namespace
        const char* item;
        uint32_t bits;
    };
    // Cases marked unregistered still answer GetParamInfo, with Registered false, no namespace and
    // Bits 0. That is the shape the expected values encode.
    const Case cases[] = {
        {"IntegrarDadosCTesAnteriores", "Ctes", true, kEmbCTe, "CTe", 4},
        {"IntegrarCTesAnteriores", "TokensXMLCtes", true, kEmbCTe, "TokenCte", 4},
        {"VerificarSituacaoCTe", "chavesCTe", true, "arrays", "string", 4},
        {"EnviarCTe", "cte", true, kEmbCTe, "", 4},
        {"EnviarCTe", "protocoloCarga", false, "", "", 0},
        {"RetornarIntegracaoPagamento", "retornoIntegracaoPagamento", true,
         "Dominio.ObjetosDeValor.Embarcador.Escrituracao", "", 4},
        {"IntegrarDadosCTeAnteriores", "dadosCtes", true, kWsCTe, "", 4},
        {"BuscarCTes", "protocolo", true, "Dominio.ObjetosDeValor.WebService.Carga", "", 4},
        {"EnviarArquivoXMLCTe", "arquivo", true, "message", "", 0},
        {"QuitarTituloCTe", "valorAcrescimo", false, "", "", 0},
        {"QuitarTituloCTe", "valorDesconto", false, "", "", 0},
        {"BuscarCTesComplementaresAguardandoIntegracao", "codificarUTF8", true, "", "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + "." + c.param);
        // GetParamInfo is called per case rather than read from Port(), so parameters absent from
        // the registered method rows can be queried too.
        auto p = soap::InvRegistry().GetParamInfo(port, c.op, c.param);
        EXPECT_EQ(p.Registered, c.registered);
        // An empty path must compare against "", because Ns("") would return the data-contract
        // root instead of an empty namespace.
        EXPECT_EQ(p.Namespace(), c.path.empty() ? "" : Ns(c.path));
        EXPECT_EQ(p.ArrayItemName(), c.item);
        EXPECT_EQ(p.Bits, c.bits);
    }
    // std::map keyed by operation name. Each row lists parameter names in registered order, with
    // the result name last.
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& m : Port().Methods)
        for (const auto& p : m.Params) rows[m.Name].push_back(p.Name);
    using V = std::vector<std::string>;
    // AnularCTe keeps five rows, and its result is again last.
    EXPECT_EQ(rows["AnularCTe"], (V{"dataEventoDesacordo", "cnpjTomador", "observacaoCTeAnulacao",
                                    "observacaoCTeSustituicao", "AnularCTeResult"}));
    EXPECT_EQ(rows["BuscarTitulosPorPeriodo"], (V{"dataInicial", "dataFinal", "BuscarTitulosPorPeriodoResult"}));
    EXPECT_EQ(rows["BuscarCTesPorPeriodoTk"], (V{"dataInicial", "dataFinal", "tipoDocumentoRetorno",
                                                 "codigoTipoOperacao", "situacao", "token",
                                                 "BuscarCTesPorPeriodoTkResult"}));
    // An operation whose only entry is its result has exactly one row.
    EXPECT_EQ(rows["BuscarCTesFaturadosPendenteDeIntegracao"], (V{"BuscarCTesFaturadosPendenteDeIntegracaoResult"}));

    // the unregistered ones keep their places in the C++ signature: paging before the dates
    using Titulos = decltype(&WSCTe::ICTe::BuscarTitulosPorPeriodo);
    // A compile-time check: the member pointer type must match exactly, so changing the return
    // type or the order or types of arguments breaks the build, not just a test. Only dataInicial
    // and dataFinal appear in the registered rows for this method.
    static_assert(std::is_same_v<Titulos, std::unique_ptr<WSCTe::RetornoOfPaginacaoOfTitulopIzbOyUQ51p1vPsU2> (
                                              WSCTe::ICTe::*)(int32_t, int32_t, const std::string&, const std::string&)>);
}

// Types sharing an XML name are distinguished by namespace and C++ name. A holder and its element
// class share one XML name within a namespace; enumerations and arrays have no element class.
TEST_F(CTeContract, NamesakesAreToldApartByNamespace) {
    struct Case {
        std::string path;
        const char* xml;
        const char* first;  // holder or registered type name
        const char* second; // element class, "" for an enumeration or an array
    };
    const Case cases[] = {
        {kWsCTe, "CTe", "CTe4", "CTe2"},
        {kEmbCTe, "CTe", "CTe3", "CTe"},
        {kWsCTe, "CTeComplementar", "CTeComplementar3", "CTeComplementar"},
        {kEmbCTe, "CTeComplementar", "CTeComplementar4", "CTeComplementar2"},
        {"Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil", "CentroResultado", "CentroResultado3", "CentroResultado"},
        {"Dominio.ObjetosDeValor.Embarcador.Financeiro", "CentroResultado", "CentroResultado4", "CentroResultado2"},
        {"Dominio.ObjetosDeValor", "Motorista", "Motorista3", "Motorista"},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", "Motorista", "Motorista4", "Motorista2"},
        {"Dominio.ObjetosDeValor.CTe", "Observacao", "Observacao4", "Observacao2"},
        {kEmbCTe, "Observacao", "Observacao3", "Observacao"},
        {kEmbCTe, "UnidadeMedida", "UnidadeMedida3", "UnidadeMedida"},
        {"Dominio.ObjetosDeValor.WebService.Ocorrencia", "Pedido", "Pedido2", "Pedido"},
        {"Dominio.Enumeradores", "UnidadeMedida", "UnidadeMedida2", ""},
        {"Dominio.ObjetosDeValor", "ArrayOfMotorista", "ArrayOfMotorista2", ""},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", "ArrayOfMotorista", "ArrayOfMotorista", ""},
        {kEmbCTe, "ArrayOfCTe", "ArrayOfCTe2", ""},
        {kWsCTe, "ArrayOfCTe", "ArrayOfCTe", ""},
        {"Dominio.ObjetosDeValor.CTe", "ArrayOfObservacao", "ArrayOfObservacao2", ""},
        {kEmbCTe, "ArrayOfObservacao", "ArrayOfObservacao", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.xml);
        auto found = Matching(c.path, c.xml);
        // *c.second reads the first character, so "" (an enumeration or array case) expects
        // exactly one match and any other text expects a holder plus its element. The ASSERT keeps
        // found[1] in range.
        ASSERT_EQ(found.size(), *c.second ? 2u : 1u);
        EXPECT_STREQ(found[0].Type->Name, c.first);
        // ExternalName is set only when the C++ name differs from the XML name. For example, CTe4
        // versus "CTe" expects "CTe", while the Carga ArrayOfMotorista, whose names match, expects
        // "".
        EXPECT_EQ(found[0].ExternalName, std::strcmp(c.first, c.xml) == 0 ? "" : c.xml);
        if (*c.second) {
            EXPECT_STREQ(found[1].Type->Name, c.second);
            // The element class is linked to its holder through Parent; IsElement and IsHolder in
            // DocumentContract.h depend on that link.
            EXPECT_EQ(found[1].Type->Parent, found[0].Type);
            EXPECT_EQ(found[1].ExternalName, std::strcmp(c.second, c.xml) == 0 ? "" : c.xml);
        }
    }
    size_t elementsWithXMLName = 0;
    for (const auto& e : entries()) elementsWithXMLName += IsElement(e) && !e.ExternalName.empty();
    // The elements in the table whose class name differs from the XML name are CTe2,
    // CTeComplementar2, CentroResultado2, Motorista2 and Observacao2. Five matches the count over
    // the whole unit.
    EXPECT_EQ(elementsWithXMLName, 5u);

    // each envelope carries its own CT-e; each CT-e's observations are of its own namespace
    using namespace WSCTe;
    // Members[3] is read by position, so reordering the envelope's members changes which type is
    // checked.
    EXPECT_EQ(RetornoOfCTepIzbOyUQ2::ClassInfo().Members[3].Type, &CTe4::ClassInfo());
    EXPECT_EQ(RetornoOfCTe_S2VakUsz2::ClassInfo().Members[3].Type, &CTe3::ClassInfo());
    // Returns the Type of the member whose name matches exactly.
    auto member = [](const soap::TTypeInfo& t, const char* name) {
        return std::find_if(t.Members.begin(), t.Members.end(),
                            [&](const soap::TMemberInfo& m) { return std::strcmp(m.Name, name) == 0; })->Type;
    };
    // The two CT-e types reach different Observacao types through different array types, one per
    // namespace.
    EXPECT_EQ(member(CTe4::ClassInfo(), "ObservacoesContribuinte"), &typeinfo::ArrayOfObservacao2);
    EXPECT_EQ(typeinfo::ArrayOfObservacao2.ItemType, &Observacao4::ClassInfo());
    EXPECT_EQ(member(CTe3::ClassInfo(), "ObservacoesFisco"), &typeinfo::ArrayOfObservacao);
    EXPECT_EQ(typeinfo::ArrayOfObservacao.ItemType, &Observacao3::ClassInfo());
    // The list in DadosCTes2 holds CTe3, the same CT-e type that RetornoOfCTe_S2VakUsz2 carries.
    EXPECT_EQ(member(DadosCTes2::ClassInfo(), "ListaCte"), &typeinfo::ArrayOfCTe2);
    EXPECT_EQ(typeinfo::ArrayOfCTe2.ItemType, &CTe3::ClassInfo());
}

// Checks two things in one pass over registration order: each element comes after its holder, and
// the item-name texts of holders appear in exactly the expected sequence.
TEST_F(CTeContract, ItemNamesInRegistrationOrder) {
    // emplace keeps the first index if a type appeared twice, so positions are those of first
    // registration.
    std::map<const soap::TTypeInfo*, size_t> position;
    for (size_t i = 0; i < entries().size(); ++i) position.emplace(entries()[i].Type, i);
    std::vector<std::string> items;
    for (const auto& e : entries()) {
        if (IsElement(e)) {
            // operator[] on a Parent that was never registered would insert index 0. The element's
            // own position would then not be less, so the check fails.
            EXPECT_LT(position[e.Type->Parent], position[e.Type]) << e.Type->Name;
        }
        // Each PropNames pair is a member name and its item text, flattened to
        // "Holder.Member=text" for a single ordered comparison.
        for (const auto& [member, text] : e.PropNames) items.push_back(std::string(e.Type->Name) + "." + member + "=" + text);
    }
    // Holders in registration order, and within each holder the members in their PropNames order.
    // The right-hand names are raw item names, which are formatted below before comparing.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> expected{
        {"CamposCCe2", {{"CampoCCe", "CampoCCe"}}},
        {"TipoOperacao2", {{"CNPJsDaOperacao", "string"}, {"CNPJsDestinatariosNaoAutorizados", "string"}}},
        {"ModeloVeicular2", {{"DivisaoCapacidade", "DivisaoCapacidadeModeloVeicular"}}},
        {"PaginacaoOfCTepIzbOyUQ2", {{"Itens", "CTe"}}},
        {"PaginacaoOfCTeComplementarpIzbOyUQ2", {{"Itens", "CTeComplementar"}}},
        {"PaginacaoOfCTeAverbacaopIzbOyUQ2", {{"Itens", "CTeAverbacao"}}},
        {"FaturasCTe2", {{"Faturas", "Faturas"}}},
        {"PaginacaoOfCTeFaturapIzbOyUQ2", {{"Itens", "CTeFatura"}}},
        {"PaginacaoOfTitulopIzbOyUQ2", {{"Itens", "Titulo"}}},
        {"PaginacaoOfint2", {{"Itens", "int"}}},
        {"RetornoOfArrayOfSituacaoCTepIzbOyUQ2", {{"Objeto", "SituacaoCTe"}}},
        {"CCe2", {{"CampoCCe", "CampoCCe"}}},
        {"CTeAnterior2", {{"Notas", "CTeAnteriorNota"}}},
        {"Viagem2", {{"Schedules", "Schedule"}}},
        {"Motorista4", {{"ListaContatos", "MotoristaContato"}, {"ListaDadosBancarios", "DadosBancarios"}}},
        {"DadosCTes2", {{"ListaCte", "CTe"}}},
        {"Ocorrencia2", {{"Pedidos", "Pedido"}}},
        {"RetornoOfArrayOfDadosAverbacao_S2VakUsz2", {{"Objeto", "DadosAverbacao"}}},
        {"ModalAereo2", {{"Manuseios", "ModalAereoManuseio"}}},
        {"CTe3", {{"Containers", "ModalAquaviarioContainer"}, {"DocumentosAnteriores", "DocumentoAnterior"},
                  {"DocumentosAnterioresDePapel", "DocumentoAnteriorPapel"}, {"NFEs", "NFe"},
                  {"NotasFiscais", "NotaFiscal"}, {"ObservacoesContribuinte", "Observacao"},
                  {"ObservacoesFisco", "Observacao"}, {"OutrosDocumentos", "OutroDocumento"},
                  {"ProdutosPerigosos", "ProdutoPerigoso"}, {"QuantidadesCarga", "QuantidadeCarga"},
                  {"Seguros", "Seguro"}}},
        {"ModalAquaviarioContainer2", {{"Documentos", "ModalAquaviarioContainerDocumento"}}},
        {"ModalMultimodal2", {{"Containers", "ModalMultimodalContainer"}}},
        {"ModalMultimodalContainer2", {{"Documentos", "ModalMultimodalContainerDocumento"}}},
        {"ModalFerroviario2", {{"Ferrovias", "ModalFerroviarioFerrovia"}}},
        {"ModalAquaviario2", {{"Balsas", "ModalAquaviarioBalsa"}}},
        {"CTe4", {{"Containeres", "Container"}, {"ContasContabeis", "ContaContabil"}, {"Documentos", "DocumentosCTe"},
                  {"DocumentosAnterior", "CTeAnterior"}, {"Motoristas", "Motorista"},
                  {"ObservacoesContribuinte", "Observacao"}, {"ProtocolosDePedidos", "int"}}},
        {"GrupoPessoa2", {{"ModelosVeiculares", "ModeloVeicular"}, {"TiposOperacaoes", "TipoOperacao"}}},
        {"ModalRodoviario2", {{"Motoristas", "Motorista"}, {"Veiculos", "Veiculo"}}},
        {"FreteValor2", {{"ComponentesAdicionais", "ComponenteAdicional"}}},
        {"Veiculo2", {{"Anexos", "Anexo"}, {"Equipamentos", "Equipamento"}, {"Motoristas", "Motorista"},
                      {"Reboques", "Veiculo"}}},
    };
    std::vector<std::string> want;
    for (const auto& [holder, members] : expected)
        for (const auto& [member, item] : members)
            want.push_back(std::string(holder) + "." + member + "=" + soap::ArrayItemNameText(item));
    // 53 matches Totals::itemNames in RegistrationTotals, so both tests count the same pairs.
    EXPECT_EQ(want.size(), 53u);
    EXPECT_EQ(items, want);
}

// Renders a type's members as "Name:Bits" separated by blanks, in member order. The expected
// strings therefore fix both the member order and each Bits value.
std::string Members(const soap::TTypeInfo& t) {
    std::string s;
    for (const auto& m : t.Members) s += (s.empty() ? "" : " ") + std::string(m.Name) + ":" + std::to_string(m.Bits);
    return s;
}

// Checks member layouts of several service types, the value lists of their enumerations, and the
// specified flag of an optional array.
TEST_F(CTeContract, ServiceTypesMembersAndValues) {
    using namespace WSCTe;
    // the flat invoice is the invoicing record without its list, merged with one grouped invoice
    std::set<std::string> merged;
    // std::set sorts the "Name:Bits" strings and drops duplicates. The expected string is
    // therefore in sorted order, and a member present in both sources counts once only if its Bits
    // agree.
    for (const auto& m : FaturasCTe2::ClassInfo().Members)
        if (std::strcmp(m.Name, "Faturas") != 0) merged.insert(std::string(m.Name) + ":" + std::to_string(m.Bits));
    for (const auto& m : Faturas2::ClassInfo().Members) merged.insert(std::string(m.Name) + ":" + std::to_string(m.Bits));
    std::string flat;
    for (const auto& m : merged) flat += (flat.empty() ? "" : " ") + m;
    // Because flat is sorted, this also requires CTeFatura2's members to be declared in that
    // sorted order.
    EXPECT_EQ(Members(CTeFatura2::ClassInfo()), flat);
    // Pins the count as well, so a member of CTeFatura2 missing from both sources cannot go
    // unnoticed.
    EXPECT_EQ(CTeFatura2::ClassInfo().Members.size(), 25u);

    EXPECT_EQ(Members(RetornoIntegracaoPagamento2::ClassInfo()),
              "MensagemRetorno:5 ProcessadoSucesso:1 ProtolocoIntegracao:1");
    EXPECT_EQ(Members(Titulo2::ClassInfo()), "CTe:5 DataPagamento:5 DataVencimento:5 StatusPagamento:1 ValorTitulo:1");
    EXPECT_EQ(Members(Ocorrencia2::ClassInfo()),
              "CPFResponsavel:5 CodigoIntegracao:5 Descricao:5 NomeResponsavel:5 NumeroCargaEmbarcador:5 "
              "NumeroOcorrencia:1 Pedidos:5 Protocolo:1 ProtocoloCarga:1");
    EXPECT_EQ(DadosAverbacao2::ClassInfo().Members.size(), 23u);
    EXPECT_EQ(ApoliceSeguro2::ClassInfo().Members.size(), 13u);
    // Members are checked by index, so these also fix member positions; the names are compared
    // exactly as written.
    EXPECT_STREQ(DadosAverbacao2::ClassInfo().Members[15].Name, "NummeroBooking");
    EXPECT_STREQ(DadosAverbacao2::ClassInfo().Members[22].Name, "tentativasIntegracao");
    // one element name, two enumerations
    EXPECT_EQ(DadosAverbacao2::ClassInfo().Members[18].Type, &TypeInfoOf(IntegradoraAverbacao{}));
    EXPECT_EQ(ApoliceSeguro2::ClassInfo().Members[11].Type, &TypeInfoOf(SeguradoraAverbacao{}));

    struct Case {
        const soap::TTypeInfo& type;
        std::vector<std::string> values;
    };
    // Value names in declared order. Comparing vectors means both the order and the count of
    // values must match.
    const Case cases[] = {
        {TypeInfoOf(TipoCampoCCe{}), {"Texto", "Inteiro", "Decimal", "Selecao", "Data"}},
        {TypeInfoOf(StatusCCe{}), {"EmDigitacao", "Pendente", "Enviado", "Autorizado", "Rejeicao"}},
        {TypeInfoOf(SituacaoFatura{}), {"EmAntamento", "Fechado", "Cancelado", "Liquidado", "EmFechamento",
                                        "EmCancelamento", "SemRegraAprovacao", "AguardandoAprovacao",
                                        "AprovacaoRejeitada"}},
        {TypeInfoOf(StatusTitulo{}), {"Todos", "EmAberto", "Atrazada", "Quitada", "Cancelado", "EmNegociacao", "Bloqueado"}},
        {TypeInfoOf(SituacaoDocumento{}), {"NaoLocalizado", "Aprovado", "Rejeitado", "Inconsistente"}},
        {TypeInfoOf(IntegradoraAverbacao{}), {"NaoDefinido", "ATM", "Quorum", "PortoSeguro", "ELT", "Senig"}},
        {TypeInfoOf(SeguradoraAverbacao{}), {"NaoDefinido", "ATM", "Bradesco", "PortoSeguro", "ELT", "Senig"}},
        {TypeInfoOf(ResponsavelSeguro{}), {"Transportador", "Embarcador"}},
        {TypeInfoOf(SituacaoAverbacaoFechamento{}), {"Todas", "EmAberto", "EmFechamento", "Finalizada"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.Name);
        // EnumValues is copied into a vector of strings so that it can be compared with the
        // expected list using operator==.
        EXPECT_EQ(std::vector<std::string>(c.type.EnumValues.begin(), c.type.EnumValues.end()), c.values);
    }

    // A freshly built holder reports the array as not specified. Setting it, even with an empty
    // array, turns the flag on.
    CamposCCe2 campos;
    EXPECT_FALSE(campos.CampoCCe_Specified());
    campos.SetCampoCCe(ArrayOfCampoCCe{});
    EXPECT_TRUE(campos.CampoCCe_Specified());
}

// Inside each namespace the types are registered in the platform's declaration order.
TEST_F(CTeContract, RegistrationOrderWithinEachNamespace) {
    // Keyed by path and kind. OrderByPath omits elements and the two serialization namespaces, so
    // only holders, enumerations and namespaced arrays appear. Each value lists the XML names in
    // the order they were registered.
    const std::map<std::pair<std::string, std::string>, std::string> expected{
        {{"Dominio.ObjetosDeValor.WebService.CTe", "classes"},
         "CamposCCe DadosDoMercante CTeAnteriorNota DocumentosCTe FaturasCTe "
         "RequestAnulacaoGerencial CTeAverbacao CCe CTeComplementar CampoCCe CTeAnterior "
         "Faturas CTeFatura Titulo SituacaoCTe DadosCTes CTe"},
        {{"Dominio.ObjetosDeValor.WebService.CTe", "arrays"},
         "ArrayOfCTeAnterior ArrayOfDocumentosCTe ArrayOfCTeAnteriorNota ArrayOfCampoCCe "
         "ArrayOfCTeComplementar ArrayOfCTeAverbacao ArrayOfCTe ArrayOfCTeFatura "
         "ArrayOfTitulo ArrayOfSituacaoCTe ArrayOfFaturas"},
        {{"Dominio.Enumeradores", "enumerations"},
         "TipoImpressao TipoPagamento FormaAverbacaoCTE TipoAmbiente TipoDocumentoCTe "
         "TipoPropostaFeeder TipoSeguro IntegradoraAverbacao StatusAverbacaoCTe "
         "TipoAverbacaoCTe TipoDocumentoAnulacao UnidadeMedida TipoPessoa StatusMDFe "
         "TipoCampoCCe StatusCCe OpcaoSimNao TipoProprietarioVeiculo TipoCTE TipoServico "
         "TipoTomador"},
        {{"Dominio.ObjetosDeValor.Enumerador", "enumerations"},
         "OrgaoEmissorRG"},
        {{"Dominio.ObjetosDeValor.Embarcador.Carga", "classes"},
         "Anexo TipoOperacao Schedule TipoContainer DivisaoCapacidadeModeloVeicular "
         "ModeloVeicular UnidadeDeMedida TerminalPorto Porto Viagem Navio Container "
         "MotoristaContato Motorista"},
        {{"Dominio.ObjetosDeValor.Embarcador.Carga", "arrays"},
         "ArrayOfModeloVeicular ArrayOfSchedule ArrayOfAnexo ArrayOfTipoOperacao "
         "ArrayOfContainer ArrayOfDivisaoCapacidadeModeloVeicular ArrayOfMotoristaContato "
         "ArrayOfMotorista"},
        {{"Dominio.ObjetosDeValor.Embarcador.Enumeradores", "enumerations"},
         "SeguradoraAverbacao SituacaoAverbacaoFechamento ResponsavelSeguro TipoContaBanco "
         "TipoServicoMultimodal IndicadorIE ParametroRateioFormula TipoPropostaMultimodal "
         "TipoModeloVeicularCarga ModalPropostaMultimodal TipoCobrancaMultimodal "
         "SituacaoFatura DirecaoViagemMultimodal TipoEmbarcacao StatusTitulo "
         "TipoPropriedadeVeiculo TipoRodado ModoCompraValePedagioTarget ModeloNotaFiscal "
         "TipoOutroDocumento UnidadeDeMedidaCTeAereo TipoTrafego SituacaoDocumento "
         "InformacaoManuseio FerroviaResponsavel TipoCarroceria TipoDocumentoRetorno "
         "TipoPropriedadeContainer Escolaridade TipoPagamentoCIOT RegimeTributario "
         "TipoEmissaoCTeDocumentos TipoFavorecidoCIOT TipoModal TipoComponenteFrete "
         "TipoVeiculo SituacaoCTeSefaz EstadoCivil TipoParentesco TipoMotorista"},
        {{"Dominio.ObjetosDeValor.Embarcador.Pessoas", "classes"},
         "DadosBancarios Empresa Pessoa Certificado Banco GrupoPessoa"},
        {{"Dominio.ObjetosDeValor.Embarcador.Pessoas", "arrays"},
         "ArrayOfDadosBancarios"},
        {{"Dominio.ObjetosDeValor", "classes"},
         "Localidade Motorista"},
        {{"Dominio.ObjetosDeValor", "arrays"},
         "ArrayOfMotorista"},
        {{"Dominio.ObjetosDeValor.WebService", "classes"},
         "MesoRegiao"},
        {{"Dominio.ObjetosDeValor.Embarcador.Localidade", "classes"},
         "Regiao Pais EnderecoDadosComplementares Endereco"},
        {{"SGT.WebService", "classes"},
         "RetornoOfPaginacaoOfCTeComplementarpIzbOyUQ51p1vPsU PaginacaoOfCTepIzbOyUQ "
         "RetornoOfboolean PaginacaoOfCTeComplementarpIzbOyUQ "
         "RetornoOfPaginacaoOfCTepIzbOyUQ51p1vPsU PaginacaoOfCTeAverbacaopIzbOyUQ "
         "RetornoOfPaginacaoOfCTeAverbacaopIzbOyUQ51p1vPsU PaginacaoOfCTeFaturapIzbOyUQ "
         "RetornoOfPaginacaoOfCTeFaturapIzbOyUQ51p1vPsU RetornoOfDocumentosCTepIzbOyUQ "
         "RetornoOfFaturasCTepIzbOyUQ PaginacaoOfTitulopIzbOyUQ "
         "RetornoOfPaginacaoOfint51p1vPsU RetornoOfCTepIzbOyUQ "
         "RetornoOfPaginacaoOfTitulopIzbOyUQ51p1vPsU PaginacaoOfint RetornoOfstring "
         "RetornoOfArrayOfSituacaoCTepIzbOyUQ RetornoOfCTe_S2VakUsz "
         "RetornoOfArrayOfDadosAverbacao_S2VakUsz"},
        {{"Dominio.ObjetosDeValor.Embarcador.Escrituracao", "classes"},
         "RetornoIntegracaoPagamento"},
        {{"Dominio.ObjetosDeValor.Embarcador.CTe", "classes"},
         "ModalDutoviario InformacaoModal Observacao InformacaoCarga Duplicata CTeAnulacao "
         "CTeComplementar CTeSubstituicao ProdutoPerigoso QuantidadeCarga UnidadeMedida "
         "OutroDocumento ModalMultimodalContainerDocumento NFe NotaFiscal ApoliceSeguro "
         "Seguradora DadosAverbacao Seguro TokenCte DocumentoAnterior "
         "DocumentoAnteriorPapel ModalAereo ModalAquaviarioContainerDocumento CTe "
         "ModalAquaviarioContainer ModalFerroviarioFerrovia ModalMultimodal "
         "ModalMultimodalContainer ModalFerroviario ModalAereoManuseio ModalAquaviario "
         "ModalAquaviarioBalsa ModalRodoviario"},
        {{"Dominio.ObjetosDeValor.Embarcador.CTe", "arrays"},
         "ArrayOfOutroDocumento ArrayOfProdutoPerigoso ArrayOfQuantidadeCarga ArrayOfNFe "
         "ArrayOfNotaFiscal ArrayOfObservacao ArrayOfCTe ArrayOfDocumentoAnterior "
         "ArrayOfDocumentoAnteriorPapel ArrayOfModalAquaviarioContainer "
         "ArrayOfDadosAverbacao ArrayOfTokenCte ArrayOfModalMultimodalContainerDocumento "
         "ArrayOfModalAereoManuseio ArrayOfSeguro ArrayOfModalAquaviarioContainerDocumento "
         "ArrayOfModalMultimodalContainer ArrayOfModalFerroviarioFerrovia "
         "ArrayOfModalAquaviarioBalsa"},
        {{"Dominio.ObjetosDeValor.WebService.Ocorrencia", "classes"},
         "Ocorrencia Pedido"},
        {{"Dominio.ObjetosDeValor.WebService.Ocorrencia", "arrays"},
         "ArrayOfPedido"},
        {{"Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil", "classes"},
         "CentroResultado ContaContabil"},
        {{"Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil", "arrays"},
         "ArrayOfContaContabil"},
        {{"Dominio.ObjetosDeValor.WebService.Carga", "classes"},
         "Protocolos"},
        {{"Dominio.ObjetosDeValor.CTe", "classes"},
         "Observacao"},
        {{"Dominio.ObjetosDeValor.CTe", "arrays"},
         "ArrayOfObservacao"},
        {{"Dominio.ObjetosDeValor.Embarcador.ICMS", "classes"},
         "ICMS"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frota", "classes"},
         "TipoComunicacaoRastreador Equipamento Marca TecnologiaRastreador Proprietario "
         "SegmentoVeiculo Modelo Veiculo"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frota", "arrays"},
         "ArrayOfVeiculo ArrayOfEquipamento"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frete", "classes"},
         "ComponenteAdicional Componente FreteValor"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frete", "arrays"},
         "ArrayOfComponenteAdicional"},
        {{"Dominio.ObjetosDeValor.Embarcador.ISS", "classes"},
         "ISS"},
        {{"Dominio.ObjetosDeValor.Embarcador.Financeiro", "classes"},
         "CentroResultado"},
    };
    // Map equality also requires the same set of keys, so a new namespace or kind in the unit
    // fails this check.
    EXPECT_EQ(OrderByPath(entries()), expected);
}

// Shorthand for building a default-constructed object owned by a unique_ptr, ready to hand to a
// setter.
template <class T>
std::unique_ptr<T> New() {
    return std::make_unique<T>();
}

// Builds several messages, frees them in a fixed order, and checks the exact sequence of
// destructions. Each object is logged only after the objects it owns.
TEST_F(CTeContract, MessagesFreeTheirArraysThenTheirObjectsInElementOrder) {
    using namespace WSCTe;
    auto cce = New<CCe2>();
    ArrayOfCampoCCe campos;
    // Three items are appended, so CCe2 frees three CampoCCe2 before anything else.
    for (int i = 0; i < 3; ++i) campos.Append(New<CampoCCe2>());
    cce->SetCampoCCe(campos);
    cce->SetDataRetornoSefaz(New<soap::TXSDateTime>());
    // Both dates are TXSDateTime, so the log cannot tell them apart; only their count and their
    // place after the array are checked.
    cce->SetDataEmissao(New<soap::TXSDateTime>());

    // The setters run in the order Viagem, ValorTotal, Favorecido, Empresa, DataEmissaoFatura. The
    // log expects TXSDateTime, Empresa2, Pessoa2, TXSDecimal, Viagem2, which is the sorted member
    // order of CTeFatura2 checked in ServiceTypesMembersAndValues, not the order of the calls.
    auto fatura = New<CTeFatura2>();
    fatura->SetViagem(New<Viagem2>());
    fatura->SetValorTotal(New<soap::TXSDecimal>());
    fatura->SetFavorecido(New<Pessoa2>());
    fatura->SetEmpresa(New<Empresa2>());
    fatura->SetDataEmissaoFatura(New<soap::TXSDateTime>());

    // a second CT-e written into a title hands the first back to the writer
    auto titulo = New<Titulo2>();
    titulo->SetCTe(New<CTe4>());
    // SetCTe returns the CT-e it replaces. The caller now owns it, so the title frees only the
    // second CT-e.
    std::unique_ptr<CTe4> first = titulo->SetCTe(New<CTe4>());
    ASSERT_NE(first, nullptr);

    auto dados = New<DadosCTes2>();
    ArrayOfCTe2 lista;
    lista.Append(New<CTe3>());
    dados->SetListaCte(lista);
    auto ocorrencia = New<Ocorrencia2>();
    ArrayOfPedido pedidos;
    pedidos.Append(New<Pedido2>());
    ocorrencia->SetPedidos(pedidos);

    // Created only after everything is built, so objects destroyed during setup are not recorded.
    // Its destructor clears the observer before any later destruction happens.
    DestroyLog log;
    // The resets run one message at a time, so the log is the concatenation of each message's
    // sequence in this order.
    cce.reset();
    fatura.reset();
    titulo.reset();
    dados.reset();
    ocorrencia.reset();
    using V = std::vector<std::string>;
    EXPECT_EQ(log.names, (V{"CampoCCe2", "CampoCCe2", "CampoCCe2", "TXSDateTime", "TXSDateTime", "CCe2",
                            "TXSDateTime", "Empresa2", "Pessoa2", "TXSDecimal", "Viagem2", "CTeFatura2",
                            "CTe4", "Titulo2", "CTe3", "DadosCTes2", "Pedido2", "Ocorrencia2"}));
    log.names.clear();
    first.reset();
    // The replaced CT-e is freed only when the test drops it, which shows the title no longer held
    // it.
    EXPECT_EQ(log.names, (V{"CTe4"}));
}

// One returned envelope owns the whole endorsement tree. Freeing it logs nested objects before
// their owners, for example Pessoa2, then Seguradora2, then ApoliceSeguro2.
TEST_F(CTeContract, EndorsementRecordFreesItsPolicyAndCTe) {
    using namespace WSCTe;
    auto apolice = New<ApoliceSeguro2>();
    auto seguradora = New<Seguradora2>();
    seguradora->SetClienteSeguradora(New<Pessoa2>());
    // Moving ownership leaves the local pointer empty, so the seguradora is freed only through the
    // policy.
    apolice->SetSeguradora(std::move(seguradora));
    apolice->SetValorLimiteApolice(New<soap::TXSDecimal>());
    apolice->SetInicioVigencia(New<soap::TXSDateTime>());
    auto dados = New<DadosAverbacao2>();
    dados->SetPercentual(New<soap::TXSDecimal>());
    dados->SetCTe(New<CTe3>());
    dados->SetApoliceSeguroAverbacao(std::move(apolice));
    ArrayOfDadosAverbacao lista;
    // After the move, the record is owned by the array handed to the envelope, and it is freed
    // when the envelope is reset.
    lista.Append(std::move(dados));
    auto env = New<RetornoOfArrayOfDadosAverbacao_S2VakUsz2>();
    env->SetObjeto(lista);

    DestroyLog log;
    // The expected log shows the policy's subtree first, then CTe3, then the decimal, then
    // DadosAverbacao2, matching the member order ApoliceSeguroAverbacao, CTe, Percentual.
    env.reset();
    using V = std::vector<std::string>;
    EXPECT_EQ(log.names, (V{"TXSDateTime", "Pessoa2", "Seguradora2", "TXSDecimal", "ApoliceSeguro2", "CTe3",
                            "TXSDecimal", "DadosAverbacao2", "RetornoOfArrayOfDadosAverbacao_S2VakUsz2"}));
}

} // namespace
