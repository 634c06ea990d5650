/*
 * Tests for the SOAP registries through their public calls: option-text parsing and building, the
 * invokable registry for port types and their operations and parameters, the remotable type
 * registry that maps classes to namespace and XML names, and GUID parsing. Each test builds its
 * own registry, so no state carries over between tests. The shared port types and class chain are
 * constant records whose addresses the registries hand back, so they must outlive every registry.
 * Order matters throughout: a port type or class must be registered before its actions, options or
 * member names, or those calls are dropped.
 */
#include "platform/soap/Registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>
#include <vector>

using namespace soap;

namespace {

// Small test-only declarations: a port type declared by two units, and a class chain
// Base <- Derived <- Element.
const TGUID kIID{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
// portA and portB share a name and IID but differ in unit, so they are two distinct port types for
// one contract.
const TPortTypeInfo portA{"IServico", "UnidadeA", kIID};
const TPortTypeInfo portB{"IServico", "UnidadeB", kIID};
// This record is never passed to RegisterInterface, so every call made with it exercises the
// dropped-registration path.
const TPortTypeInfo portUnregistered{"INada", "UnidadeA", {}};

// Builds a class-kind type record with an optional parent. The parent pointer is what the
// external-name fallback walks, so a parent record must stay alive as long as its children are
// used.
TTypeInfo ClassInfo(const char* name, const TTypeInfo* parent = nullptr, const char* unit = "UnidadeA") {
    return TTypeInfo{name, unit, TTypeKind::Class, parent, {}, {}, TMemberKind::String, nullptr, nullptr};
}
// base has no parent, derived points at base, and element points at derived, giving the two-level
// chain that GetArrayItemName climbs.
const TTypeInfo base = ClassInfo("Base2");
const TTypeInfo derived = ClassInfo("Derivado2", &base);
const TTypeInfo element = ClassInfo("Derivado", &derived);
// This record sits in another unit with no parent and is later registered under an XML name
// already taken, to show that reverse lookup returns the first registration.
const TTypeInfo otherUnitHolder = ClassInfo("Derivado3", nullptr, "UnidadeB");
const TTypeInfo unregisteredClass = ClassInfo("Solto2");
// An enumeration record, registered through RegisterXSInfo rather than RegisterXSClass.
const TTypeInfo enumInfo{
    "Situacao2", "UnidadeA", TTypeKind::Enumeration, nullptr, {}, {}, TMemberKind::String, nullptr, nullptr};

} // namespace

// OptionValue yields an empty string, not an error, for anything that is not a bracketed,
// comma-separated list of Key="value" pairs. Key matching ignores case, as the arrayitemname case
// shows.
TEST(OptionText, ParsesBracketedKeyValueLists) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"[ReturnName=\"BuscaResult\"]", "ReturnName", "BuscaResult"},
        {"[Namespace=\"http://x/y\", ArrayItemName=\"Ponto\"]", "Namespace", "http://x/y"},
        {"[Namespace=\"http://x/y\", ArrayItemName=\"Ponto\"]", "arrayitemname", "Ponto"},
        {"  [ ArrayItemName = \"string\" ] ", "ArrayItemName", "string"},
        {"[Namespace=\"\"]", "Namespace", ""},
        {"", "Namespace", ""},
        {"Namespace=\"x\"", "Namespace", ""},         // no brackets
        {"[Namespace=\"x\"", "Namespace", ""},        // unterminated
        {"[Namespace=x]", "Namespace", ""},           // unquoted value
        {"[Namespace=\"x\" Item=\"y\"]", "Item", ""}, // missing separator
    };
    // The streamed text and key name the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(OptionValue(c.text, c.key), c.value) << c.text << " / " << c.key;
}

// NamespaceText drops whichever part is empty and yields nothing when both are empty. Its output
// reads back through OptionValue.
TEST(OptionText, BuildsTheTextsTheContractsRegister) {
    EXPECT_EQ(ReturnNameText("InsereSMPResult"), "[ReturnName=\"InsereSMPResult\"]");
    EXPECT_EQ(NamespaceText("", ""), "");
    EXPECT_EQ(NamespaceText("urn:a"), "[Namespace=\"urn:a\"]");
    EXPECT_EQ(NamespaceText("urn:a", "Ponto"), "[Namespace=\"urn:a\", ArrayItemName=\"Ponto\"]");
    EXPECT_EQ(NamespaceText("", "Ponto"), "[ArrayItemName=\"Ponto\"]");
    EXPECT_EQ(OptionValue(NamespaceText("urn:a", "Ponto"), "ArrayItemName"), "Ponto");
}

