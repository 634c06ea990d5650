// Shared checks of the freight platform's document contracts: what loading a contract unit leaves in the
// SOAP registries, counted per namespace path the way the platform's contracts are described.
#pragma once

#include "platform/soap/Namespaces.h"
#include "platform/soap/Registry.h"
#include "platform/soap/Remotable.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace doccontract {

inline std::string DataContractRoot() {
    return soap::ResolveRoot({"ZP_FREIGHT_DATACONTRACT_ROOT", "http://schemas.datacontract.org/2004/07/"});
}
inline std::string SerializationRoot() {
    return soap::ResolveRoot({"ZP_FREIGHT_SERIALIZATION_ROOT", "http://schemas.microsoft.com/"});
}
// "arrays" and "message" name the two serialization namespaces; any other text is a path under the
// data-contract root.
inline std::string Ns(const std::string& path) {
    if (path == "arrays") return SerializationRoot() + "2003/10/Serialization/Arrays";
    if (path == "message") return SerializationRoot() + "Message";
    return DataContractRoot() + path;
}
// The inverse of Ns for the namespaces a contract registers in.
inline std::string PathOf(const std::string& ns) {
    if (ns == Ns("arrays")) return "arrays";
    if (ns == Ns("message")) return "message";
    const auto root = DataContractRoot();
    return ns.rfind(root, 0) == 0 ? ns.substr(root.size()) : "<" + ns + ">";
}

inline std::vector<soap::TRemotableEntry> UnitEntries(const char* unit) {
    std::vector<soap::TRemotableEntry> out;
    for (const auto& e : soap::RemTypeRegistry().Entries())
        if (std::strcmp(e.Type->UnitName, unit) == 0) out.push_back(e);
    return out;
}

inline bool IsHolder(const soap::TRemotableEntry& e) {
    return e.Type->Kind == soap::TTypeKind::Class && !e.Type->Parent;
}
inline bool IsElement(const soap::TRemotableEntry& e) {
    return e.Type->Kind == soap::TTypeKind::Class && e.Type->Parent;
}

// What one namespace path holds: "3 classes, 1 array; 2 parameters" style counts.
struct PathCount {
    size_t classes = 0, enumerations = 0, arrays = 0, scalars = 0, parameters = 0, results = 0;
    bool operator==(const PathCount&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const PathCount& c) {
    return os << c.classes << " classes, " << c.enumerations << " enumerations, " << c.arrays << " arrays, "
              << c.scalars << " scalars; " << c.parameters << " parameters, " << c.results << " results";
}

inline std::map<std::string, PathCount> CountByPath(const std::vector<soap::TRemotableEntry>& entries,
                                                    const soap::TInterfaceEntry& intf) {
    std::map<std::string, PathCount> out;
    for (const auto& e : entries) {
        auto& c = out[PathOf(e.Namespace)];
        switch (e.Type->Kind) {
        case soap::TTypeKind::Class:
            if (!e.Type->Parent) ++c.classes;
            break;
        case soap::TTypeKind::Enumeration: ++c.enumerations; break;
        case soap::TTypeKind::Array: ++c.arrays; break;
        case soap::TTypeKind::Scalar: ++c.scalars; break;
        }
    }
    for (const auto& m : intf.Methods)
        for (size_t i = 0; i < m.Params.size(); ++i) {
            const auto ns = m.Params[i].Namespace();
            if (ns.empty()) continue;
            auto& c = out[PathOf(ns)];
            ++(i + 1 == m.Params.size() ? c.results : c.parameters);
        }
    return out;
}

// The XML names a unit registers in each namespace path, in registration order, by kind ("classes" for
// holders, "enumerations", "arrays"), blank-separated; the two serialization namespaces are left out.
inline std::map<std::pair<std::string, std::string>, std::string> OrderByPath(
    const std::vector<soap::TRemotableEntry>& entries) {
    std::map<std::pair<std::string, std::string>, std::string> out;
    for (const auto& e : entries) {
        const auto path = PathOf(e.Namespace);
        if (path == "arrays" || path == "message" || IsElement(e)) continue;
        const char* kind = e.Type->Kind == soap::TTypeKind::Class         ? "classes"
                           : e.Type->Kind == soap::TTypeKind::Enumeration ? "enumerations"
                                                                          : "arrays";
        auto& names = out[{path, kind}];
        names += (names.empty() ? "" : " ") + e.XMLName();
    }
    return out;
}

// Registration totals of a unit: the registry calls its initialization makes.
struct Totals {
    size_t methods = 0, params = 0, holders = 0, elements = 0, others = 0, itemNames = 0;
    size_t all() const { return 3 + methods + params + holders + elements + others + itemNames; }
};
inline Totals CountRegistrations(const std::vector<soap::TRemotableEntry>& entries,
                                 const soap::TInterfaceEntry& intf) {
    Totals t;
    t.methods = intf.Methods.size();
    for (const auto& m : intf.Methods) t.params += m.Params.size();
    for (const auto& e : entries) {
        if (IsHolder(e)) {
            ++t.holders;
            t.itemNames += e.PropNames.size();
        } else if (IsElement(e)) {
            ++t.elements;
        } else {
            ++t.others;
        }
    }
    return t;
}

// Records the class of every object as its destruction finishes.
class DestroyLog {
public:
    DestroyLog() {
        soap::SetDestroyObserver([this](const soap::TRemotable& o) { names.push_back(o.ClassName()); });
    }
    ~DestroyLog() { soap::SetDestroyObserver({}); }
    std::vector<std::string> names;
};

// The wire name of an array's items: the item type's XML name, or the XML Schema name of a built-in.
inline std::string ItemXMLName(const soap::TTypeInfo& array) {
    if (!array.ItemType) return soap::BuiltinXMLName(array.ItemKind);
    auto e = soap::RemTypeRegistry().Find(*array.ItemType);
    return e ? e->XMLName() : std::string("<unregistered>");
}

} // namespace doccontract
