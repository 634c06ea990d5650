/*
 * Builds and checks PIX BR Codes: CPF and CNPJ check digits, the kind of a PIX key, and the EMV
 * payload as a chain of fields, each an id of two digits, a length of two digits and the value,
 * closed by a CRC-16. TPIXQRCodeBase::AsString checks its fields, then joins the fields in a fixed
 * order, with the account template from ContaRecebedor of the static or dynamic class. Reading
 * goes the other way: CadaCampo walks a chain, MotivoCadeia and MotivoNaoBRCode give the first
 * reason a text is no BR Code, and LerBRCode takes the amount, key and URL only from a text that
 * passes.
 */
#include "platform/pixpack/PixBRCode.h"

#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace pixpack {

bool ValidarCPF(const std::string& d) {
    // Eleven characters, digits only (OnlyNumber leaves them unchanged), and not all the same
    // digit, so a number such as all ones, whose digits would check, is refused.
    if (d.size() != 11 || OnlyNumber(d) != d || d.find_first_not_of(d[0]) == std::string::npos)
        return false;
    for (int dv = 9; dv <= 10; ++dv) {
        int soma = 0;
        // Weights run from dv+1 down to 2: 10..2 for the first check digit, 11..2 for the second,
        // which includes the first.
        for (int i = 0; i < dv; ++i)
            soma += (d[i] - '0') * (dv + 1 - i);
        // A remainder of 10 counts as 0: a sum of 295 gives 2950 % 11 = 2, so the digit must be 2.
        int r = (soma * 10) % 11 % 10;
        if (r != d[dv] - '0')
            return false;
    }
    return true;
}

bool ValidarCNPJ(const std::string& d) {
    if (d.size() != 14 || OnlyNumber(d) != d || d.find_first_not_of(d[0]) == std::string::npos)
        return false;
    // p1 weighs the first twelve digits for the first check digit; p2 weighs thirteen, the first
    // check digit included, for the second.
    static constexpr int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int dv = 12; dv <= 13; ++dv) {
        const int* p = dv == 12 ? p1 : p2;
        int soma = 0;
        for (int i = 0; i < dv; ++i)
            soma += (d[i] - '0') * p[i];
        int r = soma % 11;
        // Remainders 0 and 1 give 0, any other r gives 11 - r: a sum of 105 leaves 6, so the digit
        // must be 5.
        r = r < 2 ? 0 : 11 - r;
        if (r != d[dv] - '0')
            return false;
    }
    return true;
}

namespace {
bool EhHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool EhEmail(const std::string& s) {
    if (s.size() > 77)
        return false;
    auto arroba = s.find('@');
    if (arroba == std::string::npos || arroba == 0 || s.find('@', arroba + 1) != std::string::npos)
        return false;
    // The search starts two bytes past the '@', so at least one character lies between it and the
    // dot ("a@.c" is refused), and the dot cannot be the last character.
    auto ponto = s.find('.', arroba + 2);
    if (ponto == std::string::npos || ponto + 1 >= s.size())
        return false;
    for (unsigned char c : s)
        if (c <= ' ' || c >= 0x7F)
            return false;
    return true;
}

bool EhAleatoria(const std::string& s) {
    if (s.size() != 36)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool hifen = i == 8 || i == 13 || i == 18 || i == 23;
        // Hyphens at 8, 13, 18 and 23 and hex digits of either case elsewhere: the 8-4-4-4-12
        // shape of a UUID.
        if (hifen ? s[i] != '-' : !EhHex(s[i]))
            return false;
    }
    return true;
}
} // namespace

TPIXTipoChave DetectarTipoChave(const std::string& chave) {
    const std::string c = rtl::Trim(chave);
    if (c.empty())
        return tchNenhuma;
    // A text with an '@' is an e-mail or nothing; it is never tried as another kind.
    if (c.find('@') != std::string::npos)
        return EhEmail(c) ? tchEmail : tchNenhuma;
    if (EhAleatoria(c))
        return tchAleatoria;
    if (c[0] == '+') {
        std::string d = c.substr(1);
        // After the '+' only digits, beginning with 55, twelve or thirteen of them.
        if (OnlyNumber(d) == d && d.rfind("55", 0) == 0 && (d.size() == 12 || d.size() == 13))
            return tchCelular;
        return tchNenhuma;
    }
    if (ValidarCPF(c))
        return tchCPF;
    if (ValidarCNPJ(c))
        return tchCNPJ;
    return tchNenhuma;
}

