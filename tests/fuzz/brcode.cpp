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
//    written in it, no location for a static one, and the amount of field 54;
//  - the payload with any one of its fields written twice, at the top or inside its merchant account (26)
//    or its additional data (62), its CRC made anew, is no BR Code and the reason says a field is repeated;
//  - the payload with a second PIX account (a field 27 to 51 whose 00 is "br.gov.bcb.pix" in either case,
//    naming another location or key), its CRC made anew, is no BR Code, and the reason names both fields;
//  - the input's own bytes after the ninth, when they read as a BR Code, write no id twice at any level
//    (the top, the templates 26 to 51, 62, 64 and 80 to 99, and the templates 50 to 99 inside 62), and
//    hold exactly one PIX account among the fields 26 to 51.
#include "platform/pixpack/PixBRCode.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <cstddef>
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

// The fields of a chain in order; false when the chain does not cover the text exactly.
bool Lista(const std::string& s, std::vector<std::pair<std::string, std::string>>& campos) {
    campos.clear();
    std::map<std::string, std::string> m;
    std::size_t i = 0;
    while (i < s.size()) {
        std::map<std::string, std::string> um;
        const std::size_t n = i + 4 <= s.size() && Digito(s[i + 2]) && Digito(s[i + 3])
                                  ? static_cast<std::size_t>((s[i + 2] - '0') * 10 + (s[i + 3] - '0'))
                                  : 0;
        if (!Campos(s.substr(i, 4 + n), um) || um.size() != 1) return false;
        campos.emplace_back(um.begin()->first, um.begin()->second);
        i += 4 + n;
    }
    return true;
}

// Whether no id stands twice in the chain s nor in any template inside it (pai: "" at the top, else the
// template's id); false too when a template is no chain.
bool SemRepeticao(const std::string& s, const std::string& pai) {
    std::vector<std::pair<std::string, std::string>> campos;
    if (!Lista(s, campos)) return false;
    std::map<std::string, int> vistos;
    for (const auto& [id, valor] : campos) {
        if (vistos[id]++) return false;
        const int n = std::stoi(id);
        const bool modelo = pai.empty() ? (n >= 26 && n <= 51) || n == 62 || n == 64 || n >= 80
                                        : pai == "62" && n >= 50;
        if (modelo && !SemRepeticao(valor, pai.empty() ? id : pai + "-" + id)) return false;
    }
    return true;
}

std::string ComCrc(std::string p) {
    p += "6304";
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", pixpack::Crc16CcittFalse(p));
    return p + crc;
}

// The payload p with one of its fields written twice, as sel says: a field at the top (the CRC field too),
// or one inside its merchant account (26) or its additional data (62); the template's length and the CRC
// made anew. Empty when the template would pass 99 bytes.
std::string ComRepetido(const std::string& p, unsigned sel) {
    std::vector<std::pair<std::string, std::string>> campos;
    if (!Lista(p.substr(0, p.size() - 8), campos) || campos.empty()) return {};
    auto junta = [](const std::vector<std::pair<std::string, std::string>>& v) {
        std::string r;
        for (const auto& [id, valor] : v) {
            if (valor.size() > 99) return std::string();
            char n[3];
            std::snprintf(n, sizeof n, "%02u", static_cast<unsigned>(valor.size()) % 100u);
            r += id + n + valor;
        }
        return r;
    };
    if (sel % 3 == 0) {
        const std::size_t i = sel / 3 % (campos.size() + 1);
        if (i == campos.size()) return ComCrc(junta(campos) + "63040000");
        campos.insert(campos.begin() + static_cast<std::ptrdiff_t>(i), campos[i]);
        return ComCrc(junta(campos));
    }
    const std::string modelo = sel % 3 == 1 ? "26" : "62";
    for (auto& [id, valor] : campos) {
        if (id != modelo) continue;
        std::vector<std::pair<std::string, std::string>> sub;
        if (!Lista(valor, sub) || sub.empty()) return {};
        const std::size_t j = sel / 3 % sub.size();
        sub.insert(sub.begin() + static_cast<std::ptrdiff_t>(j), sub[j]);
        valor = junta(sub);
        if (valor.empty() || valor.size() > 99) return {};
        return ComCrc(junta(campos));
    }
    return {};
}

// How many of the fields 26 to 51 at the top of the chain s are PIX accounts (their 00 "br.gov.bcb.pix", in
// either case); -1 when s or one of them is no chain.
int ContasPix(const std::string& s) {
    std::vector<std::pair<std::string, std::string>> campos, sub;
    if (!Lista(s, campos)) return -1;
    int n = 0;
    for (const auto& [id, valor] : campos) {
        if (id < "26" || id > "51") continue;
        if (!Lista(valor, sub)) return -1;
        for (const auto& [subId, gui] : sub) {
            std::string g = gui;
            for (char& ch : g)
                ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
            if (subId == "00" && g == "br.gov.bcb.pix") ++n;
        }
    }
    return n;
}

// The payload p with a second PIX account in field 27 to 51 (as sel says) after its field 26, naming
// another location or key, its GUI in upper case when sel says so; the CRC made anew. Empty when it would
// not fit.
std::string ComSegundaConta(const std::string& p, unsigned sel, std::string& id) {
    std::vector<std::pair<std::string, std::string>> campos;
    if (!Lista(p.substr(0, p.size() - 8), campos)) return {};
    char b[3];
    std::snprintf(b, sizeof b, "%02u", 27 + sel % 25);
    id = b;
    const std::string conta = pixpack::EmvCampo("00", sel & 0x80 ? "BR.GOV.BCB.PIX" : "br.gov.bcb.pix") +
                              pixpack::EmvCampo(sel & 0x40 ? "01" : "25", "outro.example.com/x");
    std::string r;
    for (const auto& [i, valor] : campos) {
        r += pixpack::EmvCampo(i, valor);
        if (i == "26") r += pixpack::EmvCampo(id, conta);
    }
    return ComCrc(r);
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
    const std::string proprio(reinterpret_cast<const char*>(data) + 9, size - 9);
    if (pixpack::EhBRCode(proprio) && !SemRepeticao(proprio, ""))
        Falha("a code with an id written twice reads as a BR Code", proprio);
    if (pixpack::EhBRCode(proprio) && ContasPix(proprio) != 1)
        Falha("a code without exactly one PIX account reads as a BR Code", proprio);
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
    const std::string repetido = ComRepetido(p, static_cast<unsigned>(data[1]) << 8 | data[2]);
    if (!repetido.empty() &&
        (pixpack::EhBRCode(repetido) || pixpack::LerBRCode(repetido, lido) ||
         pixpack::MotivoNaoBRCode(repetido).find("aparece duas vezes") == std::string::npos))
        Falha("a payload with a field written twice reads as a BR Code", repetido);
    std::string id;
    const std::string duas = ComSegundaConta(p, data[3], id);
    if (!duas.empty() &&
        (pixpack::EhBRCode(duas) || pixpack::LerBRCode(duas, lido) ||
         pixpack::MotivoNaoBRCode(duas) != "os campos 26 e " + id + " são ambos contas PIX (00 \"br.gov.bcb.pix\")"))
        Falha("a payload with two PIX accounts reads as a BR Code", duas);
    return 0;
}
