#pragma once
// The SOAP runtime's two registries.
//
// TInvokableClassRegistry (InvRegistry()) holds port types, their operations and parameters;
// TRemotableTypeRegistry (RemTypeRegistry()) holds classes, enumerations, arrays and scalar types
// with their namespaces and XML names. Contracts fill them once at load; the serializer reads them.
// Registrations are never withdrawn. Every call takes the registry's own lock for its duration;
// lookups return copies. No call reports an error: a duplicate is ignored, and a registration that
// refers to an unregistered port type or class is ignored.
//
// Identity: a port type is its TPortTypeInfo and a type its TTypeInfo, both of which belong to one
// contract unit, so two units may register the same contract side by side.
#include "platform/soap/TypeInfo.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace soap {

// ---- option texts: [Key="value", Key2="value2"] -------------------------------------------------
// The value of Key (compared without regard to case); "" when absent or the text is malformed.
std::string OptionValue(const std::string& text, const std::string& key);
std::vector<std::pair<std::string, std::string>> ParseOptionText(const std::string& text);
// [ReturnName="<name>"]
std::string ReturnNameText(const std::string& name);
// "" | [Namespace="<uri>"] | [Namespace="<uri>", ArrayItemName="<item>"] | [ArrayItemName="<item>"]
std::string NamespaceText(const std::string& uri, const std::string& arrayItemName = "");
// [ArrayItemName="<item>"]
std::string ArrayItemNameText(const std::string& item);

// ---- invocation registry -------------------------------------------------------------------------
enum TIntfInvokeOption : uint8_t { ioDefault = 0, ioDocument = 1, ioLiteral = 2 };
using TIntfInvokeOptions = uint32_t; // bit (1 << option)

struct TParamEntry {
    std::string Name;
    std::string ExternalName;  // as registered (may be empty)
    std::string NamespaceText; // [Namespace="...", ArrayItemName="..."] or ""
    uint32_t Bits = 0;
    bool Registered = false; // false: the defaults of an unregistered parameter

    std::string WireName() const { return ExternalName.empty() ? Name : ExternalName; }
    std::string Namespace() const { return OptionValue(NamespaceText, "Namespace"); }
    std::string ArrayItemName() const { return OptionValue(NamespaceText, "ArrayItemName"); }
};

struct TMethodEntry {
    std::string Name;
    std::string ExternalName;
    std::string ReturnNameText; // [ReturnName="..."] or ""
    uint32_t Bits = 0;
    bool Registered = false;
    std::vector<TParamEntry> Params; // registered parameters, in registration order

    std::string WireName() const { return ExternalName.empty() ? Name : ExternalName; }
    std::string ReturnName() const { return OptionValue(ReturnNameText, "ReturnName"); }
};

struct TInterfaceEntry {
    const TPortTypeInfo* Port = nullptr;
    std::string Name, UnitName;
    TGUID IID;
    std::string Namespace;
    bool HasNamespace = false; // a namespace was supplied
    std::string WSDLEncoding, Documentation, ExternalName;
    std::string SOAPAction;
    bool HasDefaultSOAPAction = false;
    TIntfInvokeOptions Options = 0;
    std::vector<TMethodEntry> Methods; // in registration order

    bool HasOption(TIntfInvokeOption o) const { return (Options & (1u << o)) != 0; }
    // The default action with "%operationName%" replaced by the operation's wire name; "" without one.
    std::string ActionFor(const std::string& operation) const;
};

class TInvokableClassRegistry {
public:
    void RegisterInterface(const TPortTypeInfo& port, const std::string& ns, const std::string& wsdlEncoding,
                           const std::string& documentation = "", const std::string& externalName = "");
    void RegisterDefaultSOAPAction(const TPortTypeInfo& port, const std::string& action);
    void RegisterInvokeOptions(const TPortTypeInfo& port, TIntfInvokeOption option);
    void RegisterMethodInfo(const TPortTypeInfo& port, const std::string& method,
                            const std::string& externalName, const std::string& returnNameText,
                            uint32_t bits);
    void RegisterParamInfo(const TPortTypeInfo& port, const std::string& method, const std::string& param,
                           const std::string& externalParam, const std::string& namespaceText, uint32_t bits);

