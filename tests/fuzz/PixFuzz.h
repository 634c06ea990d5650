#pragma once
// Shared part of the PIX reply fuzz targets: the input is a PSP's reply body, inflated by its leading
// bytes (as for a Content-Encoding reply) with a 1 MiB limit; the only exception a reader may raise is
// EPixException, and the inflated body is at most the limit.
#include "pix/PixCDCob.h"
#include "platform/pixpack/PixJSON.h"
#include "platform/pixpack/PixUtil.h"
#include "platform/pixpack/PixSchemas.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <climits>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pix_fuzz {

inline constexpr std::size_t kLimite = 1u << 20;

inline void Falha(const char* o) {
    std::fprintf(stderr, "property broken: %s\n", o);
    std::abort();
}

// The sum in cents of the payments a charge lists, read from its JSON apart from the client: each entry of
// "pix" (an array, or one value that is not null, a blank text, an empty array or an empty object) an
// object whose "valor" is a text or a number written as one to ten digits, then a point and one or two
// decimals or none, blanks around it, above 0. Nothing when one is not (or the sum passes 64 bits).
inline std::optional<int64_t> SomaListada(const pixpack::TPIXCobCompleta& c) {
    nlohmann::json j;
    try {
        j = pixpack::LerJSON(c.AsJSON());
    } catch (const pixpack::EPixException&) {
        return std::nullopt;
    }
    if (!j.is_object() || !j.contains("pix")) return 0;
    const nlohmann::json& v = j["pix"];
    if (v.is_null() || (v.is_string() && rtl::Trim(v.get<std::string>()).empty()) ||
        ((v.is_array() || v.is_object()) && v.empty()))
        return 0;
    const std::vector<nlohmann::json> lista = v.is_array() ? v.get<std::vector<nlohmann::json>>()
                                                           : std::vector<nlohmann::json>{v};
    int64_t soma = 0;
    for (const auto& p : lista) {
        if (!p.is_object() || !p.contains("valor")) return std::nullopt;
        const nlohmann::json& x = p["valor"];
        if (!x.is_string() && !x.is_number()) return std::nullopt;
        const std::string t = rtl::Trim(x.is_string() ? x.get<std::string>() : x.dump());
        const auto ponto = t.find('.');
        const std::string inteira = t.substr(0, ponto), fracao = ponto == t.npos ? "" : t.substr(ponto + 1);
        auto digitos = [](const std::string& d) {
            for (char ch : d)
                if (ch < '0' || ch > '9') return false;
            return true;
        };
        if (inteira.empty() || inteira.size() > 10 || !digitos(inteira) || !digitos(fracao) ||
            (ponto != t.npos && (fracao.empty() || fracao.size() > 2)))
            return std::nullopt;
        const int64_t decimos = fracao.empty() ? 0 : std::stoll(fracao) * (fracao.size() == 1 ? 10 : 1);
        const int64_t centavos = std::stoll(inteira) * 100 + decimos;
        if (centavos <= 0 || centavos > INT64_MAX - soma) return std::nullopt;
        soma += centavos;
    }
    return soma;
}

inline bool Secreto(const std::string& k) {
    std::string n;
    for (char c : k)
        n += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return n == "access_token" || n == "refresh_token" || n == "client_secret";
}

// Aborts when a member named access_token, refresh_token or client_secret (any case, any depth) of j holds
// a value that is not masked.
inline void ConferirMascara(const nlohmann::json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (Secreto(it.key())) {
                if (!it->is_string())
                    Falha("secret member not masked as text");
                const std::string v = it->get<std::string>();
                if (v.size() > 7 || v.size() < 3 || v.compare(v.size() - 3, 3, "***") != 0)
                    Falha("secret member not masked");
            } else
                ConferirMascara(it.value());
        }
    } else if (j.is_array())
        for (const auto& e : j)
            ConferirMascara(e);
}

// The body the input stands for, inflated; false when it does not inflate.
inline bool Corpo(const uint8_t* data, size_t size, std::string& corpo) {
    const std::string bruto(reinterpret_cast<const char*>(data), size);
    try {
        corpo = pixpack::DecompressBody(bruto, kLimite);
    } catch (const pixpack::EPixException&) {
        return false;
    }
    if (corpo.size() > kLimite && corpo != bruto) Falha("inflated past the limit");
    return true;
}

