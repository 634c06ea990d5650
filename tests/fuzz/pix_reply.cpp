// Fuzz target: a PIX PSP's reply body as the client takes it in (PixFuzz.h), read by every reply record
// (problem, location, complete charge) and masked for the log. Properties:
//  - nothing crashes, overflows the stack or grows past the limit; the only exception is EPixException;
//  - the inflated body is at most the limit;
//  - a record read without error writes JSON that reads back into the same fields;
//  - an amount of a charge's payment reads as a finite number;
//  - the log text of a body that is a JSON document is itself a JSON document in which every member named
//    access_token, refresh_token or client_secret (any case, any depth) holds a masked value.
// The charge read from the body also reports its payment as stated at ConferirPagamento: the amount paid
// is the sum of the amounts listed or the reply is refused, and no secret of the client changes what it
// reports. The body with secrets of a PSP spliced in is pix_secrets's.
#include "PixFuzz.h"

#include "pix/PixCDCob.h"
#include "pix/PixCDLoc.h"
#include "pix/UPixLocation.h"
#include "platform/pixpack/PixJSON.h"
#include "platform/pixpack/PixSchemas.h"
#include "platform/pixpack/PixUtil.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using pix_fuzz::ConferirMascara;
using pix_fuzz::Falha;
using pix_fuzz::SomaListada;

// The decisions on a stored charge read from the body, the charge standing as its own creation request and
// as the answer of a cancellation:
//  - a charge with a payment listed in any shape (a "pix" member not null nor empty) is paid, whatever its
//    status; a concluded one is paid too;
//  - a charge is left for a new one only in a removed state and kept only while active and not expired; a
//    state the client does not read (or none) is cancelled;
//  - a charge expired at some time is expired at every later time;
//  - a cancellation counts exactly when the status reads as removed;
//  - a charge that fits its own request no longer fits once any one term of that request is changed (the
//    modality of a fine, interest or discount only where it charges or gives something), and still fits
//    when a term the API defaults is left out at its default, or written at it where left out;
//  - a term the PSP chooses (the expiry, the validity after the due date, the request to the payer, the
//    additional information) is compared only where the request sets it: the charge fits its own request
//    with it taken out of the request;
//  - every other term left out of the request is none: a charge holding one (a key, a due date, a debtor's
//    name or document, an amount, a withdrawal, and a fine, interest, rebate or discount of a value above
//    0) that the request leaves out does not fit it and is never kept; one of value 0 is none;
//  - a debtor's name is compared by its letters and digits, folded (case, accents, ASCII forms), in their
//    order, blanks and every other sign set aside: the charge fits its own request with the name written in
//    upper case, without its accents and with its blanks doubled; and, in the request or in the charge, with
//    it written decomposed (each accented letter as its plain letter followed by a combining mark) and each
//    blank written as another Unicode blank (the no-break spaces U+00A0 and U+202F, U+1680, the typographic
//    spaces, U+205F, U+3000, tab, the line ends, U+0085, U+2028, U+2029); and, in the request or in the
//    charge, with each apostrophe written as another apostrophe, prime or single-quote form (U+2019, U+2018,
//    U+201B, U+2032, U+02BC, U+00B4, U+FF07, U+2035, the ASCII one, the ASCII double quote or the grave
//    accent), as a blank or left out, each hyphen written as a blank, upper-cased by Unicode with its marks
//    set aside ("Strauß" as "STRAUSS", "Paweł" as "PAWEŁ"; upper case would make a letter of U+0345) or
//    with its letters written in ASCII ("Paweł" as "Pawel", "Ø" as "O", "Æ" as "AE"); a request naming
//    another person (the name with a word added, or with a letter changed) does not fit;
//  - a member of a block written null is absent: the charge fits its own request with null members added
//    where its blocks leave them out (the withdrawal's "saque" and "troco", the members of the fine,
//    interest, rebate and discount, the debtor's name and documents, the calendar's terms), in the request
//    or in the charge;
//  - a reply that writes a member twice in one object is refused whatever it says, and so is one naming
//    another transaction id than the one asked, and one listing a payment without an amount above 0;
//    any other about the charge asked for is taken;
//  - the body with a "status" member written once more is flagged as writing a member twice.
void ConferirResposta(const pixpack::TPIXCobCompleta& c, const std::string& corpo) {
    static pix::TPSPCertificate psp;
    const std::string txid = rtl::Trim(c.txId);
    if (!c.repetido.empty() && pix::MotivoRespostaInvalida(c, txid, psp).empty())
        Falha("a reply with a member written twice is taken");
    const bool pagamentos = SomaListada(c).has_value();
    if (c.repetido.empty() && pagamentos && !pix::MotivoRespostaInvalida(c, txid, psp).empty())
        Falha("a reply about the charge asked for is refused");
    if (!pagamentos && pix::MotivoRespostaInvalida(c, txid, psp).empty())
        Falha("a reply listing a payment without an amount above 0 is taken");
    if (!txid.empty() && pix::MotivoRespostaInvalida(c, txid + "0", psp).empty())
        Falha("a reply about another charge is taken");
    const std::size_t fim = corpo.find_last_not_of(" \t\r\n");
    if (fim == std::string::npos || corpo[fim] != '}' || !c.repetido.empty()) return;
    nlohmann::json j;
    try {
        j = pixpack::LerJSON(c.AsJSON());
    } catch (const pixpack::EPixException&) {
        return;
    }
    if (!j.is_object() || !j.contains("status")) return;
    pixpack::TPIXCobCompleta outra;
    try {
        outra.SetAsJSON(corpo.substr(0, fim) + ",\"status\":\"ATIVA\"}");
    } catch (const pixpack::EPixException&) {
        return; // the body was an object only in its last byte
    }
    if (outra.repetido.empty()) Falha("a member written twice is not seen");
}