// A second RegisterInterface for the same port type changes nothing: the namespace, encoding and
// empty external name from the first call stay, and only one entry exists.
TEST(InvokableRegistry, FirstRegistrationOfAPortTypeWins) {
    TInvokableClassRegistry reg;
    reg.RegisterInterface(portA, "urn:primeiro", "utf-8");
    reg.RegisterInterface(portA, "urn:segundo", "ISO-8859-1", "doc", "Externo");
    auto e = reg.Find(portA);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Namespace, "urn:primeiro");
    EXPECT_TRUE(e->HasNamespace);
    EXPECT_EQ(e->WSDLEncoding, "utf-8");
    EXPECT_EQ(e->ExternalName, "");
    // UnitName comes from the port type record, not from any argument of RegisterInterface.
    EXPECT_EQ(e->UnitName, "UnidadeA");
    EXPECT_EQ(reg.Interfaces().size(), 1u);
}

// Per-port calls for a port type that was never registered are dropped silently. No entry is
// created as a side effect, and lookups report the operation as unregistered.
TEST(InvokableRegistry, CallsForAnUnregisteredPortTypeAreIgnored) {
    TInvokableClassRegistry reg;
    reg.RegisterDefaultSOAPAction(portUnregistered, "urn:x#%operationName%");
    reg.RegisterInvokeOptions(portUnregistered, ioDocument);
    reg.RegisterMethodInfo(portUnregistered, "Op", "", "", 5);
    reg.RegisterParamInfo(portUnregistered, "Op", "p", "", "", 4);
    EXPECT_FALSE(reg.Find(portUnregistered));
    EXPECT_TRUE(reg.Interfaces().empty());
    EXPECT_FALSE(reg.GetMethodInfo(portUnregistered, "Op").Registered);
}

// A fresh entry has no default action and no document option, so ActionFor gives an empty string.
// Once a pattern is set, ActionFor substitutes the operation name for %operationName%.
TEST(InvokableRegistry, ActionAndOptions) {
    TInvokableClassRegistry reg;
    reg.RegisterInterface(portA, "urn:a", "utf-8");
    auto before = reg.Find(portA);
    EXPECT_FALSE(before->HasDefaultSOAPAction);
    EXPECT_FALSE(before->HasOption(ioDocument)); // rpc style by default
    EXPECT_EQ(before->ActionFor("Busca"), "");

    reg.RegisterDefaultSOAPAction(portA, "urn:a/IServico/%operationName%");
    reg.RegisterInvokeOptions(portA, ioDocument);
    auto e = reg.Find(portA);
    EXPECT_TRUE(e->HasDefaultSOAPAction);
    EXPECT_TRUE(e->HasOption(ioDocument));
    EXPECT_EQ(e->ActionFor("Busca"), "urn:a/IServico/Busca");

    // HasDefaultSOAPAction stays true after an empty pattern. So "registered but empty" stays
    // distinct from "never registered", even though ActionFor returns empty in both cases.
    reg.RegisterDefaultSOAPAction(portA, ""); // an empty pattern means an empty action
    e = reg.Find(portA);
    EXPECT_TRUE(e->HasDefaultSOAPAction);
    EXPECT_EQ(e->ActionFor("Busca"), "");
}

