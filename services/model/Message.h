#pragma once
// Helpers of the message model used by the classes that soapgen produces from the contract schemas:
// destruction of owned objects, enumeration names, namespace texts.
#include "platform/soap/Array.h"
#include "platform/soap/Namespaces.h"
#include "platform/soap/Registry.h"
#include "platform/soap/Remotable.h"

#include <memory>
#include <span>
#include <string>

namespace soap {

// Destroys the object a member refers to: takes the reference, clears the member, destroys it.
template <class T> void DestroyObject(T*& member) {
    T* object = member;
    member = nullptr;
    delete object;
}

// Destroys the messages of an array member from the first to the last: each slot is emptied before
// its element is destroyed (empty slots are skipped), then the member becomes an empty array. A caller
// that shares the storage sees the emptied slots.
template <class T> void DestroyItems(TArray<T*>& member) {
    for (size_t i = 0; i < member.Length(); ++i) {
        T* item = member[i];
        member[i] = nullptr;
        delete item;
    }
    member = TArray<T*>();
}

// Stores a new object into an owning member and hands the previous one back to the caller.
template <class T> std::unique_ptr<T> ReplaceObject(T*& member, std::unique_ptr<T> value) {
    T* old = member;
    member = value.release();
    return std::unique_ptr<T>(old == member ? nullptr : old);
}

// Stores a new array of messages and hands the previous one back (empty when both share storage).
template <class T> TArray<T*> ReplaceArray(TArray<T*>& member, TArray<T*> value) {
    TArray<T*> old = std::move(member);
    member = std::move(value);
    return old.SharesStorageWith(member) ? TArray<T*>() : old;
}

// Wire name of an enumeration value (the unit declares TypeInfoOf for each of its enumerations).
template <class E> std::string EnumToString(E value) {
    const TTypeInfo& info = TypeInfoOf(value);
    auto i = static_cast<size_t>(value);
    return i < info.EnumValues.size() ? info.EnumValues[i] : std::string();
}
// The value of a wire name, compared exactly as declared; false when the name is not a value.
template <class E> bool TryStringToEnum(const std::string& name, E& out) {
    const TTypeInfo& info = TypeInfoOf(E{});
    for (size_t i = 0; i < info.EnumValues.size(); ++i)
        if (name == info.EnumValues[i]) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

// ---- registration tables of a contract unit -----------------------------------------------------
// A unit's registrations are rows run in order by RegisterRows; each row is one registry call
// (an Interface row is RegisterInterface, then its default SOAP action and document option).
struct TNamespaceDecl {
    const TNamespaceRoot* Root;
    const char* Path; // appended to the root's value
};

enum class TRegKind : uint8_t { Interface, Method, Param, Class, Info, PropName };

struct TRegRow {
    TRegKind Kind;
    const TPortTypeInfo* Port; // Interface, Method, Param
    const TTypeInfo* Type;     // Class, Info, PropName
    int Ns;                    // index into the unit's namespaces; -1: none
    const char* A; // Interface: encoding; Method, Param: operation; Class, Info: name; PropName: member
    const char* B; // Interface: action pattern or nullptr; Method: return name or nullptr;
                   // Param: parameter; Class, Info: external name; PropName: item name
    const char* C; // Param: array item name ("" for none)
    uint32_t Bits; // Interface: 1 = document style; Method, Param: option bits
};

void RegisterRows(std::span<const TNamespaceDecl> namespaces, std::span<const TRegRow> rows);

// Default SOAP actions are declared with "{ns}" standing for the port type's namespace.
inline std::string ExpandNamespace(std::string pattern, const std::string& ns) {
    const std::string mark = "{ns}";
    for (size_t p = pattern.find(mark); p != std::string::npos; p = pattern.find(mark, p + ns.size()))
        pattern.replace(p, mark.size(), ns);
    return pattern;
}

} // namespace soap