// The payment a charge reports (LerPagamentoPix):
//  - a payment listed in any shape is reported paid (stcCONCLUIDA), whatever the status word, with the sum
//    of the amounts listed (SomaListada), or the reply is refused (EPixException, and the reply check gives
//    a reason); with none listed the status is the charge's and the amount 0;
//  - the charge handed on always reads back;
//  - redaction never changes a decision: a client whose secret is the status word, an amount, a payment's
//    id or a member name of the reply reports the same status, amount and time as one without secrets, or
//    refuses it alike.
void ConferirPagamento(const pixpack::TPIXCobCompleta& c) {
    auto ler = [&](const std::string& segredo) -> std::optional<pix::TDadosPagamento> {
        pix::TPixCDLoc cli;
        cli.Proxy().Pass = segredo;
        pix::TDadosPagamento pg;
        pixpack::TPIXCobCompleta entregue;
        try {
            pix::LerPagamentoPix(cli, c, pg, entregue);
        } catch (const pixpack::EPixException&) {
            return std::nullopt;
        }
        return pg;
    };
    const std::optional<int64_t> soma = SomaListada(c);
    const std::optional<pix::TDadosPagamento> lido = ler("");
    if (!soma) {
        if (lido) Falha("a payment without an amount above 0 is reported");
        if (pix::MotivoPagamentos(c, pix::TPixCDLoc()).empty()) Falha("a payment refused without a reason");
    } else if (!lido)
        Falha("the payments listed are refused");
    else if (c.pixListado) {
        if (lido->Status != boleto::stcCONCLUIDA) Falha("a listed payment is not reported paid");
        if (lido->Valor != static_cast<double>(*soma) / 100.0)
            Falha("a listed payment is not reported with the sum of the amounts listed");
    } else if (lido->Status != pix::StatusCobranca(c.status) || lido->Valor != 0)
        Falha("a charge without a payment reports one");
    std::vector<std::string> pedacos = {c.status, c.valorOriginal, "pix", "status", "valor", "original"};
    if (!c.pix.empty())
        pedacos.insert(pedacos.end(), {c.pix.front().endToEndId, c.pix.front().horario, c.pix.front().valorEscrito});
    for (const auto& p : pedacos) {
        const std::optional<pix::TDadosPagamento> outro = ler(p);
        if (outro.has_value() != lido.has_value() ||
            (lido && (outro->Status != lido->Status || outro->Valor != lido->Valor ||
                      outro->DataHora != lido->DataHora)))
            Falha("a secret changes what the charge reports");
    }
}

// A decimal as the PSP writes an amount (a JSON number or a text); false when it is none.
bool Decimal(const nlohmann::json& v, double& r) {
    if (v.is_number()) {
        r = v.get<double>();
        return true;
    }
    const std::string t = v.is_string() ? rtl::Trim(v.get<std::string>()) : std::string();
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
    return !t.empty() && ec == std::errc() && fim == t.data() + t.size();
}

// Whether the fine, interest, rebate or discount at ptr of the request j charges or gives something: a
// "valorPerc" of it, or of an entry of a discount's "descontoDataFixa", reads as a decimal other than 0.
bool Cobra(const nlohmann::json& j, const nlohmann::json::json_pointer& ptr) {
    double v = 0;
    try {
        if (!j.contains(ptr) || !j[ptr].is_object()) return false;
        const nlohmann::json& e = j[ptr];
        if (e.contains("valorPerc") && Decimal(e["valorPerc"], v) && v != 0) return true;
        if (ptr.to_string() == "/valor/desconto" && e.contains("descontoDataFixa") && e["descontoDataFixa"].is_array())
            for (const auto& d : e["descontoDataFixa"])
                if (d.is_object() && d.contains("valorPerc") && Decimal(d["valorPerc"], v) && v != 0) return true;
    } catch (const nlohmann::json::exception&) {
    }
    return false;
}

