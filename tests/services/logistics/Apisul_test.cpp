// Trip-monitoring contract: the registrations that ApisulLogProd and then ApisulLog leave in the SOAP
// registries, the second one beside the first.
#include "services/logistics/ApisulLog.h"
#include "services/logistics/ApisulLogProd.h"

#include "platform/rtl/Units.h"
#include "platform/soap/Namespaces.h"
#include "platform/soap/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends a model path to the root that soap::ResolveRoot picks from the name/default pair, so
// every expected namespace below follows whatever root is resolved at run time.
std::string Path(const std::string& p) {
    return soap::ResolveRoot({"ZP_APISUL_DATACONTRACT_ROOT", "http://schemas.datacontract.org/2004/07/"}) + p;
}
// Service namespace of the ISMP port type, resolved the same way; an operation's SOAP action is
// this root plus "ISMP/" plus the operation name, e.g. root + "ISMP/InsereSMP".
std::string ServiceNs() { return soap::ResolveRoot({"ZP_APISUL_SERVICE_NS", "http://tempuri.org/"}); }
// M and R are suffixes for Path: the model namespace and its return-model namespace.
const std::string M = "ApisulLog.Integracao.Modelo";
const std::string R = "ApisulLog.Integracao.Modelo.Retorno";

class Apisul : public ::testing::Test {
protected:
    // Both units are initialized once for the whole suite, ApisulLogProd first; the table is
    // static so its registrations outlive this call. The order matters because
    // LookupsFindTheFirstUnitsEntries expects lookups to return ApisulLogProd's entries.
    static void SetUpTestSuite() {
        static rtl::TUnitTable table({&unit_ApisulLogProd, &unit_ApisulLog});
        table.Initialize();
    }
    // Scans every registered remotable type and copies out those whose type info names the given
    // unit; the result is empty when the unit registered nothing.
    static std::vector<soap::TRemotableEntry> TypesOf(const char* unit) {
        std::vector<soap::TRemotableEntry> out;
        for (const auto& e : soap::RemTypeRegistry().Entries())
            if (std::strcmp(e.Type->UnitName, unit) == 0) out.push_back(e);
        return out;
    }
    // Returns the first of the class's own members with exactly this name, or nullptr; only
    // t.Members is scanned, so inherited members are never found here.
    static const soap::TMemberInfo* Member(const soap::TTypeInfo& t, const char* name) {
        for (const auto& m : t.Members)
            if (std::strcmp(m.Name, name) == 0) return &m;
        return nullptr;
    }
};

// Checks ISMP from ApisulLogProd: a document-style port in the service namespace with utf-8 WSDL
// encoding, whose operations and parameters all carry the expected option bits.
TEST_F(Apisul, PortTypeConventionsAndOperationRegistrations) {
    auto e = soap::InvRegistry().Find(ApisulLogProd::ISMP::PortInfo());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Namespace, ServiceNs());
    EXPECT_EQ(e->WSDLEncoding, "utf-8");
    EXPECT_TRUE(e->HasOption(soap::ioDocument));
    EXPECT_EQ(e->ActionFor("InsereSMP"), ServiceNs() + "ISMP/InsereSMP");
    // Twelve operations with 23 parameters in all, counted below; adding or removing an operation
    // or parameter changes both counts.
    ASSERT_EQ(e->Methods.size(), 12u);
    std::size_t params = 0;
    for (const auto& m : e->Methods) {
        // Each return element is the operation name plus "Result", e.g. InsereSMP gives
        // InsereSMPResult, which the cases below look up as an ordinary parameter.
        EXPECT_EQ(m.ReturnName(), m.Name + "Result");
        EXPECT_EQ(m.Bits, 5u) << m.Name;
        EXPECT_TRUE(m.ExternalName.empty());
        for (const auto& p : m.Params) {
            ++params;
            EXPECT_EQ(p.Bits, 4u) << m.Name << "." << p.Name;
            // No registered parameter on any operation is named token.
            EXPECT_NE(p.Name, "token");
        }
    }
    EXPECT_EQ(params, 23u);

    const auto& port = ApisulLogProd::ISMP::PortInfo();
    // One operation/parameter pair with its expected namespace and array item name; an empty item
    // means no item name is expected.
    struct Case {
        const char* op;
        const char* param;
        std::string ns;
        std::string item;
    } cases[] = {
        {"InsereSMP", "smp", Path(M), ""},
        {"InsereSMP", "InsereSMPResult", Path(R), ""},
        {"BuscaListaSMP", "BuscaListaSMPResult", Path(R), ""},
        {"InserePontoSMP", "listPontoSMP", Path(M), "SMPPontoModeloIntegracao"},
        {"BuscaSMPPlanoViagem", "buscaSMPPlanoViagem", Path("ApisulLog.Integracao.Modelo.Chamada"), ""},
        {"InserePreSMP", "preSMP", Path("ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"), ""},
        {"InserePreSMP", "InserePreSMPResult", Path("ApisulLog.Negocio.Integracao.Modelo.Retorno"), ""},
    };
    for (const Case& c : cases) {
        const auto p = soap::InvRegistry().GetParamInfo(port, c.op, c.param);
        EXPECT_TRUE(p.Registered) << c.op << "." << c.param;
        EXPECT_EQ(p.Namespace(), c.ns) << c.op << "." << c.param;
        EXPECT_EQ(p.ArrayItemName(), c.item) << c.op << "." << c.param;
    }
    // Not every parameter has a registration: idSMP of InserePontoSMP reports Registered false.
    EXPECT_FALSE(soap::InvRegistry().GetParamInfo(port, "InserePontoSMP", "idSMP").Registered);
    for (const auto& m : e->Methods)
        if (m.Name == "BuscaListaSMP") {
            EXPECT_EQ(m.Params.size(), 1u) << "only the result element";
        }
}

