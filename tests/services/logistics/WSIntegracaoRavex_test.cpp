// Vehicle-tracking contract: registrations of WSIntegracaoRavex, its message types, and the export
// queries' columns against the members of the messages they fill.
#include "services/logistics/WSIntegracaoRavex.h"
#include "services/logistics/queries/U_IntegracaoMonitoramento.h"

#include "platform/rtl/Units.h"
#include "platform/soap/Namespaces.h"
#include "platform/soap/Registry.h"
#include "tests/services/logistics/SqlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

namespace R = WSIntegracaoRavex;

// The namespace every registration below must carry: the root soap::ResolveRoot returns for these
// arguments, followed by the service path.
std::string ServiceNs() { return soap::ResolveRoot({"ZP_SIVIRAFULL_HOST", "http://localhost/"}) + "sivirafull/Service.asmx"; }

// The unit is initialized once per suite. The table is a function-local static, so its
// registrations stay in place for every test that follows.
class Ravex : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_WSIntegracaoRavex});
        table.Initialize();
    }
    // Keeps the registry entries of this unit in registry order. The name checks on types[0],
    // types[1], types[2] and types.back() depend on that order.
    static std::vector<soap::TRemotableEntry> Types() {
        std::vector<soap::TRemotableEntry> out;
        for (const auto& e : soap::RemTypeRegistry().Entries())
            if (std::strcmp(e.Type->UnitName, "WSIntegracaoRavex") == 0) out.push_back(e);
        return out;
    }
    // Linear search by exact member name; returns nullptr when the type has no such member.
    static const soap::TMemberInfo* Member(const soap::TTypeInfo& t, const char* name) {
        for (const auto& m : t.Members)
            if (std::strcmp(m.Name, name) == 0) return &m;
        return nullptr;
    }
};

// Only the SOAP port type is document style, with the action ServiceNs()/Autenticar. The HTTP GET
// and POST port types have an empty action and no document option.
TEST_F(Ravex, PortTypesActionsAndStyles) {
    struct Case {
        const soap::TPortTypeInfo& port;
        std::string action;
        bool document;
    } cases[] = {
        {R::SiviraFullWebServiceSoap::PortInfo(), ServiceNs() + "/Autenticar", true},
        {R::SiviraFullWebServiceHttpGet::PortInfo(), "", false},
        {R::SiviraFullWebServiceHttpPost::PortInfo(), "", false},
    };
    const auto all = soap::InvRegistry().Interfaces();
    for (const Case& c : cases) {
        auto e = soap::InvRegistry().Find(c.port);
        ASSERT_TRUE(e) << c.port.Name;
        EXPECT_EQ(e->Namespace, ServiceNs());
        EXPECT_EQ(e->WSDLEncoding, "utf-8");
        EXPECT_TRUE(e->HasDefaultSOAPAction);
        EXPECT_EQ(e->ActionFor("Autenticar"), c.action);
        EXPECT_EQ(e->HasOption(soap::ioDocument), c.document);
        // An empty Methods list means no operation has a registered external name.
        EXPECT_TRUE(e->Methods.empty()) << "operations go under their declared names";
    }
}

