#pragma once
// BR Code payloads of PIX (EMV merchant-presented QR, ID/length/value fields closed by a CRC-16/CCITT-FALSE)
// and the PIX key-type rules.
#include "platform/pixpack/PixUtil.h"

#include <cstdint>
#include <string>

namespace pixpack {

enum TPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

// The type of a PIX key: e-mail, CPF or CNPJ (11 or 14 digits with valid check digits), mobile phone
// ("+55" and 10 or 11 digits) or a random key (a lower- or upper-case UUID); tchNenhuma otherwise.
TPIXTipoChave DetectarTipoChave(const std::string& chave);
bool ValidarCPF(const std::string& digitos);
bool ValidarCNPJ(const std::string& digitos);

// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final xor).
uint16_t Crc16CcittFalse(const std::string& data);
// One EMV field: two-digit id, two-digit length (bytes) and the value. Raises EPixException when the value
// is longer than 99 bytes.
std::string EmvCampo(const std::string& id, const std::string& valor);

// Merchant name (59) and city (60): at most this many bytes.
constexpr std::size_t kTamanhoNomeBRCode = 25;
constexpr std::size_t kTamanhoCidadeBRCode = 15;
// The text of a name or city field: printable ASCII only (TextoASCII; a text that is not UTF-8 is read as
// Windows-1252 first), trimmed, cut to n bytes, with no blank left at the end of the cut.
std::string TextoCampoBRCode(const std::string& s, std::size_t n);
// "Nome do Recebedor não informado\n" and "Cidade do Recebedor não informada\n" for a name or city that
// writes no text once taken to its field (TextoCampoBRCode); empty when both write one.
std::string FaltasRecebedor(const std::string& nome, const std::string& cidade);

// Common fields of both payload kinds. Name and city are written by TextoCampoBRCode, cut to 25 and 15 bytes.
// The amount must be finite and, written with two decimals, fit the 13 characters of its field (at most
// 9999999999.99); a negative amount, or one that rounds to 0.00, is refused too, and so are a name or a city
// that write no text (FaltasRecebedor). AsString checks every field
// before it builds anything and raises EPixException on the first fault.
class TPIXQRCodeBase {
public:
    virtual ~TPIXQRCodeBase() = default;
    std::string MerchantName;
    std::string MerchantCity;
    std::string PostalCode;
    int MerchantCategoryCode = 0;
    double TransactionAmount = 0; // 0 leaves the amount out
    // Reference label (field 62-05) of a static payload: at most 25 letters and digits; empty is written
    // "***". A dynamic payload always writes "***": its charge is named by the location.
    std::string TxId;
    // The full payload with its CRC field.
    std::string AsString() const;

protected:
    virtual std::string ContaRecebedor() const = 0;
    virtual bool Dinamico() const = 0;
};

// Static payload: the key itself, with optional additional information.
class TPIXQRCodeEstatico : public TPIXQRCodeBase {
public:
    std::string ChavePix;
    std::string infoAdicional;

protected:
    std::string ContaRecebedor() const override;
    bool Dinamico() const override { return false; }
};

// Dynamic payload: the URL of a payload location (without scheme).
class TPIXQRCodeDinamico : public TPIXQRCodeBase {
public:
    std::string URL;

protected:
    std::string ContaRecebedor() const override;
    bool Dinamico() const override { return true; }
};

// The amount as written in payloads: point as separator, two decimals ("10.50"), whatever the process
// locale. Raises EPixException "Valor inválido para o BR Code: ..." for an amount that is not finite, is
// negative, rounds to zero or does not fit 13 characters.
std::string FormatarValorPIX(double v);
// The same text for a log line: never raises ("nan", "inf" and any size written as they are).
std::string FormatarValorLog(double v);

// Whether s is a PIX BR Code a payer's app can read: UTF-8 without control characters, a chain of ID/length/value fields
// (two digits each) covering it exactly, each id once, the templates in it (26 to 51, 62 and its 50 to 99, 64,
// 80 to 99) chains of their own alike, opened by 00 "01", holding one merchant account (26 to 51) whose 00
// is "br.gov.bcb.pix" (any case) and no second one, and closed by 63 with the CRC-16/CCITT-FALSE of everything before its
// value (hex, either case).
bool EhBRCode(const std::string& s);
// Why s is no such BR Code, naming the field or the position ("o campo 26-01 aparece duas vezes", "os campos
// 26 e 27 são ambos contas PIX"); empty when it is one.
std::string MotivoNaoBRCode(const std::string& s);

// What a BR Code pays: from its PIX merchant account (26 to 51 with 00 "br.gov.bcb.pix"), the location
// of a dynamic code (25) and the key of a static one (01), and the amount (54) as written; each empty when
// the code leaves it out.
struct TBRCodeLido {
    std::string URL, Chave, Valor;
};
// False (r untouched) when s is no BR Code (EhBRCode).
bool LerBRCode(const std::string& s, TBRCodeLido& r);

// Largest reference label of field 62-05.
constexpr std::size_t kTamanhoMaximoTxIdBRCode = 25;

} // namespace pixpack
