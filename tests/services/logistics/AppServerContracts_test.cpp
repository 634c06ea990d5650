// Contracts of the ERP's application server (WS_CEP, WS_MDE) and of the meat-traceability service
// (WSIntegracaoSafeTrace): what loading the units leaves in the SOAP registries.
#include "services/logistics/WSIntegracaoSafeTrace.h"
#include "services/logistics/WS_CEP.h"
#include "services/logistics/WS_MDE.h"

#include "platform/rtl/Units.h"
#include "platform/soap/Namespaces.h"
#include "platform/soap/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// Fixture that loads the ERP application-server units and the traceability unit.
class Contracts : public ::testing::Test {
protected:
    // Loads all three units once per suite. The static table keeps their registrations alive for
    // every test.
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_WS_CEP, &unit_WSIntegracaoSafeTrace, &unit_WS_MDE});
        table.Initialize();
    }
    // Names of the class's own members in declaration order, so a comparison with an expected list
    // also checks the order.
    static std::vector<std::string> MemberNames(const soap::TTypeInfo& t) {
        std::vector<std::string> out;
        for (const auto& m : t.Members) out.push_back(m.Name);
        return out;
    }
};

// Checks both application-server port types: rpc style, a urn namespace, actions of the form
// namespace + "#" + operation, and no per-operation method entries.
TEST_F(Contracts, PortTypesAreRpcWithUrnActionsAndNoOperationInfo) {
    struct Case {
        const soap::TPortTypeInfo& port;
        const char* ns;
        const char* op;
        const char* action;
    } cases[] = {
        {WS_CEP::IZDMCep::PortInfo(), "urn:U_ZDM-IZDMCep", "ConsultaCep", "urn:U_ZDM-IZDMCep#ConsultaCep"},
        {WS_MDE::IZDM::PortInfo(), "urn:U_ZDM-IZDM", "XmlArmazenado", "urn:U_ZDM-IZDM#XmlArmazenado"},
    };
    for (const Case& c : cases) {
        auto e = soap::InvRegistry().Find(c.port);
        ASSERT_TRUE(e) << c.ns;
        EXPECT_EQ(e->Namespace, c.ns);
        EXPECT_EQ(e->WSDLEncoding, "utf-8");
        EXPECT_TRUE(e->Documentation.empty() && e->ExternalName.empty());
        EXPECT_EQ(e->ActionFor(c.op), c.action);
        EXPECT_FALSE(e->HasOption(soap::ioDocument)) << "rpc style";
        EXPECT_TRUE(e->Methods.empty()) << "operations go under their declared names";
    }
    // Neither port type has an identifier of its own; a look-up by the null identifier finds neither.
    EXPECT_TRUE(WS_CEP::IZDMCep::PortInfo().IID.IsNull());
    // A look-up by the null IID of IZDMCep finds no registration.
    EXPECT_FALSE(soap::InvRegistry().FindByIID(WS_CEP::IZDMCep::PortInfo().IID));
}

// The seven data-provider calls that begin both port types: in-out and out parameters are references,
// through which the server's answer reaches the caller.
template <class P> void CheckDataProviderCalls() {
    using V = rtl::Variant;
    using S = const std::string&;
    // Exact signature matches: turning a reference out parameter into a by-value one, or changing
    // a return type, fails to compile. All return Variant except AS_Execute, which returns void.
    static_assert(std::is_same_v<decltype(&P::AS_ApplyUpdates), V (P::*)(S, const V&, int32_t, V&, int32_t&)>);
    static_assert(std::is_same_v<decltype(&P::AS_GetRecords), V (P::*)(S, int32_t, int32_t, S, V&, V&, int32_t&)>);
    static_assert(std::is_same_v<decltype(&P::AS_DataRequest), V (P::*)(S, const V&)>);
    static_assert(std::is_same_v<decltype(&P::AS_GetProviderNames), V (P::*)()>);
    static_assert(std::is_same_v<decltype(&P::AS_GetParams), V (P::*)(S, V&)>);
    static_assert(std::is_same_v<decltype(&P::AS_RowRequest), V (P::*)(S, const V&, int32_t, V&)>);
    static_assert(std::is_same_v<decltype(&P::AS_Execute), void (P::*)(S, S, V&, V&)>);
}

