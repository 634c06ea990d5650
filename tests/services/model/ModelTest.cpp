// Message-model rules on the test-only contract ModelTest.soap (units UnidadeA and UnidadeB) and on
// the worked example of the schema form (unit ExemploWS).
#include "tests/services/model/ExemploWS.h"
#include "tests/services/model/UnidadeA.h"
#include "tests/services/model/UnidadeB.h"
#include "tests/services/model/UnidadeC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

using namespace UnidadeA;

namespace {

// Records each destroyed object as "<class>:<tag>", in the order their destructions finish.
class DestroyLog {
public:
    // The observer goes through soap::SetDestroyObserver, which is process-wide, and it captures
    // this, so the log has to stay alive for as long as the observer is installed.
    DestroyLog() {
        soap::SetDestroyObserver([this](const soap::TRemotable& o) {
            auto it = tags_.find(&o);
            // An object not made through Make, such as a Carga2 built on the stack, is logged by
            // class name alone, for example "Carga2".
            entries_.push_back(std::string(o.ClassName()) + (it == tags_.end() ? "" : ":" + it->second));
        });
    }
    // Resetting to an empty function detaches the lambda, which captures this, before tags_ and
    // entries_ are destroyed.
    ~DestroyLog() { soap::SetDestroyObserver({}); }
    // Ownership goes straight back to the caller and only the address is kept, so the tag follows
    // the object when the unique_ptr is moved into a setter or an array.
    template <class T> std::unique_ptr<T> Make(const std::string& tag) {
        auto p = std::make_unique<T>();
        tags_[p.get()] = tag;
        return p;
    }
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    // Keyed by address because the observer receives only a reference to the dying object.
    std::map<const soap::TRemotable*, std::string> tags_;
    // Kept in the order the observer was called; the destruction tests compare this order exactly.
    std::vector<std::string> entries_;
};

// Registry rows of one unit (tests of one binary share the process-wide registries).
std::vector<soap::TRemotableEntry> EntriesOf(const std::string& unit) {
    // Filtering by UnitName keeps counts and orders independent of the other units that other
    // tests register in the same process, while keeping the registry's own order.
    std::vector<soap::TRemotableEntry> out;
    for (const auto& e : soap::RemTypeRegistry().Entries())
        if (unit == e.Type->UnitName) out.push_back(e);
    return out;
}

// Lists member names from the object's own class level up through each Parent; a member with no
// Stored callback is always listed, and one with a callback is listed only when the callback
// returns true for this object.
std::vector<std::string> StoredMembers(const soap::TRemotable& o) {
    std::vector<std::string> out;
    for (const soap::TTypeInfo* t = &o.ClassType(); t; t = t->Parent)
        for (const auto& m : t->Members)
            if (!m.Stored || m.Stored(o)) out.push_back(m.Name);
    return out;
}

} // namespace

// Documento is listed because its bits (128) lack 1, so its member has no Stored callback; every
// other member's callback reports false while its flag is down.
TEST(Message, NewMessageHasEveryMemberEmptyAndNoFlag) {
    Carga2 c;
    EXPECT_EQ(c.Data(), nullptr);
    EXPECT_EQ(c.Principal(), nullptr);
    EXPECT_TRUE(c.Itens().Empty());
    EXPECT_EQ(c.Estado(), Situacao::Aberta);
    EXPECT_EQ(c.Quantidade(), 0);
    EXPECT_FALSE(c.Ativo());
    EXPECT_FALSE(c.Data_Specified() || c.Itens_Specified() || c.Estado_Specified() || c.Ativo_Specified());
    // Only the mandatory member (bits without 1) is written by a new message.
    EXPECT_EQ(StoredMembers(c), std::vector<std::string>{"Documento"});

    ExemploWS::Booking2 b; // all members mandatory: all written
    // Both names come from Booking2's member table, in table order.
    EXPECT_EQ(StoredMembers(b), (std::vector<std::string>{"BookingNumber", "Sequence"}));
}