// Operation and parameter names match without regard to case, and the first spelling registered is
// kept. Method registrations replace the return text and bits, while parameter registrations OR in
// their bits and replace the option text.
TEST(InvokableRegistry, OperationsAndParametersIgnoreCaseReplaceTextsAndAddBits) {
    TInvokableClassRegistry reg;
    reg.RegisterInterface(portA, "urn:a", "utf-8");
    // A parameter registered before its operation adds the operation.
    reg.RegisterParamInfo(portA, "BuscaSMP", "busca", "", "[Namespace=\"urn:m\"]", 4);
    // The operation already exists from the parameter call above, so these two calls replace its
    // text and bits in turn. The result is 5, not 1 | 5, and the spelling BuscaSMP stays.
    reg.RegisterMethodInfo(portA, "buscasmp", "", "[ReturnName=\"Antigo\"]", 1);
    reg.RegisterMethodInfo(portA, "BUSCASMP", "", "[ReturnName=\"BuscaSMPResult\"]", 5);
    // The same parameter in another case: bits become 4 | 1 = 5, and the text carrying urn:m is
    // replaced by one carrying urn:n and the item name.
    reg.RegisterParamInfo(portA, "BuscaSMP", "BUSCA", "", "[Namespace=\"urn:n\", ArrayItemName=\"Item\"]", 1);

    auto e = reg.Find(portA);
    ASSERT_EQ(e->Methods.size(), 1u);
    const TMethodEntry& m = e->Methods[0];
    EXPECT_EQ(m.Name, "BuscaSMP");
    EXPECT_EQ(m.ReturnName(), "BuscaSMPResult");
    EXPECT_EQ(m.Bits, 5u); // replaced
    ASSERT_EQ(m.Params.size(), 1u);
    EXPECT_EQ(m.Params[0].Name, "busca");
    EXPECT_EQ(m.Params[0].Bits, 5u); // 4 | 1
    EXPECT_EQ(m.Params[0].Namespace(), "urn:n");
    EXPECT_EQ(m.Params[0].ArrayItemName(), "Item");

    // Lookup ignores case in both the operation name and the parameter name.
    TParamEntry p = reg.GetParamInfo(portA, "bUsCaSmP", "Busca");
    EXPECT_TRUE(p.Registered);
    EXPECT_EQ(p.Bits, 5u);
}

// Names never registered give a default entry rather than a failure. Registered is false, the wire
// name falls back to the requested name, the texts are empty and the bits are zero.
TEST(InvokableRegistry, UnregisteredOperationsAndParametersTakeTheirDefaults) {
    TInvokableClassRegistry reg;
    reg.RegisterInterface(portA, "urn:a", "utf-8");
    reg.RegisterMethodInfo(portA, "Registrada", "", "", 5);

    TMethodEntry m = reg.GetMethodInfo(portA, "NaoRegistrada");
    EXPECT_FALSE(m.Registered);
    EXPECT_EQ(m.WireName(), "NaoRegistrada");
    EXPECT_EQ(m.ReturnNameText, "");
    EXPECT_EQ(m.Bits, 0u);

    // The operation exists but the parameter does not, which still yields the default entry.
    TParamEntry p = reg.GetParamInfo(portA, "Registrada", "token");
    EXPECT_FALSE(p.Registered);
    EXPECT_EQ(p.WireName(), "token");
    EXPECT_EQ(p.NamespaceText, "");
    EXPECT_EQ(p.Bits, 0u);

    // A non-empty external name becomes the wire name in place of the declared name.
    reg.RegisterMethodInfo(portA, "Renomeada", "NomeNoFio", "", 0);
    EXPECT_EQ(reg.GetMethodInfo(portA, "Renomeada").WireName(), "NomeNoFio");
}

// Two units may register one contract. FindByIID returns the first registered, FindByName without
// a unit returns the last, and FindByName with a unit matches that unit's port type, ignoring case
// in the name.
TEST(InvokableRegistry, TwoUnitsRegisteringOneContract) {
    TInvokableClassRegistry reg;
    reg.RegisterInterface(portA, "urn:a", "utf-8");
    reg.RegisterInterface(portB, "urn:a", "utf-8");
    reg.RegisterInterface(portA, "urn:outro", "utf-8"); // the same type again: ignored
    EXPECT_EQ(reg.Interfaces().size(), 2u);
    EXPECT_EQ(reg.FindByIID(kIID)->UnitName, "UnidadeA");        // first
    EXPECT_EQ(reg.FindByName("IServico")->UnitName, "UnidadeB"); // last
    EXPECT_EQ(reg.FindByName("iservico", "UnidadeA")->Port, &portA);
    EXPECT_EQ(reg.FindByName("IServico", "UnidadeB")->Port, &portB);
    EXPECT_FALSE(reg.FindByName("IServico", "UnidadeC"));
    EXPECT_FALSE(reg.FindByIID(TGUID{}));
    // Port types without an identifier of their own share the null one: it finds none of them.
    const TPortTypeInfo anonymous{"ISemIdentificador", "UnidadeA", TGUID{}};
    reg.RegisterInterface(anonymous, "urn:b", "utf-8");
    // Find looks up by port type, so the anonymous entry is reachable this way even though
    // FindByIID cannot reach it.
    EXPECT_TRUE(reg.Find(anonymous));
    EXPECT_FALSE(reg.FindByIID(TGUID{}));
}