    std::optional<TInterfaceEntry> Find(const TPortTypeInfo& port) const;
    // The first entry with the identifier; none for the null identifier, which port types without an
    // identifier of their own share.
    std::optional<TInterfaceEntry> FindByIID(const TGUID& iid) const;
    std::optional<TInterfaceEntry> FindByName(const std::string& name) const; // the last entry
    std::optional<TInterfaceEntry> FindByName(const std::string& name, const std::string& unit) const;
    // The operation as registered, or its defaults (own name, empty texts, no bits).
    TMethodEntry GetMethodInfo(const TPortTypeInfo& port, const std::string& method) const;
    TParamEntry GetParamInfo(const TPortTypeInfo& port, const std::string& method,
                             const std::string& param) const;
    std::vector<TInterfaceEntry> Interfaces() const; // in registration order

private:
    TInterfaceEntry* Entry(const TPortTypeInfo& port);
    const TInterfaceEntry* Entry(const TPortTypeInfo& port) const;
    mutable std::mutex lock_;
    std::vector<TInterfaceEntry> entries_;
};

// ---- remotable type registry ---------------------------------------------------------------------
enum TObjMultiOptions : uint8_t { ocDefault, ocMultiRef, ocNoMultiRef };

struct TRemotableEntry {
    const TTypeInfo* Type = nullptr;
    std::string Namespace;
    std::string Name;         // registered (internal) name; the type's name when registered empty
    std::string ExternalName; // may be empty
    bool IsScalar = false;
    TObjMultiOptions MultiRef = ocDefault;
    std::vector<std::pair<std::string, std::string>> PropNames; // (member, external text), in order

    std::string XMLName() const { return ExternalName.empty() ? Name : ExternalName; }
};

class TRemotableTypeRegistry {
public:
    void RegisterXSClass(const TTypeInfo& cls, const std::string& ns, const std::string& name = "",
                         const std::string& externalName = "", bool isScalar = false,
                         TObjMultiOptions multiRef = ocDefault);
    void RegisterXSInfo(const TTypeInfo& type, const std::string& ns, const std::string& name = "",
                        const std::string& externalName = "");
    // Appends (member, text) to the class's first entry; a member that already has a text keeps it.
    void RegisterExternalPropName(const TTypeInfo& cls, const std::string& member,
                                  const std::string& externalText);

    // The first entry registered for the type.
    std::optional<TRemotableEntry> Find(const TTypeInfo& type) const;
    // The type of the first entry with this namespace and XML name (nullptr when none).
    const TTypeInfo* FindByXMLName(const std::string& ns, const std::string& xmlName) const;
    // The external text of a member: the class's own pair, else its parent classes' (nearest first);
    // "" when none has one.
    std::string GetExternalPropText(const TTypeInfo& cls, const std::string& member) const;
    // The wire name of a member (the text when it is a plain name), else the member's name.
    std::string GetExternalPropName(const TTypeInfo& cls, const std::string& member) const;
    // The ArrayItemName of the member's text; "" when it has none.
    std::string GetArrayItemName(const TTypeInfo& cls, const std::string& member) const;
    std::vector<TRemotableEntry> Entries() const; // in registration order

private:
    void Add(const TTypeInfo& type, const std::string& ns, const std::string& name,
             const std::string& externalName, bool isScalar, TObjMultiOptions multiRef);
    const TRemotableEntry* Entry(const TTypeInfo& type) const;
    std::string PropText(const TTypeInfo& cls, const std::string& member) const;
    mutable std::mutex lock_;
    std::vector<TRemotableEntry> entries_;
    std::map<const TTypeInfo*, size_t> firstByType_;
    std::set<std::pair<const TTypeInfo*, std::string>> keys_;
    std::map<std::pair<std::string, std::string>, size_t> firstByXML_;
};

TInvokableClassRegistry& InvRegistry();
TRemotableTypeRegistry& RemTypeRegistry();

} // namespace soap