// Whether a value of a block holds something: not null, an empty text or list, nor an object whose
// members hold nothing.
bool Contem(const nlohmann::json& v) {
    if (v.is_null()) return false;
    if (v.is_object()) {
        for (const auto& m : v)
            if (Contem(m)) return true;
        return false;
    }
    return !(v.is_array() || v.is_string()) || !v.empty();
}

// Whether a text holds more than Unicode blanks (White_Space) and the combining marks of no script of their
// own (accents written apart).
bool TemLetra(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t n = rtl::DecodeUtf8(s, i, cp);
        if (n == 0) return true;
        i += n;
        const auto c = static_cast<UChar32>(cp);
        const int8_t tipo = u_charType(c);
        UErrorCode e = U_ZERO_ERROR;
        const bool marca = (tipo == U_NON_SPACING_MARK || tipo == U_ENCLOSING_MARK) &&
                           uscript_getScript(c, &e) == USCRIPT_INHERITED;
        if (!u_isUWhiteSpace(c) && !marca) return true;
    }
    return false;
}

// Whether the request j holds the term at ptr: a fine, interest, rebate or discount that charges or gives
// something; a withdrawal that holds something (Contem); a text with more than blanks and marks
// (TemLetra); any other value but null.
bool Tem(const nlohmann::json& j, const nlohmann::json::json_pointer& ptr) {
    const std::string t = ptr.to_string();
    if (t == "/valor/multa" || t == "/valor/juros" || t == "/valor/abatimento" || t == "/valor/desconto")
        return Cobra(j, ptr);
    try {
        if (!j.contains(ptr)) return false;
        const nlohmann::json& v = j[ptr];
        if (v.is_object() || v.is_array()) return Contem(v);
        if (!v.is_string()) return !v.is_null();
        return TemLetra(v.get<std::string>());
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Appends what the table writes for the two-byte letter at nome[i], i moved to its last byte; false when
// the table has none there.
template <class Tabela> bool Trocar(const std::string& nome, std::size_t& i, const Tabela& tabela, std::string& r) {
    for (const auto& [de, para] : tabela)
        if (nome.compare(i, 2, de) == 0) {
            r += para;
            ++i;
            return true;
        }
    return false;
}

// A name as a PSP may write it back: in upper case, the accents of the Latin-1 letters most names carry
// dropped, each blank doubled and one more before and after.
std::string ComoOPSPEscreve(const std::string& nome) {
    static const std::pair<const char*, char> acentos[] = {
        {"\xC3\xA1", 'A'}, {"\xC3\xA0", 'A'}, {"\xC3\xA2", 'A'}, {"\xC3\xA3", 'A'}, {"\xC3\xA9", 'E'},
        {"\xC3\xAA", 'E'}, {"\xC3\xAD", 'I'}, {"\xC3\xB3", 'O'}, {"\xC3\xB4", 'O'}, {"\xC3\xB5", 'O'},
        {"\xC3\xBA", 'U'}, {"\xC3\xBC", 'U'}, {"\xC3\xA7", 'C'}, {"\xC3\x87", 'C'}, {"\xC3\x83", 'A'}};
    std::string r = " ";
    for (std::size_t i = 0; i < nome.size(); ++i) {
        if (Trocar(nome, i, acentos, r)) continue;
        const char ch = nome[i];
        r += ch == ' ' ? std::string("  ") : std::string(1, ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch);
    }
    return r + " ";
}

// The charge read from the body with one member set (a JSON pointer), and the JSON it reads from; false
// when the body is no object or a member on the way is none.
bool ComMembro(const pixpack::TPIXCobCompleta& c, const char* membro, const nlohmann::json& valor,
               pixpack::TPIXCobCompleta& outra, std::string& json) {
    try {
        nlohmann::json j = pixpack::LerJSON(c.AsJSON());
        if (!j.is_object()) return false;
        j[nlohmann::json::json_pointer(membro)] = valor;
        json = j.dump();
        outra.SetAsJSON(json);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    } catch (const pixpack::EPixException&) {
        return false;
    }
}

// A name as a person or a web form may write it: each accented Latin-1 letter decomposed (its plain
// letter, then the combining mark), each blank written as the next of the Unicode blanks in turn.
std::string ComoAlguemEscreve(const std::string& nome) {
    static const std::pair<const char*, const char*> decompostas[] = {
        {"\u00C0", "A\u0300"}, {"\u00C1", "A\u0301"}, {"\u00C2", "A\u0302"}, {"\u00C3", "A\u0303"}, {"\u00C4", "A\u0308"},
        {"\u00C5", "A\u030A"}, {"\u00C7", "C\u0327"}, {"\u00C8", "E\u0300"}, {"\u00C9", "E\u0301"}, {"\u00CA", "E\u0302"},
        {"\u00CB", "E\u0308"}, {"\u00CC", "I\u0300"}, {"\u00CD", "I\u0301"}, {"\u00CE", "I\u0302"}, {"\u00CF", "I\u0308"},
        {"\u00D1", "N\u0303"}, {"\u00D2", "O\u0300"}, {"\u00D3", "O\u0301"}, {"\u00D4", "O\u0302"}, {"\u00D5", "O\u0303"},
        {"\u00D6", "O\u0308"}, {"\u00D9", "U\u0300"}, {"\u00DA", "U\u0301"}, {"\u00DB", "U\u0302"}, {"\u00DC", "U\u0308"},
        {"\u00DD", "Y\u0301"}, {"\u00E0", "a\u0300"}, {"\u00E1", "a\u0301"}, {"\u00E2", "a\u0302"}, {"\u00E3", "a\u0303"},
        {"\u00E4", "a\u0308"}, {"\u00E5", "a\u030A"}, {"\u00E7", "c\u0327"}, {"\u00E8", "e\u0300"}, {"\u00E9", "e\u0301"},
        {"\u00EA", "e\u0302"}, {"\u00EB", "e\u0308"}, {"\u00EC", "i\u0300"}, {"\u00ED", "i\u0301"}, {"\u00EE", "i\u0302"},
        {"\u00EF", "i\u0308"}, {"\u00F1", "n\u0303"}, {"\u00F2", "o\u0300"}, {"\u00F3", "o\u0301"}, {"\u00F4", "o\u0302"},
        {"\u00F5", "o\u0303"}, {"\u00F6", "o\u0308"}, {"\u00F9", "u\u0300"}, {"\u00FA", "u\u0301"}, {"\u00FB", "u\u0302"},
        {"\u00FC", "u\u0308"}, {"\u00FD", "y\u0301"}, {"\u00FF", "y\u0308"}};
    static const char* const brancos[] = {"\u202F", "\u00A0", "\u1680", "\u2000", "\u2003", "\u2007", "\u2009",
                                          "\u200A", "\u205F", "\u3000", "\t",     "\r\n",   "\x0B",   "\x0C",
                                          "\xC2\x85", "\u2028", "\u2029"};
    std::string r;
    std::size_t proximo = 0;
    for (std::size_t i = 0; i < nome.size(); ++i) {
        if (nome[i] == ' ') {
            r += brancos[proximo++ % std::size(brancos)];
            continue;
        }
        if (!Trocar(nome, i, decompostas, r)) r += nome[i];
    }
    return r;
}

// The apostrophe forms a name is written with, by people, phones and PSPs.
const char* const kApostrofos[] = {"'",      "\u2019", "\u2018", "\u201B", "\u2032", "\u02BC",
                                   "\u00B4", "\uFF07", "\u2035", "\"",      "`"};

// The name with each apostrophe written as the next form in turn (the ASCII one among them).
std::string ComOutrosApostrofos(const std::string& nome) {
    std::string r;
    std::size_t proximo = 1;
    for (std::size_t i = 0; i < nome.size();) {
        bool trocado = false;
        for (const std::string a : kApostrofos)
            if (nome.compare(i, a.size(), a) == 0) {
                r += kApostrofos[proximo++ % std::size(kApostrofos)];
                i += a.size();
                trocado = true;
                break;
            }
        if (!trocado) r += nome[i++];
    }
    return r;
}

// The name with each apostrophe (any of its forms) written as `apostrofo` and each hyphen as `hifen`.
std::string ComSinais(const std::string& nome, const std::string& apostrofo, const std::string& hifen) {
    std::string r;
    for (std::size_t i = 0; i < nome.size();) {
        bool trocado = false;
        for (const std::string a : kApostrofos)
            if (nome.compare(i, a.size(), a) == 0) {
                r += apostrofo;
                i += a.size();
                trocado = true;
                break;
            }
        if (trocado) continue;
        if (nome[i] == '-') {
            r += hifen;
        } else {
            r += nome[i];
        }
        ++i;
    }
    return r;
}

// Whether a text holds a letter or a digit (or a byte that is not UTF-8): a name the signs of which can be
// set aside.
bool TemLetraOuAlgarismo(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t n = rtl::DecodeUtf8(s, i, cp);
        if (n == 0 || u_isalnum(static_cast<UChar32>(cp))) return true;
        i += n;
    }
    return false;
}

// The name with its first ASCII letter changed for another; empty when it has none.
std::string OutraLetra(std::string nome) {
    for (char& c : nome)
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            c = (c | 0x20) == 'q' ? 'x' : 'q';
            return nome;
        }
    return {};
}