// An entry's key is the type plus its registered name, where an empty name stands for the class
// name. A repeated key is dropped whatever its namespace or XML name, and Find returns the type's
// first entry.
TEST(RemotableTypeRegistry, EntriesAreKeyedByTypeAndRegisteredName) {
    TRemotableTypeRegistry reg;
    reg.RegisterXSClass(derived, "urn:r", "Derivado2", "Derivado");
    reg.RegisterXSClass(derived, "urn:outro", "Derivado2", "Outro"); // same key: ignored
    reg.RegisterXSClass(derived, "urn:r", "", "Terceiro");           // empty name = the class name: ignored
    reg.RegisterXSClass(derived, "urn:r", "Apelido", "");            // another name: a second entry
    reg.RegisterXSInfo(enumInfo, "urn:e", "Situacao2", "Situacao");

    // Three entries result: derived under its own name, derived under Apelido, and the
    // enumeration.
    auto entries = reg.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].Name, "Apelido");
    // With an empty XML name argument, XMLName falls back to the registered name.
    EXPECT_EQ(entries[1].XMLName(), "Apelido");
    auto e = reg.Find(derived); // the first entry of the type
    EXPECT_EQ(e->Namespace, "urn:r");
    EXPECT_EQ(e->XMLName(), "Derivado");
    // A class registered without further options is not scalar and uses multi-ref mode ocDefault.
    EXPECT_FALSE(e->IsScalar);
    EXPECT_EQ(e->MultiRef, ocDefault);
    EXPECT_EQ(reg.Find(enumInfo)->XMLName(), "Situacao");
    // FindByXMLName maps a namespace and XML name back to the address of the registered type
    // record.
    EXPECT_EQ(reg.FindByXMLName("urn:e", "Situacao"), &enumInfo);
    EXPECT_FALSE(reg.Find(unregisteredClass));
}

// Three types share one namespace and XML name. The reverse lookup returns the first registered,
// so registration order decides which class a wire element maps to.
TEST(RemotableTypeRegistry, LookupByNamespaceAndXMLNameYieldsTheFirstEntry) {
    TRemotableTypeRegistry reg;
    reg.RegisterXSClass(derived, "urn:r", "Derivado2", "Derivado"); // holder first
    reg.RegisterXSClass(element, "urn:r", "Derivado", "");          // then its element class
    reg.RegisterXSClass(otherUnitHolder, "urn:r", "Derivado3", "Derivado");
    EXPECT_EQ(reg.FindByXMLName("urn:r", "Derivado"), &derived);
    EXPECT_EQ(reg.FindByXMLName("urn:x", "Derivado"), nullptr);
    EXPECT_EQ(reg.FindByXMLName("urn:r", "derivado"), nullptr); // XML names keep their case
    EXPECT_EQ(reg.Find(otherUnitHolder)->XMLName(), "Derivado");
}