// Writing the default values (Aberta, false, 0, empty, null) still raises each flag, so those
// members become stored.
TEST(Message, EveryWriteRaisesTheFlagEvenWithTheZeroValue) {
    Carga2 c;
    c.SetEstado(Situacao::Aberta);
    c.SetAtivo(false);
    c.SetQuantidade(0);
    c.SetVolume(0);
    c.SetProtocolos({});
    (void)c.SetPrincipal(nullptr);
    (void)c.SetItens({});
    // The expected order is the member-table order, not the order of the calls; Data stays out
    // because SetData was never called, and Documento is there unconditionally.
    EXPECT_EQ(StoredMembers(c), (std::vector<std::string>{"Itens", "Principal", "Protocolos", "Estado",
                                                          "Quantidade", "Documento", "Volume", "Ativo"}));
    Item2 i;
    // An empty string counts as a write too.
    i.SetCodigo("");
    EXPECT_TRUE(i.Codigo_Specified());
    i.SetCodigo("X"); // flags never go back
    EXPECT_TRUE(i.Codigo_Specified());
    EXPECT_EQ(i.Codigo(), "X");
}

// The message never destroys an object it replaces; the setter returns it as a unique_ptr, and
// ownership passes back to the caller.
TEST(Message, ReplacingAnObjectHandsTheOldOneBack) {
    DestroyLog log;
    {
        Carga2 c;
        // Null because there was no previous object to return.
        EXPECT_EQ(c.SetPrincipal(log.Make<Item2>("primeiro")), nullptr);
        auto old = c.SetPrincipal(log.Make<Item2>("segundo"));
        ASSERT_NE(old, nullptr);
        EXPECT_TRUE(log.Entries().empty()); // the first one is alive, now the caller's
        Item2* second = c.Principal();
        // Setting the object the message already holds returns null, so release() gives up nothing
        // and the message stays the sole owner.
        EXPECT_EQ(c.SetPrincipal(std::unique_ptr<Item2>(second)).release(), nullptr); // same object again
        // Only dropping the returned pointer destroys "primeiro", which shows the caller had
        // become its owner.
        old.reset();
        EXPECT_EQ(log.Entries(), std::vector<std::string>{"Item2:primeiro"});
    }
    // Leaving the scope destroys c, which first destroys the object it still holds ("segundo") and
    // then logs itself untagged as "Carga2".
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"Item2:primeiro", "Item2:segundo", "Carga2"}));
}

// Arrays are handles to shared slot storage: the setter keeps a reference to the same slots and
// returns the previous handle.
TEST(Message, ReplacingAnArrayHandsTheOldOneBack) {
    DestroyLog log;
    ArrayOfItem first;
    first.Append(log.Make<Item2>("a"));
    Carga2 c;
    // Empty because Itens had never been set.
    EXPECT_TRUE(c.SetItens(first).Empty());
    EXPECT_TRUE(c.SetItens(first).Empty()); // same storage: nothing to hand back
    // Replacing Itens with an empty array returns the handle that shares first's slots, and the
    // flag stays raised.
    ArrayOfItem back = c.SetItens(ArrayOfItem{});
    ASSERT_TRUE(back.SharesStorageWith(first));
    EXPECT_TRUE(c.Itens_Specified());
    // No entry was logged up to this point; deleting the element by hand runs the observer once,
    // giving just "Item2:a".
    delete back[0];
    EXPECT_EQ(log.Entries(), std::vector<std::string>{"Item2:a"});
}

