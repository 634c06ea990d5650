#include "pix/PixSegredos.h"

#include "platform/pixpack/PixJSON.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace pix {

using rtl::Trim;

namespace {

bool CabecalhoSecreto(const std::string& nome) {
    for (const char* n : {"Authorization", "Proxy-Authorization", "x-sandbox-token", "Set-Cookie", "Cookie"})
        if (rtl::SameText(nome, n)) return true;
    return false;
}

// Names whose values are secrets, in JSON members and in form fields (compared in lower case).
constexpr const char* kNomesSecretos[] = {"access_token", "refresh_token", "client_secret"};

bool NomeSecreto(const std::string& nome) {
    const std::string n = rtl::LowerCase(nome);
    for (const char* s : kNomesSecretos)
        if (n == s) return true;
    return false;
}

// Calls achou(ini, fim) for the value that follows each secret name in a text that is not a JSON
// document: form fields (name=value up to '&' or ';'), JSON-like members ("name" : "value", escapes
// honoured, or a bare value up to ',', ';', '}' or a blank), the same with single quotes or blanks around
// '=', and XML elements (<name>value<). One pass per name over a lower-case copy: linear in the text.
template <class F> void ValoresPorNome(const std::string& r, F&& achou) {
    const std::string baixa = rtl::LowerCase(r);
    auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (const char* nome : kNomesSecretos) {
        const std::string n = nome;
        std::size_t ini = 0, p;
        while ((p = baixa.find(n, ini)) != std::string::npos) {
            std::size_t i = p + n.size();
            ini = i;
            if (p > 0 && (std::isalnum(static_cast<unsigned char>(r[p - 1])) || r[p - 1] == '_'))
                continue; // part of a longer name
            if (i < r.size() && (r[i] == '"' || r[i] == '\'')) ++i;
            while (i < r.size() && branco(r[i]))
                ++i;
            if (i >= r.size() || (r[i] != '=' && r[i] != ':' && r[i] != '>')) continue;
            const char sep = r[i++];
            if (sep == '>' && p >= 2 && r[p - 1] == '/' && r[p - 2] == '<') continue; // a closing tag
            std::size_t fim = i;
            if (sep == '>') {
                fim = std::min(r.find('<', i), r.size());
            } else {
                const bool forma = sep == '=';
                while (i < r.size() && branco(r[i]))
                    ++i;
                if (i < r.size() && (r[i] == '"' || r[i] == '\'')) {
                    const char aspa = r[i++];
                    fim = i;
                    while (fim < r.size() && r[fim] != aspa)
                        fim += r[fim] == '\\' ? 2 : 1;
                    fim = std::min(fim, r.size());
                } else {
                    fim = i;
                    while (fim < r.size() && r[fim] != '"' && r[fim] != '\'' && r[fim] != '\\' &&
                           r[fim] != ';' && !branco(r[fim]) &&
                           (forma ? r[fim] != '&' : r[fim] != ',' && r[fim] != '}' && r[fim] != ']'))
                        ++fim;
                }
            }
            achou(i, fim);
            ini = std::max(ini, fim);
        }
    }
}

// Whether a value already reads as MascararSegredo writes one: masking a text twice leaves it as once.
bool JaMascarado(const std::string& v) {
    if (v.size() < 3 || v.size() > 7 || v.compare(v.size() - 3, 3, "***") != 0) return false;
    for (std::size_t i = 0; i + 3 < v.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(v[i])) && v[i] != '-' && v[i] != '_' && v[i] != '.')
            return false;
    return true;
}

// Masks the values that follow each secret name (ValoresPorNome) in a text that is not a JSON document,
// where the names stand as written and where they stand once the escapes are read (\u005f, %5F, &#95;):
// the value read is then masked over the piece of the text that holds it. One pass over each: linear.
std::string MascararTexto(const std::string& corpo) {
    struct Trecho {
        std::size_t ini, fim;
        std::string mascara;
    };
    std::vector<Trecho> trechos;
    std::unordered_set<uint64_t> vistos; // the pieces found as written
    auto chave = [](std::size_t ini, std::size_t fim) { return static_cast<uint64_t>(ini) << 32 | fim; };
    const pixpack::TTextoLido leitura(corpo);
    ValoresPorNome(corpo, [&](std::size_t i, std::size_t fim) {
        const std::string v = corpo.substr(i, fim - i);
        if (JaMascarado(v)) return;
        trechos.push_back({i, fim, MascararSegredo(v)});
        if (leitura.Diferente()) vistos.insert(chave(i, fim));
    });
    if (leitura.Diferente()) {
        const std::string& lido = leitura.Lido();
        ValoresPorNome(lido, [&](std::size_t i, std::size_t fim) {
            if (fim == i) return;
            const auto [ini, f] = leitura.Original(i, fim);
            if (vistos.count(chave(ini, f))) return; // the same piece, masked as written
            const std::string v = lido.substr(i, fim - i);
            if (!JaMascarado(v)) trechos.push_back({ini, f, MascararSegredo(v)});
        });
    }
    if (trechos.empty()) return corpo;
    std::stable_sort(trechos.begin(), trechos.end(), [](const Trecho& a, const Trecho& b) {
        return a.ini != b.ini ? a.ini < b.ini : a.fim > b.fim;
    });
    std::string r;
    r.reserve(corpo.size());
    std::size_t feito = 0;
    for (const auto& t : trechos) {
        if (t.fim <= feito) continue; // within a value masked already
        if (t.ini >= feito) {
            r.append(corpo, feito, t.ini - feito);
            r += t.mascara;
        } // else it runs on past a masked value: its rest is masked with it
        feito = t.fim;
    }
    r.append(corpo, feito, std::string::npos);
    return r;
}