std::string TextoCampoBRCode(const std::string& s, std::size_t n) {
    // Trimmed right again after the cut, since cutting at n can leave a trailing space.
    return rtl::TrimRight(rtl::Trim(TextoASCII(s)).substr(0, n));
}

// One newline-ended line per missing name or city, checked as AsString will write them; empty when
// both are present.
std::string FaltasRecebedor(const std::string& nome, const std::string& cidade) {
    std::string r;
    if (TextoCampoBRCode(nome, kTamanhoNomeBRCode).empty())
        r += "Nome do Recebedor não informado\n";
    if (TextoCampoBRCode(cidade, kTamanhoCidadeBRCode).empty())
        r += "Cidade do Recebedor não informada\n";
    return r;
}

uint16_t Crc16CcittFalse(const std::string& data) {
    uint16_t crc = 0xFFFF;
    for (unsigned char b : data) {
        // Bits are taken high first from 0xFFFF with polynomial 0x1021 and nothing is inverted at
        // the end, the CCITT-FALSE form.
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::string EmvCampo(const std::string& id, const std::string& valor) {
    if (valor.size() > 99)
        throw EPixException("Campo " + id + " excede 99 caracteres");
    char len[3];
    // The length is the value's size in bytes, two digits: EmvCampo("58", "BR") gives "5802BR".
    std::snprintf(len, sizeof len, "%02zu", valor.size());
    return id + len + valor;
}

std::string FormatarValorLog(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    // Fixed notation may not fit 64 bytes (a value near 1e300); the shortest form is tried then,
    // and "?" is written when even that fails.
    if (r.ec != std::errc())
        r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}

std::string FormatarValorPIX(double v) {
    // 9999999999.99: ten digits, the point and two decimals fill the field's 13 characters.
    constexpr double kMaximoCentavos = 999999999999.0;
    // Rounded to cents before the checks: 0.05 gives 5 cents, written "0.05"; a value under half a
    // cent rounds to 0 and is refused.
    const double centavos = std::isfinite(v) ? std::round(v * 100.0) : -1;
    if (!std::isfinite(v) || v < 0 || centavos < 1 || centavos > kMaximoCentavos)
        throw EPixException("Valor inválido para o BR Code: " + FormatarValorLog(v));
    const auto c = static_cast<int64_t>(centavos);
    std::string dec = std::to_string(c % 100);
    // The cents are padded to two digits: 5 cents become "05".
    return std::to_string(c / 100) + "." + (dec.size() < 2 ? "0" : "") + dec;
}

namespace {
bool TxIdAceito(const std::string& tx) {
    // An empty TxId passes; AsString writes "***" for it.
    if (tx.size() > kTamanhoMaximoTxIdBRCode)
        return false;
    for (unsigned char c : tx)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}
} // namespace

std::string TPIXQRCodeBase::AsString() const {
    // Every field checked before the payload is built.
    const std::string valor = TransactionAmount != 0 ? FormatarValorPIX(TransactionAmount) : std::string();
    // A dynamic code carries no TxId of its own, so TxId is ignored and field 62 gets "***".
    const std::string tx = Dinamico() ? std::string() : rtl::Trim(TxId);
    if (!TxIdAceito(tx))
        throw EPixException("TxId inválido para o BR Code (até 25 letras e dígitos): " + tx);
    // Any value from 0 to 9999 passes and is written zero-padded to four digits.
    if (MerchantCategoryCode < 0 || MerchantCategoryCode > 9999)
        throw EPixException("MCC fora da Faixa, 0100-9999");
    if (const std::string faltas = FaltasRecebedor(MerchantName, MerchantCity); !faltas.empty())
        throw EPixException(faltas);
    // Any field over 99 bytes, the key or URL in ContaRecebedor included, throws EPixException
    // here, so nothing partial is returned.
    std::string p = EmvCampo("00", "01");
    if (Dinamico())
        p += EmvCampo("01", "12");
    p += EmvCampo("26", ContaRecebedor());
    char mcc[8];
    std::snprintf(mcc, sizeof mcc, "%04d", MerchantCategoryCode);
    p += EmvCampo("52", mcc);
    p += EmvCampo("53", "986");
    if (!valor.empty())
        p += EmvCampo("54", valor);
    p += EmvCampo("58", "BR");
    p += EmvCampo("59", TextoCampoBRCode(MerchantName, kTamanhoNomeBRCode));
    p += EmvCampo("60", TextoCampoBRCode(MerchantCity, kTamanhoCidadeBRCode));
    const std::string cep = OnlyNumber(PostalCode);
    // Field 61 is written only when the postal code holds some digit.
    if (!cep.empty())
        p += EmvCampo("61", cep);
    p += EmvCampo("62", EmvCampo("05", tx.empty() ? "***" : tx));
    // The CRC covers the whole payload up to and including the id and length of field 63 itself.
    p += "6304";
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", Crc16CcittFalse(p));
    return p + crc;
}

namespace {
// Calls campo(position, id, value) for each field of a TLV chain, positions counted from the start of s;
// the position where the chain stops covering s (a field cut short or not opened by four digits), npos when
// it covers s exactly.
template <class F> std::size_t CadaCampo(std::string_view s, F&& campo) {
    auto digito = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < s.size();) {
        if (s.size() - i < 4 || !digito(s[i]) || !digito(s[i + 1]) || !digito(s[i + 2]) || !digito(s[i + 3]))
            return i;
        // The length has two digits, so no field holds more than 99 bytes, and ids stay within 0
        // to 99, the range MotivoCadeia indexes visto by.
        const std::size_t n = static_cast<std::size_t>((s[i + 2] - '0') * 10 + (s[i + 3] - '0'));
        if (s.size() - i - 4 < n) return i;
        campo(i, (s[i] - '0') * 10 + (s[i + 1] - '0'), s.substr(i + 4, n));
        i += 4 + n;
    }
    return std::string_view::npos;
}

// Whether the field id, inside the template pai ("" at the top, else its name), holds a chain of fields of
// its own: at the top the merchant accounts (26 to 51), the additional data (62), the merchant information
// in another language (64) and the unreserved templates (80 to 99); inside the additional data its
// payment-system templates (50 to 99).
bool EhModelo(const std::string& pai, int id) {
    if (pai.empty()) return (id >= 26 && id <= 51) || id == 62 || id == 64 || id >= 80;
    return pai == "62" && id >= 50;
}

// Whether the value of a merchant account template (fields 26 to 51) is a PIX account: its GUI (subfield
// 00) is "br.gov.bcb.pix", in either case.
bool EhContaPix(std::string_view conta) {
    bool pix = false;
    CadaCampo(conta, [&](std::size_t, int sub, std::string_view g) {
        if (sub == 0) pix = rtl::SameText(g, "br.gov.bcb.pix");
    });
    return pix;
}

// "54" at the top, "26-01" inside field 26.
std::string NomeCampo(const std::string& pai, int id) {
    // Ids from CadaCampo are 0 to 99, so two digits always suffice.
    const char b[] = {static_cast<char>('0' + id / 10 % 10), static_cast<char>('0' + id % 10), '\0'};
    return pai.empty() ? std::string(b) : pai + "-" + b;
}

// Why the chain s (the code at the top, else the value of the template pai, starting at byte inicio of the
// code) is no chain of fields with each id once, at its level and in every template inside it; empty when it
// is one.
std::string MotivoCadeia(std::string_view s, std::size_t inicio, const std::string& pai) {
    bool visto[100] = {};
    std::string motivo;
    const std::size_t quebra = CadaCampo(s, [&](std::size_t pos, int id, std::string_view v) {
        // Only the first reason is kept; CadaCampo still walks the remaining fields.
        if (!motivo.empty()) return;
        if (visto[id]) {
            motivo = "o campo " + NomeCampo(pai, id) + " aparece duas vezes";
            return;
        }
        visto[id] = true;
        // A template's value is checked as a chain of its own, its positions offset past the
        // template's id and length.
        if (EhModelo(pai, id)) motivo = MotivoCadeia(v, inicio + pos + 4, NomeCampo(pai, id));
    });
    if (!motivo.empty()) return motivo;
    if (quebra != std::string_view::npos)
        return (pai.empty() ? std::string("a cadeia de campos") : "o campo " + pai) + " se rompe na posição " +
               std::to_string(inicio + quebra + 1);
    return {};
}
} // namespace

std::string MotivoNaoBRCode(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7F)
            return "há um caractere de controle na posição " + std::to_string(i + 1);
    // The text counts as UTF-8 only when TextoUtf8 leaves it unchanged.
    if (TextoUtf8(s) != s) return "o texto não é UTF-8";
    if (std::string m = MotivoCadeia(s, 0, ""); !m.empty()) return m;
    std::size_t nCampos = 0, inicioCrc = std::string::npos;
    bool formato = false, crcPorUltimo = false;
    int contas[2] = {-1, -1}; // the first two PIX accounts
    std::string_view crc;
    CadaCampo(s, [&](std::size_t pos, int id, std::string_view v) {
        // Only the first field is judged for the format: it must be id 00 with value "01".
        if (nCampos++ == 0) formato = id == 0 && v == "01";
        if (id >= 26 && id <= 51 && EhContaPix(v)) {
            if (contas[0] < 0)
                contas[0] = id;
            else if (contas[1] < 0)
                contas[1] = id;
        }
        // Set again at every field, so it stays true only when 63 is the last field; MotivoCadeia
        // has already refused a second 63.
        crcPorUltimo = id == 63;
        if (crcPorUltimo) {
            // The CRC is reckoned over everything before the value of 63, that is up to its
            // "6304".
            inicioCrc = pos + 4;
            crc = v;
        }
    });
    if (!formato) return "o campo 00 não abre o código com \"01\"";
    if (contas[0] < 0) return "nenhum dos campos 26 a 51 é uma conta PIX (00 \"br.gov.bcb.pix\")";
    if (contas[1] >= 0)
        return "os campos " + NomeCampo("", contas[0]) + " e " + NomeCampo("", contas[1]) +
               " são ambos contas PIX (00 \"br.gov.bcb.pix\")";
    if (!crcPorUltimo) return "o campo 63 (CRC) não fecha o código";
    unsigned valor = 0;
    const auto r = std::from_chars(crc.data(), crc.data() + crc.size(), valor, 16);
    // Exactly four hex digits, of either case, all consumed by from_chars.
    if (crc.size() != 4 || r.ec != std::errc() || r.ptr != crc.data() + 4 ||
        valor != Crc16CcittFalse(s.substr(0, inicioCrc)))
        return "o CRC do campo 63 não confere";
    return {};
}

