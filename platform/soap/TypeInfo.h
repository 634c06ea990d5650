#pragma once
// Run-time descriptions of the SOAP contracts: one TTypeInfo per class, enumeration, array or scalar
// type of a contract unit, one TMemberInfo per member of a class, one TPortTypeInfo per port type.
// They are constant data produced with the contracts; their addresses are the types' identities in
// the registries, so the same wire type declared by two units has two identities.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace soap {

class TRemotable;

enum class TTypeKind : uint8_t { Class, Enumeration, Array, Scalar };

// What a member (or an array item, or a scalar type) holds.
enum class TMemberKind : uint8_t {
    String,       // xs:string, held as UTF-8 text
    Integer,      // xs:int
    Int64,        // xs:long
    Short,        // xs:short
    UnsignedByte, // xs:unsignedByte
    Double,       // xs:double
    Boolean,      // xs:boolean
    Enumeration,  // one-byte ordinal, sent as the value's name
    DateTime,     // owned TXSDateTime
    Decimal,      // owned TXSDecimal
    Object,       // owned nested message (holder class)
    ObjectArray,  // array of owned messages
    ValueArray,   // array of values (strings, integers, enumerations, variants)
    AnyType,      // variant value
    Bytes,        // xs:base64Binary
    XmlDocument,  // shared reference to an XML document
    Scalar,       // a registered scalar type (StreamBody)
};

// The XML Schema name of a built-in kind ("string", "int", ...); "" for kinds named by their type.
const char* BuiltinXMLName(TMemberKind kind);

// Option bits of members, parameters and results.
enum TXMLOptionBits : uint32_t {
    xoOptional = 1,
    xoUnbounded = 2,
    xoNillable = 4,
    xoUnqualified = 8,
    xoAttribute = 16,
    xoText = 32,
    xoAny = 64,
    xoRef = 128,
    xoQualified = 256,
};

struct TTypeInfo;

// The stored-test of a member: the _Specified flag of an optional member (a pointer to it), or none
// for a mandatory member, which is always stored. Called as Stored(object); compares with nullptr.
struct TStoredTest {
    bool TRemotable::*Flag = nullptr;
    bool operator()(const TRemotable& object) const;
    explicit operator bool() const { return Flag != nullptr; }
    friend bool operator==(const TStoredTest& t, std::nullptr_t) { return t.Flag == nullptr; }
};

struct TMemberInfo {
    const char* Name; // member and XML element name
    TMemberKind Kind;
    uint32_t Bits;         // option bits; bit 1 = optional (has a _Specified flag)
    const TTypeInfo* Type; // enumeration, array, class or scalar type; nullptr for built-in kinds
    TStoredTest Stored;    // nullptr for a mandatory member

    bool Optional() const { return (Bits & xoOptional) != 0; }
};

struct TTypeInfo {
    const char* Name;     // class or type name within its unit
    const char* UnitName; // the contract unit that declares it
    TTypeKind Kind;
    const TTypeInfo* Parent = nullptr;                 // classes: the parent class (nullptr: TRemotable)
    std::span<const TMemberInfo> Members = {};         // classes: own members, in wire order
    std::span<const char* const> EnumValues = {};      // enumerations: value names by ordinal
    TMemberKind ItemKind = TMemberKind::String;        // arrays: the item kind; scalars: the held kind
    const TTypeInfo* ItemType = nullptr;               // arrays: item type when not built-in
    std::unique_ptr<TRemotable> (*Create)() = nullptr; // classes: a new, empty object

    bool InheritsFrom(const TTypeInfo& other) const;
};

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0, D3 = 0;
    uint8_t D4[8] = {};
    bool operator==(const TGUID&) const = default;
    bool IsNull() const { return *this == TGUID{}; }
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); false when malformed.
bool TryParseGUID(const std::string& text, TGUID& out);
std::string GUIDToString(const TGUID& g);

// A port type (invokable interface) of a contract unit.
struct TPortTypeInfo {
    const char* Name;
    const char* UnitName;
    TGUID IID;
};

} // namespace soap