TEST_F(Ravex, TypeRegistrationsAndSharedXmlNames) {
    const auto types = Types();
    std::size_t classes = 0, arrays = 0;
    for (const auto& t : types) {
        (t.Type->Kind == soap::TTypeKind::Class ? classes : arrays)++;
        EXPECT_EQ(t.Namespace, ServiceNs()) << t.Name;
        EXPECT_FALSE(t.IsScalar);
    }
    EXPECT_EQ(classes, 35u);
    EXPECT_EQ(arrays, 16u);
    ASSERT_GE(types.size(), 3u);
    // The first entry registered for an XML name wins a lookup by that name. That is why some
    // holder types carry a 2 suffix but still report the shared XML name.
    EXPECT_EQ(types[0].Name, "sgrRetornaReservasClienteResult2");
    EXPECT_EQ(types[0].XMLName(), "sgrRetornaReservasClienteResult");
    EXPECT_EQ(types[1].Name, "ReturnDataset");
    EXPECT_EQ(types[2].Name, "ReturnDataset2");
    EXPECT_EQ(types[2].XMLName(), "ReturnDataset");
    EXPECT_EQ(types.back().Name, "Produto");

    struct Lookup {
        const char* xml;
        const soap::TTypeInfo& first;
    } lookups[] = {
        {"Retorno", R::typeinfo::Retorno2},
        {"ReturnDataset", R::typeinfo::ReturnDataset},
        {"StatusVeiculo", R::typeinfo::StatusVeiculo2},
        {"ArrayOfAnomalia", R::typeinfo::ArrayOfAnomalia2},
        {"ArrayOfRetornoDevolucao", R::typeinfo::ArrayOfRetornoDevolucao2},
        {"Viagem", R::typeinfo::Viagem},
    };
    // Each XML name resolves to the type registered first under it, for example Retorno2 rather
    // than Retorno. The same name under another namespace finds nothing.
    for (const Lookup& l : lookups) EXPECT_EQ(soap::RemTypeRegistry().FindByXMLName(ServiceNs(), l.xml), &l.first) << l.xml;
    EXPECT_EQ(soap::RemTypeRegistry().FindByXMLName("http://tempuri.org/", "Viagem"), nullptr);
    // Retorno is registered with Retorno2 as its parent, while ReturnDataset2 has none.
    EXPECT_EQ(R::typeinfo::Retorno.Parent, &R::typeinfo::Retorno2);
    EXPECT_EQ(R::typeinfo::ReturnDataset2.Parent, nullptr);

    struct Item {
        const soap::TTypeInfo& cls;
        const char* member;
        const char* item;
    } items[] = {
        {R::typeinfo::sgrRetornaReservasCliente, "Table", "Table1"},
        {R::typeinfo::programacao, "destinatarios", "DestinatarioProgramacao"},
        {R::typeinfo::Anomalia, "ItensDevolvidos", "ItemAnomalia"},
        {R::typeinfo::RoteiroViagem, "Coordenadas", "CoordenadaRoteiro"},
        {R::typeinfo::ViagemPlanejada, "Entregas", "EntregaPlanejada"},
        {R::typeinfo::RetornoDevolucao, "ItensDevolvidos", "ItemDevolucao"},
    };
    // These array members have registered item names. The three members below have none, so the
    // runtime's default applies to them.
    for (const Item& i : items)
        EXPECT_EQ(soap::RemTypeRegistry().GetArrayItemName(i.cls, i.member), i.item) << i.cls.Name << "." << i.member;
    // The trip's deliveries, a delivery's invoices and an invoice's items take the runtime's default
    // item name: nothing is registered for them.
    EXPECT_EQ(soap::RemTypeRegistry().GetExternalPropText(R::typeinfo::Viagem, "Entregas"), "");
    EXPECT_EQ(soap::RemTypeRegistry().GetExternalPropText(R::typeinfo::Entrega, "NotasFiscais"), "");
    EXPECT_EQ(soap::RemTypeRegistry().GetExternalPropText(R::typeinfo::NotaFiscal, "Itens"), "");

    // 64 registry calls: per port type its interface and default action, the SOAP port type's
    // document option, one per class or array type, one per item name.
    std::size_t calls = 0;
    // Traced: 3 port types × (interface + default action) = 6, plus 1 document option, gives 7.
    // Adding 51 types gives 58, and the 6 item names bring the total to 64.
    for (const auto& e : soap::InvRegistry().Interfaces())
        if (e.UnitName == "WSIntegracaoRavex")
            calls += 1 + e.HasDefaultSOAPAction + e.HasOption(soap::ioDocument) + e.Methods.size();
    for (const auto& t : types) calls += 1 + t.PropNames.size();
    EXPECT_EQ(calls, 64u);
}