bool EhBRCode(const std::string& s) { return MotivoNaoBRCode(s).empty(); }

bool LerBRCode(const std::string& s, TBRCodeLido& r) {
    // r is written only for a valid code; a field absent from it leaves its member as TBRCodeLido
    // starts it.
    if (!EhBRCode(s)) return false;
    TBRCodeLido lido;
    CadaCampo(s, [&](std::size_t, int id, std::string_view v) {
        if (id == 54) lido.Valor = v;
        // Templates that are not PIX accounts are skipped; the checks above leave exactly one that
        // is.
        if (id < 26 || id > 51 || !EhContaPix(v)) return; // one PIX account (MotivoNaoBRCode)
        CadaCampo(v, [&](std::size_t, int subId, std::string_view g) {
            if (subId == 25) lido.URL = g;
            if (subId == 1) lido.Chave = g;
        });
    });
    r = lido;
    return true;
}

std::string TPIXQRCodeEstatico::ContaRecebedor() const {
    // The key is converted to UTF-8 and trimmed; field 02 is written only when infoAdicional is
    // not empty.
    std::string c = EmvCampo("00", "br.gov.bcb.pix") + EmvCampo("01", rtl::Trim(TextoUtf8(ChavePix)));
    if (!infoAdicional.empty())
        c += EmvCampo("02", TextoUtf8(infoAdicional));
    return c;
}

std::string TPIXQRCodeDinamico::ContaRecebedor() const {
    // A blank URL throws before any field is built; otherwise the account holds only the GUI and
    // the URL, as field 25, which LerBRCode reads back.
    if (rtl::Trim(URL).empty())
        throw EPixException("URL do QRCode dinâmico não informada");
    return EmvCampo("00", "br.gov.bcb.pix") + EmvCampo("25", rtl::Trim(TextoUtf8(URL)));
}

} // namespace pixpack