// Each unit registers its own copy of the same set: 88 class types and 19 array types. Any kind
// other than Class is counted as an array.
TEST_F(Apisul, EachUnitRegistersItsOwnTypes) {
    for (const char* unit : {"ApisulLogProd", "ApisulLog"}) {
        const auto types = TypesOf(unit);
        std::size_t classes = 0, arrays = 0;
        for (const auto& t : types) (t.Type->Kind == soap::TTypeKind::Class ? classes : arrays)++;
        EXPECT_EQ(classes, 88u) << unit;
        EXPECT_EQ(arrays, 19u) << unit;
    }
    // ApisulLogProd's SMPModeloIntegracao2 is registered under the external XML name
    // SMPModeloIntegracao, in the model namespace.
    const auto prod = soap::RemTypeRegistry().Find(ApisulLogProd::typeinfo::SMPModeloIntegracao2);
    ASSERT_TRUE(prod);
    EXPECT_EQ(prod->Name, "SMPModeloIntegracao2");
    EXPECT_EQ(prod->ExternalName, "SMPModeloIntegracao");
    EXPECT_EQ(prod->Namespace, Path(M));
    // ArrayOfRetornoMensagem from ApisulLog lives in ApisulLog.Modelo.Retorno, not in the R
    // namespace.
    const auto arr = soap::RemTypeRegistry().Find(ApisulLog::typeinfo::ArrayOfRetornoMensagem);
    ASSERT_TRUE(arr);
    EXPECT_EQ(arr->Namespace, Path("ApisulLog.Modelo.Retorno"));
}

// When both units register the same XML name or IID, lookups return the first unit's entry, while
// a name-only port lookup returns the second unit's.
TEST_F(Apisul, LookupsFindTheFirstUnitsEntries) {
    EXPECT_EQ(soap::RemTypeRegistry().FindByXMLName(Path(M), "SMPModeloIntegracao"),
              &ApisulLogProd::typeinfo::SMPModeloIntegracao2);
    const auto byIid = soap::InvRegistry().FindByIID(ApisulLogProd::ISMP::PortInfo().IID);
    ASSERT_TRUE(byIid);
    EXPECT_FALSE(ApisulLogProd::ISMP::PortInfo().IID.IsNull());
    // The two ISMP port types share one non-null IID, and FindByIID returns ApisulLogProd's entry
    // for it.
    EXPECT_EQ(ApisulLogProd::ISMP::PortInfo().IID, ApisulLog::ISMP::PortInfo().IID);
    EXPECT_EQ(byIid->UnitName, "ApisulLogProd");
    // Without a unit name, FindByName yields ApisulLog's entry; passing "ApisulLogProd" selects
    // the other port.
    EXPECT_EQ(soap::InvRegistry().FindByName("ISMP")->UnitName, "ApisulLog");
    EXPECT_EQ(soap::InvRegistry().FindByName("ISMP", "ApisulLogProd")->Port, &ApisulLogProd::ISMP::PortInfo());
}

