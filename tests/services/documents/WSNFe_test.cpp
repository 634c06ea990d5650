// NF-e service contract: what loading the unit WSNFe leaves in the SOAP registries, and the ownership and
// flags of its invoice, stub and token messages.
#include "services/documents/WSNFe.h"

#include "tests/services/documents/DocumentContract.h"

#include "platform/rtl/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

using namespace doccontract;
using soap::TTypeKind;

// Picks this unit's entries in UnitEntries, both in the fixture setup and in the second-load
// check.
const char* const kUnit = "WSNFe";

// Resolved by soap::ResolveRoot from a name and a fallback on every call. The port namespace and
// each action are compared against this result.
std::string ServiceNs() { return soap::ResolveRoot({"ZP_NFE_SERVICE_NS", "http://tempuri.org/"}); }

// Static, suite-wide state: the unit loads once, and every test shares the same entry snapshot and
// port.
class NFeContract : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The static table is not finalized here, so the
    // registrations outlive setup for the remaining tests.
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_WSNFe});
        table.Initialize();
        // Taken after Initialize. Its order is what the ordering tests inspect.
        entries() = UnitEntries(kUnit);
    }
    // Empty until SetUpTestSuite assigns it, with one instance shared by all tests.
    static std::vector<soap::TRemotableEntry>& entries() {
        static std::vector<soap::TRemotableEntry> e;
        return e;
    }
    // Looks the port up once and keeps the result. It is dereferenced without a check, so tests
    // assert the port is present first.
    static const soap::TInterfaceEntry& Port() {
        static const auto intf = soap::InvRegistry().Find(WSNFe::INFe::PortInfo());
        return *intf;
    }
    // Returns matching entries in registration order, so a holder precedes the element class that
    // names it as Parent.
    static std::vector<soap::TRemotableEntry> Matching(const std::string& path, const std::string& xml) {
        std::vector<soap::TRemotableEntry> out;
        for (const auto& e : entries())
            if (e.Namespace == Ns(path) && e.XMLName() == xml) out.push_back(e);
        return out;
    }
};

// Must follow the port's method order, since the port test compares Methods[i] with
// kOperations[i]. The list has 34 names, matching the methods total.
const char* const kOperations[] = {
    "BuscarNotasFiscaisVinculadas", "EnviarStreamImagemCanhoto", "EnviarImagemCanhotoLeituraOCR",
    "EnviarImagemCanhoto", "BuscarCargasAguardandoNotasFiscais", "ConfirmarRecebimentoCargaAguardandoNotasFiscais",
    "EnviarArquivoXMLNFe", "IntegrarNotasFiscais", "IntegrarNotasFiscaisComAverbacaoeValePedagio",
    "IntegrarNotaFiscal", "InformarCancelamentoNotaFiscal", "IntegrarNotaFiscalPorPedido", "SolicitarNotasFiscais",
    "BuscarCanhotosAvulsos", "BuscarNotasFiscaisComRecebimentoConfirmadoNoDestinatario",
    "ConfirmarRecebimentoNotaFiscalComRecebimentoConfirmadoNoDestinatario", "ExcluirNotaFiscalPorChave",
    "ExcluirNotaFiscal", "RemoverNotaFiscal", "InformarNotasFiscaisPorNumeroControle",
    "InformarDadosContabeisNotaFiscal", "IntegrarDadosNotasFiscais", "EnviarStreamImagemOcorrencia",
    "EnviarDigitalizacaoCanhoto", "EnviarImagemOcorrencia", "BuscarCanhotosNotasFiscaisDigitalizados",
    "ConfirmarIntegracaoDigitalizacaoCanhotoNotasFiscais", "BuscarCanhoto", "BuscarCanhotoPorChaveNFe",
    "SolicitarCancelamentoDoPedido", "EnvioNFeColeta", "BuscarNotasPorNumeroCarga", "EnviarXMLNotaFiscal",
    "VincularNotaFiscal",
};

// After the totals, the unit is loaded a second time through a separate table. The entry count and
// the 34 methods must stay unchanged, so a repeated load registers nothing new. Later tests call
// InvRegistry().Find again, so they rely on this Finalize leaving the suite's own registrations in
// place.
TEST_F(NFeContract, RegistrationTotalsAndASecondLoadAddsNothing) {
    ASSERT_TRUE(soap::InvRegistry().Find(WSNFe::INFe::PortInfo()).has_value());
    const auto t = CountRegistrations(entries(), Port());
    EXPECT_EQ(t.methods, 34u);
    EXPECT_EQ(t.params, 82u);
    EXPECT_EQ(t.holders, 87u);
    EXPECT_EQ(t.elements, 87u);
    EXPECT_EQ(t.others, 80u);
    EXPECT_EQ(t.itemNames, 32u);
    EXPECT_EQ(t.all(), 405u);

    // Local, unlike the fixture's static table, and finalized at the end of this test.
    rtl::TUnitTable again({&unit_WSNFe});
    again.Initialize();
    EXPECT_EQ(UnitEntries(kUnit).size(), entries().size());
    EXPECT_EQ(soap::InvRegistry().Find(WSNFe::INFe::PortInfo())->Methods.size(), 34u);
    again.Finalize();
}