// An ICU transliterator of these rules.
std::unique_ptr<icu::Transliterator> Transliterador(const char* regras) {
    UErrorCode e = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(regras, UTRANS_FORWARD, e));
    if (U_FAILURE(e)) std::abort();
    return t;
}

// The name as ICU writes it by a road of its own: upper-cased by Unicode with its marks set aside ("Strauß"
// "STRAUSS"), or its letters in ASCII with their accents set aside ("Paweł" "Pawel", "Ærø" "AEro").
std::string ComoICU(const std::string& nome, bool maiusculas) {
    static const std::unique_ptr<icu::Transliterator> semMarcas =
        Transliterador("NFD; [[[:Mn:][:Me:]]&[:Script=Inherited:]] Remove; NFC");
    static const std::unique_ptr<icu::Transliterator> ascii =
        Transliterador("NFD; [[[:Mn:][:Me:]]&[:Script=Inherited:]] Remove; NFC; [:L:] Latin-ASCII");
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(nome);
    if (maiusculas) {
        semMarcas->transliterate(u);
        u.toUpper(icu::Locale::getRoot());
    } else {
        ascii->transliterate(u);
    }
    std::string r;
    return u.toUTF8String(r);
}

// The JSON with null written where it leaves out a member of a block: those a member on the way to which
// is no object (nor absent, nor null) are left as they are.
nlohmann::json ComNulos(nlohmann::json j) {
    static const char* const membros[] = {
        "/valor/retirada/saque",      "/valor/retirada/troco",          "/valor/multa/modalidade",
        "/valor/multa/valorPerc",     "/valor/juros/modalidade",        "/valor/juros/valorPerc",
        "/valor/abatimento/modalidade", "/valor/abatimento/valorPerc",  "/valor/desconto/modalidade",
        "/valor/desconto/valorPerc",  "/valor/desconto/descontoDataFixa", "/valor/modalidadeAlteracao",
        "/devedor/nome",              "/devedor/cpf",                   "/devedor/cnpj",
        "/calendario/expiracao",      "/calendario/validadeAposVencimento", "/solicitacaoPagador"};
    for (const char* m : membros) {
        const nlohmann::json::json_pointer ptr(m);
        try {
            if (j.contains(ptr)) continue;
            nlohmann::json outro = j;
            outro[ptr] = nullptr;
            j = std::move(outro);
        } catch (const nlohmann::json::exception&) {
        }
    }
    return j;
}

