// Contracts of the freight-payment card, NF-e retrieval, route-planning and insurance-endorsement
// services: what loading their units leaves in the SOAP registries, and the card request's ownership.
#include "services/logistics/InvoiceCareServices1.h"
#include "services/logistics/U_AverbacaoSeguroATM.h"
#include "services/logistics/U_RoterizacaoVisilogWS.h"
#include "services/logistics/WS_PamCard.h"

#include "platform/rtl/Units.h"
#include "platform/soap/Namespaces.h"
#include "platform/soap/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The expected namespaces come from soap::ResolveRoot, called with a key and a localhost fallback,
// rather than from fixed literals; every namespace assertion below compares against these results.
std::string PamNs() { return soap::ResolveRoot({"ZP_PAMCARD_SERVICE_NS", "http://localhost/pamcard/"}); }
std::string InvoiceCareNs() { return soap::ResolveRoot({"ZP_INVOICECARE_SERVICE_NS", "http://localhost/invoicecare/"}); }
std::string VisilogNs() { return soap::ResolveRoot({"ZP_VISILOG_SERVICE_NS", "http://localhost/visilog/"}); }

class ServiceContracts : public ::testing::Test {
protected:
    // Loads the four service units once for the whole suite. The table is a function-local static,
    // so it outlives every test and this fixture never finalizes it, which keeps the registries
    // filled for each TEST_F.
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_InvoiceCareServices1, &unit_U_RoterizacaoVisilogWS, &unit_WS_PamCard,
                                      &unit_U_AverbacaoSeguroATM});
        table.Initialize();
    }
    // Keeps only the registry entries whose type records the given unit name, in registry order;
    // the card-type test relies on that order.
    static std::vector<soap::TRemotableEntry> TypesOf(const char* unit) {
        std::vector<soap::TRemotableEntry> out;
        for (const auto& e : soap::RemTypeRegistry().Entries())
            if (std::strcmp(e.Type->UnitName, unit) == 0) out.push_back(e);
        return out;
    }
};

// Each case pairs a port type with its namespace, WSDL encoding, one operation with its expected
// SOAP action, and whether it uses document style. The utf-8 ports build the action as namespace
// plus operation, for example InvoiceCareNs() + "ObterDadosNFe". The card port has an empty action
// and an empty encoding. The insurance port joins its urn and operation with '#' and is not
// document style.
TEST_F(ServiceContracts, PortTypeWireConventions) {
    struct Case {
        const soap::TPortTypeInfo& port;
        std::string ns, encoding, op, action;
        bool document;
    } cases[] = {
        {WS_PamCard::WSTransacional::PortInfo(), PamNs(), "", "execute", "", true},
        {InvoiceCareServices1::InvoiceCareServicesSoap::PortInfo(), InvoiceCareNs(), "utf-8", "ObterDadosNFe",
         InvoiceCareNs() + "ObterDadosNFe", true},
        {U_RoterizacaoVisilogWS::VisiLog_Rotas_PRO_WSSoap::PortInfo(), VisilogNs(), "utf-8", "getRotas",
         VisilogNs() + "getRotas", true},
        {U_AverbacaoSeguroATM::ATMWebSvrPortType::PortInfo(), "urn:ATMWebSvr", "ISO-8859-1", "averbaCTe",
         "urn:ATMWebSvr#averbaCTe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.Name);
        // ASSERT_TRUE returns from the whole test body, so a missing registration also skips the
        // later cases and the loop after this one.
        auto e = soap::InvRegistry().Find(c.port);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Namespace, c.ns);
        EXPECT_EQ(e->WSDLEncoding, c.encoding);
        EXPECT_TRUE(e->Documentation.empty() && e->ExternalName.empty());
        EXPECT_TRUE(e->HasDefaultSOAPAction);
        EXPECT_EQ(e->ActionFor(c.op), c.action);
        EXPECT_EQ(e->HasOption(soap::ioDocument), c.document);
    }
    // The card port is left out of this check because its execute operation has its own registered
    // method and parameter entries, which the next test reads.
    for (const auto* p : {&InvoiceCareServices1::InvoiceCareServicesSoap::PortInfo(),
                          &U_RoterizacaoVisilogWS::VisiLog_Rotas_PRO_WSSoap::PortInfo(),
                          &U_AverbacaoSeguroATM::ATMWebSvrPortType::PortInfo()})
        EXPECT_TRUE(soap::InvRegistry().Find(*p)->Methods.empty()) << p->Name;
}

