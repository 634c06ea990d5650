#pragma once
// PIX API records used by the payload-location client: the problem reply, the location request and the
// complete location, each read from and written to the API's JSON.
#include <cstdint>
#include <string>
#include <vector>

namespace pixpack {

enum TPIXTipoCobranca { tcoNenhuma, tcoCob, tcoCobV };

struct TPIXViolacao {
    std::string razao, propriedade, valor;
};

class TPIXProblema {
public:
    explicit TPIXProblema(bool isBacen = true) : IsBacen(isBacen) {}
    bool IsBacen;
    std::string type, title, detail, correlationId;
    int status = 0;
    std::vector<TPIXViolacao> violacoes;
    // Set by whoever fills the problem from a reply: it came as the API's problem document (a JSON object
    // with a title or a type, and the reply's own HTTP status), not as a page or text of some other layer.
    bool DaAPI = false;
    void Clear();
    bool IsEmpty() const;
    std::string AsJSON() const;
    void SetAsJSON(const std::string& json); // raises on malformed JSON; fields absent stay cleared
};

class TPIXLocationCobSolicitada {
public:
    explicit TPIXLocationCobSolicitada(bool isBacen = true) : IsBacen(isBacen) {}
    bool IsBacen;
    TPIXTipoCobranca tipoCob = tcoNenhuma;
    void Clear() { tipoCob = tcoNenhuma; }
    std::string AsJSON() const; // "{}" when nothing is set
};

class TPIXLocationCompleta {
public:
    explicit TPIXLocationCompleta(bool isBacen = true) : IsBacen(isBacen) {}
    bool IsBacen;
    int64_t id = 0;
    std::string txId, location, criacao;
    TPIXTipoCobranca tipoCob = tcoNenhuma;
    std::string repetido; // the first member the reply wrote twice in one object; empty when none
    void Clear();
    std::string AsJSON() const;
    void SetAsJSON(const std::string& json); // raises on malformed JSON
};

std::string TipoCobrancaToString(TPIXTipoCobranca t); // "", "cob", "cobv"
TPIXTipoCobranca StringToTipoCobranca(const std::string& s);

} // namespace pixpack

namespace pixpack {

// A complete charge (immediate or due-date) as the PSP answers it: the fields read by the module, and the
// reply's JSON as received.
class TPIXCobCompleta {
public:
    struct Pix {
        bool objeto = true; // listed as an object; an entry listed otherwise (a text, null) has nothing read
        std::string endToEndId;
        std::string valorEscrito; // "valor" as received; empty when absent or null
        int64_t centavos = -1;    // "valor" in cents (LerCentavosPIX); -1 when it cannot be read so
        double valor = 0;         // the same in reais; 0 when it cannot be read
        std::string horario;      // RFC 3339
    };
    std::string txId, status, pixCopiaECola;
    std::string valorOriginal;                      // "valor" "original", as received
    std::string devedorNome, devedorCpf, devedorCnpj; // "devedor"
    int64_t locId = 0;
    std::string locLocation;
    // The payments listed: each entry of a "pix" array, or a "pix" listed as one value, in any shape.
    std::vector<Pix> pix;
    // Whether the reply lists a payment in any shape: a "pix" member that is not null, an empty text, an
    // empty array or an empty object (pix is then not empty).
    bool pixListado = false;
    std::string repetido; // the first member the reply wrote twice in one object; empty when none
    void Clear();
    std::string AsJSON() const { return json_; }
    void SetAsJSON(const std::string& json); // raises on malformed JSON

private:
    std::string json_ = "{}";
};

// Deleter for owners that only see the forward declaration.
void LiberarCobCompleta(TPIXCobCompleta* c);

// An amount of money as the PIX API writes it (\d{1,10}\.\d{2}): point and exactly two decimals, whatever
// the process locale ("10.01" for 10.005). Raises EPixException "Valor inválido para a cobrança: ..." for
// a value that is not finite, is negative or does not fit ten integer digits.
std::string ValorPIXJSON(double v);
// An amount as the PIX API writes it ("10.01"), as LerCentavosPIX reads it, in reais; text it does not read
// reads as 0.
double LerValorPIX(const std::string& s);
// An amount of money as written, in cents: blanks around it, one to ten digits, then a point and one or two
// decimals or none ("4", "6.5", "10.50"), whatever the process locale. False for anything else ("12,00",
// "-1.00", "1e3", "1.005", "").
bool LerCentavosPIX(const std::string& s, int64_t& centavos);

} // namespace pixpack