void ConferirDecisoes(const pixpack::TPIXCobCompleta& c) {
    const std::string propria = c.AsJSON();
    const pix::TDestinoCobranca d = pix::DestinoCobrancaArmazenada(c, propria);
    const int64_t agora = static_cast<int64_t>(std::time(nullptr));
    if (pix::CobrancaExpirada(c, agora - 5) && !pix::CobrancaExpirada(c, agora + 100000))
        Falha("an expired charge is no longer expired later");
    const boleto::TPIXStatusCobranca st = pix::StatusCobranca(c.status);
    const bool removida =
        st == boleto::stcREMOVIDA_PELO_USUARIO_RECEBEDOR || st == boleto::stcREMOVIDA_PELO_PSP;
    if (!c.pix.empty() && !c.pixListado) Falha("a payment read is not listed");
    if ((c.pixListado || st == boleto::stcCONCLUIDA) && d != pix::TDestinoCobranca::Paga)
        Falha("a paid charge is not taken as paid");
    if (d == pix::TDestinoCobranca::Livre && !removida)
        Falha("a charge not removed is left beside a new one");
    if (d == pix::TDestinoCobranca::Manter && (st != boleto::stcATIVA || !pix::CobrancaConfere(c, propria)))
        Falha("a charge is kept that is not active on its terms");
    if (d == pix::TDestinoCobranca::Manter && pix::CobrancaExpirada(c, agora - 5))
        Falha("an expired charge is kept");
    if (st == boleto::stcNENHUM && !c.pixListado && d != pix::TDestinoCobranca::Cancelar)
        Falha("a state not read is not cancelled");
    if (pix::CobrancaRemovida(c) != removida) Falha("a cancellation counts without a removed state");
    if (!pix::CobrancaConfere(c, propria)) return;
    nlohmann::json pedido;
    try {
        pedido = pixpack::LerJSON(propria);
    } catch (const pixpack::EPixException&) {
        Falha("a charge's own JSON does not read back");
    }
    static const char* const termos[] = {"/chave",
                                         "/calendario/dataDeVencimento",
                                         "/calendario/validadeAposVencimento",
                                         "/calendario/expiracao",
                                         "/devedor/nome",
                                         "/devedor/cpf",
                                         "/devedor/cnpj",
                                         "/valor/original",
                                         "/valor/modalidadeAlteracao",
                                         "/valor/multa/modalidade",
                                         "/valor/multa/valorPerc",
                                         "/valor/juros/modalidade",
                                         "/valor/juros/valorPerc",
                                         "/valor/abatimento/modalidade",
                                         "/valor/abatimento/valorPerc",
                                         "/valor/desconto/modalidade",
                                         "/valor/desconto/valorPerc",
                                         "/valor/desconto/descontoDataFixa/0/data",
                                         "/valor/desconto/descontoDataFixa/0/valorPerc",
                                         "/solicitacaoPagador"};
    for (const char* termo : termos) {
        const std::string t = termo;
        if (t.size() > 11 && t.compare(t.size() - 11, 11, "/modalidade") == 0 &&
            !Cobra(pedido, nlohmann::json::json_pointer(t.substr(0, t.size() - 11))))
            continue; // the modality of what charges nothing
        nlohmann::json outro = pedido;
        try {
            nlohmann::json& v = outro[nlohmann::json::json_pointer(termo)];
            if (v.is_null())
                v = "1";
            else if (v.is_string())
                v = v.get<std::string>() + "1";
            else if (v.is_number())
                v = v.dump() + "1";
            else
                continue;
        } catch (const nlohmann::json::exception&) {
            continue; // a member on the way is no object
        }
        if (pix::CobrancaConfere(c, outro.dump()))
            Falha("a charge is kept for a request that differs in one term");
    }
    // terms the PSP chooses, then terms whose absence is none
    static const char* const doPSP[] = {"/calendario/validadeAposVencimento", "/calendario/expiracao",
                                        "/solicitacaoPagador", "/infoAdicionais"};
    static const char* const nenhum[] = {"/chave",          "/calendario/dataDeVencimento",
                                         "/devedor/nome",   "/devedor/cpf",
                                         "/devedor/cnpj",   "/valor/original",
                                         "/valor/retirada", "/valor/multa",
                                         "/valor/juros",    "/valor/abatimento",
                                         "/valor/desconto"};
    auto semTermo = [&](const char* termo, nlohmann::json& outro) {
        const nlohmann::json::json_pointer ptr(termo);
        outro = pedido;
        try {
            if (!outro.contains(ptr)) return false;
            outro[ptr.parent_pointer()].erase(ptr.back());
        } catch (const nlohmann::json::exception&) {
            return false; // a member on the way is no object
        }
        return true;
    };
    nlohmann::json outro;
    for (const char* termo : doPSP)
        if (semTermo(termo, outro) && !pix::CobrancaConfere(c, outro.dump()))
            Falha("a term the PSP chooses is compared where the request leaves it out");
    for (const char* termo : nenhum)
        if (semTermo(termo, outro) && Tem(pedido, nlohmann::json::json_pointer(termo)) &&
            (pix::CobrancaConfere(c, outro.dump()) ||
             pix::DestinoCobrancaArmazenada(c, outro.dump()) == pix::TDestinoCobranca::Manter))
            Falha("a charge holding a term the request leaves out is kept");
    const nlohmann::json::json_pointer nome("/devedor/nome");
    try {
        if (pedido.contains(nome) && pedido[nome].is_string()) {
            outro = pedido;
            outro[nome] = ComoOPSPEscreve(pedido[nome].get<std::string>());
            if (!pix::CobrancaConfere(c, outro.dump()))
                Falha("a name differs by case, accents or blanks");
            const std::string escrito = ComoAlguemEscreve(pedido[nome].get<std::string>());
            outro[nome] = escrito;
            if (!pix::CobrancaConfere(c, outro.dump()))
                Falha("a name asked for decomposed or with other Unicode blanks differs");
            pixpack::TPIXCobCompleta outra;
            std::string json;
            if (ComMembro(c, "/devedor/nome", escrito, outra, json) && !pix::CobrancaConfere(outra, propria))
                Falha("a charge naming its debtor decomposed or with other Unicode blanks differs");
            const std::string original = pedido[nome].get<std::string>();
            std::vector<std::string> reescritos = {ComOutrosApostrofos(original), ComoICU(original, true),
                                                   ComoICU(original, false)};
            if (TemLetraOuAlgarismo(original))
                reescritos.insert(reescritos.end(), {ComSinais(original, " ", " "), ComSinais(original, "", " ")});
            for (const std::string& reescrito : reescritos) {
                outro[nome] = reescrito;
                if (!pix::CobrancaConfere(c, outro.dump()))
                    Falha("a name asked for with another apostrophe or none, a hyphen as a blank, in Unicode upper "
                          "case or in ASCII differs");
                if (ComMembro(c, "/devedor/nome", reescrito, outra, json) && !pix::CobrancaConfere(outra, propria))
                    Falha("a charge naming its debtor with another apostrophe or none, a hyphen as a blank, in "
                          "Unicode upper case or in ASCII differs");
            }
            if (TemLetra(original)) {
                outro[nome] = original + " Filho";
                if (pix::CobrancaConfere(c, outro.dump())) Falha("another person's name fits");
            }
            if (const std::string trocada = OutraLetra(original); !trocada.empty()) {
                outro[nome] = trocada;
                if (pix::CobrancaConfere(c, outro.dump())) Falha("a name with a letter changed fits");
            }
        }
    } catch (const nlohmann::json::exception&) {
    }
    const nlohmann::json nulos = ComNulos(pedido);
    if (!pix::CobrancaConfere(c, nulos.dump())) Falha("a request's null members count as written");
    try {
        pixpack::TPIXCobCompleta outra;
        outra.SetAsJSON(nulos.dump());
        if (!pix::CobrancaConfere(outra, propria)) Falha("a charge's null members count as written");
    } catch (const pixpack::EPixException&) {
    }
    const struct {
        const char* termo;
        int padrao;
    } padroes[] = {{"/calendario/expiracao", 86400},
                   {"/calendario/validadeAposVencimento", 30},
                   {"/valor/modalidadeAlteracao", 0}};
    for (const auto& p : padroes) {
        const nlohmann::json::json_pointer ptr(p.termo);
        std::vector<nlohmann::json> outros;
        try {
            if (!pedido.contains(ptr)) {
                for (const nlohmann::json& v : {nlohmann::json(p.padrao), nlohmann::json(p.padrao * 1.0),
                                                nlohmann::json(std::to_string(p.padrao))}) {
                    nlohmann::json outro = pedido;
                    outro[ptr] = v;
                    outros.push_back(outro);
                }
            } else if (pedido[ptr] == nlohmann::json(p.padrao)) {
                nlohmann::json outro = pedido;
                outro[ptr.parent_pointer()].erase(ptr.back());
                outros.push_back(outro);
            }
        } catch (const nlohmann::json::exception&) {
            continue; // a member on the way is no object
        }
        for (const auto& outro : outros)
            if (!pix::CobrancaConfere(c, outro.dump()))
                Falha("a term at the API's default differs from the term left out");
    }
}