TEST_F(Contracts, DataProviderCallsHandBackTheirOutAndInOutParameters) {
    CheckDataProviderCalls<WS_CEP::IZDMCep>();
    CheckDataProviderCalls<WS_MDE::IZDM>();
    using S = const std::string&;
    // ConsultaCep takes three strings and returns a CepStructArray; XmlArmazenado takes two
    // strings and returns uint8_t.
    static_assert(std::is_same_v<decltype(&WS_CEP::IZDMCep::ConsultaCep),
                                 WS_CEP::CepStructArray (WS_CEP::IZDMCep::*)(S, S, S)>);
    static_assert(std::is_same_v<decltype(&WS_MDE::IZDM::XmlArmazenado), uint8_t (WS_MDE::IZDM::*)(S, S)>);

    // A server stand-in answers through the references.
    struct Server : WS_MDE::IZDM {
        // Writes the owner and error count through the references and returns an empty Variant.
        rtl::Variant AS_ApplyUpdates(const std::string&, const rtl::Variant&, int32_t, rtl::Variant& owner,
                                     int32_t& errors) override {
            owner = rtl::Variant(std::string("dono"));
            errors = 2;
            return {};
        }
        // Writes the params and record count through the references and leaves the second Variant
        // reference untouched.
        rtl::Variant AS_GetRecords(const std::string&, int32_t, int32_t, const std::string&, rtl::Variant& params,
                                   rtl::Variant&, int32_t& recs) override {
            params = rtl::Variant(7);
            recs = 3;
            return {};
        }
        // The remaining overrides return empty values; only the two above matter to the checks.
        rtl::Variant AS_DataRequest(const std::string&, const rtl::Variant&) override { return {}; }
        rtl::Variant AS_GetProviderNames() override { return {}; }
        rtl::Variant AS_GetParams(const std::string&, rtl::Variant&) override { return {}; }
        rtl::Variant AS_RowRequest(const std::string&, const rtl::Variant&, int32_t, rtl::Variant&) override { return {}; }
        void AS_Execute(const std::string&, const std::string&, rtl::Variant&, rtl::Variant&) override {}
        uint8_t XmlArmazenado(const std::string&, const std::string&) override { return 0; }
        WS_MDE::NFeStructArray ConsultaNotasDestinadas(const std::string&, const std::string&, const std::string&,
                                                       const std::string&, int32_t, const std::string&) override {
            return {};
        }
    } server;
    // Calls go through the base reference, so the overrides are reached by virtual dispatch.
    WS_MDE::IZDM& port = server;
    rtl::Variant owner, params;
    int32_t errors = 0, recs = 0;
    port.AS_ApplyUpdates("p", rtl::Variant(), 0, owner, errors);
    // owner is passed again as AS_GetRecords' second Variant, which that override leaves
    // unchanged, so "dono" from the first call is still there.
    port.AS_GetRecords("p", -1, 0, "", params, owner, recs);
    EXPECT_EQ(owner.AsString(), "dono");
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(params.AsInteger(), 7);
    EXPECT_EQ(recs, 3);
}