// GetArrayItemName resolves the item element name from the holding class and the member name. The
// cases cover holders from both units.
TEST_F(Apisul, ArrayItemNamesBelongToEachUnitsHolders) {
    struct Case {
        const soap::TTypeInfo& cls;
        const char* member;
        const char* item;
    } cases[] = {
        {ApisulLogProd::typeinfo::SMPModeloIntegracao2, "Motoristas", "MotoristaModeloIntegracao"},
        {ApisulLogProd::typeinfo::ReprogramaSMPModeloIntegracao2, "Pontos", "SMPPontoReprogramacaoModeloIntegracao"},
        {ApisulLogProd::typeinfo::SMPPontoModeloIntegracao2, "Coordenadas", "Coordenada"},
        {ApisulLogProd::typeinfo::PreSMPPontoModeloIntegracao2, "Cargas", "PreSMPPontoCargaModeloIntegracao"},
        {ApisulLog::typeinfo::RetornoMensagemModelo2, "MensagensAviso", "RetornoMensagem"},
        {ApisulLog::typeinfo::RetornoBuscaListaSMP2, "ListaResumidaSMPs", "SMPResumidaModeloIntegracao"},
        // inherited from RetornoModelo's entry
        {ApisulLog::typeinfo::RetornoInsereSMP2, "MensagensErro", "RetornoMensagem"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(soap::RemTypeRegistry().GetArrayItemName(c.cls, c.member), c.item) << c.cls.Name << "." << c.member;
}

// Checks the parent links between type infos and each member's option bits.
TEST_F(Apisul, InheritanceAndMemberOptions) {
    using namespace ApisulLogProd;
    EXPECT_EQ(typeinfo::SMPPontoReprogramacaoModeloIntegracao2.Parent, &typeinfo::SMPPontoModeloIntegracao2);
    EXPECT_EQ(typeinfo::SMPModeloIntegracao2.Parent, &typeinfo::BaseModeloIntegracao2);
    EXPECT_EQ(typeinfo::RetornoInserePontoSMP2.Parent, &typeinfo::RetornoMensagemModelo2);
    EXPECT_TRUE(typeinfo::RetornoInserePontoSMP2.Members.empty());
    EXPECT_EQ(typeinfo::RetornoBuscaSMP2.Parent, &typeinfo::RetornoModelo2);
    EXPECT_EQ(typeinfo::SMPResumidaModeloIntegracao2.Parent, nullptr);
    EXPECT_TRUE(typeinfo::BaseModeloIntegracao2.Members.empty());
    // The unsuffixed SMPModeloIntegracao takes the suffixed SMPModeloIntegracao2 as its parent.
    EXPECT_EQ(typeinfo::SMPModeloIntegracao.Parent, &typeinfo::SMPModeloIntegracao2);

    // The same member name can carry different bits in different classes: Autonomo is 5 on
    // PreSMPVeiculoModeloIntegracao2 but 1 on VeiculoModeloIntegracao2.
    struct Case {
        const soap::TTypeInfo& cls;
        const char* member;
        uint32_t bits;
    } cases[] = {
        {typeinfo::SMPModeloIntegracao2, "AnoSMP", 1},     {typeinfo::SMPModeloIntegracao2, "IdRota", 5},
        {typeinfo::SMPModeloIntegracao2, "IdSMP", 1},      {typeinfo::SMPModeloIntegracao2, "Motoristas", 5},
        {typeinfo::SMPModeloIntegracao2, "Status", 5},     {typeinfo::PreSMPVeiculoModeloIntegracao2, "Autonomo", 5},
        {typeinfo::VeiculoModeloIntegracao2, "Autonomo", 1},
    };
    for (const Case& c : cases) {
        const auto* m = Member(c.cls, c.member);
        ASSERT_NE(m, nullptr) << c.member;
        EXPECT_EQ(m->Bits, c.bits) << c.cls.Name << "." << c.member;
        // Every listed member has a Stored hook.
        EXPECT_FALSE(m->Stored == nullptr) << "every member is optional";
    }
    // PreSMPVeiculoModeloIntegracao2's own member list has neither IdVeiculo nor VelocidadeMedia.
    EXPECT_EQ(Member(typeinfo::PreSMPVeiculoModeloIntegracao2, "IdVeiculo"), nullptr);
    EXPECT_EQ(Member(typeinfo::PreSMPVeiculoModeloIntegracao2, "VelocidadeMedia"), nullptr);
}

// A nested document chain is built inside a scope. After level1, level2 and the handles go out of
// scope, the outer document must still reach both levels.
TEST_F(Apisul, NestedDocumentsAreOwnedByTheOuterOne) {
    using namespace ApisulLogProd;
    auto outer = std::make_unique<SMPPontoDocumentoSMPModeloIntegracao>();
    SMPPontoDocumentoSMPModeloIntegracao2* inner = nullptr;
    {
        ArrayOfSMPPontoDocumentoSMPModeloIntegracao level1;
        auto doc = std::make_unique<SMPPontoDocumentoSMPModeloIntegracao>();
        ArrayOfSMPPontoDocumentoSMPModeloIntegracao level2;
        level2.Append(std::make_unique<SMPPontoDocumentoSMPModeloIntegracao>());
        doc->SetListDocumentoSMP(level2);
        // A raw pointer is kept before ownership moves into level1, so identity can be checked
        // after the scope ends.
        inner = doc.get();
        level1.Append(std::move(doc));
        outer->SetListDocumentoSMP(level1);
    }
    EXPECT_TRUE(outer->ListDocumentoSMP_Specified());
    ASSERT_EQ(outer->ListDocumentoSMP().Length(), 1u);
    // Element 0 is the very object inner points to, so the document was handed over rather than
    // duplicated.
    EXPECT_EQ(outer->ListDocumentoSMP()[0], inner);
    EXPECT_EQ(inner->ListDocumentoSMP().Length(), 1u);
    outer.reset(); // frees the whole nest; a leak checker reports anything left
}

} // namespace