// Traced order: array slots first in member order (Itens gives i1, skips the null slot, then i3;
// Reservas gives r1), then object members in member order (Data, then Principal, whose own Peso
// finishes before it, then Valor), and the message itself last.
TEST(Message, DestructionClearsArraysFirstThenObjectsInMemberOrder) {
    DestroyLog log;
    auto c = log.Make<Carga2>("carga");
    c->SetData(log.Make<soap::TXSDateTime>("data"));
    ArrayOfItem itens;
    itens.Append(log.Make<Item2>("i1"));
    // A null slot still counts toward Length, which is why 3 is expected below.
    itens.Append(std::unique_ptr<Item2>()); // an empty slot is skipped
    // Logged as "Item:i3" because the entry uses the object's own ClassName.
    itens.Append(log.Make<Item>("i3"));     // an element-class object in a holder-class array
    c->SetItens(itens);
    auto principal = log.Make<Item2>("principal");
    principal->SetPeso(log.Make<soap::TXSDecimal>("peso"));
    c->SetPrincipal(std::move(principal));
    ArrayOfItem reservas;
    reservas.Append(log.Make<Item2>("r1"));
    c->SetReservas(reservas);
    c->SetValor(log.Make<soap::TXSDecimal>("valor"));
    // A value array owns no objects, so it adds no entries.
    c->SetProtocolos({1, 2, 3});

    // Destroying the message drives every destruction checked below.
    c.reset();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"Item2:i1", "Item:i3", "Item2:r1", "TXSDateTime:data",
                                                       "TXSDecimal:peso", "Item2:principal",
                                                       "TXSDecimal:valor", "Carga2:carga"}));
    // The caller's references share the storage: every slot was emptied before its element went.
    ASSERT_EQ(itens.Length(), 3u);
    // The slots were cleared inside the shared storage, so these handles see nulls while Length
    // stays at 3.
    EXPECT_EQ(itens[0], nullptr);
    EXPECT_EQ(itens[2], nullptr);
    EXPECT_EQ(reservas[0], nullptr);
}

// The expected entries group by class level, most derived first: folha-obj alone, then meio-arr
// before meio-obj, then base before raiz, each level clearing its arrays before its objects, and
// the Folha object last.
TEST(Message, DestructionRunsLevelByLevelUpTheInheritanceChain) {
    DestroyLog log;
    auto f = log.Make<Folha>("folha"); // element class of a holder two levels below Base
    f->SetRaiz(log.Make<Item2>("raiz"));
    ArrayOfItem base, meio;
    base.Append(log.Make<Item2>("base"));
    meio.Append(log.Make<Item2>("meio-arr"));
    f->SetMensagens(base);
    f->SetItens(meio);
    f->SetMeio(log.Make<Item2>("meio-obj"));
    f->SetFolha(log.Make<Item2>("folha-obj"));
    // The member named after the C++ keyword class is written through Setclass and read through
    // class_.
    f->Setclass("palavra reservada");
    EXPECT_EQ(f->class_(), "palavra reservada");
    f.reset();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"Item2:folha-obj", "Item2:meio-arr", "Item2:meio-obj",
                                                       "Item2:base", "Item2:raiz", "Folha:folha"}));
}

// Each No2 destroys its Proximo before its own destruction finishes, so the four-node chain logs
// from the tail: 4, 3, 2, 1.
TEST(Message, RecursiveTypeIsDestroyedDepthFirst) {
    DestroyLog log;
    auto head = log.Make<No2>("1");
    // tail is a non-owning cursor; each node is owned by the node before it, and the first by
    // head.
    No2* tail = head.get();
    for (int i = 2; i <= 4; ++i) {
        tail->SetProximo(log.Make<No2>(std::to_string(i)));
        tail = tail->Proximo();
    }
    tail->SetProximo(nullptr); // specified, but refers to nothing: nothing to destroy
    // Anexo is a byte scalar held by value, so it adds no destruction entry.
    tail->SetAnexo(StreamBody{0x25, 0x50});
    EXPECT_EQ(tail->Anexo().size(), 2u);
    head.reset();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"No2:4", "No2:3", "No2:2", "No2:1"}));
}

// Besides the value members, this checks the enum name mapping: default_ maps to "default",
// lookups are case-sensitive, and a name with a non-ASCII letter converts in both directions.
TEST(Message, ValueKindsAndEnumerationNames) {
    Carga2 c;
    c.SetExtra(rtl::Variant(std::string("livre")));
    c.SetConteudo(rtl::TBytes{1, 2});
    auto doc = std::make_shared<pugi::xml_document>();
    c.SetDocumento(doc);
    c.SetEstados({Situacao::Fechada, Situacao::default_});
    EXPECT_EQ(c.Conteudo().size(), 2u);
    EXPECT_EQ(c.Documento(), doc);
    // A count of 2 is the local doc plus the reference the message holds, so the message shares
    // the document and does not copy it.
    EXPECT_EQ(doc.use_count(), 2); // shared, released with the message
    EXPECT_EQ(soap::EnumToString(Situacao::default_), "default");
    Situacao s{};
    EXPECT_TRUE(soap::TryStringToEnum("Fechada", s));
    EXPECT_EQ(s, Situacao::Fechada);
    EXPECT_FALSE(soap::TryStringToEnum("fechada", s)); // names are exact
    EXPECT_EQ(soap::EnumToString(Situacao::Lancada), "Lan\u00e7ada");
    EXPECT_TRUE(soap::TryStringToEnum("Lan\u00e7ada", s));
    EXPECT_EQ(s, Situacao::Lancada);
}