// Both structures are registered in their own urn namespaces, with no option bits and no Stored
// hook on any member. Each array type points back to its structure.
TEST_F(Contracts, StructuresAreMandatoryAndInTheirOwnNamespaces) {
    struct Case {
        const soap::TTypeInfo& cls;
        const soap::TTypeInfo& array;
        const char* ns;
        const char* xml;
        const char* arrayXml;
        std::vector<std::string> members;
    } cases[] = {
        {WS_CEP::typeinfo::CepStruct, WS_CEP::typeinfo::CepStructArray, "urn:ActionWebService", "CepStruct",
         "CepStructArray", {"cod_munic", "cep", "endereco", "uf", "nome_munic", "bairro"}},
        {WS_MDE::typeinfo::NFeStruct, WS_MDE::typeinfo::NFeStructArray, "urn:U_ZDM", "NFeStruct", "NFeStructArray",
         {"chave", "situacao", "serie", "dtautorizacao", "dtemissao", "dtcancelamento", "docdestinatario",
          "nomedestinatario", "cnpj", "nnf", "codnf", "xmldestinatario", "eventos", "email"}},
    };
    for (const Case& c : cases) {
        auto e = soap::RemTypeRegistry().Find(c.cls);
        ASSERT_TRUE(e) << c.xml;
        EXPECT_EQ(e->Namespace, c.ns);
        EXPECT_EQ(e->XMLName(), c.xml);
        EXPECT_FALSE(e->IsScalar);
        EXPECT_EQ(soap::RemTypeRegistry().FindByXMLName(c.ns, c.xml), &c.cls);
        EXPECT_EQ(c.cls.Parent, nullptr) << "derives directly from the message base";
        EXPECT_EQ(MemberNames(c.cls), c.members);
        for (const auto& m : c.cls.Members) {
            EXPECT_EQ(m.Bits, 0u) << m.Name;
            EXPECT_TRUE(m.Stored == nullptr) << m.Name << " is always written";
        }
        auto a = soap::RemTypeRegistry().Find(c.array);
        ASSERT_TRUE(a) << c.arrayXml;
        EXPECT_EQ(a->Namespace, c.ns);
        EXPECT_EQ(a->XMLName(), c.arrayXml);
        // The array type's ItemType is the structure's own type info, not a copy of it.
        EXPECT_EQ(c.array.ItemType, &c.cls);
    }
    // True only if the member exists and is of Integer kind; false when the name is absent.
    auto isInt = [](const soap::TTypeInfo& t, const char* name) {
        for (const auto& m : t.Members)
            if (std::string(m.Name) == name) return m.Kind == soap::TMemberKind::Integer;
        return false;
    };
    // nnf, codnf and eventos are integer members of NFeStruct; the others in the list are not
    // checked here.
    for (const char* n : {"nnf", "codnf", "eventos"}) EXPECT_TRUE(isInt(WS_MDE::typeinfo::NFeStruct, n)) << n;
}

// Setters store values that the getters return unchanged.
TEST_F(Contracts, StructuresHoldTheirValues) {
    WS_MDE::NFeStruct nfe;
    nfe.Setchave("43190100000000000000550010000000011000000010");
    nfe.Setnnf(1);
    EXPECT_EQ(nfe.chave(), "43190100000000000000550010000000011000000010");
    EXPECT_EQ(nfe.nnf(), 1);
    // Unset fields read as defaults: 0 for integers and an empty string for text.
    EXPECT_EQ(nfe.codnf(), 0);
    EXPECT_TRUE(nfe.email().empty());
    WS_CEP::CepStruct cep;
    cep.Setcep("90010-000");
    EXPECT_EQ(cep.cep(), "90010-000");
}

// The traceability port type is document style, with a default SOAP action that resolves to an
// empty string.
TEST_F(Contracts, TraceabilityPortTypeIsDocumentStyleWithEmptyAction) {
    auto e = soap::InvRegistry().Find(WSIntegracaoSafeTrace::LeitorCarnesWS::PortInfo());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Namespace, soap::ResolveRoot({"ZP_SAFETRACE_SERVICE_NS", "http://localhost/"}));
    // The resolved namespace must end with a slash.
    EXPECT_EQ(e->Namespace.back(), '/');
    // The encoding is compared exactly as "UTF-8", uppercase, unlike the "utf-8" of the other
    // ports.
    EXPECT_EQ(e->WSDLEncoding, "UTF-8");
    EXPECT_TRUE(e->HasOption(soap::ioDocument));
    EXPECT_TRUE(e->HasDefaultSOAPAction);
    // Although HasDefaultSOAPAction is true, the action for the operation xml is the empty string.
    EXPECT_EQ(e->ActionFor("xml"), "");
    EXPECT_TRUE(e->Methods.empty());
    // No remotable type in the registry names WSIntegracaoSafeTrace as its unit.
    for (const auto& r : soap::RemTypeRegistry().Entries())
        EXPECT_STRNE(r.Type->UnitName, "WSIntegracaoSafeTrace") << "no message type is registered";
}

} // namespace