// The SOAP port type returns the holder classes and second array types; the HTTP port types return
// the element classes and first array types of the same XML types.
template <class P, class Retorno, class Cancela, class Reservas, class Status, class Anomalias, class Entregues,
          class Devolucao>
void CheckResults() {
    using S = const std::string&;
    static_assert(std::is_same_v<decltype(std::declval<P&>().Autenticar("", "")), std::unique_ptr<Retorno>>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().CancelarViagem("", "", {}, "", "", "")),
                                 std::unique_ptr<Retorno>>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().CancelarViagemPlanejada("", "", {}, "", "")),
                                 std::unique_ptr<Retorno>>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().sgrCancelaProgramacao("", "", "", {}, "", "", "", "")),
                                 std::unique_ptr<Cancela>>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().sgrRetornaReservasCliente("", "", "", {}, {}, {})),
                                 std::unique_ptr<Reservas>>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().RetornarStatusVeiculo("", "", "")), std::unique_ptr<Status>>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().ConsultarPlacaDisponivel("", "", "")),
                                 std::unique_ptr<Status>>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().RetornarAnomalias("", "", "", {}, {}, {})), Anomalias>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().RetornarNFsEntregues("", "", "", {}, {})), Entregues>);
    static_assert(std::is_same_v<decltype(std::declval<P&>().RetornarViagemDevolucao("", "", "", {}, {}, {})), Devolucao>);
    static_assert(std::is_same_v<decltype(&P::GravarLog), void (P::*)(S, S, S, S)>);
}

// The same operations return the suffixed holder types on SOAP and the unsuffixed types on HTTP.
// The holders are the bases of Retorno and StatusVeiculo.
TEST_F(Ravex, PortTypesReturnHolderOrElementClasses) {
    CheckResults<R::SiviraFullWebServiceSoap, R::Retorno2, R::sgrCancelaProgramacaoResult2,
                 R::sgrRetornaReservasClienteResult2, R::StatusVeiculo2, R::ArrayOfAnomalia2, R::ArrayOfNotaEntregue2,
                 R::ArrayOfRetornoDevolucao2>();
    CheckResults<R::SiviraFullWebServiceHttpGet, R::Retorno, R::sgrCancelaProgramacaoResult,
                 R::sgrRetornaReservasClienteResult, R::StatusVeiculo, R::ArrayOfAnomalia, R::ArrayOfNotaEntregue,
                 R::ArrayOfRetornoDevolucao>();
    CheckResults<R::SiviraFullWebServiceHttpPost, R::Retorno, R::sgrCancelaProgramacaoResult,
                 R::sgrRetornaReservasClienteResult, R::StatusVeiculo, R::ArrayOfAnomalia, R::ArrayOfNotaEntregue,
                 R::ArrayOfRetornoDevolucao>();
    static_assert(std::is_base_of_v<R::Retorno2, R::Retorno> && std::is_base_of_v<R::StatusVeiculo2, R::StatusVeiculo>);
}

