/*
 * Maps built-in member kinds to XML Schema type names and converts GUIDs between text and TGUID.
 */
#include "platform/soap/TypeInfo.h"

#include <cstdio>

namespace soap {

const char* BuiltinXMLName(TMemberKind kind) {
    switch (kind) {
    case TMemberKind::String:
        return "string";
    case TMemberKind::Integer:
        return "int";
    case TMemberKind::Int64:
        return "long";
    case TMemberKind::Short:
        return "short";
    case TMemberKind::UnsignedByte:
        return "unsignedByte";
    case TMemberKind::Double:
        return "double";
    case TMemberKind::Boolean:
        return "boolean";
    case TMemberKind::DateTime:
        return "dateTime";
    case TMemberKind::Decimal:
        return "decimal";
    case TMemberKind::AnyType:
        return "anyType";
    case TMemberKind::Bytes:
        return "base64Binary";
    // Enumerations, objects, arrays, XML documents and scalars give "", because their own type
    // supplies the name.
    default:
        return "";
    }
}

namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool TryParseGUID(const std::string& text, TGUID& out) {
    std::string t = text;
    // Braces are stripped only when both are present around a 38-character text.
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    // The four dashes must sit at 8, 13, 18 and 23; the hex digits are checked pair by pair below.
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
    std::string hex;
    for (char c : t)
        if (c != '-') hex += c;
    if (hex.size() != 32) return false;
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        int hi = Hex(hex[2 * i]), lo = Hex(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        b[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    TGUID g;
    // The first four bytes fill D1 most significant first, so "01234567-…" gives D1 = 0x01234567;
    // D4 takes the last eight bytes as written.
    g.D1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    g.D2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
    g.D3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i)
        g.D4[i] = b[8 + i];
    out = g;
    return true;
}

std::string GUIDToString(const TGUID& g) {
    char buf[40];
    // Always writes upper-case hex inside braces: 38 characters plus the terminator fit the
    // 40-byte buffer.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3,
                  g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

} // namespace soap