// Only six of the 16 members are checked; each row also checks the rule that a member has a Stored
// callback exactly when bit 1 is set.
TEST(Message, MemberTableDescribesKindsBitsAndReferencedTypes) {
    const auto& members = Carga2::ClassInfo().Members;
    ASSERT_EQ(members.size(), 16u);
    struct Row {
        const char* name;
        soap::TMemberKind kind;
        uint32_t bits;
        const soap::TTypeInfo* type;
    } rows[] = {
        {"Data", soap::TMemberKind::DateTime, 1, nullptr},
        {"Itens", soap::TMemberKind::ObjectArray, 5, &typeinfo::ArrayOfItem},
        {"Principal", soap::TMemberKind::Object, 5, &typeinfo::Item2},
        {"Protocolos", soap::TMemberKind::ValueArray, 5, &typeinfo::ArrayOfint},
        {"Estado", soap::TMemberKind::Enumeration, 1, &typeinfo::Situacao},
        {"Documento", soap::TMemberKind::XmlDocument, 128, nullptr},
    };
    for (const auto& r : rows) {
        auto it = std::find_if(members.begin(), members.end(),
                               [&](const auto& m) { return std::string(m.Name) == r.name; });
        ASSERT_NE(it, members.end()) << r.name;
        EXPECT_EQ(it->Kind, r.kind) << r.name;
        EXPECT_EQ(it->Bits, r.bits) << r.name;
        EXPECT_EQ(it->Type, r.type) << r.name;
        // Worked: Itens has bits 5, and 5 & 1 = 1, so a callback must exist; Documento has 128,
        // and 128 & 1 = 0, so none must exist, which is why a new message stores Documento.
        EXPECT_EQ(it->Stored == nullptr, (r.bits & 1) == 0) << r.name;
    }
    // The array's item type is the holder class Item2, not the element class Item.
    EXPECT_EQ(typeinfo::ArrayOfItem.ItemType, &typeinfo::Item2);
    EXPECT_EQ(typeinfo::ArrayOfint.ItemKind, soap::TMemberKind::Integer);
    // The chain runs Folha, then Folha2, then Meio2.
    EXPECT_EQ(Folha::ClassInfo().Parent, &Folha2::ClassInfo());
    EXPECT_EQ(Folha2::ClassInfo().Parent, &Meio2::ClassInfo());
    EXPECT_STREQ(typeinfo::Carga2.UnitName, "UnidadeA");
    // Create builds an object of the element class from its type info alone.
    auto made = typeinfo::Folha.Create();
    EXPECT_STREQ(made->ClassName(), "Folha");
}

// ---- registration at load ------------------------------------------------------------------------

TEST(Registration, UnitRegistersItsContractOnceAndNeverWithdrawsIt) {
    // Sizes are taken after the first initialization so later calls can be compared against them;
    // totals are compared because other units may already be registered.
    auto& inv = soap::InvRegistry();
    auto& rem = soap::RemTypeRegistry();
    UnidadeA::Initialization();
    size_t types = rem.Entries().size(), ports = inv.Interfaces().size();
    EXPECT_EQ(EntriesOf("UnidadeA").size(), 15u); // 1 enumeration, 1 scalar, 3 arrays, 6 holders, 4 elements
    UnidadeA::Initialization();
    UnidadeA::Finalization();
    UnidadeA::Finalization();
    EXPECT_EQ(rem.Entries().size(), types);
    ASSERT_TRUE(inv.Find(ITeste::PortInfo())); // finalization unregisters nothing
    UnidadeA::Initialization();                // entered again after finalization: nothing doubles
    EXPECT_EQ(rem.Entries().size(), types);
    EXPECT_EQ(inv.Interfaces().size(), ports);
    // The two operations checked in the next test.
    EXPECT_EQ(inv.Find(ITeste::PortInfo())->Methods.size(), 2u);
    // Only the four array members have name rows (Itens, Protocolos, Reservas, Estados).
    EXPECT_EQ(rem.Find(Carga2::ClassInfo())->PropNames.size(), 4u);
}

