#include "boleto/cbCobranca.h"

#include "platform/pixpack/PixSchemas.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace boleto {

TConsultaImediata::TConsultaImediata()
    : CobCompleta(new pixpack::TPIXCobCompleta, pixpack::LiberarCobCompleta) {}

namespace {

[[noreturn]] void Falhar(const char* mensagem, const std::string& codigo) {
    throw rtl::Exception(rtl::Format(mensagem, {codigo}));
}

// The platform's conversion error for the character of Texto at byte i (the whole UTF-8 sequence).
[[noreturn]] void ErroConversao(const std::string& Texto, std::size_t i) {
    while (i > 0 && (static_cast<unsigned char>(Texto[i]) & 0xC0) == 0x80)
        --i;
    std::size_t fim = i + 1;
    while (fim < Texto.size() && (static_cast<unsigned char>(Texto[fim]) & 0xC0) == 0x80)
        ++fim;
    throw rtl::EConvertError("'" + Texto.substr(i, fim - i) + "' is not a valid integer value");
}

// The digit value of the character at byte i of Texto, as the platform's text-to-integer conversion of
// that one character.
int ValorDigito(const std::string& Texto, std::size_t i) {
    const char c = Texto[i];
    if (c >= '0' && c <= '9') return c - '0';
    ErroConversao(Texto, i);
}

// Code points of a UTF-8 text; a byte that starts no valid sequence gives U+FFFD.
std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Canonical compositions of a Latin letter and one combining mark (U+0300 to U+036F): letter, mark,
// composed letter, ordered by letter and mark.
constexpr char16_t kComposicoes[] = {
    0x0041, 0x0300, 0x00C0, 0x0041, 0x0301, 0x00C1, 0x0041, 0x0302, 0x00C2, 0x0041, 0x0303, 0x00C3, 0x0041,
    0x0304, 0x0100, 0x0041, 0x0306, 0x0102, 0x0041, 0x0307, 0x0226, 0x0041, 0x0308, 0x00C4, 0x0041, 0x0309,
    0x1EA2, 0x0041, 0x030A, 0x00C5, 0x0041, 0x030C, 0x01CD, 0x0041, 0x030F, 0x0200, 0x0041, 0x0311, 0x0202,
    0x0041, 0x0323, 0x1EA0, 0x0041, 0x0325, 0x1E00, 0x0041, 0x0328, 0x0104, 0x0042, 0x0307, 0x1E02, 0x0042,
    0x0323, 0x1E04, 0x0042, 0x0331, 0x1E06, 0x0043, 0x0301, 0x0106, 0x0043, 0x0302, 0x0108, 0x0043, 0x0307,
    0x010A, 0x0043, 0x030C, 0x010C, 0x0043, 0x0327, 0x00C7, 0x0044, 0x0307, 0x1E0A, 0x0044, 0x030C, 0x010E,
    0x0044, 0x0323, 0x1E0C, 0x0044, 0x0327, 0x1E10, 0x0044, 0x032D, 0x1E12, 0x0044, 0x0331, 0x1E0E, 0x0045,
    0x0300, 0x00C8, 0x0045, 0x0301, 0x00C9, 0x0045, 0x0302, 0x00CA, 0x0045, 0x0303, 0x1EBC, 0x0045, 0x0304,
    0x0112, 0x0045, 0x0306, 0x0114, 0x0045, 0x0307, 0x0116, 0x0045, 0x0308, 0x00CB, 0x0045, 0x0309, 0x1EBA,
    0x0045, 0x030C, 0x011A, 0x0045, 0x030F, 0x0204, 0x0045, 0x0311, 0x0206, 0x0045, 0x0323, 0x1EB8, 0x0045,
    0x0327, 0x0228, 0x0045, 0x0328, 0x0118, 0x0045, 0x032D, 0x1E18, 0x0045, 0x0330, 0x1E1A, 0x0046, 0x0307,
    0x1E1E, 0x0047, 0x0301, 0x01F4, 0x0047, 0x0302, 0x011C, 0x0047, 0x0304, 0x1E20, 0x0047, 0x0306, 0x011E,
    0x0047, 0x0307, 0x0120, 0x0047, 0x030C, 0x01E6, 0x0047, 0x0327, 0x0122, 0x0048, 0x0302, 0x0124, 0x0048,
    0x0307, 0x1E22, 0x0048, 0x0308, 0x1E26, 0x0048, 0x030C, 0x021E, 0x0048, 0x0323, 0x1E24, 0x0048, 0x0327,
    0x1E28, 0x0048, 0x032E, 0x1E2A, 0x0049, 0x0300, 0x00CC, 0x0049, 0x0301, 0x00CD, 0x0049, 0x0302, 0x00CE,
    0x0049, 0x0303, 0x0128, 0x0049, 0x0304, 0x012A, 0x0049, 0x0306, 0x012C, 0x0049, 0x0307, 0x0130, 0x0049,
    0x0308, 0x00CF, 0x0049, 0x0309, 0x1EC8, 0x0049, 0x030C, 0x01CF, 0x0049, 0x030F, 0x0208, 0x0049, 0x0311,
    0x020A, 0x0049, 0x0323, 0x1ECA, 0x0049, 0x0328, 0x012E, 0x0049, 0x0330, 0x1E2C, 0x004A, 0x0302, 0x0134,
    0x004B, 0x0301, 0x1E30, 0x004B, 0x030C, 0x01E8, 0x004B, 0x0323, 0x1E32, 0x004B, 0x0327, 0x0136, 0x004B,
    0x0331, 0x1E34, 0x004C, 0x0301, 0x0139, 0x004C, 0x030C, 0x013D, 0x004C, 0x0323, 0x1E36, 0x004C, 0x0327,
    0x013B, 0x004C, 0x032D, 0x1E3C, 0x004C, 0x0331, 0x1E3A, 0x004D, 0x0301, 0x1E3E, 0x004D, 0x0307, 0x1E40,
    0x004D, 0x0323, 0x1E42, 0x004E, 0x0300, 0x01F8, 0x004E, 0x0301, 0x0143, 0x004E, 0x0303, 0x00D1, 0x004E,
    0x0307, 0x1E44, 0x004E, 0x030C, 0x0147, 0x004E, 0x0323, 0x1E46, 0x004E, 0x0327, 0x0145, 0x004E, 0x032D,
    0x1E4A, 0x004E, 0x0331, 0x1E48, 0x004F, 0x0300, 0x00D2, 0x004F, 0x0301, 0x00D3, 0x004F, 0x0302, 0x00D4,
    0x004F, 0x0303, 0x00D5, 0x004F, 0x0304, 0x014C, 0x004F, 0x0306, 0x014E, 0x004F, 0x0307, 0x022E, 0x004F,
    0x0308, 0x00D6, 0x004F, 0x0309, 0x1ECE, 0x004F, 0x030B, 0x0150, 0x004F, 0x030C, 0x01D1, 0x004F, 0x030F,
    0x020C, 0x004F, 0x0311, 0x020E, 0x004F, 0x031B, 0x01A0, 0x004F, 0x0323, 0x1ECC, 0x004F, 0x0328, 0x01EA,
    0x0050, 0x0301, 0x1E54, 0x0050, 0x0307, 0x1E56, 0x0052, 0x0301, 0x0154, 0x0052, 0x0307, 0x1E58, 0x0052,
    0x030C, 0x0158, 0x0052, 0x030F, 0x0210, 0x0052, 0x0311, 0x0212, 0x0052, 0x0323, 0x1E5A, 0x0052, 0x0327,
    0x0156, 0x0052, 0x0331, 0x1E5E, 0x0053, 0x0301, 0x015A, 0x0053, 0x0302, 0x015C, 0x0053, 0x0307, 0x1E60,
    0x0053, 0x030C, 0x0160, 0x0053, 0x0323, 0x1E62, 0x0053, 0x0326, 0x0218, 0x0053, 0x0327, 0x015E, 0x0054,
    0x0307, 0x1E6A, 0x0054, 0x030C, 0x0164, 0x0054, 0x0323, 0x1E6C, 0x0054, 0x0326, 0x021A, 0x0054, 0x0327,
    0x0162, 0x0054, 0x032D, 0x1E70, 0x0054, 0x0331, 0x1E6E, 0x0055, 0x0300, 0x00D9, 0x0055, 0x0301, 0x00DA,
    0x0055, 0x0302, 0x00DB, 0x0055, 0x0303, 0x0168, 0x0055, 0x0304, 0x016A, 0x0055, 0x0306, 0x016C, 0x0055,
    0x0308, 0x00DC, 0x0055, 0x0309, 0x1EE6, 0x0055, 0x030A, 0x016E, 0x0055, 0x030B, 0x0170, 0x0055, 0x030C,
    0x01D3, 0x0055, 0x030F, 0x0214, 0x0055, 0x0311, 0x0216, 0x0055, 0x031B, 0x01AF, 0x0055, 0x0323, 0x1EE4,
    0x0055, 0x0324, 0x1E72, 0x0055, 0x0328, 0x0172, 0x0055, 0x032D, 0x1E76, 0x0055, 0x0330, 0x1E74, 0x0056,
    0x0303, 0x1E7C, 0x0056, 0x0323, 0x1E7E, 0x0057, 0x0300, 0x1E80, 0x0057, 0x0301, 0x1E82, 0x0057, 0x0302,
    0x0174, 0x0057, 0x0307, 0x1E86, 0x0057, 0x0308, 0x1E84, 0x0057, 0x0323, 0x1E88, 0x0058, 0x0307, 0x1E8A,
    0x0058, 0x0308, 0x1E8C, 0x0059, 0x0300, 0x1EF2, 0x0059, 0x0301, 0x00DD, 0x0059, 0x0302, 0x0176, 0x0059,
    0x0303, 0x1EF8, 0x0059, 0x0304, 0x0232, 0x0059, 0x0307, 0x1E8E, 0x0059, 0x0308, 0x0178, 0x0059, 0x0309,
    0x1EF6, 0x0059, 0x0323, 0x1EF4, 0x005A, 0x0301, 0x0179, 0x005A, 0x0302, 0x1E90, 0x005A, 0x0307, 0x017B,
    0x005A, 0x030C, 0x017D, 0x005A, 0x0323, 0x1E92, 0x005A, 0x0331, 0x1E94, 0x0061, 0x0300, 0x00E0, 0x0061,
    0x0301, 0x00E1, 0x0061, 0x0302, 0x00E2, 0x0061, 0x0303, 0x00E3, 0x0061, 0x0304, 0x0101, 0x0061, 0x0306,
    0x0103, 0x0061, 0x0307, 0x0227, 0x0061, 0x0308, 0x00E4, 0x0061, 0x0309, 0x1EA3, 0x0061, 0x030A, 0x00E5,
    0x0061, 0x030C, 0x01CE, 0x0061, 0x030F, 0x0201, 0x0061, 0x0311, 0x0203, 0x0061, 0x0323, 0x1EA1, 0x0061,
    0x0325, 0x1E01, 0x0061, 0x0328, 0x0105, 0x0062, 0x0307, 0x1E03, 0x0062, 0x0323, 0x1E05, 0x0062, 0x0331,
    0x1E07, 0x0063, 0x0301, 0x0107, 0x0063, 0x0302, 0x0109, 0x0063, 0x0307, 0x010B, 0x0063, 0x030C, 0x010D,
    0x0063, 0x0327, 0x00E7, 0x0064, 0x0307, 0x1E0B, 0x0064, 0x030C, 0x010F, 0x0064, 0x0323, 0x1E0D, 0x0064,
    0x0327, 0x1E11, 0x0064, 0x032D, 0x1E13, 0x0064, 0x0331, 0x1E0F, 0x0065, 0x0300, 0x00E8, 0x0065, 0x0301,
    0x00E9, 0x0065, 0x0302, 0x00EA, 0x0065, 0x0303, 0x1EBD, 0x0065, 0x0304, 0x0113, 0x0065, 0x0306, 0x0115,
    0x0065, 0x0307, 0x0117, 0x0065, 0x0308, 0x00EB, 0x0065, 0x0309, 0x1EBB, 0x0065, 0x030C, 0x011B, 0x0065,
    0x030F, 0x0205, 0x0065, 0x0311, 0x0207, 0x0065, 0x0323, 0x1EB9, 0x0065, 0x0327, 0x0229, 0x0065, 0x0328,
    0x0119, 0x0065, 0x032D, 0x1E19, 0x0065, 0x0330, 0x1E1B, 0x0066, 0x0307, 0x1E1F, 0x0067, 0x0301, 0x01F5,
    0x0067, 0x0302, 0x011D, 0x0067, 0x0304, 0x1E21, 0x0067, 0x0306, 0x011F, 0x0067, 0x0307, 0x0121, 0x0067,
    0x030C, 0x01E7, 0x0067, 0x0327, 0x0123, 0x0068, 0x0302, 0x0125, 0x0068, 0x0307, 0x1E23, 0x0068, 0x0308,
    0x1E27, 0x0068, 0x030C, 0x021F, 0x0068, 0x0323, 0x1E25, 0x0068, 0x0327, 0x1E29, 0x0068, 0x032E, 0x1E2B,
    0x0068, 0x0331, 0x1E96, 0x0069, 0x0300, 0x00EC, 0x0069, 0x0301, 0x00ED, 0x0069, 0x0302, 0x00EE, 0x0069,
    0x0303, 0x0129, 0x0069, 0x0304, 0x012B, 0x0069, 0x0306, 0x012D, 0x0069, 0x0308, 0x00EF, 0x0069, 0x0309,
    0x1EC9, 0x0069, 0x030C, 0x01D0, 0x0069, 0x030F, 0x0209, 0x0069, 0x0311, 0x020B, 0x0069, 0x0323, 0x1ECB,
    0x0069, 0x0328, 0x012F, 0x0069, 0x0330, 0x1E2D, 0x006A, 0x0302, 0x0135, 0x006A, 0x030C, 0x01F0, 0x006B,
    0x0301, 0x1E31, 0x006B, 0x030C, 0x01E9, 0x006B, 0x0323, 0x1E33, 0x006B, 0x0327, 0x0137, 0x006B, 0x0331,
    0x1E35, 0x006C, 0x0301, 0x013A, 0x006C, 0x030C, 0x013E, 0x006C, 0x0323, 0x1E37, 0x006C, 0x0327, 0x013C,
    0x006C, 0x032D, 0x1E3D, 0x006C, 0x0331, 0x1E3B, 0x006D, 0x0301, 0x1E3F, 0x006D, 0x0307, 0x1E41, 0x006D,
    0x0323, 0x1E43, 0x006E, 0x0300, 0x01F9, 0x006E, 0x0301, 0x0144, 0x006E, 0x0303, 0x00F1, 0x006E, 0x0307,
    0x1E45, 0x006E, 0x030C, 0x0148, 0x006E, 0x0323, 0x1E47, 0x006E, 0x0327, 0x0146, 0x006E, 0x032D, 0x1E4B,
    0x006E, 0x0331, 0x1E49, 0x006F, 0x0300, 0x00F2, 0x006F, 0x0301, 0x00F3, 0x006F, 0x0302, 0x00F4, 0x006F,
    0x0303, 0x00F5, 0x006F, 0x0304, 0x014D, 0x006F, 0x0306, 0x014F, 0x006F, 0x0307, 0x022F, 0x006F, 0x0308,
    0x00F6, 0x006F, 0x0309, 0x1ECF, 0x006F, 0x030B, 0x0151, 0x006F, 0x030C, 0x01D2, 0x006F, 0x030F, 0x020D,
    0x006F, 0x0311, 0x020F, 0x006F, 0x031B, 0x01A1, 0x006F, 0x0323, 0x1ECD, 0x006F, 0x0328, 0x01EB, 0x0070,
    0x0301, 0x1E55, 0x0070, 0x0307, 0x1E57, 0x0072, 0x0301, 0x0155, 0x0072, 0x0307, 0x1E59, 0x0072, 0x030C,
    0x0159, 0x0072, 0x030F, 0x0211, 0x0072, 0x0311, 0x0213, 0x0072, 0x0323, 0x1E5B, 0x0072, 0x0327, 0x0157,
    0x0072, 0x0331, 0x1E5F, 0x0073, 0x0301, 0x015B, 0x0073, 0x0302, 0x015D, 0x0073, 0x0307, 0x1E61, 0x0073,
    0x030C, 0x0161, 0x0073, 0x0323, 0x1E63, 0x0073, 0x0326, 0x0219, 0x0073, 0x0327, 0x015F, 0x0074, 0x0307,
    0x1E6B, 0x0074, 0x0308, 0x1E97, 0x0074, 0x030C, 0x0165, 0x0074, 0x0323, 0x1E6D, 0x0074, 0x0326, 0x021B,
    0x0074, 0x0327, 0x0163, 0x0074, 0x032D, 0x1E71, 0x0074, 0x0331, 0x1E6F, 0x0075, 0x0300, 0x00F9, 0x0075,
    0x0301, 0x00FA, 0x0075, 0x0302, 0x00FB, 0x0075, 0x0303, 0x0169, 0x0075, 0x0304, 0x016B, 0x0075, 0x0306,
    0x016D, 0x0075, 0x0308, 0x00FC, 0x0075, 0x0309, 0x1EE7, 0x0075, 0x030A, 0x016F, 0x0075, 0x030B, 0x0171,
    0x0075, 0x030C, 0x01D4, 0x0075, 0x030F, 0x0215, 0x0075, 0x0311, 0x0217, 0x0075, 0x031B, 0x01B0, 0x0075,
    0x0323, 0x1EE5, 0x0075, 0x0324, 0x1E73, 0x0075, 0x0328, 0x0173, 0x0075, 0x032D, 0x1E77, 0x0075, 0x0330,
    0x1E75, 0x0076, 0x0303, 0x1E7D, 0x0076, 0x0323, 0x1E7F, 0x0077, 0x0300, 0x1E81, 0x0077, 0x0301, 0x1E83,
    0x0077, 0x0302, 0x0175, 0x0077, 0x0307, 0x1E87, 0x0077, 0x0308, 0x1E85, 0x0077, 0x030A, 0x1E98, 0x0077,
    0x0323, 0x1E89, 0x0078, 0x0307, 0x1E8B, 0x0078, 0x0308, 0x1E8D, 0x0079, 0x0300, 0x1EF3, 0x0079, 0x0301,
    0x00FD, 0x0079, 0x0302, 0x0177, 0x0079, 0x0303, 0x1EF9, 0x0079, 0x0304, 0x0233, 0x0079, 0x0307, 0x1E8F,
    0x0079, 0x0308, 0x00FF, 0x0079, 0x0309, 0x1EF7, 0x0079, 0x030A, 0x1E99, 0x0079, 0x0323, 0x1EF5, 0x007A,
    0x0301, 0x017A, 0x007A, 0x0302, 0x1E91, 0x007A, 0x0307, 0x017C, 0x007A, 0x030C, 0x017E, 0x007A, 0x0323,
    0x1E93, 0x007A, 0x0331, 0x1E95, 0x00C2, 0x0300, 0x1EA6, 0x00C2, 0x0301, 0x1EA4, 0x00C2, 0x0303, 0x1EAA,
    0x00C2, 0x0309, 0x1EA8, 0x00C4, 0x0304, 0x01DE, 0x00C5, 0x0301, 0x01FA, 0x00C6, 0x0301, 0x01FC, 0x00C6,
    0x0304, 0x01E2, 0x00C7, 0x0301, 0x1E08, 0x00CA, 0x0300, 0x1EC0, 0x00CA, 0x0301, 0x1EBE, 0x00CA, 0x0303,
    0x1EC4, 0x00CA, 0x0309, 0x1EC2, 0x00CF, 0x0301, 0x1E2E, 0x00D4, 0x0300, 0x1ED2, 0x00D4, 0x0301, 0x1ED0,
    0x00D4, 0x0303, 0x1ED6, 0x00D4, 0x0309, 0x1ED4, 0x00D5, 0x0301, 0x1E4C, 0x00D5, 0x0304, 0x022C, 0x00D5,
    0x0308, 0x1E4E, 0x00D6, 0x0304, 0x022A, 0x00D8, 0x0301, 0x01FE, 0x00DC, 0x0300, 0x01DB, 0x00DC, 0x0301,
    0x01D7, 0x00DC, 0x0304, 0x01D5, 0x00DC, 0x030C, 0x01D9, 0x00E2, 0x0300, 0x1EA7, 0x00E2, 0x0301, 0x1EA5,
    0x00E2, 0x0303, 0x1EAB, 0x00E2, 0x0309, 0x1EA9, 0x00E4, 0x0304, 0x01DF, 0x00E5, 0x0301, 0x01FB, 0x00E6,
    0x0301, 0x01FD, 0x00E6, 0x0304, 0x01E3, 0x00E7, 0x0301, 0x1E09, 0x00EA, 0x0300, 0x1EC1, 0x00EA, 0x0301,
    0x1EBF, 0x00EA, 0x0303, 0x1EC5, 0x00EA, 0x0309, 0x1EC3, 0x00EF, 0x0301, 0x1E2F, 0x00F4, 0x0300, 0x1ED3,
    0x00F4, 0x0301, 0x1ED1, 0x00F4, 0x0303, 0x1ED7, 0x00F4, 0x0309, 0x1ED5, 0x00F5, 0x0301, 0x1E4D, 0x00F5,
    0x0304, 0x022D, 0x00F5, 0x0308, 0x1E4F, 0x00F6, 0x0304, 0x022B, 0x00F8, 0x0301, 0x01FF, 0x00FC, 0x0300,
    0x01DC, 0x00FC, 0x0301, 0x01D8, 0x00FC, 0x0304, 0x01D6, 0x00FC, 0x030C, 0x01DA, 0x0102, 0x0300, 0x1EB0,
    0x0102, 0x0301, 0x1EAE, 0x0102, 0x0303, 0x1EB4, 0x0102, 0x0309, 0x1EB2, 0x0103, 0x0300, 0x1EB1, 0x0103,
    0x0301, 0x1EAF, 0x0103, 0x0303, 0x1EB5, 0x0103, 0x0309, 0x1EB3, 0x0112, 0x0300, 0x1E14, 0x0112, 0x0301,
    0x1E16, 0x0113, 0x0300, 0x1E15, 0x0113, 0x0301, 0x1E17, 0x014C, 0x0300, 0x1E50, 0x014C, 0x0301, 0x1E52,
    0x014D, 0x0300, 0x1E51, 0x014D, 0x0301, 0x1E53, 0x015A, 0x0307, 0x1E64, 0x015B, 0x0307, 0x1E65, 0x0160,
    0x0307, 0x1E66, 0x0161, 0x0307, 0x1E67, 0x0168, 0x0301, 0x1E78, 0x0169, 0x0301, 0x1E79, 0x016A, 0x0308,
    0x1E7A, 0x016B, 0x0308, 0x1E7B, 0x017F, 0x0307, 0x1E9B, 0x01A0, 0x0300, 0x1EDC, 0x01A0, 0x0301, 0x1EDA,
    0x01A0, 0x0303, 0x1EE0, 0x01A0, 0x0309, 0x1EDE, 0x01A0, 0x0323, 0x1EE2, 0x01A1, 0x0300, 0x1EDD, 0x01A1,
    0x0301, 0x1EDB, 0x01A1, 0x0303, 0x1EE1, 0x01A1, 0x0309, 0x1EDF, 0x01A1, 0x0323, 0x1EE3, 0x01AF, 0x0300,
    0x1EEA, 0x01AF, 0x0301, 0x1EE8, 0x01AF, 0x0303, 0x1EEE, 0x01AF, 0x0309, 0x1EEC, 0x01AF, 0x0323, 0x1EF0,
    0x01B0, 0x0300, 0x1EEB, 0x01B0, 0x0301, 0x1EE9, 0x01B0, 0x0303, 0x1EEF, 0x01B0, 0x0309, 0x1EED, 0x01B0,
    0x0323, 0x1EF1, 0x01B7, 0x030C, 0x01EE, 0x01EA, 0x0304, 0x01EC, 0x01EB, 0x0304, 0x01ED, 0x0226, 0x0304,
    0x01E0, 0x0227, 0x0304, 0x01E1, 0x0228, 0x0306, 0x1E1C, 0x0229, 0x0306, 0x1E1D, 0x022E, 0x0304, 0x0230,
    0x022F, 0x0304, 0x0231, 0x0292, 0x030C, 0x01EF, 0x1E36, 0x0304, 0x1E38, 0x1E37, 0x0304, 0x1E39, 0x1E5A,
    0x0304, 0x1E5C, 0x1E5B, 0x0304, 0x1E5D, 0x1E62, 0x0307, 0x1E68, 0x1E63, 0x0307, 0x1E69, 0x1EA0, 0x0302,
    0x1EAC, 0x1EA0, 0x0306, 0x1EB6, 0x1EA1, 0x0302, 0x1EAD, 0x1EA1, 0x0306, 0x1EB7, 0x1EB8, 0x0302, 0x1EC6,
    0x1EB9, 0x0302, 0x1EC7, 0x1ECC, 0x0302, 0x1ED8, 0x1ECD, 0x0302, 0x1ED9,
};
constexpr std::size_t kNumComposicoes = sizeof kComposicoes / sizeof kComposicoes[0] / 3;

bool Marca(char32_t c) {
    return c >= 0x300 && c <= 0x36F;
}

// Canonical combining class of a mark of U+0300 to U+036F (230, above, unless listed).
int ClasseMarca(char32_t c) {
    struct Faixa {
        char16_t De, Ate;
        unsigned char Classe;
    };
    static constexpr Faixa faixas[] = {
        {0x315, 0x315, 232}, {0x316, 0x319, 220}, {0x31A, 0x31A, 232}, {0x31B, 0x31B, 216},
        {0x31C, 0x320, 220}, {0x321, 0x322, 202}, {0x323, 0x326, 220}, {0x327, 0x328, 202},
        {0x329, 0x333, 220}, {0x334, 0x338, 1},   {0x339, 0x33C, 220}, {0x345, 0x345, 240},
        {0x347, 0x349, 220}, {0x34D, 0x34E, 220}, {0x34F, 0x34F, 0},   {0x353, 0x356, 220},
        {0x358, 0x358, 232}, {0x359, 0x35A, 220}, {0x35C, 0x35C, 233}, {0x35D, 0x35E, 234},
        {0x35F, 0x35F, 233}, {0x360, 0x361, 234}, {0x362, 0x362, 233},
    };
    for (const Faixa& f : faixas)
        if (c >= f.De && c <= f.Ate) return f.Classe;
    return 230;
}

// The letter Letra and Marca compose to; 0 when they do not compose.
char32_t Composta(char32_t Letra, char32_t Marca) {
    std::size_t lo = 0, hi = kNumComposicoes;
    while (lo < hi) {
        const std::size_t m = (lo + hi) / 2;
        const char32_t a = kComposicoes[3 * m], b = kComposicoes[3 * m + 1];
        if (a < Letra || (a == Letra && b < Marca))
            lo = m + 1;
        else
            hi = m;
    }
    if (lo < kNumComposicoes && kComposicoes[3 * lo] == Letra && kComposicoes[3 * lo + 1] == Marca)
        return kComposicoes[3 * lo + 2];
    return 0;
}

// The code points in composed form: each character followed by combining marks takes, in their canonical
// order, every mark it composes with and that no mark left before it (of the same class or above) blocks;
// the marks it does not take stay after it.
std::vector<char32_t> Compor(std::vector<char32_t> cps) {
    std::vector<char32_t> out;
    out.reserve(cps.size());
    for (std::size_t i = 0; i < cps.size();) {
        char32_t base = cps[i++];
        std::size_t fim = i;
        while (fim < cps.size() && Marca(cps[fim]) && ClasseMarca(cps[fim]) != 0)
            ++fim;
        // Canonical order: by class, marks of one class as typed.
        std::stable_sort(cps.begin() + static_cast<std::ptrdiff_t>(i),
                         cps.begin() + static_cast<std::ptrdiff_t>(fim),
                         [](char32_t a, char32_t b) { return ClasseMarca(a) < ClasseMarca(b); });
        std::vector<char32_t> restantes;
        int bloqueio = -1; // class of the last mark left
        for (; i < fim; ++i) {
            const int classe = ClasseMarca(cps[i]);
            const char32_t c = classe > bloqueio ? Composta(base, cps[i]) : 0;
            if (c) {
                base = c;
            } else {
                restantes.push_back(cps[i]);
                bloqueio = classe;
            }
        }
        out.push_back(base);
        out.insert(out.end(), restantes.begin(), restantes.end());
    }
    return out;
}

bool Alfanumerico(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The field character set: blank, digits, ASCII letters and 31 signs (no question mark).
bool Permitido(char32_t c) {
    if (c > 0x7F) return false;
    const char ch = static_cast<char>(c);
    if (ch == ' ' || Alfanumerico(ch)) return true;
    static constexpr std::string_view sinais = "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
    return sinais.find(ch) != std::string_view::npos;
}

// Accented letters folded to their ASCII letter (capitals and small letters alike); 0 for any other.
char Dobrar(char32_t c) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20; // small Latin-1 letters to capitals
    if (c >= 0xC0 && c <= 0xC4) return 'A';
    if (c == 0xC7) return 'C';
    if (c >= 0xC8 && c <= 0xCB) return 'E';
    if (c >= 0xCC && c <= 0xCF) return 'I';
    if (c == 0xD1) return 'N';
    if (c >= 0xD2 && c <= 0xD6) return 'O';
    if (c >= 0xD9 && c <= 0xDC) return 'U';
    return 0;
}

std::string Dois(int v) {
    return rtl::IntToStr(v);
}

const rtl::TDateTime kBaseFator1997 = 35710; // 1997-10-07
const rtl::TDateTime kBaseFator2025 = 45710; // 2025-02-22 = 1997-10-07 + 10000 days
constexpr int64_t kCicloFator = 9000;        // factors 1000 to 9999

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Field formatting

std::string FormatarCampo(const std::string& Texto, int Tamanho, bool AlinharEsquerda, char Preenchimento) {
    const char fill = Alfanumerico(Preenchimento) ? Preenchimento : ' ';
    std::string limpo;
    std::vector<char32_t> cps = CodePoints(rtl::Trim(rtl::AnsiUpperCase(Texto)));
    if (std::any_of(cps.begin(), cps.end(), Marca)) cps = Compor(std::move(cps));
    for (char32_t c : cps) {
        if (Permitido(c)) {
            limpo += static_cast<char>(c);
        } else {
            const char d = Dobrar(c);
            limpo += d ? d : ' ';
        }
    }
    const auto largura = static_cast<std::size_t>(Tamanho < 0 ? 0 : Tamanho);
    const std::size_t n = limpo.size();
    const std::size_t f = largura > n ? largura - n : 0;
    std::string out;
    if (AlinharEsquerda)
        out = limpo.substr(0, largura) + std::string(f, fill);
    else
        out = std::string(f, fill) + (n >= largura ? limpo.substr(n - largura) : limpo);
    return rtl::UpperCase(out);
}

ECampoCodigoBarra::ECampoCodigoBarra(std::string campo, std::string valor, int tamanho)
    : rtl::Exception(rtl::Format("O campo %s (\"%s\") não cabe nas %s posições do código de barras",
                                 {campo, valor, std::to_string(tamanho)})),
      Campo(std::move(campo)), Valor(std::move(valor)), Tamanho(tamanho) {}

std::string CampoCodigoBarra(const std::string& Texto, int Tamanho, const std::string& Campo) {
    // Formatted at its own length (every character takes one position), the value shows what a cut drops.
    const int caracteres = static_cast<int>(CodePoints(Texto).size());
    if (caracteres > Tamanho) {
        const std::string inteiro = FormatarCampo(Texto, caracteres, false, '0');
        for (std::size_t i = 0; i + static_cast<std::size_t>(Tamanho) < inteiro.size(); ++i)
            if (inteiro[i] != '0') throw ECampoCodigoBarra(Campo, Texto, Tamanho);
    }
    return FormatarCampo(Texto, Tamanho, false, '0');
}

std::string FormatarComMascara(const std::string& Mascara, const std::string& Texto) {
    return rtl::FormatMaskText(Mascara, Texto);
}

bool NaMascara(std::string_view Texto, TMascaraDocumento Documento) {
    // "0" a digit, any other character itself.
    const auto conforme = [&](std::string_view mascara) {
        if (Texto.size() != mascara.size()) return false;
        for (std::size_t i = 0; i < mascara.size(); ++i) {
            const bool digito = Texto[i] >= '0' && Texto[i] <= '9';
            if (mascara[i] == '0' ? !digito : Texto[i] != mascara[i]) return false;
        }
        return true;
    };
    constexpr std::string_view cpf = "000.000.000-00", cnpj = "00.000.000/0000-00", cep = "00000-000";
    switch (Documento) {
    case TMascaraDocumento::CPF:
        return conforme(cpf);
    case TMascaraDocumento::CNPJ:
        return conforme(cnpj);
    case TMascaraDocumento::CPFouCNPJ:
        return conforme(cpf) || conforme(cnpj);
    case TMascaraDocumento::CEP:
        return conforme(cep);
    case TMascaraDocumento::Nenhuma:
        break;
    }
    return false;
}

std::string SemPontuacao(const std::string& Texto, TMascaraDocumento Documento) {
    const std::string t = rtl::Trim(Texto);
    if (!NaMascara(t, Documento)) return t;
    std::string r;
    for (char ch : t)
        if (ch >= '0' && ch <= '9') r += ch;
    return r;
}

std::string RemoverZerosEsquerda(const std::string& Texto) {
    for (std::size_t i = 0; i < Texto.size(); ++i) {
        const char c = Texto[i];
        if (c == '-' || (c >= '1' && c <= '9')) return Texto.substr(i);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// Check digits

std::string Modulo10(const std::string& Texto) {
    int soma = 0, peso = 2;
    for (std::size_t i = Texto.size(); i-- > 0;) {
        for (char d : rtl::IntToStr(ValorDigito(Texto, i) * peso))
            soma += d - '0';
        peso = peso == 2 ? 1 : 2;
    }
    const int r = 10 - soma % 10;
    return Dois(r == 10 ? 0 : r);
}

namespace {
int SomaPesosDaDireita(const std::string& Texto, int Base) {
    int soma = 0, peso = 2;
    for (std::size_t i = Texto.size(); i-- > 0;) {
        soma += ValorDigito(Texto, i) * peso;
        if (++peso > Base) peso = 2;
    }
    return soma;
}
} // namespace

std::string Modulo11(const std::string& Texto, int Base, bool Resto) {
    const int r = SomaPesosDaDireita(Texto, Base) % 11;
    if (Resto) return Dois(r);
    const int d = 11 - r;
    return Dois(d > 9 ? 0 : d);
}

std::string Modulo11Peso2a9(const std::string& Texto) {
    const int r = SomaPesosDaDireita(Texto, 9) % 11;
    return Dois(r < 2 ? 0 : 11 - r);
}

std::string Modulo11Bradesco(const std::string& Texto, int Base, bool Resto) {
    const int r = SomaPesosDaDireita(Texto, Base) % 11;
    if (Resto) return Dois(r);
    if (r == 0) return "1";
    if (r == 1) return "0";
    return Dois(11 - r);
}

std::string Modulo10Pesos(const std::string& Texto) {
    static constexpr std::string_view pesos = "019731973197319731973";
    int soma = 0;
    for (std::size_t i = 0; i < Texto.size(); ++i) {
        const int d = ValorDigito(Texto, i);
        if (i >= pesos.size()) ErroConversao(Texto, i); // no weight for this position
        soma += d * (pesos[i] - '0');
    }
    return Dois(soma % 10);
}

std::string DigitoNossoNumeroSicoob(const std::string& Agencia, const std::string& CodigoCliente,
                                    const std::string& NossoNumero) {
    if (NossoNumero == ".") return ".";
    const std::string s = FormatarCampo(Agencia, 4, false, '0') +
                          FormatarCampo(CodigoCliente, 10, false, '0') +
                          FormatarCampo(NossoNumero, 7, false, '0');
    static constexpr int pesos[4] = {3, 1, 9, 7};
    int soma = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        soma += ValorDigito(s, i) * pesos[i % 4];
    const int d = 11 - soma % 11;
    return Dois(d > 9 ? 0 : d);
}

int DigitoASBACE1(const std::string& Chave) {
    int soma = 0, peso = 2;
    for (std::size_t i = Chave.size(); i-- > 0;) {
        int p = ValorDigito(Chave, i) * peso;
        if (p > 9) p -= 9;
        soma += p;
        peso = peso == 2 ? 1 : 2;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

int DigitoASBACE2(const std::string& Chave, int& Digito1) {
    // Raising Digito1 changes the weighted sum by 2 (or 4 from 9 to 0) modulo 11, so a remainder of 1
    // never comes back on the second pass; the bound only guards against a broken invariant.
    for (int passo = 0; passo < 11; ++passo) {
        const int r = rtl::StrToInt(Modulo11(Chave + Dois(Digito1), 7, true));
        if (r != 1) return r == 0 ? 0 : 11 - r;
        Digito1 = Digito1 == 9 ? 0 : Digito1 + 1;
    }
    return 0;
}

std::string DuploDigitoASBACE(const std::string& Chave) {
    int d1 = DigitoASBACE1(Chave);
    const int d2 = DigitoASBACE2(Chave, d1);
    return Dois(d1) + Dois(d2);
}

// ---------------------------------------------------------------------------------------------------------
// Registry and dispatch

const TcbMetodo* TcbClasseBanco::MethodAddress(std::string_view Nome) const {
    for (const auto& m : Metodos())
        if (m.Nome == Nome) return &m.Metodo;
    return nullptr;
}

std::unique_ptr<TcbClasseBanco> CriarClasseBanco(const std::string& Codigo) {
    const rtl::TClassFactory* fabrica = rtl::GetClass("TcbBanco" + Codigo);
    if (!fabrica || !*fabrica) return nullptr;
    std::unique_ptr<rtl::TObject> obj = (*fabrica)();
    auto* banco = dynamic_cast<TcbClasseBanco*>(obj.get());
    if (!banco) return nullptr; // a class of that name that is no bank class
    obj.release();
    return std::unique_ptr<TcbClasseBanco>(banco);
}

namespace {

struct TLocalChamada {
    const char* Operacao;
    const char* ClasseAusente;
    const char* OperacaoAusente;
};

constexpr TLocalChamada kNomeBanco{"GetNomeBanco", "O banco %s não está disponível",
                                   "O nome do banco %s não está disponível"};
constexpr TLocalChamada kDigito{"CalcularDigitoNossoNumero",
                                "Os boletos para o banco %s não estão disponíveis",
                                "O cálculo do dígito do nosso número para o banco %s não está disponível"};
constexpr TLocalChamada kCampoLivre{
    "GetCampoLivreCodigoBarra", "Os boletos para o banco %s não estão disponíveis",
    "A geração de código de barras para títulos do banco %s não está disponível"};
constexpr TLocalChamada kRemessa{
    "GerarRemessa", "Processamento de arquivos remessa / retorno para o banco %s não está disponível",
    "A geração de arquivo remessa para o banco %s não está disponível"};
constexpr TLocalChamada kRetorno{
    "LerRetorno", "Processamento de arquivos remessa / retorno para o banco %s não está disponível",
    "O processamento de arquivo retorno do banco %s não está disponível"};

// Looks up class and operation; raises the call site's messages. The instance lives in `instancia`.
template <class F>
const F& Localizar(const TLocalChamada& local, const std::string& codigo, const std::string& codigoMensagem,
                   std::unique_ptr<TcbClasseBanco>& instancia) {
    const std::string& mostrado = codigoMensagem.empty() ? codigo : codigoMensagem;
    instancia = CriarClasseBanco(codigo);
    if (!instancia) Falhar(local.ClasseAusente, mostrado);
    const TcbMetodo* m = instancia->MethodAddress(local.Operacao);
    const F* f = m ? std::get_if<F>(m) : nullptr;
    if (!f || !*f) Falhar(local.OperacaoAusente, mostrado); // absent, or published with another signature
    return *f;
}

} // namespace

namespace despacho {

std::string GetNomeBanco(const std::string& Codigo) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoNome>(kNomeBanco, Codigo, {}, b);
    return f(*b);
}

std::string CalcularDigitoNossoNumero(const std::string& Codigo, const TcbTitulo& ATitulo,
                                      const std::string& CodigoMensagem) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoTitulo>(kDigito, Codigo, CodigoMensagem, b);
    return f(*b, ATitulo);
}

std::string GetCampoLivreCodigoBarra(const std::string& Codigo, const TcbTitulo& ATitulo,
                                     const std::string& CodigoMensagem) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoTitulo>(kCampoLivre, Codigo, CodigoMensagem, b);
    try {
        return f(*b, ATitulo);
    } catch (const ECampoCodigoBarra& e) {
        throw rtl::Exception(
            rtl::Format("O campo %s (\"%s\") não cabe nas %s posições do código de barras do banco %s - %s",
                        {e.Campo, e.Valor, std::to_string(e.Tamanho),
                         CodigoMensagem.empty() ? Codigo : CodigoMensagem, GetNomeBanco(Codigo)}));
    }
}

bool FormatarBoleto(const std::string& Codigo, const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                    std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                    std::string& AUsoBanco) {
    std::unique_ptr<TcbClasseBanco> b = CriarClasseBanco(Codigo);
    if (!b) return false;
    const TcbMetodo* m = b->MethodAddress("FormatarBoleto");
    const auto* f = m ? std::get_if<TcbMetodoFormatar>(m) : nullptr;
    if (!f || !*f) return false;
    (*f)(*b, ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
    return true;
}

bool GerarRemessa(const std::string& Codigo, TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoArquivo>(kRemessa, Codigo, {}, b);
    return f(*b, ACobranca, Remessa);
}

bool LerRetorno(const std::string& Codigo, TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoArquivo>(kRetorno, Codigo, {}, b);
    return f(*b, ACobranca, Retorno);
}

} // namespace despacho

void RecusarRemessa(const std::string& Codigo, const std::string& NomeBanco) {
    throw rtl::Exception(rtl::Format("Geração de arquivo remessa não está disponível para o banco %s - %s",
                                     {Codigo, NomeBanco}));
}

void RecusarRetorno(const std::string& Codigo, const std::string& NomeBanco, bool PalavraRemessa) {
    throw rtl::Exception(rtl::Format(
        PalavraRemessa ? "Processamento de arquivo remessa não está disponível para o banco %s - %s"
                       : "Processamento de arquivo retorno não está disponível para o banco %s - %s",
        {Codigo, NomeBanco}));
}

// ---------------------------------------------------------------------------------------------------------
// Domain classes

void TcbEndereco::Assign(const TcbEndereco& AEndereco) {
    Rua = AEndereco.Rua;
    Numero = AEndereco.Numero;
    Complemento = AEndereco.Complemento;
    Bairro = AEndereco.Bairro;
    Cidade = AEndereco.Cidade;
    Estado = AEndereco.Estado;
    CEP = AEndereco.CEP;
    EMail = AEndereco.EMail;
}

void TcbBanco::Assign(const TcbBanco& ABanco) {
    SetCodigo(ABanco.Codigo());
}

void TcbBanco::SetCodigo(const std::string& value) {
    // Three digits are their own formatting (every title read of a return file sets its bank's code).
    const bool digitos = value.size() == 3 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' &&
                         value[1] <= '9' && value[2] >= '0' && value[2] <= '9';
    const std::string c = digitos ? value : FormatarCampo(value, 3, false, '0');
    if (c == "000")
        codigo_.clear();
    else if (c != codigo_)
        codigo_ = c;
}

std::string TcbBanco::Digito() const {
    return codigo_.empty() ? std::string() : Modulo11(codigo_, 9, false);
}

std::string TcbBanco::Nome() const {
    return despacho::GetNomeBanco(FormatarCampo(codigo_, 3, false, '0'));
}

void TcbContaBancaria::Assign(const TcbContaBancaria& AContaBancaria) {
    Banco.Assign(AContaBancaria.Banco);
    CodigoAgencia = AContaBancaria.CodigoAgencia;
    DigitoAgencia = AContaBancaria.DigitoAgencia;
    PostoAgencia = AContaBancaria.PostoAgencia;
    NumeroConta = AContaBancaria.NumeroConta;
    DigitoConta = AContaBancaria.DigitoConta;
    NomeCliente = AContaBancaria.NomeCliente;
    TipoConta = AContaBancaria.TipoConta;
    UsoBanco = AContaBancaria.UsoBanco;
    TipoContrato = AContaBancaria.TipoContrato;
    NumeroContrato = AContaBancaria.NumeroContrato;
    DigitoContrato = AContaBancaria.DigitoContrato;
}

namespace {
// Assign of a part: when neither side was ever written both read as built, and none is made. The write
// keeps no reference: the part stays shareable.
template <class T> void AtribuirParte(TParte<T>& destino, const TParte<T>& origem) {
    if (destino.Feita() || origem.Feita()) destino.Escrita().Assign(*origem);
}
} // namespace

void TcbPessoa::Assign(const TcbPessoa& APessoa) {
    TipoInscricao = APessoa.TipoInscricao;
    NumeroCPFCGC = APessoa.NumeroCPFCGC;
    Nome = APessoa.Nome;
    EnderecoCedente = APessoa.EnderecoCedente;
    RazaoSocial = APessoa.RazaoSocial;
    AtribuirParte(Endereco, APessoa.Endereco);
    AtribuirParte(ContaBancaria, APessoa.ContaBancaria);
}

void TcbCedente::Assign(const TcbCedente& ACedente) {
    TcbPessoa::Assign(ACedente);
    CodigoConvenio = ACedente.CodigoConvenio;
    CodigoCedente = ACedente.CodigoCedente;
    DigitoCodigoCedente = ACedente.DigitoCodigoCedente;
    LinhaDigitavelRecibPagador = ACedente.LinhaDigitavelRecibPagador;
    Cedente7posicoes = ACedente.Cedente7posicoes;
}

TcbTitulo::TcbTitulo() = default;

void TcbTitulo::Assign(const TcbTitulo& ATitulo) {
    if (&ATitulo == this) return;
    OcorrenciaOriginal = ATitulo.OcorrenciaOriginal;
    TipoOcorrencia = ATitulo.TipoOcorrencia;
    MotivoRejeicaoComando = ATitulo.MotivoRejeicaoComando;
    AtribuirParte(Cedente, ATitulo.Cedente);
    Sacado.Assign(ATitulo.Sacado);
    AtribuirParte(SacadoAvalista, ATitulo.SacadoAvalista);
    LocalPagamento = ATitulo.LocalPagamento;
    SeuNumero = ATitulo.SeuNumero;
    NossoNumero = ATitulo.NossoNumero;
    NumeroDocumento = ATitulo.NumeroDocumento;
    Carteira = ATitulo.Carteira;
    AceiteDocumento = ATitulo.AceiteDocumento;
    ImprimeComprovanteEntrega = ATitulo.ImprimeComprovanteEntrega;
    ImprimeFichaRegistro = ATitulo.ImprimeFichaRegistro;
    EspecieDocumento = ATitulo.EspecieDocumento;
    DataProcessamento = ATitulo.DataProcessamento;
    DataDocumento = ATitulo.DataDocumento;
    DataVencimento = ATitulo.DataVencimento;
    DataOcorrencia = ATitulo.DataOcorrencia;
    DataCredito = ATitulo.DataCredito;
    DataAbatimento = ATitulo.DataAbatimento;
    DataDesconto = ATitulo.DataDesconto;
    DataMoraJuros = ATitulo.DataMoraJuros;
    DataProtesto = ATitulo.DataProtesto;
    DataBaixa = ATitulo.DataBaixa;
    ValorDocumento = ATitulo.ValorDocumento;
    ValorDespesaCobranca = ATitulo.ValorDespesaCobranca;
    ValorAbatimento = ATitulo.ValorAbatimento;
    ValorDesconto = ATitulo.ValorDesconto;
    ValorMoraJuros = ATitulo.ValorMoraJuros;
    ValorIOF = ATitulo.ValorIOF;
    ValorOutrasDespesas = ATitulo.ValorOutrasDespesas;
    ValorOutrosCreditos = ATitulo.ValorOutrosCreditos;
    Instrucoes.Assign(ATitulo.Instrucoes);
    EmissaoBoleto = ATitulo.EmissaoBoleto;
    DescontoAbatimento = ATitulo.DescontoAbatimento;
    ValorCobrado = ATitulo.ValorCobrado;
    Parcela = ATitulo.Parcela;
    TipoIdentificadorBoleto = ATitulo.TipoIdentificadorBoleto;
    CobrancaRegistrada = ATitulo.CobrancaRegistrada;
    GeraObsevacaoPadraoVariaveis = ATitulo.GeraObsevacaoPadraoVariaveis;
}

namespace {
// The code a title's bank operations are looked up by, and the code their messages and the bar code show
// (a bank-229 account is served as bank 237).
std::pair<std::string, std::string> CodigosDoTitulo(const TcbTitulo& t) {
    std::string classe = FormatarCampo(t.Cedente->ContaBancaria->Banco.Codigo(), 3, false, '0');
    std::string mostrado = t.Cedente->ContaBancaria->Banco.Codigo() == "229" ? std::string("237") : classe;
    return {classe, mostrado};
}
} // namespace

std::string TcbTitulo::CalcularDigitoNossoNumero() const {
    const auto [classe, mostrado] = CodigosDoTitulo(*this);
    return despacho::CalcularDigitoNossoNumero(classe, *this, mostrado);
}

std::string TcbTitulo::ModuloHsbc(const std::string& Valor1, const std::string& Valor2,
                                  const std::string& Valor3) const {
    // One conversion after the other: a text that is no number is reported first from the left.
    const double v1 = rtl::StrToFloat(Valor1);
    const double v2 = rtl::StrToFloat(Valor2);
    const double v3 = rtl::StrToFloat(Valor3);
    return rtl::FloatToStr(v1 + v2 + v3);
}

std::unique_ptr<TcbCobCodBar> TcbTitulo::CodigoBarra() {
    auto resultado = std::make_unique<TcbCobCodBar>();
    const auto [classe, codigo] = CodigosDoTitulo(*this);
    std::string fator;
    try {
        fator = FormatarCampo(CalcularFatorVencimento(DataVencimento), 4, false, '0');
    } catch (const EFatorVencimento& e) {
        throw EFatorVencimento(e.Data,
                               "(Documento: " + NumeroDocumento + " / Nosso Número: " + NossoNumero + ")");
    }

    // Amount in whole cents, half a cent away from zero.
    const int64_t raw = ValorDocumento.Raw;
    const int64_t centavos = raw / 100 + (raw % 100 >= 50 ? 1 : raw % 100 <= -50 ? -1 : 0);

    const std::string campoLivre = despacho::GetCampoLivreCodigoBarra(classe, *this, codigo);

    if (centavos < 0)
        throw rtl::Exception("O valor do documento não pode ser negativo no código de barras do boleto");
    if (centavos > 9999999999LL)
        throw rtl::Exception(
            "O valor do documento excede o limite do código de barras do boleto (R$ 99.999.999,99)");
    bool numerico = campoLivre.size() == 25;
    for (char c : campoLivre)
        numerico = numerico && c >= '0' && c <= '9';
    if (!numerico)
        throw rtl::Exception(rtl::Format(
            "O campo livre do código de barras do banco %s deve ter 25 dígitos numéricos (recebido \"%s\")",
            {codigo, campoLivre}));

    std::string valor = rtl::IntToStr(centavos);
    valor.insert(0, 10 - valor.size(), '0');
    const std::string s = codigo + "9" + fator + valor + campoLivre;

    if (std::as_const(Cedente)->ContaBancaria->Banco.Codigo() == "021") // a read: the payee stays shared
        ChaveASBACE = campoLivre;
    else
        ChaveASBACE.clear();

    // General check digit: 11 - r, and 1 for r = 0, 1 and 10 (the same for every bank).
    std::string d = Modulo11(s, 9, false);
    if (d == "0") d = "1";
    resultado->Codigo = s.substr(0, 4) + d + s.substr(4);
    return resultado;
}

// ---------------------------------------------------------------------------------------------------------
// Lists

namespace {
// Every slot of the list holds a title, so that Items never hands out a reference to nothing.
void ExigirTitulo(const TcbTitulo* t) {
    if (!t) throw rtl::EInvalidArgument("A lista de títulos não aceita um título nulo");
}
} // namespace

namespace {

// The cache lines of n bytes at p, asked for ahead of a read.
void AnteciparBytes(const void* p, std::size_t n) {
    const char* b = static_cast<const char*>(p);
    for (std::size_t d = 0; d < n; d += 64)
        __builtin_prefetch(b + d);
}

void AnteciparTexto(const std::string& s) {
    // A short text lies within its holder; a longer one in memory of its own.
    if (s.size() >= sizeof(std::string)) AnteciparBytes(s.data(), s.size());
}

} // namespace

void TcbTituloList::Antecipar(int Index) const {
    // How many titles ahead each level of a title's memory is asked for: the title, the parts it holds
    // (the payee, the payer's address) and their texts, the payee's account.
    constexpr int kTitulo = 8, kPartes = 4, kConta = 2;
    const auto titulo = [&](int d) -> const TcbTitulo* {
        const long long i = static_cast<long long>(Index) + d;
        return i >= 0 && i < static_cast<long long>(items_.size()) ? items_[static_cast<std::size_t>(i)].get()
                                                                   : nullptr;
    };
    if (const TcbTitulo* t = titulo(kTitulo)) AnteciparBytes(t, sizeof(TcbTitulo));
    if (const TcbTitulo* t = titulo(kPartes)) {
        if (t->Cedente.Feita()) AnteciparBytes(&*t->Cedente, sizeof(TcbCedente));
        if (t->Sacado.Endereco.Feita()) AnteciparBytes(&*t->Sacado.Endereco, sizeof(TcbEndereco));
        AnteciparTexto(t->Sacado.Nome);
        AnteciparTexto(t->SeuNumero);
        AnteciparTexto(t->NumeroDocumento);
    }
    if (const TcbTitulo* t = titulo(kConta)) {
        if (t->Cedente.Feita() && t->Cedente->ContaBancaria.Feita())
            AnteciparBytes(&*t->Cedente->ContaBancaria, sizeof(TcbContaBancaria));
        if (t->Sacado.Endereco.Feita()) {
            AnteciparTexto(t->Sacado.Endereco->Rua);
            AnteciparTexto(t->Sacado.Endereco->Bairro);
            AnteciparTexto(t->Sacado.Endereco->Cidade);
        }
    }
}

TcbTitulo& TcbTituloList::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    return *items_[static_cast<std::size_t>(Index)];
}

void TcbTituloList::SetItems(int Index, std::unique_ptr<TcbTitulo> ATitulo) {
    if (Index < 0 || Index >= Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    ExigirTitulo(ATitulo.get());
    auto& slot = items_[static_cast<std::size_t>(Index)];
    if (slot.get() == ATitulo.get()) {
        (void)ATitulo.release(); // the same title: already owned here
        return;
    }
    slot = std::move(ATitulo);
}

void TcbTituloList::CompartilharCedente(std::size_t i) {
    if (i == 0) return;
    // No one holds a reference into the title at i (Acrescentar); either title may have handed its payee
    // out all the same, and then keeps it to itself.
    auto& anterior = std::as_const(*items_[i - 1]).Cedente;
    auto& cedente = items_[i]->Cedente;
    if (!anterior.Entregue() && !cedente.Entregue() && !cedente.MesmaParte(anterior) && cedente == anterior)
        cedente.Compartilhar(anterior);
}

int TcbTituloList::Add(const TcbTitulo& ATitulo) {
    auto copia = std::make_unique<TcbTitulo>();
    copia->Assign(ATitulo);
    return Acrescentar(std::move(copia));
}

int TcbTituloList::Acrescentar(std::unique_ptr<TcbTitulo> ATitulo) {
    ExigirTitulo(ATitulo.get());
    items_.push_back(std::move(ATitulo));
    CompartilharCedente(items_.size() - 1);
    return Count() - 1;
}

void TcbTituloList::Insert(int Index, std::unique_ptr<TcbTitulo> ATitulo) {
    if (Index < 0 || Index > Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    ExigirTitulo(ATitulo.get());
    items_.insert(items_.begin() + Index, std::move(ATitulo));
}

int TcbTituloList::Remove(const TcbTitulo* ATitulo) {
    const int i = IndexOf(ATitulo);
    if (i >= 0) items_.erase(items_.begin() + i);
    return i;
}

void TcbTituloList::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    items_.erase(items_.begin() + Index);
}

int TcbTituloList::IndexOf(const TcbTitulo* ATitulo) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == ATitulo) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Bar code

namespace {
// Serials of 0001-01-01 and of the day after 9999-12-31: a real date lies in between.
constexpr rtl::TDateTime kPrimeiraData = -693593;
constexpr rtl::TDateTime kAposUltimaData = 2958466;

bool DataReal(rtl::TDateTime d) {
    return std::isfinite(d) && d >= kPrimeiraData && d < kAposUltimaData;
}

std::string MensagemFator(rtl::TDateTime d, const std::string& titulo) {
    const std::string quem =
        "A data de vencimento" + (titulo.empty() ? std::string() : " do título " + titulo);
    if (!DataReal(d)) return quem + " não é uma data válida (" + rtl::FloatToStr(d) + ")";
    return quem + ", " + rtl::FormatDateTime("dd/mm/yyyy", d) +
           ", é anterior a 07/10/1997, a data-base do fator de vencimento do código de barras";
}
} // namespace

EFatorVencimento::EFatorVencimento(rtl::TDateTime Data, const std::string& Titulo)
    : rtl::Exception(MensagemFator(Data, Titulo)), Data(Data) {}

bool SemVencimento(rtl::TDateTime Data) {
    return Data >= 0 && Data < 1;
}

std::string CalcularFatorVencimento(rtl::TDateTime Data) {
    if (SemVencimento(Data)) return "0000";
    // Checked before any conversion: NaN, infinities and values beyond the calendar have no day count.
    if (!DataReal(Data) || Data < kBaseFator1997) throw EFatorVencimento(Data);
    if (Data >= kBaseFator2025) {
        const auto dias = static_cast<int64_t>(Data - kBaseFator2025);
        return rtl::IntToStr(1000 + dias % kCicloFator);
    }
    return rtl::IntToStr(static_cast<int64_t>(Data - kBaseFator1997));
}

std::string TcbCobCodBar::LinhaDigitavel() const {
    const auto pos = [this](int inicio, int fim) { return rtl::Copy(Codigo, inicio, fim - inicio + 1); };
    std::string c1 = pos(1, 4) + pos(20, 24);
    c1 += Modulo10(c1);
    std::string c2 = pos(25, 34);
    c2 += Modulo10(c2);
    std::string c3 = pos(35, 44);
    c3 += Modulo10(c3);
    const auto partir = [](const std::string& c, int antes) {
        return rtl::Copy(c, 1, antes) + "." + rtl::Copy(c, antes + 1, static_cast<int64_t>(c.size()));
    };
    return partir(c1, 5) + " " + partir(c2, 5) + " " + partir(c3, 5) + " " + pos(5, 5) + " " + pos(6, 19);
}

std::string TcbCobCodBar::CodificarBarras() const {
    static constexpr const char* padroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                                "10100", "01100", "00011", "10010", "01010"};
    for (char c : Codigo)
        if (c < '0' || c > '9') return "Erro";
    std::string digitos = Codigo.size() % 2 ? "0" + Codigo : Codigo;
    std::string out = "0000";
    out.reserve(digitos.size() * 5 + 7);
    for (std::size_t i = 0; i + 1 < digitos.size(); i += 2) {
        const char* a = padroes[digitos[i] - '0'];
        const char* b = padroes[digitos[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            out += a[k];
            out += b[k];
        }
    }
    return out + "100";
}

TImage TcbCobCodBar::Imagem() const {
    TImage imagem;
    imagem.Height = 50;
    const std::string padrao = CodificarBarras();
    if (padrao == "Erro") {
        imagem.Texto = "Erro"; // on a canvas 0 wide: nothing of it shows
        return imagem;
    }
    int largura = 0;
    for (char e : padrao)
        largura += e == '1' ? 3 : 1;
    imagem.Width = largura;
    QImage& img = imagem.Picture;
    img = QImage(largura, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    int x = 0;
    for (std::size_t i = 0; i < padrao.size(); ++i) {
        const int w = padrao[i] == '1' ? 3 : 1;
        const QRgb cor = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int dx = 0; dx < w; ++dx)
            for (int y = 0; y < 50; ++y)
                img.setPixel(x + dx, y, cor);
        x += w;
    }
    return imagem;
}

} // namespace boleto