// A BR Code naming a location, or a static one when the location is empty; empty when a location that
// long cannot be written.
std::string CodigoDe(const std::string& location) {
    pixpack::TPIXQRCodeDinamico d;
    pixpack::TPIXQRCodeEstatico e;
    e.ChavePix = "fulano@example.com.br";
    pixpack::TPIXQRCodeBase& q = location.empty() ? static_cast<pixpack::TPIXQRCodeBase&>(e) : d;
    d.URL = location;
    q.MerchantName = "Recebedor";
    q.MerchantCity = "Cidade";
    try {
        return q.AsString();
    } catch (const pixpack::EPixException&) {
        return {};
    }
}

// The QR, the expiry and the end of a cancellation, on the charge read from the body:
//  - a charge kept carries no copy-and-paste text, or one that is its own: a BR Code of its location and,
//    where it writes an amount, of the charge's own amount;
//  - one whose copy-and-paste text names another location, or is a static code, is never kept;
//  - a charge that leaves its expiry out expires as one at the API's default, 86400 seconds;
//  - an immediate charge without a creation time is expired at any time;
//  - a cancellation answered with a payment listed, or concluded, ends as paid whatever the status; it
//    counts as cancelled only in a removed state;
//  - a creation or payment time that reads (with any zone) names the moment its UTC spelling names.
void ConferirQrPrazoCancelamento(const pixpack::TPIXCobCompleta& c) {
    const std::string propria = c.AsJSON();
    const int64_t agora = rtl::DateTimeToUnix(rtl::NowUTC());
    nlohmann::json j;
    try {
        j = pixpack::LerJSON(propria);
    } catch (const pixpack::EPixException&) {
        return;
    }
    if (pix::DestinoCobrancaArmazenada(c, propria) == pix::TDestinoCobranca::Manter) {
        const std::string q = rtl::Trim(c.pixCopiaECola);
        pixpack::TBRCodeLido lido;
        double valorQr = 0, valor = 0;
        const nlohmann::json original =
            j.is_object() && j.contains("valor") && j["valor"].is_object() && j["valor"].contains("original")
                ? j["valor"]["original"]
                : nlohmann::json();
        if (!q.empty() &&
            (!pixpack::LerBRCode(q, lido) || lido.URL.empty() || rtl::Trim(lido.URL) != rtl::Trim(c.locLocation) ||
             (!lido.Valor.empty() && (!Decimal(original, valor) || !Decimal(nlohmann::json(lido.Valor), valorQr) ||
                                      valor != valorQr))))
            Falha("a charge is kept with a QR that is not its own");
    }
    pixpack::TPIXCobCompleta outra;
    std::string json;
    for (const std::string& codigo : {CodigoDe(rtl::Trim(c.locLocation) + "0"), CodigoDe("")})
        if (!codigo.empty() && ComMembro(c, "/pixCopiaECola", codigo, outra, json) &&
            pix::DestinoCobrancaArmazenada(outra, json) == pix::TDestinoCobranca::Manter)
            Falha("a charge is kept with another location's or a static code");
    const bool calendario = j.is_object() && j.contains("calendario") && j["calendario"].is_object();
    if (calendario && !j["calendario"].contains("expiracao") &&
        ComMembro(c, "/calendario/expiracao", 86400, outra, json))
        for (const int64_t t : {agora, agora + 86400, agora - 86400 * 365})
            if (pix::CobrancaExpirada(c, t) != pix::CobrancaExpirada(outra, t))
                Falha("an expiry left out is not the default");
    if (calendario && !j["calendario"].contains("dataDeVencimento") && !j["calendario"].contains("criacao") &&
        !pix::CobrancaExpirada(c, agora - int64_t{86400} * 365 * 100))
        Falha("a charge without a creation time is fresh");
    const pix::TResultadoCancelamento fim = pix::ResultadoCancelamento(c);
    const boleto::TPIXStatusCobranca st = pix::StatusCobranca(c.status);
    if ((c.pixListado || st == boleto::stcCONCLUIDA) != (fim == pix::TResultadoCancelamento::Paga))
        Falha("a cancellation showing a payment does not end as paid");
    if (fim == pix::TResultadoCancelamento::Cancelada && !pix::CobrancaRemovida(c))
        Falha("a cancellation counts without a removed state");
    std::vector<std::string> tempos;
    if (calendario && j["calendario"].contains("criacao") && j["calendario"]["criacao"].is_string())
        tempos.push_back(j["calendario"]["criacao"].get<std::string>());
    for (const auto& px : c.pix)
        tempos.push_back(px.horario);
    const rtl::TIsoRules regras{.TimeSeparators = "Tt ", .CompactZone = true, .LeapSecond = true};
    for (const std::string& t : tempos) {
        rtl::TIsoDateTime x, y;
        if (!rtl::TryReadIsoDateTime(rtl::Trim(t), x, regras)) continue;
        const rtl::TDateTime utc = x.AsUTC();
        if (utc < 1 || utc >= rtl::EncodeDate(9999, 12, 31)) continue; // spelt by the runtime's own encoding
        const rtl::TDateParts d = rtl::DecodeDate(utc);
        const rtl::TTimeParts h = rtl::DecodeTime(utc);
        char b[40];
        std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.Year, d.Month, d.Day, h.Hour, h.Min,
                      h.Sec, h.MSec);
        if (!rtl::TryReadIsoDateTime(b, y) || std::fabs(y.AsUTC() - utc) > 0.5 / 86400000)
            Falha("a date-time does not name the moment of its UTC spelling");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string corpo;
    if (!pix_fuzz::Corpo(data, size, corpo)) return 0;

    try {
        pixpack::TPIXProblema p;
        p.SetAsJSON(corpo);
        pixpack::TPIXProblema q;
        q.SetAsJSON(p.AsJSON());
        if (q.type != p.type || q.title != p.title || q.status != p.status || q.detail != p.detail ||
            q.correlationId != p.correlationId || q.violacoes.size() != p.violacoes.size())
            Falha("problem does not read back");
    } catch (const pixpack::EPixException&) {
    }
    try {
        pixpack::TPIXLocationCompleta l;
        l.SetAsJSON(corpo);
        pixpack::TPIXLocationCompleta m;
        m.SetAsJSON(l.AsJSON());
        if (m.id != l.id || m.txId != l.txId || m.location != l.location || m.tipoCob != l.tipoCob ||
            m.criacao != l.criacao)
            Falha("location does not read back");
    } catch (const pixpack::EPixException&) {
    }
    try {
        pixpack::TPIXCobCompleta c;
        c.SetAsJSON(corpo);
        pixpack::TPIXCobCompleta d;
        d.SetAsJSON(c.AsJSON());
        if (d.txId != c.txId || d.status != c.status || d.pix.size() != c.pix.size())
            Falha("charge does not read back");
        for (const auto& x : c.pix)
            if (!std::isfinite(x.valor))
                Falha("payment amount not finite");
        (void)pixpack::LerValorPIX(c.valorOriginal);
        ConferirDecisoes(c);
        ConferirPagamento(c);
        ConferirQrPrazoCancelamento(c);
        ConferirResposta(c, corpo);
    } catch (const pixpack::EPixException&) {
    }

    const std::string log = pix::TSegredos().Mascarar(corpo);
    nlohmann::json doc;
    bool ehDocumento = false;
    try {
        doc = pixpack::LerJSON(corpo);
        ehDocumento = doc.is_object() || doc.is_array();
    } catch (const pixpack::EPixException&) {
    }
    if (ehDocumento) {
        try {
            ConferirMascara(pixpack::LerJSON(log));
        } catch (const pixpack::EPixException&) {
            Falha("log text of a JSON document is not JSON");
        }
    }
    return 0;
}