// Calling through the unit table's function pointer has the same effect as the direct call.
TEST(Registration, UnitMechanismRunsThroughTheUnitTable) {
    EXPECT_STREQ(unit_UnidadeA.Name, "UnidadeA");
    ASSERT_NE(unit_UnidadeA.Initialization, nullptr);
    unit_UnidadeA.Initialization();
    EXPECT_TRUE(soap::InvRegistry().Find(ITeste::PortInfo()));
}

TEST(Registration, PortTypeOperationsAndParameters) {
    UnidadeA::Initialization();
    auto e = soap::InvRegistry().Find(ITeste::PortInfo());
    ASSERT_TRUE(e);
    const std::string svc = "http://test.invalid/svc/", dc = "http://test.invalid/dc/2004/07/";
    EXPECT_EQ(e->Namespace, svc);
    EXPECT_EQ(e->WSDLEncoding, "utf-8");
    // Worked: the action is the service namespace followed by "ITeste/Enviar".
    EXPECT_EQ(e->ActionFor("Enviar"), svc + "ITeste/Enviar");
    EXPECT_TRUE(e->HasOption(soap::ioDocument));
    EXPECT_EQ(soap::GUIDToString(e->IID), "{0E9B5C3A-7D21-4F6B-8C0D-1A2B3C4D5E6F}");

    ASSERT_EQ(e->Methods.size(), 2u); // Livre has no registration
    const auto& enviar = e->Methods[0];
    EXPECT_EQ(enviar.ReturnName(), "EnviarResult");
    EXPECT_EQ(enviar.Bits, 5u);
    std::vector<std::string> names;
    for (const auto& p : enviar.Params)
        names.push_back(p.Name);
    // The return value is listed as the last parameter, under the name ReturnName gives.
    EXPECT_EQ(names, (std::vector<std::string>{"carga", "itens", "situacao", "EnviarResult"}));
    // NamespaceText is the raw option text, and Namespace() extracts just the URI, as checked for
    // the result below.
    EXPECT_EQ(enviar.Params[0].NamespaceText, "[Namespace=\"" + dc + "Teste.Modelo\"]");
    EXPECT_EQ(enviar.Params[1].NamespaceText,
              "[Namespace=\"" + dc + "Teste.Modelo\", ArrayItemName=\"Item\"]");
    // Zero bits: the situacao parameter carries no options.
    EXPECT_EQ(enviar.Params[2].Bits, 0u);
    EXPECT_EQ(enviar.Params[3].Namespace(), dc + "Teste.Retorno");
    EXPECT_EQ(enviar.Params[3].Bits, 4u);
    // An unregistered name yields Registered false rather than a failure.
    EXPECT_FALSE(soap::InvRegistry().GetParamInfo(ITeste::PortInfo(), "Enviar", "token").Registered);

    const auto& consultar = e->Methods[1];
    ASSERT_EQ(consultar.Params.size(), 2u); // Token and token are one parameter
    EXPECT_EQ(consultar.Params[0].Bits, 5u);
    EXPECT_FALSE(soap::InvRegistry().GetMethodInfo(ITeste::PortInfo(), "Livre").Registered);
}

TEST(Registration, PortTypesWithAnEmptyActionOrNoneInTheirOrder) {
    UnidadeA::Initialization();
    std::vector<std::string> ports;
    for (const auto& e : soap::InvRegistry().Interfaces())
        if (e.UnitName == "UnidadeA") ports.push_back(e.Name);
    // Ports appear in their registration order.
    EXPECT_EQ(ports, (std::vector<std::string>{"ITeste", "IVazio", "IRpc"}));
    auto vazio = soap::InvRegistry().Find(IVazio::PortInfo());
    EXPECT_TRUE(vazio->HasDefaultSOAPAction);
    // With a default SOAP action, any operation name maps to an empty action.
    EXPECT_EQ(vazio->ActionFor("Qualquer"), "");
    EXPECT_TRUE(vazio->HasOption(soap::ioDocument));
    auto rpc = soap::InvRegistry().Find(IRpc::PortInfo());
    EXPECT_FALSE(rpc->HasDefaultSOAPAction);
    EXPECT_FALSE(rpc->HasOption(soap::ioDocument));
    EXPECT_EQ(rpc->WSDLEncoding, "ISO-8859-1");
    ASSERT_EQ(rpc->Methods.size(), 1u); // a parameter registration adds its operation
    // An operation added only through a parameter registration stays marked as not registered,
    // although its parameter is present.
    EXPECT_FALSE(rpc->Methods[0].Registered);
    EXPECT_EQ(rpc->Methods[0].Params[0].Name, "arquivo");
    EXPECT_EQ(typeinfo::StreamBody.Kind, soap::TTypeKind::Scalar);
    EXPECT_EQ(typeinfo::StreamBody.ItemKind, soap::TMemberKind::Bytes);
}