// Member wire names and item names are stored per registered class. Lookup starts at the given
// class and walks the parent chain upward, stopping at the first class that names the member.
// Names given before their class is registered, or for an unregistered class, are dropped.
TEST(RemotableTypeRegistry, ExternalMemberNamesFallBackThroughParentClasses) {
    TRemotableTypeRegistry reg;
    reg.RegisterExternalPropName(base, "Cedo", ArrayItemNameText("X")); // class not registered yet: ignored
    reg.RegisterXSClass(base, "urn:r", "Base2", "Base");
    reg.RegisterExternalPropName(base, "Mensagens", ArrayItemNameText("Mensagem"));
    reg.RegisterExternalPropName(base, "Itens", ArrayItemNameText("ItemBase"));
    reg.RegisterXSClass(derived, "urn:r", "Derivado2", "Derivado");
    reg.RegisterExternalPropName(derived, "Itens", ArrayItemNameText("ItemDerivado"));
    reg.RegisterExternalPropName(derived, "Apelidado", "NomeNoFio");
    reg.RegisterExternalPropName(unregisteredClass, "Itens", ArrayItemNameText("Z")); // ignored
    reg.RegisterXSClass(element, "urn:r", "Derivado", "");

    EXPECT_EQ(reg.GetArrayItemName(base, "Cedo"), "");
    // Neither element nor derived names Mensagens, so the walk reaches base.
    EXPECT_EQ(reg.GetArrayItemName(element, "Mensagens"), "Mensagem"); // two levels up
    // Both derived and base name Itens. derived is nearer to element, and the member name matches
    // without regard to case.
    EXPECT_EQ(reg.GetArrayItemName(element, "itens"), "ItemDerivado"); // the nearest wins
    EXPECT_EQ(reg.GetArrayItemName(base, "Itens"), "ItemBase");
    EXPECT_EQ(reg.GetExternalPropName(element, "Apelidado"), "NomeNoFio");
    // A value in bracketed option form is an item-name text. GetExternalPropName therefore falls
    // back to the member name, while GetExternalPropText returns the raw text.
    EXPECT_EQ(reg.GetExternalPropName(element, "Mensagens"), "Mensagens"); // an item text is no wire name
    EXPECT_EQ(reg.GetExternalPropText(element, "Mensagens"), "[ArrayItemName=\"Mensagem\"]");
    EXPECT_EQ(reg.GetArrayItemName(unregisteredClass, "Itens"), "");
    EXPECT_TRUE(reg.Find(unregisteredClass) == std::nullopt);
}

// Six threads each register 200 distinct classes twice and add one member name per class. The
// counts afterwards require that no registration is lost and no duplicate is added while the
// threads race.
TEST(RemotableTypeRegistry, ConcurrentRegistrationsAreAllKept) {
    TRemotableTypeRegistry reg;
    constexpr int kThreads = 6, kPerThread = 200;
    // Deques keep element addresses stable as they grow, so each record's name pointer into names,
    // and the registry's pointers to the records in types, stay valid.
    std::deque<std::string> names;
    std::deque<TTypeInfo> types;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        names.push_back("T" + std::to_string(i));
        types.push_back(ClassInfo(names.back().c_str()));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const TTypeInfo& ti = types[t * kPerThread + i];
                reg.RegisterXSClass(ti, "urn:c", ti.Name, "");
                reg.RegisterXSClass(ti, "urn:c", ti.Name, ""); // duplicates stay ignored under contention
                reg.RegisterExternalPropName(ti, "Itens", ArrayItemNameText(ti.Name));
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(reg.Entries().size(), static_cast<size_t>(kThreads * kPerThread));
    for (const auto& ti : types) {
        ASSERT_EQ(reg.FindByXMLName("urn:c", ti.Name), &ti);
        // Exactly one member name per class means each thread's single RegisterExternalPropName
        // per type landed once.
        ASSERT_EQ(reg.Find(ti)->PropNames.size(), 1u);
    }
}

// Parsing accepts the form with or without braces and in either letter case, and formatting writes
// the braced upper-case form. Rejected inputs: empty text, one digit short, a non-hex digit, and
// the form without dashes.
TEST(GUID, ParsesAndFormats) {
    TGUID g;
    ASSERT_TRUE(TryParseGUID("{5C1E2A10-0F3B-4C7D-9A61-2B8E4D0C7F11}", g));
    EXPECT_EQ(g.D1, 0x5C1E2A10u);
    EXPECT_EQ(g.D4[7], 0x11);
    EXPECT_EQ(GUIDToString(g), "{5C1E2A10-0F3B-4C7D-9A61-2B8E4D0C7F11}");
    EXPECT_TRUE(TryParseGUID("5c1e2a10-0f3b-4c7d-9a61-2b8e4d0c7f11", g));
    for (const char* bad : {"", "{5C1E2A10-0F3B-4C7D-9A61-2B8E4D0C7F1}",
                            "{5C1E2A10-0F3B-4C7D-9A61-2B8E4D0C7F1G}", "5C1E2A100F3B4C7D9A612B8E4D0C7F11"})
        EXPECT_FALSE(TryParseGUID(bad, g)) << bad;
}