// Each of the three port types must have a non-null IID that differs from the other two, and
// FindByIID must return an entry whose Port is the same TPortTypeInfo object (compared by
// address).
TEST_F(ServiceContracts, EachPortTypeHasAnIdentifierOfItsOwn) {
    const soap::TPortTypeInfo* ports[] = {&InvoiceCareServices1::InvoiceCareServicesSoap::PortInfo(),
                                          &U_RoterizacaoVisilogWS::VisiLog_Rotas_PRO_WSSoap::PortInfo(),
                                          &U_AverbacaoSeguroATM::ATMWebSvrPortType::PortInfo()};
    for (const auto* p : ports) {
        SCOPED_TRACE(p->Name);
        EXPECT_FALSE(p->IID.IsNull());
        for (const auto* q : ports) {
            if (q != p) {
                EXPECT_NE(p->IID, q->IID);
            }
        }
        auto e = soap::InvRegistry().FindByIID(p->IID);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Port, p);
    }
    // WSTransacional has no identifier of its own; the null identifier finds no port type.
    EXPECT_TRUE(WS_PamCard::WSTransacional::PortInfo().IID.IsNull());
    // A default-constructed TGUID is the null identifier, and looking it up must return nothing.
    EXPECT_FALSE(soap::InvRegistry().FindByIID(soap::TGUID{}));
}

// Reads the registered metadata for execute: it has no external name, and its return element is
// renamed to "return". arg0 has empty namespace text, while the return parameter's text carries
// the array item name fields. The Bits values are compared as raw numbers.
TEST_F(ServiceContracts, CardExecuteReturnsUnqualifiedFieldsInReturn) {
    const auto& port = WS_PamCard::WSTransacional::PortInfo();
    const auto m = soap::InvRegistry().GetMethodInfo(port, "execute");
    EXPECT_TRUE(m.Registered);
    EXPECT_TRUE(m.ExternalName.empty());
    EXPECT_EQ(m.ReturnNameText, "[ReturnName=\"return\"]");
    EXPECT_EQ(m.Bits, 9u);
    const auto arg = soap::InvRegistry().GetParamInfo(port, "execute", "arg0");
    EXPECT_TRUE(arg.Registered);
    EXPECT_EQ(arg.NamespaceText, "");
    EXPECT_EQ(arg.Bits, 8u);
    const auto ret = soap::InvRegistry().GetParamInfo(port, "execute", "return");
    EXPECT_TRUE(ret.Registered);
    EXPECT_EQ(ret.NamespaceText, "[ArrayItemName=\"fields\"]");
    EXPECT_EQ(ret.Bits, 8u);
}

// Because TypesOf keeps registry order, this test fixes the registration order as responseTO,
// requestTO, fieldTO, all in the card namespace and with no external names.
TEST_F(ServiceContracts, CardTypesInRegistrationOrderWithoutElementClasses) {
    const auto types = TypesOf("WS_PamCard");
    ASSERT_EQ(types.size(), 3u);
    const char* names[] = {"responseTO", "requestTO", "fieldTO"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(types[i].Name, names[i]);
        EXPECT_TRUE(types[i].ExternalName.empty());
        EXPECT_EQ(types[i].Namespace, PamNs());
    }
    EXPECT_EQ(soap::RemTypeRegistry().GetArrayItemName(WS_PamCard::typeinfo::requestTO, "fields"), "fields");
    // Each listed member must appear in its class with the given Bits and a non-null Stored hook.
    // The inner loop does not stop at the first match, so every member with that name is checked.
    struct Member {
        const soap::TTypeInfo& cls;
        const char* name;
        uint32_t bits;
    } members[] = {{WS_PamCard::typeinfo::requestTO, "context", 9},
                   {WS_PamCard::typeinfo::requestTO, "fields", 15},
                   {WS_PamCard::typeinfo::fieldTO, "key", 9},
                   {WS_PamCard::typeinfo::fieldTO, "value", 9}};
    for (const Member& m : members) {
        bool found = false;
        for (const auto& info : m.cls.Members)
            if (std::string(info.Name) == m.name) {
                found = true;
                EXPECT_EQ(info.Bits, m.bits) << m.name;
                EXPECT_FALSE(info.Stored == nullptr) << m.name << " is optional";
            }
        EXPECT_TRUE(found) << m.name;
    }
}