TEST(Registration, TypesNamesAndItemNames) {
    UnidadeA::Initialization();
    auto& rem = soap::RemTypeRegistry();
    const std::string m = "http://test.invalid/dc/2004/07/Teste.Modelo";
    const std::string r = "http://test.invalid/dc/2004/07/Teste.Retorno";
    std::vector<std::string> order;
    for (const auto& e : EntriesOf("UnidadeA"))
        order.push_back(e.Name + "/" + e.ExternalName);
    // Holders carry their external name (Item2 as Item); element classes have an empty one and
    // follow their holder.
    EXPECT_EQ(order, (std::vector<std::string>{"Situacao/", "StreamBody/", "ArrayOfItem/", "ArrayOfint/",
                                               "ArrayOfSituacao/", "Item2/Item", "Item/", "No2/No", "No/",
                                               "Carga2/Carga", "Carga/", "Base2/Base", "Meio2/Meio",
                                               "Folha2/Folha", "Folha/"}));
    // A received element of a holder's XML name becomes a holder-class object.
    EXPECT_EQ(rem.FindByXMLName(m, "Item"), &Item2::ClassInfo());
    // Folha resolves in the Retorno namespace, to its holder class.
    EXPECT_EQ(rem.FindByXMLName(r, "Folha"), &Folha2::ClassInfo());
    EXPECT_EQ(rem.FindByXMLName(m, "ArrayOfint"), &typeinfo::ArrayOfint);
    EXPECT_EQ(rem.FindByXMLName("http://test.invalid/dc/2004/07/Teste.Enumeradores", "Situacao"),
              &typeinfo::Situacao);

    auto carga = rem.Find(Carga2::ClassInfo());
    std::vector<std::string> items;
    // OptionValue extracts the ArrayItemName option from each row's text; for example, Protocolos
    // gives "int".
    for (const auto& [member, text] : carga->PropNames)
        items.push_back(member + "=" + soap::OptionValue(text, "ArrayItemName"));
    EXPECT_EQ(items, (std::vector<std::string>{"Itens=Item", "Protocolos=int", "Reservas=Item",
                                               "Estados=Situacao"}));
    // Item names of the whole chain, looked up from the element class.
    EXPECT_EQ(rem.GetArrayItemName(Folha::ClassInfo(), "Itens"), "Linha");
    EXPECT_EQ(rem.GetArrayItemName(Folha::ClassInfo(), "Mensagens"), "Item");
    // Folha2 has no rows of its own, so the answers above come from other levels of the chain.
    EXPECT_TRUE(rem.Find(Folha2::ClassInfo())->PropNames.empty());
}