// E and W are prefixes for the longer paths. Columns follow the comment below. The 34 results
// under SGT.WebService are one per operation, and listaLacres and numerosCarga are two of the
// three parameters counted under "arrays".
TEST_F(NFeContract, TypesAndParametersPerNamespace) {
    ASSERT_TRUE(soap::InvRegistry().Find(WSNFe::INFe::PortInfo()).has_value());
    const std::string E = "Dominio.ObjetosDeValor.Embarcador.";
    const std::string W = "Dominio.ObjetosDeValor.WebService";
    // classes, enumerations, arrays, scalars; parameters, results
    const std::map<std::string, PathCount> expected{
        {"SGT.WebService", {15, 0, 0, 0, 0, 34}},
        {"Dominio.Enumeradores", {0, 9, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor", {2, 0, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.Enumerador", {0, 1, 0, 0, 0, 0}},
        {"Dominio.ObjetosDeValor.MDFe", {1, 0, 0, 0, 1, 0}},
        {W, {1, 0, 0, 0, 0, 0}},
        {W + ".Carga", {3, 0, 2, 0, 9, 0}},
        {W + ".NFe", {1, 0, 1, 0, 0, 0}},
        {W + ".Pedido", {2, 0, 2, 0, 0, 0}},
        {E + "Carga", {20, 0, 10, 0, 1, 0}},
        {E + "Enumeradores", {0, 40, 0, 0, 0, 0}},
        {E + "Filial", {1, 0, 0, 0, 0, 0}},
        {E + "Financeiro", {2, 0, 0, 0, 0, 0}},
        {E + "Frete", {3, 0, 1, 0, 0, 0}},
        {E + "Frota", {8, 0, 2, 0, 0, 0}},
        {E + "ICMS", {1, 0, 0, 0, 0, 0}},
        {E + "ISS", {1, 0, 0, 0, 0, 0}},
        {E + "Localidade", {4, 0, 0, 0, 0, 0}},
        {E + "NFe", {9, 0, 7, 0, 9, 0}},
        {E + "Pedido", {6, 0, 2, 0, 0, 0}},
        {E + "Pessoas", {6, 0, 1, 0, 0, 0}},
        {E + "Produtos", {1, 0, 0, 0, 0, 0}},
        {"arrays", {0, 0, 1, 0, 3, 0}},
        {"message", {0, 0, 0, 1, 4, 0}},
    };
    // Whole-map equality, so any new namespace or shifted count fails.
    EXPECT_EQ(CountByPath(entries(), Port()), expected);
}

TEST_F(NFeContract, PortTypeBindingAndEveryOperation) {
    auto intf = soap::InvRegistry().Find(WSNFe::INFe::PortInfo());
    ASSERT_TRUE(intf.has_value());
    EXPECT_EQ(intf->Namespace, ServiceNs());
    EXPECT_EQ(intf->WSDLEncoding, "utf-8");
    EXPECT_TRUE(intf->HasOption(soap::ioDocument));
    EXPECT_TRUE(intf->Documentation.empty());
    EXPECT_TRUE(intf->ExternalName.empty());
    // ActionFor fills %operationName% with the operation name, giving for example ServiceNs() +
    // "INFe/IntegrarNotaFiscal" for IntegrarNotaFiscal.
    EXPECT_EQ(intf->SOAPAction, ServiceNs() + "INFe/%operationName%");
    // Asserted because the loop reads kOperations by the method count.
    ASSERT_EQ(intf->Methods.size(), std::size(kOperations));
    std::map<std::string, size_t> results;
    for (size_t i = 0; i < intf->Methods.size(); ++i) {
        const auto& m = intf->Methods[i];
        const std::string op = kOperations[i];
        SCOPED_TRACE(op);
        EXPECT_EQ(m.Name, op);
        EXPECT_TRUE(m.ExternalName.empty());
        EXPECT_EQ(m.Bits, 5u);
        EXPECT_EQ(m.ReturnNameText, "[ReturnName=\"" + op + "Result\"]");
        EXPECT_EQ(intf->ActionFor(op), ServiceNs() + "INFe/" + op);
        // Protects back() and the parameter loop below from an empty list.
        ASSERT_FALSE(m.Params.empty());
        EXPECT_EQ(m.Params.back().Name, op + "Result");
        EXPECT_EQ(m.Params.back().Namespace(), Ns("SGT.WebService"));
        EXPECT_EQ(m.Params.back().Bits, 4u);
        // every registered parameter but a byte stream is nillable
        for (size_t p = 0; p + 1 < m.Params.size(); ++p)
            EXPECT_EQ(m.Params[p].Bits, m.Params[p].Namespace() == Ns("message") ? 0u : 4u) << m.Params[p].Name;
    }
}

// Adds the array item name to the per-parameter checks. Unregistered parameters come back with an
// empty namespace, an empty item and zero bits. Array parameters report the item name of the array
// they carry.
TEST_F(NFeContract, ParameterRegistrationFollowsTheParameterType) {
    const auto& port = WSNFe::INFe::PortInfo();
    struct Case {
        const char* op;
        const char* param;
        bool registered;
        const char* path; // "" : no namespace
        const char* item;
        uint32_t bits;
    };
    // Kept as a local string so the c_str() pointers stored in cases stay valid for the whole
    // loop.
    const std::string nfe = "Dominio.ObjetosDeValor.Embarcador.NFe";
    const Case cases[] = {
        {"EnviarImagemCanhoto", "dataEntregaNotaCliente", true, "", "", 4},
        {"EnviarImagemCanhoto", "usuario", false, "", "", 0},
        {"EnvioNFeColeta", "taraContainer", false, "", "", 0},
        {"EnvioNFeColeta", "listaLacres", true, "arrays", "string", 4},
        {"BuscarNotasPorNumeroCarga", "numerosCarga", true, "arrays", "string", 4},
        {"IntegrarNotasFiscais", "TokensXMLNotasFiscais", true, nfe.c_str(), "TokenNF", 4},
        {"VincularNotaFiscal", "listaNotasFiscaisChaves", true, nfe.c_str(), "NotaFiscalChave", 4},
        {"IntegrarDadosNotasFiscais", "notasFiscais", true, nfe.c_str(), "NotaFiscal", 4},
        {"IntegrarNotaFiscal", "tokenXML", true, nfe.c_str(), "", 4},
        {"RemoverNotaFiscal", "notaFiscal", true, "Dominio.ObjetosDeValor.WebService.Carga", "", 4},
        {"IntegrarNotaFiscalPorPedido", "Pedido", true, "Dominio.ObjetosDeValor.WebService.Carga", "", 4},
        {"IntegrarNotasFiscaisComAverbacaoeValePedagio", "Averbacao", true,
         "Dominio.ObjetosDeValor.Embarcador.Carga", "", 4},
        {"IntegrarNotasFiscaisComAverbacaoeValePedagio", "ValePedagio", true, "Dominio.ObjetosDeValor.MDFe", "", 4},
        {"EnviarXMLNotaFiscal", "arquivo", true, "message", "", 0},
        {"EnviarStreamImagemOcorrencia", "imagem", true, "message", "", 0},
        {"InformarNotasFiscaisPorNumeroControle", "NumeroControle", true, "", "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + "." + c.param);
        auto p = soap::InvRegistry().GetParamInfo(port, c.op, c.param);
        EXPECT_EQ(p.Registered, c.registered);
        // An empty path means no namespace, and Ns is not called.
        EXPECT_EQ(p.Namespace(), *c.path ? Ns(c.path) : "");
        EXPECT_EQ(p.ArrayItemName(), c.item);
        EXPECT_EQ(p.Bits, c.bits);
        // The namespace text is checked only for array parameters. It is rebuilt from the resolved
        // namespace and the item name, for example the NFe path with TokenNF.
        if (*c.item) {
            EXPECT_EQ(p.NamespaceText, soap::NamespaceText(Ns(c.path), c.item));
        }
    }
    // Only registered parameters appear in these rows, followed by the result. EnviarImagemCanhoto
    // lists dataEntregaNotaCliente but not usuario, and EnvioNFeColeta lacks taraContainer.
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& m : Port().Methods)
        for (const auto& p : m.Params) rows[m.Name].push_back(p.Name);
    using V = std::vector<std::string>;
    // BuscarCanhoto carries nothing but its result.
    EXPECT_EQ(rows["BuscarCanhoto"], (V{"BuscarCanhotoResult"}));
    EXPECT_EQ(rows["EnviarImagemCanhoto"], (V{"latitude", "longitude", "tokenImagem", "dataEntregaNotaCliente",
                                              "chaveNFe", "cnpjCpfEmissor", "EnviarImagemCanhotoResult"}));
    EXPECT_EQ(rows["EnvioNFeColeta"],
              (V{"numeroOS", "numeroContainer", "listaLacres", "listaChaves", "EnvioNFeColetaResult"}));
    // The count includes the result entry.
    EXPECT_EQ(rows["BuscarNotasPorNumeroCarga"].size(), 7u); // a page without paging arguments
}

// A holder-and-element pair yields two entries, and an array type yields one. FindByXMLName on the
// same namespace and XML name must return the first match, the holder or the array. The same XML
// name in two namespaces maps to different types, for example NotaFiscal3 and NotaFiscal4.
TEST_F(NFeContract, NamesakesAreToldApartByNamespace) {
    struct Case {
        const char* path;
        const char* xml;
        const char* first;  // holder, or the array's type name
        const char* second; // element class, or "" for an array
    };
    const Case cases[] = {
        {"Dominio.ObjetosDeValor.WebService.Carga", "NotaFiscal", "NotaFiscal3", "NotaFiscal"},
        {"Dominio.ObjetosDeValor.Embarcador.NFe", "NotaFiscal", "NotaFiscal4", "NotaFiscal2"},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas", "Empresa", "Empresa3", "Empresa"},
        {"Dominio.ObjetosDeValor", "Empresa", "Empresa4", "Empresa2"},
        {"Dominio.ObjetosDeValor.WebService.Carga", "Protocolos", "Protocolos4", "Protocolos"},
        {"Dominio.ObjetosDeValor.Embarcador.NFe", "TokenNF", "TokenNF2", "TokenNF"},
        {"SGT.WebService", "RetornoOfCanhotoNotaFiscal6G1AQy_Sx", "RetornoOfCanhotoNotaFiscal6G1AQy_Sx2",
         "RetornoOfCanhotoNotaFiscal6G1AQy_Sx"},
        {"Dominio.ObjetosDeValor.WebService.Carga", "ArrayOfNotaFiscal", "ArrayOfNotaFiscal2", ""},
        {"Dominio.ObjetosDeValor.Embarcador.NFe", "ArrayOfNotaFiscal", "ArrayOfNotaFiscal", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.xml);
        auto found = Matching(c.path, c.xml);
        // Asserted before found[0] and found[1] are read.
        ASSERT_EQ(found.size(), *c.second ? 2u : 1u);
        EXPECT_STREQ(found[0].Type->Name, c.first);
        EXPECT_EQ(soap::RemTypeRegistry().FindByXMLName(Ns(c.path), c.xml), found[0].Type);
        if (*c.second) {
            EXPECT_STREQ(found[1].Type->Name, c.second);
            EXPECT_EQ(found[1].Type->Parent, found[0].Type);
            // Empty only when the element's type name already equals the XML name, as NotaFiscal
            // does. NotaFiscal2 carries "NotaFiscal".
            EXPECT_EQ(found[1].ExternalName, std::strcmp(c.second, c.xml) == 0 ? "" : c.xml);
        } else {
            // Arrays follow the same rule: ArrayOfNotaFiscal under the NFe path needs no external
            // name, while ArrayOfNotaFiscal2 under WebService.Carga carries "ArrayOfNotaFiscal".
            EXPECT_EQ(found[0].ExternalName, std::strcmp(c.first, c.xml) == 0 ? "" : c.xml);
        }
    }
    // the two invoice arrays hold the invoice of their own namespace
    EXPECT_EQ(WSNFe::typeinfo::ArrayOfNotaFiscal2.ItemType, &WSNFe::NotaFiscal3::ClassInfo());
}

// Checks three rules over the snapshot. Each element class is registered after its parent. Each
// item-name entry names an existing member. Its text is built from the XML name of that member's
// array type.
TEST_F(NFeContract, HoldersThenTheirItemNamesThenTheirElements) {
    std::map<const soap::TTypeInfo*, size_t> position;
    // emplace keeps the first index if a type pointer appears twice.
    for (size_t i = 0; i < entries().size(); ++i) position.emplace(entries()[i].Type, i);
    std::vector<std::string> items;
    for (const auto& e : entries()) {
        SCOPED_TRACE(e.Type->Name);
        if (IsElement(e)) {
            // Asserted first because operator[] below would insert a zero position for an unknown
            // parent.
            ASSERT_TRUE(position.count(e.Type->Parent));
            EXPECT_LT(position[e.Type->Parent], position[e.Type]);
        }
        for (const auto& prop : e.PropNames) {
            const auto& member = prop.first;
            const auto& text = prop.second;
            // Uses the XML name, not the type name, so holders from two namespaces print alike:
            // NotaFiscal.Produtos appears twice in the list below.
            items.push_back(e.XMLName() + "." + member + "=" + text);
            const auto m = std::find_if(e.Type->Members.begin(), e.Type->Members.end(),
                                         [&](const soap::TMemberInfo& x) { return member == x.Name; });
            ASSERT_NE(m, e.Type->Members.end());
            // The item text comes from the member's own type. For example, Veiculo.Reboques maps
            // to an array whose items are named Veiculo.
            EXPECT_EQ(text, soap::ArrayItemNameText(ItemXMLName(*m->Type)));
        }
    }
    // Builds expected strings through the same ArrayItemNameText, so the list does not hard-code
    // the text format. Its 32 entries equal the itemNames total.
    auto item = [](const char* holder, const char* member, const char* name) {
        return std::string(holder) + "." + member + "=" + soap::ArrayItemNameText(name);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(items, (V{
        item("PaginacaoOfProtocolosVQbIXuKl", "Itens", "Protocolos"),
        item("PaginacaoOfNotaFiscal6G1AQy_Sx", "Itens", "NotaFiscal"),
        item("PaginacaoOfCanhoto6G1AQy_Sx", "Itens", "Canhoto"),
        item("PaginacaoOfCanhotoAvulso6G1AQy_Sx", "Itens", "CanhotoAvulso"),
        item("PaginacaoOfDadosNotaFiscalgj5B5PAD", "Itens", "DadosNotaFiscal"),
        item("GrupoPessoa", "ModelosVeiculares", "ModeloVeicular"),
        item("GrupoPessoa", "TiposOperacaoes", "TipoOperacao"),
        item("FreteValor", "ComponentesAdicionais", "ComponenteAdicional"),
        item("NotaFiscal", "Produtos", "Produto"),
        item("Produto", "Filiais", "Filiais"),
        item("Produto", "Organizacao", "Organizacao"),
        item("Produto", "ProdutoDivisoesCapacidade", "ProdutoDivisaoCapacidade"),
        item("Produto", "ProdutoLotes", "Lote"),
        item("Veiculo", "Anexos", "Anexo"),
        item("Veiculo", "Equipamentos", "Equipamento"),
        item("Veiculo", "Motoristas", "Motorista"),
        item("Veiculo", "Reboques", "Veiculo"),
        item("Motorista", "ListaContatos", "MotoristaContato"),
        item("Motorista", "ListaDadosBancarios", "DadosBancarios"),
        item("NotaFiscal", "Containeres", "Container"),
        item("NotaFiscal", "Produtos", "Produto"),
        item("NotaFiscal", "Volumes", "Volume"),
        item("TipoOperacao", "CNPJsDaOperacao", "string"),
        item("TipoOperacao", "CNPJsDestinatariosNaoAutorizados", "string"),
        item("TipoCargaEmbarcador", "CNPJsDoTipoCargaNoEmbarcador", "string"),
        item("ModeloVeicular", "DivisaoCapacidade", "DivisaoCapacidadeModeloVeicular"),
        item("Pedido", "CNPJsDestinatariosNaoAutorizados", "string"),
        item("Pedido", "NotasFiscais", "NotaFiscal"),
        item("Pedido", "Produtos", "CargaPedidoProduto"),
        item("Pedido", "ProdutosPedido", "Produto"),
        item("Pedido", "Transbordo", "Transbordo"),
        item("Viagem", "Schedules", "Schedule"),
    }));
}

// Same Name:Bits rendering in member declaration order, with the empty check keeping the first
// pair free of a leading space.
TEST_F(NFeContract, ServiceTypesMembersAndValues) {
    using namespace WSNFe;
    auto names = [](const soap::TTypeInfo& t) {
        std::string s;
        for (const auto& m : t.Members) s += (s.empty() ? "" : " ") + std::string(m.Name) + ":" + std::to_string(m.Bits);
        return s;
    };
    EXPECT_EQ(names(DadosNotaFiscal2::ClassInfo()),
              "Chave:5 CodigoIntegracaoDestinatario:5 CodigoIntegracaoEmitente:5 Numero:1 NumeroCarga:5 Serie:5");
    EXPECT_EQ(names(CanhotoNotaFiscal2::ClassInfo()), "Arquivo:5 Extensao:5");
    EXPECT_EQ(names(CanhotoAvulso2::ClassInfo()), "DataEmissao:5 Destinatario:5 Numero:1 PDF:5 SituacaoCanhoto:1");
    EXPECT_EQ(names(TokenNF2::ClassInfo()), "AverbacaoNF:5 TipoNotaFiscalIntegrada:1 Token:5");
    EXPECT_EQ(names(NotaFiscalChave2::ClassInfo()), "ChaveNFe:5 NumeroFatura:5 Status:1 TipoNotaFiscalIntegrada:1");
    // The int and cancellation payloads show 1 for Objeto and the page payload below shows 5, the
    // same split the MDF-e envelopes show.
    EXPECT_EQ(names(RetornoOfint2::ClassInfo()), "CodigoMensagem:1 DataRetorno:5 Mensagem:5 Objeto:1 Status:1");
    EXPECT_EQ(names(RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX2::ClassInfo()),
              "CodigoMensagem:1 DataRetorno:5 Mensagem:5 Objeto:1 Status:1");
    EXPECT_EQ(names(RetornoOfPaginacaoOfDadosNotaFiscalgj5B5PAD51p1vPsU2::ClassInfo()),
              "CodigoMensagem:1 DataRetorno:5 Mensagem:5 Objeto:5 Status:1");
    // TokenNF2's member 1 and NotaFiscalChave2's member 3 are both TipoNotaFiscalIntegrada and
    // must share one type-info object.
    EXPECT_EQ(TokenNF2::ClassInfo().Members[1].Type, NotaFiscalChave2::ClassInfo().Members[3].Type);

    struct Case {
        const soap::TTypeInfo& type;
        std::vector<std::string> values;
    };
    // Enumerators must appear in this order. Autorizado being first matters to the stored-value
    // test below.
    const Case cases[] = {
        {TypeInfoOf(StatusNfe{}), {"Autorizado", "Cancelado"}},
        {TypeInfoOf(TipoNotaFiscalIntegrada{}), {"Faturamento", "RemessaPallet"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<std::string>(c.type.EnumValues.begin(), c.type.EnumValues.end()), c.values);
}

// Writing a value through its setter marks it for sending, even when it equals the default or is
// empty.
TEST_F(NFeContract, AWrittenFirstValueOrEmptyTextIsStillSent) {
    using namespace WSNFe;
    NotaFiscalChave2 chave;
    const auto& members = NotaFiscalChave2::ClassInfo().Members;
    // Members[2] is Status. Before any write it is not stored, although reading it already gives
    // Autorizado, the first enumerator.
    EXPECT_FALSE(members[2].Stored(chave));
    EXPECT_EQ(chave.Status(), StatusNfe::Autorizado);
    // Writing that same value flips Stored, so the field is sent even though its value did not
    // change.
    chave.SetStatus(StatusNfe::Autorizado);
    EXPECT_TRUE(members[2].Stored(chave));
    EXPECT_EQ(soap::EnumToString(chave.Status()), "Autorizado");

    TokenNF2 token;
    // An empty token still counts as specified, while the untouched AverbacaoNF does not.
    token.SetToken("");
    EXPECT_TRUE(token.Token_Specified());
    EXPECT_FALSE(token.AverbacaoNF_Specified());
    DadosNotaFiscal2 dados;
    // Members[3] is Numero, and writing zero stores it.
    dados.SetNumero(0);
    EXPECT_TRUE(DadosNotaFiscal2::ClassInfo().Members[3].Stored(dados));
}

// Inside each namespace the types are registered in the platform's declaration order.
TEST_F(NFeContract, RegistrationOrderWithinEachNamespace) {
    // Keys pair a namespace with a kind (classes, arrays or enumerations), and each value lists
    // the XML names in registration order. Counts tie to the per-namespace test: the
    // Embarcador.Carga classes have 20 names and its arrays 10, as in that test's {20, 0, 10,
    // ...}.
    const std::map<std::pair<std::string, std::string>, std::string> expected{
        {{"SGT.WebService", "classes"},
         "PaginacaoOfProtocolosVQbIXuKl PaginacaoOfNotaFiscal6G1AQy_Sx "
         "PaginacaoOfCanhoto6G1AQy_Sx PaginacaoOfCanhotoAvulso6G1AQy_Sx "
         "PaginacaoOfDadosNotaFiscalgj5B5PAD "
         "RetornoOfPaginacaoOfNotaFiscal6G1AQy_Sx51p1vPsU "
         "RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU RetornoOfint RetornoOfstring "
         "RetornoOfboolean RetornoOfCanhotoNotaFiscal6G1AQy_Sx "
         "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX "
         "RetornoOfPaginacaoOfCanhotoAvulso6G1AQy_Sx51p1vPsU "
         "RetornoOfPaginacaoOfCanhoto6G1AQy_Sx51p1vPsU "
         "RetornoOfPaginacaoOfDadosNotaFiscalgj5B5PAD51p1vPsU"},
        {{"Dominio.ObjetosDeValor", "classes"},
         "Localidade Empresa"},
        {{"Dominio.ObjetosDeValor.WebService", "classes"},
         "MesoRegiao"},
        {{"Dominio.ObjetosDeValor.WebService.Carga", "classes"},
         "Protocolos NotaFiscal Pedido"},
        {{"Dominio.ObjetosDeValor.WebService.Carga", "arrays"},
         "ArrayOfProtocolos ArrayOfNotaFiscal"},
        {{"Dominio.ObjetosDeValor.WebService.NFe", "classes"},
         "DadosNotaFiscal"},
        {{"Dominio.ObjetosDeValor.WebService.NFe", "arrays"},
         "ArrayOfDadosNotaFiscal"},
        {{"Dominio.ObjetosDeValor.WebService.Pedido", "classes"},
         "Organizacao Filiais"},
        {{"Dominio.ObjetosDeValor.WebService.Pedido", "arrays"},
         "ArrayOfOrganizacao ArrayOfFiliais"},
        {{"Dominio.ObjetosDeValor.MDFe", "classes"},
         "ValePedagio"},
        {{"Dominio.ObjetosDeValor.Embarcador.NFe", "classes"},
         "CanhotoNotaFiscal NotaFiscalContabilizacao Lote Volume CanhotoAvulso Canhoto "
         "TokenNF NotaFiscalChave NotaFiscal"},
        {{"Dominio.ObjetosDeValor.Embarcador.NFe", "arrays"},
         "ArrayOfNotaFiscal ArrayOfNotaFiscalChave ArrayOfCanhoto ArrayOfVolume "
         "ArrayOfCanhotoAvulso ArrayOfTokenNF ArrayOfLote"},
        {{"Dominio.ObjetosDeValor.Embarcador.Carga", "classes"},
         "MotoristaContato Anexo CargaPedidoProduto Porto Averbacao CentroCusto "
         "TipoContainer Container Motorista TipoOperacao TipoCargaEmbarcador "
         "UnidadeDeMedida ModeloVeicular DivisaoCapacidadeModeloVeicular Transbordo Navio "
         "PropostaComercial TerminalPorto Schedule Viagem"},
        {{"Dominio.ObjetosDeValor.Embarcador.Carga", "arrays"},
         "ArrayOfTipoOperacao ArrayOfModeloVeicular ArrayOfMotoristaContato "
         "ArrayOfMotorista ArrayOfCargaPedidoProduto ArrayOfAnexo ArrayOfContainer "
         "ArrayOfDivisaoCapacidadeModeloVeicular ArrayOfTransbordo ArrayOfSchedule"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frota", "classes"},
         "TipoComunicacaoRastreador Equipamento Marca SegmentoVeiculo TecnologiaRastreador "
         "Modelo Proprietario Veiculo"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frota", "arrays"},
         "ArrayOfEquipamento ArrayOfVeiculo"},
        {{"Dominio.ObjetosDeValor.Embarcador.Pedido", "classes"},
         "MarcaProduto LinhaSeparacao FinalidadeProduto ProdutoDivisaoCapacidade Produto "
         "TipoEmbalagem"},
        {{"Dominio.ObjetosDeValor.Embarcador.Pedido", "arrays"},
         "ArrayOfProduto ArrayOfProdutoDivisaoCapacidade"},
        {{"Dominio.ObjetosDeValor.Embarcador.Pessoas", "classes"},
         "Certificado DadosBancarios Banco GrupoPessoa Empresa Pessoa"},
        {{"Dominio.ObjetosDeValor.Embarcador.Pessoas", "arrays"},
         "ArrayOfDadosBancarios"},
        {{"Dominio.ObjetosDeValor.Embarcador.Localidade", "classes"},
         "EnderecoDadosComplementares Endereco Regiao Pais"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frete", "classes"},
         "Componente ComponenteAdicional FreteValor"},
        {{"Dominio.ObjetosDeValor.Embarcador.Frete", "arrays"},
         "ArrayOfComponenteAdicional"},
        {{"Dominio.ObjetosDeValor.Embarcador.Financeiro", "classes"},
         "PlanoDeConta CentroResultado"},
        {{"Dominio.ObjetosDeValor.Embarcador.Filial", "classes"},
         "Filial"},
        {{"Dominio.ObjetosDeValor.Embarcador.ICMS", "classes"},
         "ICMS"},
        {{"Dominio.ObjetosDeValor.Embarcador.ISS", "classes"},
         "ISS"},
        {{"Dominio.ObjetosDeValor.Embarcador.Produtos", "classes"},
         "EnderecoProduto"},
        {{"Dominio.Enumeradores", "enumerations"},
         "TipoTomador TipoPropostaFeeder UnidadeMedida TipoPessoa TipoDocumentoAverbacao "
         "TipoPagamento FormaAverbacaoCTE TipoProprietarioVeiculo TipoCompraValePedagio"},
        {{"Dominio.ObjetosDeValor.Embarcador.Enumeradores", "enumerations"},
         "StatusNfe TipoComponenteFrete RetornoSolicitacaoCancelamento "
         "DirecaoViagemMultimodal TipoCobrancaMultimodal TipoPropostaMultimodal "
         "ModalPropostaMultimodal TipoContaBanco TipoModeloVeicularCarga RegimeTributario "
         "TipoEmissaoCTeDocumentos ParametroRateioFormula TipoServicoMultimodal "
         "IndicadorIE TipoPropriedadeContainer TipoCanhoto ClassificacaoNFe "
         "SituacaoDigitalizacaoCanhoto SituacaoCanhoto TipoPropriedadeVeiculo TipoRodado "
         "TipoCarroceria TipoParentesco TipoMotorista TipoServicoCarga TipoEmbarcacao "
         "TipoInclusaoPedagioBaseCalculoICMS ModoCompraValePedagioTarget "
         "TipoNotaFiscalIntegrada EstadoCivil TipoFilial SituacaoFilial "
         "ModalidadePagamentoFrete TipoFavorecidoCIOT TipoPagamentoCIOT TipoVeiculo "
         "Escolaridade TipoOperacaoNotaFiscal UsoMaterial SituacaoNFeSefaz"},
        {{"Dominio.ObjetosDeValor.Enumerador", "enumerations"},
         "OrgaoEmissorRG"},
    };
    // The whole map must match, so moving a declaration inside one namespace fails only that key's
    // string.
    EXPECT_EQ(OrderByPath(entries()), expected);
}

// Shorthand for make_unique, used by the ownership test below.
template <class T>
std::unique_ptr<T> New() {
    return std::make_unique<T>();
}

// Checks that a setter replacing a held object returns the previous one, and that each owner frees
// what it holds before itself.
TEST_F(NFeContract, StubsAndTokensFreeWhatTheyHold) {
    using namespace WSNFe;
    // a second write hands the first recipient back to the writer
    auto avulso = New<CanhotoAvulso2>();
    // The first write returns nullptr because no recipient was held yet.
    EXPECT_EQ(avulso->SetDestinatario(New<Pessoa2>()), nullptr);
    // The second write returns the first Pessoa2, so first now owns it and the envelope's reset
    // does not free it.
    std::unique_ptr<Pessoa2> first = avulso->SetDestinatario(New<Pessoa2>());
    ASSERT_NE(first, nullptr);

    ArrayOfCanhotoAvulso itens;
    itens.Append(std::move(avulso));
    auto other = New<CanhotoAvulso2>();
    // The return value is dropped; it is nullptr because nothing was held.
    other->SetDestinatario(New<Pessoa2>());
    itens.Append(std::move(other));
    auto page = New<PaginacaoOfCanhotoAvulso6G1AQy_Sx2>();
    page->SetItens(itens);
    auto env = New<RetornoOfPaginacaoOfCanhotoAvulso6G1AQy_Sx51p1vPsU2>();
    env->SetObjeto(std::move(page));

    auto bare = New<TokenNF2>();
    auto endorsed = New<TokenNF2>();
    endorsed->SetAverbacaoNF(New<Averbacao2>());

    // Created only now, so the log records just the resets below.
    DestroyLog log;
    env.reset();
    bare.reset();
    endorsed.reset();
    using V = std::vector<std::string>;
    // Each stub frees its Pessoa2 before itself, then the page and the envelope follow. bare logs
    // only TokenNF2, and endorsed frees Averbacao2 before its TokenNF2.
    EXPECT_EQ(log.names, (V{"Pessoa2", "CanhotoAvulso2", "Pessoa2", "CanhotoAvulso2",
                            "PaginacaoOfCanhotoAvulso6G1AQy_Sx2", "RetornoOfPaginacaoOfCanhotoAvulso6G1AQy_Sx51p1vPsU2",
                            "TokenNF2", "Averbacao2", "TokenNF2"}));
    // Cleared so the next check sees only the returned recipient.
    log.names.clear();
    // The Pessoa2 handed back by the second write is freed only here, by its new owner.
    first.reset();
    EXPECT_EQ(log.names, (V{"Pessoa2"}));
}

} // namespace
