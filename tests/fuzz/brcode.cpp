// Fuzz target: BR Code payloads built from any field values.
//
// The input gives the amount (8 bytes, any double), the kind (static or dynamic) and, split at '|', the
// merchant name, city, postal code, key or location URL, additional information and reference label.
// Properties:
//  - building either raises EPixException or gives a payload; nothing else is thrown, nothing crashes;
//  - a payload is a chain of ID/length/value fields (two digits each) that covers it exactly, closed by
//    field 63 holding the CRC-16/CCITT-FALSE of everything before its value, in upper-case hex;
//  - it starts with 00 "01", holds 53 "986" and 58 "BR"; 59 and 60 hold printable ASCII only, at most 25
//    and 15 bytes;
//  - an amount other than 0 is never left out silently; field 54 has at most 13 characters, matches
//    \d{1,10}\.\d{2} and is not 0.00;
//  - 62-05 is "***" in a dynamic payload, and "***" or 1 to 25 letters and digits in a static one;
//  - a payload without control characters reads as a BR Code (EhBRCode), and no longer does once any one
//    of its bytes is changed to another printable one;
//  - read back (LerBRCode), it names the location of a dynamic payload and the key of a static one as
//    written in it, no location for a static one, and the amount of field 54.
#include "platform/pixpack/PixBRCode.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

void Falha(const char* o, const std::string& p) {
    std::fprintf(stderr, "property broken: %s\n%s\n", o, p.c_str());
    std::abort();
}

bool Digito(char c) { return c >= '0' && c <= '9'; }

// Fields of a TLV chain; false when the chain does not cover the text exactly.
bool Campos(const std::string& s, std::map<std::string, std::string>& campos) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (i + 4 > s.size() || !Digito(s[i]) || !Digito(s[i + 1]) || !Digito(s[i + 2]) || !Digito(s[i + 3]))
            return false;
        const std::size_t n = static_cast<std::size_t>((s[i + 2] - '0') * 10 + (s[i + 3] - '0'));
        if (i + 4 + n > s.size())
            return false;
        campos[s.substr(i, 2)] = s.substr(i + 4, n);
        i += 4 + n;
    }
    return true;
}

bool ASCIIImprimivel(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9)
        return 0;
    double valor;
    std::memcpy(&valor, data, sizeof valor);
    const bool dinamico = data[8] & 1;
    std::vector<std::string> f(6);
    std::size_t k = 0;
    for (std::size_t i = 9; i < size; ++i) {
        if (data[i] == '|' && k + 1 < f.size())
            ++k;
        else
            f[k] += static_cast<char>(data[i]);
    }

    // The fields both kinds of code share.
    auto payload = [&](auto& q) {
        q.MerchantName = f[0];
        q.MerchantCity = f[1];
        q.PostalCode = f[2];
        q.TxId = f[5];
        q.TransactionAmount = valor;
        return q.AsString();
    };
    std::string p;
    try {
        if (dinamico) {
            pixpack::TPIXQRCodeDinamico q;
            q.URL = f[3];
            p = payload(q);
        } else {
            pixpack::TPIXQRCodeEstatico q;
            q.ChavePix = f[3];
            q.infoAdicional = f[4];
            p = payload(q);
        }
    } catch (const pixpack::EPixException&) {
        return 0;
    }

    std::map<std::string, std::string> c;
    if (!Campos(p, c))
        Falha("not a chain of fields", p);
    if (p.size() < 8 || p.compare(p.size() - 8, 4, "6304") != 0)
        Falha("CRC field is not last", p);
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", pixpack::Crc16CcittFalse(p.substr(0, p.size() - 4)));
    if (p.compare(p.size() - 4, 4, crc) != 0)
        Falha("CRC does not check", p);
    if (c["00"] != "01" || c["53"] != "986" || c["58"] != "BR")
        Falha("fixed fields", p);
    if (c["59"].size() > 25 || c["60"].size() > 15) Falha("name or city too long", p);
    if (!ASCIIImprimivel(c["59"]) || !ASCIIImprimivel(c["60"]))
        Falha("name or city not in printable ASCII", p);
    if (valor != 0 && c.find("54") == c.end())
        Falha("amount silently left out", p);
    if (auto it = c.find("54"); it != c.end()) {
        const std::string& v = it->second;
        const auto ponto = v.find('.');
        bool ok = v.size() <= 13 && ponto != std::string::npos && ponto >= 1 && ponto <= 10 &&
                  v.size() == ponto + 3 && v != "0.00";
        for (std::size_t i = 0; ok && i < v.size(); ++i)
            ok = i == ponto || Digito(v[i]);
        double lido = 0;
        if (ok) ok = std::from_chars(v.data(), v.data() + v.size(), lido).ec == std::errc();
        if (!ok || lido <= 0)
            Falha("amount field", p);
    }
    std::map<std::string, std::string> adicional;
    if (!Campos(c["62"], adicional))
        Falha("field 62 is not a chain", p);
    const std::string rotulo = adicional["05"];
    if (dinamico ? rotulo != "***" : rotulo.empty() || rotulo.size() > 25)
        Falha("reference label", p);
    if (!dinamico && rotulo != "***")
        for (char ch : rotulo)
            if (!(Digito(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
                Falha("reference label character", p);
    for (unsigned char ch : p)
        if (ch < 0x20 || ch == 0x7F) return 0;
    if (!pixpack::EhBRCode(p))
        Falha("a payload built does not read as a BR Code", p);
    pixpack::TBRCodeLido lido;
    if (!pixpack::LerBRCode(p, lido)) Falha("a payload built is not read back", p);
    const std::string escrito = rtl::Trim(pixpack::TextoUtf8(f[3]));
    if (lido.Valor != c["54"] || (dinamico ? lido.URL != escrito || !lido.Chave.empty()
                                            : !lido.URL.empty() || lido.Chave != escrito))
        Falha("a payload built reads back otherwise", p);
    const std::size_t i = static_cast<std::size_t>(data[0]) * p.size() / 256;
    std::string outro = p;
    outro[i] = outro[i] == 'A' ? 'B' : 'A';
    if (pixpack::EhBRCode(outro) || pixpack::LerBRCode(outro, lido))
        Falha("a payload with one byte changed reads as a BR Code", outro);
    return 0;
}