TEST(Registration, TwoUnitsRegisterOneContractSideBySide) {
    UnidadeA::Initialization();
    UnidadeB::Initialization();
    auto& inv = soap::InvRegistry();
    auto& rem = soap::RemTypeRegistry();
    // Both units register the same contract; lookup by IID returns UnidadeA's port, lookup by name
    // alone returns UnidadeB's, and a name plus a unit selects one exactly.
    EXPECT_EQ(inv.FindByIID(ITeste::PortInfo().IID)->Port, &UnidadeA::ITeste::PortInfo());
    EXPECT_EQ(inv.FindByName("ITeste")->Port, &UnidadeB::ITeste::PortInfo());
    EXPECT_EQ(inv.FindByName("ITeste", "UnidadeB")->Methods.size(), 2u);

    const std::string m = "http://test.invalid/dc/2004/07/Teste.Modelo";
    // The XML name Item still resolves to UnidadeA's holder class.
    EXPECT_EQ(rem.FindByXMLName(m, "Item"), &UnidadeA::Item2::ClassInfo());
    auto b = rem.Find(UnidadeB::Item3::ClassInfo());
    EXPECT_EQ(b->Namespace, m);
    EXPECT_EQ(b->XMLName(), "Item");
    auto elementB = rem.Find(UnidadeB::Item2::ClassInfo()); // an element class numbered in its unit
    EXPECT_EQ(elementB->ExternalName, "Item");
    // UnidadeB's enumeration is Situacao2 in C++ but keeps the XML name Situacao.
    EXPECT_EQ(rem.Find(UnidadeB::typeinfo::Situacao2)->XMLName(), "Situacao");
    EXPECT_EQ(rem.GetArrayItemName(UnidadeB::Folha::ClassInfo(), "Itens"), "Linha");
}

TEST(Registration, NamespaceRootsAreSettings) {
    // The roots are read when the unit initializes, so unsetting the variables right afterwards
    // does not change what was registered.
    setenv("ZP_SOAP_TEST_DATACONTRACT", "urn:outra-raiz/", 1);
    setenv("ZP_SOAP_TEST_SERVICE", "urn:servico/", 1);
    UnidadeC::Initialization(); // the only test that loads this unit
    unsetenv("ZP_SOAP_TEST_DATACONTRACT");
    unsetenv("ZP_SOAP_TEST_SERVICE");
    auto e = soap::InvRegistry().Find(UnidadeC::ITeste::PortInfo());
    EXPECT_EQ(e->Namespace, "urn:servico/");
    // Worked: "urn:servico/" followed by "ITeste/Consultar".
    EXPECT_EQ(e->ActionFor("Consultar"), "urn:servico/ITeste/Consultar");
    // The data-contract root followed by Teste.Modelo.
    EXPECT_EQ(soap::RemTypeRegistry().Find(UnidadeC::Carga2::ClassInfo())->Namespace,
              "urn:outra-raiz/Teste.Modelo");
}

TEST(Registration, WorkedExampleOfTheSchemaForm) {
    ExemploWS::Initialization();
    auto& rem = soap::RemTypeRegistry();
    auto booking = rem.Find(ExemploWS::Booking2::ClassInfo());
    EXPECT_EQ(booking->XMLName(), "Booking");
    EXPECT_EQ(rem.GetArrayItemName(ExemploWS::Veiculo::ClassInfo(), "Reboques"), "Veiculo");
    EXPECT_EQ(rem.GetArrayItemName(ExemploWS::Veiculo::ClassInfo(), "Lacres"), "string");
    // A member marked noitem has an empty external text.
    EXPECT_EQ(rem.GetExternalPropText(ExemploWS::Veiculo::ClassInfo(), "Substitutos"), "") << "noitem";
    EXPECT_EQ(rem.Find(ExemploWS::Veiculo2::ClassInfo())->PropNames.size(), 2u);
    auto e = soap::InvRegistry().Find(ExemploWS::IExemplo::PortInfo());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Methods.size(), 1u);
    EXPECT_EQ(e->Methods[0].Params.size(), 3u); // veiculo, placas, the result

    // Directions and result classes in the port type's C++ signatures.
    using P = ExemploWS::IExemplo;
    // Sincronizar's parameters are non-const references, so values come back to the caller, and
    // its result class is returned as a unique_ptr the caller owns.
    static_assert(std::is_same_v<decltype(&P::Sincronizar),
                                 std::unique_ptr<ExemploWS::RetornoOfboolean> (P::*)(::rtl::Variant&, int32_t&)>);
    // AtualizarVeiculo takes its int by value, its object as a raw pointer and its array by const
    // reference, and it returns the distinct result class RetornoOfboolean2.
    static_assert(std::is_same_v<decltype(&P::AtualizarVeiculo),
                                 std::unique_ptr<ExemploWS::RetornoOfboolean2> (P::*)(
                                     int32_t, ExemploWS::Veiculo2*, const ExemploWS::ArrayOfstring&)>);
}