class PSPFuzz : public pix::TPSPCertificate {
public:
    // comBrancos: also told secrets that are empty or only blanks, which are none
    explicit PSPFuzz(bool comBrancos = false) {
        SetClientID("cid-7");
        SetClientSecret("Segr3do/Cl1ente&VXZ+ \xC3\xA9");
        SetSenhaPFX("Senha PFX#QWKZ");
        DefinirToken(kToken);
        DefinirRefreshToken(kRefresh);
        LembrarSegredo(kCurto);
        if (comBrancos)
            for (const char* b : {"", " ", " \t\r\n "})
                LembrarSegredo(b);
    }
    static constexpr const char *kCurto = "7K q", *kToken = "eyJ.TOKEN_QXZWK~9", *kRefresh = "REFRESH=WKQZ:8";
    std::vector<std::string> Valores() const {
        return {ClientSecret(), kToken, kRefresh, SenhaPFX(), kCurto};
    }
    std::vector<std::string> Basic() const {
        return {pixpack::EncodeBase64(ClientID() + ":" + ClientSecret()),
                pixpack::EncodeBase64(pixpack::EncodeURLElement(ClientID()) + ":" +
                                      pixpack::EncodeURLElement(ClientSecret()))};
    }
};

// The code points of a UTF-8 text (the secrets here are valid UTF-8 in the basic plane).
inline std::vector<uint32_t> Pontos(const std::string& s) {
    std::vector<uint32_t> r;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        r.push_back(cp);
        i += n;
    }
    return r;
}

inline std::string Utf8(uint32_t cp) {
    std::string r;
    if (cp < 0x80)
        r += static_cast<char>(cp);
    else if (cp < 0x800) {
        r += static_cast<char>(0xC0 | cp >> 6);
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        r += static_cast<char>(0xE0 | cp >> 12);
        r += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return r;
}

inline std::string Percent(const std::string& bytes, const char* fmt) {
    std::string r;
    char b[8];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, fmt, c);
        r += b;
    }
    return r;
}

// Form k (0..6) of a secret: raw, serializer JSON, \uXXXX, URL element, lower-case percent, decimal
// references, a mix.
inline std::string Forma(const std::string& s, int k) {
    std::string r;
    char b[16];
    switch (k) {
    case 0:
        return s;
    case 1: {
        const std::string j = nlohmann::json(s).dump();
        return j.substr(1, j.size() - 2);
    }
    case 3:
        return pixpack::EncodeURLElement(s);
    case 4:
        return Percent(s, "%%%02x");
    default:
        break;
    }
    int i = 0;
    for (uint32_t cp : Pontos(s)) {
        const int modo = k == 2 ? 1 : k == 5 ? 3 : i++ % 4;
        if (modo == 0)
            r += Utf8(cp);
        else if (modo == 1) {
            std::snprintf(b, sizeof b, k == 2 ? "\\u%04X" : "\\u%04x", cp);
            r += b;
        } else if (modo == 2)
            r += Percent(Utf8(cp), "%%%02X");
        else {
            std::snprintf(b, sizeof b, k == 5 ? "&#%u;" : "&#x%X;", cp);
            r += b;
        }
    }
    return r;
}

inline bool Curto(const std::string& s) {
    return s.size() < pixpack::kValorCurto;
}

// The body with the secrets spliced in where a byte 0x01 and a selector stand (the body itself, read with
// its escapes, is Base; Postas are the forms spliced in).
struct TEmenda {
    std::string Texto, Base;
    std::vector<std::string> Postas;
};

// The values of the PSP's secrets, their Basic credentials aside.
inline const std::vector<std::string>& Segredos() {
    static const std::vector<std::string> s = PSPFuzz().Valores();
    return s;
}

inline TEmenda Emendar(const std::string& corpo) {
    const std::vector<std::string>& segredos = Segredos();
    static const std::vector<std::string> basic = PSPFuzz().Basic();
    TEmenda e;
    std::string &texto = e.Texto, &base = e.Base;
    std::vector<std::string>& postas = e.Postas;
    const std::size_t nFormas = segredos.size() * 7 + basic.size();
    for (std::size_t i = 0; i < corpo.size(); ++i) {
        if (corpo[i] != '\x01' || i + 1 == corpo.size()) {
            texto += corpo[i];
            base += corpo[i];
            continue;
        }
        const std::size_t k = static_cast<unsigned char>(corpo[++i]) % nFormas;
        std::string f = k < segredos.size() * 7 ? Forma(segredos[k / 7], static_cast<int>(k % 7))
                                                : basic[k - segredos.size() * 7];
        if (k < segredos.size() * 7 && Curto(segredos[k / 7]))
            f = "\"" + f + "\""; // a short secret is masked where it stands as a whole value
        // after what may begin an escape (a backslash, "%4", "&#x", "\\u00"...) the form would be read as
        // another text: a blank keeps it apart
        if (!texto.empty()) {
            const auto u = static_cast<unsigned char>(texto.back());
            if (std::isalnum(u) || u == '\\' || u == '%' || u == '&' || u == '#')
                texto += ' ';
        }
        texto += f;
        postas.push_back(f);
    }
    return e;
}

} // namespace pix_fuzz