// The known values masked in texto (formas: the spellings of the secrets, each once).
std::string MascararValoresConhecidos(const std::string& texto,
                                      const std::vector<pixpack::TValorSecreto>& formas) {
    if (texto.empty() || formas.empty()) return texto;
    // a Base64 form shows nothing of itself: its first letters would tell the value's
    return pixpack::MascararValores(texto, formas, [&](const std::string& v) {
        for (const auto& x : formas)
            if (x.valor == v) return x.base64 ? std::string("***") : MascararSegredo(v);
        return MascararSegredo(v);
    });
}

// Masks, in place, the values of secret members at any depth of a parsed document (its depth is bounded
// by the parser's limit), and the secrets of forms carried inside its strings. With formas, the known
// values too, one member at a time: in names, in strings, and in numbers and literals, which then become
// the masked text.
void MascararJSON(nlohmann::json& j, const std::vector<pixpack::TValorSecreto>* formas = nullptr) {
    auto conhecidos = [&](const std::string& t) {
        return formas ? MascararValoresConhecidos(t, *formas) : t;
    };
    if (j.is_object()) {
        nlohmann::json r = nlohmann::json::object(); // with formas: the names masked too
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (NomeSecreto(it.key()))
                it.value() =
                    MascararSegredo(conhecidos(it->is_string() ? it->get<std::string>() : it->dump()));
            else
                MascararJSON(it.value(), formas);
            if (formas) r[conhecidos(it.key())] = std::move(it.value());
        }
        if (formas) j = std::move(r);
    } else if (j.is_array()) {
        for (auto& e : j)
            MascararJSON(e, formas);
    } else if (j.is_string())
        j = MascararTexto(conhecidos(j.get<std::string>()));
    else if (formas && !j.is_null()) {
        const std::string t = j.dump();
        if (const std::string m = conhecidos(t); m != t) j = m;
    }
}

// A JSON document is masked through its parsed members (whatever the escaping of names and values, and
// forms inside its strings by the text scan), so the result is still a JSON document; anything else
// (forms, broken JSON) by the text scan. The known values are masked first, over the whole text, so that a
// name's value holding one is masked as a whole. A document that this would break (a short secret standing
// as a number) has them masked member by member instead, unless a secret still stands in what that gives
// (one written across members): then it is masked as text.
std::string Redigir(const std::string& texto, const std::vector<pixpack::TValorSecreto>& formas) {
    const std::string corpo = MascararValoresConhecidos(texto, formas);
    const auto b = texto.find_first_not_of(" \t\r\n");
    if (b != std::string::npos && (texto[b] == '{' || texto[b] == '[')) {
        for (const bool porMembro : {false, true}) {
            if (porMembro && corpo == texto) break;
            try {
                nlohmann::json j = pixpack::LerJSON(porMembro ? texto : corpo);
                MascararJSON(j, porMembro ? &formas : nullptr);
                std::string r = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                if (!porMembro || MascararValoresConhecidos(r, formas) == r) return r;
            } catch (const std::exception&) {
                // not a document (or no longer one): masked as text
            }
        }
    }
    return MascararTexto(corpo);
}

void Acrescentar(std::vector<pixpack::TValorSecreto>& formas, const pixpack::TValorSecreto& f) {
    for (const auto& x : formas)
        if (x.valor == f.valor) return;
    formas.push_back(f);
}

} // namespace

std::string MascararSegredo(const std::string& s) {
    if (s.empty()) return {};
    const std::size_t n = std::min<std::size_t>(4, s.size() / 4);
    std::size_t i = 0;
    while (i < n &&
           (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '_' || s[i] == '.'))
        ++i;
    return s.substr(0, i) + "***";
}

// ---------------------------------------------------------------------------------------------------------
// TSegredos

TSegredos::TSegredos(std::initializer_list<std::string> valores) {
    for (const auto& v : valores)
        Lembrar(v);
}