TEST_F(Ravex, MemberKindsAndOptions) {
    using K = soap::TMemberKind;
    struct Case {
        const soap::TTypeInfo& cls;
        const char* member;
        K kind;
        uint32_t bits;
    } cases[] = {
        {R::typeinfo::Item, "Sequencia", K::UnsignedByte, 0},   {R::typeinfo::Entrega, "Sequencia", K::Short, 0},
        {R::typeinfo::NotaFiscal, "Sequencia", K::Short, 0},    {R::typeinfo::NotaEntregue, "Serie", K::Integer, 0},
        {R::typeinfo::NotaEntregue, "NotaFiscal", K::String, 1}, {R::typeinfo::Item, "ValidoAte", K::DateTime, 4},
        {R::typeinfo::ReturnDataset, "schema", K::XmlDocument, 128},    {R::typeinfo::Viagem, "Entregas", K::ObjectArray, 1},
    };
    for (const Case& c : cases) {
        const auto* m = Member(c.cls, c.member);
        ASSERT_NE(m, nullptr) << c.cls.Name << "." << c.member;
        EXPECT_EQ(m->Kind, c.kind) << c.cls.Name << "." << c.member;
        EXPECT_EQ(m->Bits, c.bits) << c.cls.Name << "." << c.member;
        EXPECT_EQ(m->Stored == nullptr, (c.bits & 1) == 0) << "only optional members carry a flag";
    }
    // Both member names are looked up exactly as registered. Renaming either one fails these
    // checks.
    EXPECT_NE(Member(R::typeinfo::CoordenadaRoteiro, "Orderm"), nullptr);
    EXPECT_NE(Member(R::typeinfo::ItemDevolucao, "CubagemDevolida"), nullptr);
    std::size_t total = 0, optional = 0, nillable = 0;
    for (const auto& e : Types())
        if (e.Type->Kind == soap::TTypeKind::Class)
            for (const auto& m : e.Type->Members) {
                ++total;
                optional += m.Bits == 1;
                nillable += m.Bits == 4;
            }
    // Totals over every class member of this unit. Adding or removing a member, or changing its
    // bits, moves these counts.
    EXPECT_EQ(total, 346u);
    EXPECT_EQ(optional, 200u);
    EXPECT_EQ(nillable, 51u);
}

// Builds a trip with one delivery, one invoice and one item from the bottom up. It then reads the
// item back through the parents' accessors.
TEST_F(Ravex, TripOwnsItsDeliveriesInvoicesAndItems) {
    auto viagem = std::make_unique<R::Viagem>();
    viagem->SetPlaca("");
    // Specified tracks whether a value was set, not whether it is non-empty.
    EXPECT_TRUE(viagem->Placa_Specified()) << "an empty text is still written";
    R::ArrayOfEntrega entregas;
    auto entrega = std::make_unique<R::Entrega>();
    R::ArrayOfNotaFiscal notas;
    auto nota = std::make_unique<R::NotaFiscal>();
    R::ArrayOfItem itens;
    itens.Append(std::make_unique<R::Item>());
    nota->SetItens(itens);
    notas.Append(std::move(nota));
    entrega->SetNotasFiscais(notas);
    entregas.Append(std::move(entrega));
    viagem->SetEntregas(entregas);
    EXPECT_EQ(viagem->Entregas()[0]->NotasFiscais()[0]->Itens().Length(), 1u);
    viagem.reset(); // frees the whole tree; a leak checker reports anything left
}

// The export queries fill these messages column by column: every column that is no key or count
// must name a member (words in upper case joined by underscores; CUBAGEM_UNITARIO feeds CubagemUnitaria).
TEST_F(Ravex, ExportColumnsNameMembersOfTheMessagesTheyFill) {
    struct Case {
        std::string_view sql;
        const soap::TTypeInfo& cls;
    } cases[] = {
        {logistics::SqlViagemRomaneio, R::typeinfo::Viagem},
        {logistics::SqlEntregasRomaneio, R::typeinfo::Entrega},
        {logistics::SqlNotasFiscaisEntrega, R::typeinfo::NotaFiscal},
        {logistics::SqlItensNotaFiscal, R::typeinfo::Item},
    };
    const std::set<std::string> keys{"QTDE_REG", "CODIGO_CLIENTE", "SEQUENCIAL_LOCAL_ENTREGA", "SEQUENCIAL_NOTA_SAIDA"};
    for (const Case& c : cases) {
        std::set<std::string> members;
        for (const auto& m : c.cls.Members) members.insert(sqltext::ColumnOf(m.Name));
        // Item's member CubagemUnitaria would map to CUBAGEM_UNITARIA, so the column name the
        // query actually uses is added here.
        if (&c.cls == &R::typeinfo::Item) members.insert("CUBAGEM_UNITARIO");
        for (const auto& col : sqltext::OuterColumns(c.sql))
            if (!keys.count(col)) {
                EXPECT_TRUE(members.count(col)) << c.cls.Name << ": " << col;
            }
    }
}

} // namespace
