/*
 * Implements the option-text helpers and both registries. The invocation registry keeps its port
 * types in a vector and finds them by the address of their TPortTypeInfo; their operations and
 * parameters are found by case-blind name and created on first registration. The type registry
 * keeps a vector of entries and three indexes over it: keys_ turns away repeated (type, name)
 * pairs, while firstByType_ and firstByXML_ hold the index of the first entry per type and per
 * (namespace, XML name). Public calls take lock_ for their whole run. The private helpers Entry
 * and PropText expect the caller to hold it already, and std::mutex cannot be taken twice by one
 * thread.
 */
#include "platform/soap/Registry.h"

#include <algorithm>
#include <cctype>

namespace soap {

namespace {
// Compares byte by byte through std::tolower in the current C locale; the unsigned char parameters
// keep negative chars defined, and the size test comes first so equal only walks equal lengths.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}
} // namespace

// ---- option texts --------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> ParseOptionText(const std::string& text) {
    // Example: `  [A="x"; b = "y"]` gives (A, x) and (b, y). Any malformation returns an empty
    // list and drops pairs already read, so "[]" and garbage look alike to callers. Values cannot
    // hold a double quote, and text after the closing bracket is ignored.
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0, n = text.size();
    auto skip = [&] {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    skip();
    // Only blanks may come before the opening bracket.
    if (i >= n || text[i] != '[') return {};
    ++i;
    for (;;) {
        skip();
        if (i < n && text[i] == ']') return out;
        size_t start = i;
        // A key is letters, digits and underscores; an empty key makes the whole text malformed.
        while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        if (i == start) return {};
        std::string key = text.substr(start, i - start);
        skip();
        if (i >= n || text[i] != '=') return {};
        ++i;
        skip();
        if (i >= n || text[i] != '"') return {};
        // The value runs to the next double quote, with no escapes.
        size_t close = text.find('"', i + 1);
        if (close == std::string::npos) return {};
        out.emplace_back(key, text.substr(i + 1, close - i - 1));
        i = close + 1;
        skip();
        // Comma and semicolon both separate pairs; a separator followed by ']' is accepted,
        // because the loop head checks for ']' first.
        if (i < n && (text[i] == ',' || text[i] == ';')) {
            ++i;
            continue;
        }
        if (i < n && text[i] == ']') return out;
        return {};
    }
}

// Returns the first pair whose key matches case-blind, so OptionValue("[Namespace=\"urn:a\"]",
// "namespace") gives "urn:a"; an absent key and an empty value both give "".
std::string OptionValue(const std::string& text, const std::string& key) {
    for (const auto& [k, v] : ParseOptionText(text))
        if (SameName(k, key)) return v;
    return "";
}

std::string ReturnNameText(const std::string& name) {
    return "[ReturnName=\"" + name + "\"]";
}

// Example: ("urn:a", "item") gives [Namespace="urn:a", ArrayItemName="item"]; ("", "") gives "".
std::string NamespaceText(const std::string& uri, const std::string& arrayItemName) {
    if (uri.empty()) return arrayItemName.empty() ? "" : ArrayItemNameText(arrayItemName);
    std::string out = "[Namespace=\"" + uri + "\"";
    if (!arrayItemName.empty()) out += ", ArrayItemName=\"" + arrayItemName + "\"";
    return out + "]";
}

std::string ArrayItemNameText(const std::string& item) {
    return "[ArrayItemName=\"" + item + "\"]";
}

// ---- invocation registry -------------------------------------------------------------------------

std::string TInterfaceEntry::ActionFor(const std::string& operation) const {
    if (!HasDefaultSOAPAction) return "";
    std::string out = SOAPAction;
    const std::string mark = "%operationName%";
    // The search resumes after the inserted text, so an operation name that itself contains the
    // mark is not expanded again. Example: "urn:x#%operationName%" with "Get" gives "urn:x#Get".
    for (size_t p = out.find(mark); p != std::string::npos; p = out.find(mark, p + operation.size()))
        out.replace(p, mark.size(), operation);
    return out;
}

// Linear search by pointer identity; the caller holds lock_. The returned pointer is into entries_
// and lasts only until the next push_back.
TInterfaceEntry* TInvokableClassRegistry::Entry(const TPortTypeInfo& port) {
    for (auto& e : entries_)
        if (e.Port == &port) return &e;
    return nullptr;
}
const TInterfaceEntry* TInvokableClassRegistry::Entry(const TPortTypeInfo& port) const {
    // Shares the non-const search; it writes nothing, so casting away const is harmless.
    return const_cast<TInvokableClassRegistry*>(this)->Entry(port);
}

void TInvokableClassRegistry::RegisterInterface(const TPortTypeInfo& port, const std::string& ns,
                                                const std::string& wsdlEncoding,
                                                const std::string& documentation,
                                                const std::string& externalName) {
    std::lock_guard guard(lock_);
    // The first registration of a port wins; a later call with another namespace or encoding
    // changes nothing.
    if (Entry(port)) return;
    TInterfaceEntry e;
    e.Port = &port;
    e.Name = port.Name;
    e.UnitName = port.UnitName;
    e.IID = port.IID;
    e.Namespace = ns;
    e.HasNamespace = !ns.empty();
    e.WSDLEncoding = wsdlEncoding;
    e.Documentation = documentation;
    e.ExternalName = externalName;
    entries_.push_back(std::move(e));
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const TPortTypeInfo& port,
                                                        const std::string& action) {
    std::lock_guard guard(lock_);
    // An unregistered port is skipped; a second call replaces the action.
    if (auto* e = Entry(port)) {
        e->SOAPAction = action;
        e->HasDefaultSOAPAction = true;
    }
}

void TInvokableClassRegistry::RegisterInvokeOptions(const TPortTypeInfo& port, TIntfInvokeOption option) {
    std::lock_guard guard(lock_);
    // Options only accumulate: ioDocument then ioLiteral gives 2 | 4 = 6, and ioDefault sets bit
    // 0.
    if (auto* e = Entry(port)) e->Options |= 1u << option;
}

namespace {
// Finds the operation case-blind or appends it with defaults. The reference is used at once, since
// the next push_back into Methods can move it; the caller holds lock_.
TMethodEntry& MethodOf(TInterfaceEntry& e, const std::string& method) {
    for (auto& m : e.Methods)
        if (SameName(m.Name, method)) return m;
    TMethodEntry m;
    m.Name = method;
    e.Methods.push_back(std::move(m));
    return e.Methods.back();
}
} // namespace

void TInvokableClassRegistry::RegisterMethodInfo(const TPortTypeInfo& port, const std::string& method,
                                                 const std::string& externalName,
                                                 const std::string& returnNameText, uint32_t bits) {
    std::lock_guard guard(lock_);
    auto* e = Entry(port);
    if (!e) return;
    // A RegisterParamInfo that comes first leaves a stub with Registered false. This call then
    // fills in its texts and bits, keeping its Params.
    TMethodEntry& m = MethodOf(*e, method);
    m.ExternalName = externalName;
    m.ReturnNameText = returnNameText;
    m.Bits = bits;
    m.Registered = true;
}

void TInvokableClassRegistry::RegisterParamInfo(const TPortTypeInfo& port, const std::string& method,
                                                const std::string& param, const std::string& externalParam,
                                                const std::string& namespaceText, uint32_t bits) {
    std::lock_guard guard(lock_);
    auto* e = Entry(port);
    if (!e) return;
    TMethodEntry& m = MethodOf(*e, method);
    TParamEntry* p = nullptr;
    for (auto& x : m.Params)
        if (SameName(x.Name, param)) p = &x;
    if (!p) {
        TParamEntry fresh;
        fresh.Name = param;
        m.Params.push_back(std::move(fresh));
        p = &m.Params.back();
    }
    // The texts are replaced but the bits are OR-ed, so xoOptional (1) and then xoNillable (4)
    // leaves 5.
    p->ExternalName = externalParam;
    p->NamespaceText = namespaceText;
    p->Bits |= bits;
    p->Registered = true;
}

std::optional<TInterfaceEntry> TInvokableClassRegistry::Find(const TPortTypeInfo& port) const {
    std::lock_guard guard(lock_);
    if (const auto* e = Entry(port)) return *e;
    return std::nullopt;
}

std::optional<TInterfaceEntry> TInvokableClassRegistry::FindByIID(const TGUID& iid) const {
    std::lock_guard guard(lock_);
    if (iid.IsNull()) return std::nullopt; // the null identifier names no port type
    for (const auto& e : entries_)
        if (e.IID == iid) return e;
    return std::nullopt;
}

std::optional<TInterfaceEntry> TInvokableClassRegistry::FindByName(const std::string& name) const {
    std::lock_guard guard(lock_);
    // Walks backwards so the latest registration wins, unlike FindByIID and the two-argument
    // FindByName, which return the first.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (SameName(it->Name, name)) return *it;
    return std::nullopt;
}

std::optional<TInterfaceEntry> TInvokableClassRegistry::FindByName(const std::string& name,
                                                                   const std::string& unit) const {
    std::lock_guard guard(lock_);
    for (const auto& e : entries_)
        if (SameName(e.Name, name) && SameName(e.UnitName, unit)) return e;
    return std::nullopt;
}

TMethodEntry TInvokableClassRegistry::GetMethodInfo(const TPortTypeInfo& port,
                                                    const std::string& method) const {
    std::lock_guard guard(lock_);
    if (const auto* e = Entry(port))
        for (const auto& m : e->Methods)
            if (SameName(m.Name, method)) return m;
    // An unknown port or operation yields defaults with Registered false rather than an empty
    // result.
    TMethodEntry m;
    m.Name = method;
    return m;
}

TParamEntry TInvokableClassRegistry::GetParamInfo(const TPortTypeInfo& port, const std::string& method,
                                                  const std::string& param) const {
    std::lock_guard guard(lock_);
    if (const auto* e = Entry(port))
        for (const auto& m : e->Methods)
            if (SameName(m.Name, method))
                for (const auto& p : m.Params)
                    if (SameName(p.Name, param)) return p;
    TParamEntry p;
    p.Name = param;
    return p;
}

std::vector<TInterfaceEntry> TInvokableClassRegistry::Interfaces() const {
    std::lock_guard guard(lock_);
    // Returns a copy taken under the lock, so callers can iterate without holding it.
    return entries_;
}

// ---- remotable type registry ---------------------------------------------------------------------

void TRemotableTypeRegistry::Add(const TTypeInfo& type, const std::string& ns, const std::string& name,
                                 const std::string& externalName, bool isScalar, TObjMultiOptions multiRef) {
    std::lock_guard guard(lock_);
    // An empty name falls back to the type's own name, so the pair stored in keys_ is never (type,
    // "").
    std::string regName = name.empty() ? std::string(type.Name) : name;
    // The same type under a different name gets a second entry. firstByType_ and firstByXML_ use
    // emplace, which never overwrites, so lookups still reach the first entry.
    if (!keys_.emplace(&type, regName).second) return;
    TRemotableEntry e;
    e.Type = &type;
    e.Namespace = ns;
    e.Name = regName;
    e.ExternalName = externalName;
    e.IsScalar = isScalar;
    e.MultiRef = multiRef;
    // The index is taken before push_back, so it is the new entry's position.
    size_t index = entries_.size();
    firstByType_.emplace(&type, index);
    firstByXML_.emplace(std::make_pair(ns, e.XMLName()), index);
    entries_.push_back(std::move(e));
}

void TRemotableTypeRegistry::RegisterXSClass(const TTypeInfo& cls, const std::string& ns,
                                             const std::string& name, const std::string& externalName,
                                             bool isScalar, TObjMultiOptions multiRef) {
    Add(cls, ns, name, externalName, isScalar, multiRef);
}

void TRemotableTypeRegistry::RegisterXSInfo(const TTypeInfo& type, const std::string& ns,
                                            const std::string& name, const std::string& externalName) {
    Add(type, ns, name, externalName, false, ocDefault);
}

void TRemotableTypeRegistry::RegisterExternalPropName(const TTypeInfo& cls, const std::string& member,
                                                      const std::string& externalText) {
    std::lock_guard guard(lock_);
    auto it = firstByType_.find(&cls);
    // Only the class's first entry receives member texts; an unregistered class is skipped.
    if (it == firstByType_.end()) return;
    auto& names = entries_[it->second].PropNames;
    for (const auto& [name, text] : names)
        if (SameName(name, member)) return; // the first text of a member stays
    names.emplace_back(member, externalText);
}

const TRemotableEntry* TRemotableTypeRegistry::Entry(const TTypeInfo& type) const {
    auto it = firstByType_.find(&type);
    return it == firstByType_.end() ? nullptr : &entries_[it->second];
}

std::optional<TRemotableEntry> TRemotableTypeRegistry::Find(const TTypeInfo& type) const {
    std::lock_guard guard(lock_);
    if (const auto* e = Entry(type)) return *e;
    return std::nullopt;
}

const TTypeInfo* TRemotableTypeRegistry::FindByXMLName(const std::string& ns,
                                                       const std::string& xmlName) const {
    std::lock_guard guard(lock_);
    auto it = firstByXML_.find(std::make_pair(ns, xmlName));
    return it == firstByXML_.end() ? nullptr : entries_[it->second].Type;
}

std::string TRemotableTypeRegistry::PropText(const TTypeInfo& cls, const std::string& member) const {
    // Walks from the class up through Parent until nullptr, so a class's own text shadows its
    // parents'. An unregistered class in the chain is passed over, but its parents are still
    // searched.
    for (const TTypeInfo* t = &cls; t; t = t->Parent)
        if (const auto* e = Entry(*t))
            for (const auto& [name, text] : e->PropNames)
                if (SameName(name, member)) return text;
    return "";
}

std::string TRemotableTypeRegistry::GetExternalPropText(const TTypeInfo& cls,
                                                        const std::string& member) const {
    std::lock_guard guard(lock_);
    return PropText(cls, member);
}

std::string TRemotableTypeRegistry::GetExternalPropName(const TTypeInfo& cls,
                                                        const std::string& member) const {
    std::lock_guard guard(lock_);
    std::string text = PropText(cls, member);
    // A text starting with '[' is an option text, not a name: "[ArrayItemName=\"x\"]" yields the
    // member's own name, while "Code" yields "Code".
    return text.empty() || text.front() == '[' ? member : text;
}

std::string TRemotableTypeRegistry::GetArrayItemName(const TTypeInfo& cls, const std::string& member) const {
    std::lock_guard guard(lock_);
    return OptionValue(PropText(cls, member), "ArrayItemName");
}

std::vector<TRemotableEntry> TRemotableTypeRegistry::Entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

TInvokableClassRegistry& InvRegistry() {
    // A function-local static is built on first use, with thread-safe initialisation, so contracts
    // that register during static initialisation do not depend on the order in which units
    // initialise.
    static TInvokableClassRegistry registry;
    return registry;
}

TRemotableTypeRegistry& RemTypeRegistry() {
    static TRemotableTypeRegistry registry;
    return registry;
}

} // namespace soap