TSegredos::TSegredos(const std::vector<std::string>& valores) {
    for (const auto& v : valores)
        Lembrar(v);
}

namespace {
// The spellings of the values, each once; none for a value that is empty or only blanks.
std::vector<pixpack::TValorSecreto> Formas(const std::vector<std::string>& valores) {
    std::vector<pixpack::TValorSecreto> formas;
    auto acrescentar = [&](const std::string& f) {
        if (f.empty()) return;
        Acrescentar(formas, {f, false});
        Acrescentar(formas, {pixpack::EncodeBase64(f), true});
    };
    for (const auto& s : valores) {
        if (Trim(s).empty()) continue; // empty or blanks only: no secret, it would stand everywhere
        const std::string utf8 = pixpack::TextoUtf8(s), w1252 = rtl::Utf8ToWindows1252(utf8);
        // also as the ERP's code page writes it, where that spells the same text
        const bool comW1252 = w1252 != utf8 && pixpack::TextoUtf8(w1252) == utf8;
        for (const std::string& f : {s, Trim(s), utf8, comW1252 ? w1252 : std::string()})
            acrescentar(f);
    }
    return formas;
}
} // namespace

void TSegredos::Definir(const std::string& nome, const std::vector<std::string>& valores) {
    auto it = std::find_if(fontes_.begin(), fontes_.end(), [&](const Fonte& f) { return f.nome == nome; });
    if (it != fontes_.end() && it->valores == valores) return;
    if (it == fontes_.end()) {
        fontes_.push_back({nome, {}, {}});
        it = std::prev(fontes_.end());
    }
    it->valores = valores;
    it->formas = Formas(valores);
    Juntar();
}

void TSegredos::Lembrar(const std::string& valor) {
    std::vector<pixpack::TValorSecreto> formas = Formas({valor});
    if (formas.empty()) return;
    std::size_t lembrados = 0;
    for (const auto& f : fontes_)
        if (f.nome.empty()) {
            if (f.valores.front() == valor) return;
            ++lembrados;
        }
    if (lembrados >= 16) // bounded: the oldest goes first
        fontes_.erase(
            std::find_if(fontes_.begin(), fontes_.end(), [](const Fonte& f) { return f.nome.empty(); }));
    fontes_.push_back({std::string(), {valor}, std::move(formas)});
    Juntar();
}

void TSegredos::Juntar() {
    formas_.clear();
    for (const auto& f : fontes_)
        for (const auto& x : f.formas)
            Acrescentar(formas_, x);
}

const std::vector<pixpack::TValorSecreto>&
TSegredos::FormasDe(std::initializer_list<const TSegredos*> conjuntos,
                    std::vector<pixpack::TValorSecreto>& juntas) {
    const TSegredos* unico = nullptr;
    std::size_t n = 0;
    for (const TSegredos* c : conjuntos)
        if (c && !c->Vazio()) {
            unico = c;
            ++n;
        }
    if (n == 1) return unico->formas_;
    for (const TSegredos* c : conjuntos)
        if (c)
            for (const auto& x : c->formas_)
                Acrescentar(juntas, x);
    return juntas;
}

std::string TSegredos::MascararConhecidos(const std::string& texto) const {
    return MascararValoresConhecidos(texto, formas_);
}

std::string TSegredos::Mascarar(const std::string& texto, std::size_t mostrar) const {
    return Mascarar(texto, {this}, mostrar);
}

bool TSegredos::Contem(const std::string& texto) const {
    return Contem(texto, {this});
}

std::string TSegredos::Mascarar(const std::string& texto, std::initializer_list<const TSegredos*> conjuntos,
                                std::size_t mostrar) {
    std::string r = texto;
    if (!r.empty()) {
        std::vector<pixpack::TValorSecreto> juntas;
        r = Redigir(texto, FormasDe(conjuntos, juntas));
    }
    if (mostrar != kTextoInteiro) r = pixpack::CortarUtf8(Trim(r), mostrar);
    return r;
}

bool TSegredos::Contem(const std::string& texto, std::initializer_list<const TSegredos*> conjuntos) {
    std::vector<pixpack::TValorSecreto> juntas;
    return MascararValoresConhecidos(texto, FormasDe(conjuntos, juntas)) != texto;
}

// ---------------------------------------------------------------------------------------------------------

std::string CabecalhosParaLog(const std::vector<std::string>& linhas) {
    std::string r;
    for (const auto& l : linhas) {
        auto p = l.find(':');
        std::string linha = l;
        if (p != std::string::npos && CabecalhoSecreto(Trim(l.substr(0, p))))
            linha = l.substr(0, p + 1) + MascararSegredo(Trim(l.substr(p + 1)));
        r += (r.empty() ? "" : "\n") + linha;
    }
    return r;
}

} // namespace pix