// A setter marks its member as specified even when given an empty string. requestTO starts with
// both flags off, and Setfields turns the fields flag on.
TEST_F(ServiceContracts, CardRequestPresenceFlagsAndOwnedFields) {
    WS_PamCard::fieldTO probe;
    EXPECT_FALSE(probe.value_Specified());
    probe.Setvalue("");
    EXPECT_TRUE(probe.value_Specified()) << "an empty value is still written";

    // The request is heap-allocated so that the reset further down destroys it while the local
    // fields array is still alive to be inspected.
    auto request = std::make_unique<WS_PamCard::requestTO>();
    EXPECT_FALSE(request->context_Specified());
    EXPECT_FALSE(request->fields_Specified());
    WS_PamCard::responseTO fields;
    for (const char* k : {"viagem.id", "viagem.cartao", "viagem.valor"}) {
        auto f = std::make_unique<WS_PamCard::fieldTO>();
        f->Setkey(k);
        fields.Append(std::move(f));
    }
    // Setfields receives the local responseTO that holds three owned fields; the loop after the
    // reset expects each of that array's slots to be null.
    request->Setfields(fields);
    EXPECT_TRUE(request->fields_Specified());
    ASSERT_EQ(request->fields().Length(), 3u);
    EXPECT_EQ(request->fields()[2]->key(), "viagem.valor");
    request.reset(); // frees the three fields (leak checkers see any that stay)
    // Iterating by reference to pointer reads the local array's slots themselves; each one must be
    // nullptr once the request has been destroyed.
    for (auto*& slot : fields) EXPECT_EQ(slot, nullptr) << "each slot is cleared before its field is freed";
}

// The NF-e retrieval unit must register exactly two types, with XML names in this order, both in
// its namespace; the route-planning and insurance units must register none.
TEST_F(ServiceContracts, InvoiceCareRegistersItsTwoResultTypesOnly) {
    const auto types = TypesOf("InvoiceCareServices1");
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].XMLName(), "ObterDadosNFeResult");
    EXPECT_EQ(types[1].XMLName(), "ObterListagemNFeResult");
    for (const auto& t : types) EXPECT_EQ(t.Namespace, InvoiceCareNs());
    EXPECT_TRUE(TypesOf("U_RoterizacaoVisilogWS").empty());
    EXPECT_TRUE(TypesOf("U_AverbacaoSeguroATM").empty());
}

// The operations' parameter lists, as the port types declare them (checked through the C++ signatures).
struct AtmProbe : U_AverbacaoSeguroATM::ATMWebSvrPortType {
    using S = const std::string&;
    // Every override must match a virtual of the port type exactly, so a change to any operation's
    // parameter list or return type stops this file from compiling.
    std::string averbaCTe(S, S, S, S) override { return {}; }
    std::string averbaCTe20(S, S, S, S) override { return {}; }
    std::string averbaNFe(S, S, S, S) override { return {}; }
    std::string averbaNFe20(S, S, S, S) override { return {}; }
    std::string averbaATM(S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S,
                          S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S) override {
        return {};
    }
    std::string listaErros(S, S, S) override { return {}; }
    std::string AddBackMail(S, S, S, S, S, S, S, S, S, S) override { return {}; }
};
// ObterListagemNFe is the only operation here that takes an int32_t; all other parameters are
// string references.
struct InvoiceCareProbe : InvoiceCareServices1::InvoiceCareServicesSoap {
    using S = const std::string&;
    std::string ObterDadosNFe(S, S, S) override { return {}; }
    std::string ObterListagemNFe(S, S, int32_t, S) override { return {}; }
};

// The calls only show that the probes can be built and return empty strings; the signatures
// themselves are enforced at compile time through override.
TEST_F(ServiceContracts, OperationSignatures) {
    AtmProbe atm;
    InvoiceCareProbe ic;
    EXPECT_EQ(atm.listaErros("usuario", "senha", "codatm"), "");
    EXPECT_EQ(ic.ObterListagemNFe("u", "p", 55, "012019"), "");
}

} // namespace
