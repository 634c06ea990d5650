#pragma once
// Small helpers of the PIX pack: accents, state codes, scrambling of credentials in memory, URL
// encoding, GUIDs, Base64 and decompression of HTTP bodies.
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pixpack {

using rtl::Exception;
RTL_EXCEPTION(EPixException, Exception);
RTL_EXCEPTION(EPixHttpException, EPixException);
RTL_EXCEPTION(EPSPException, EPixException);

// The foldings of rtl/Unicode.h under the names of the PIX pack.
// A UTF-8 text with its accents set aside (rtl::StripMarks): "José" and "Jose\u0301" read "Jose"; letters
// without a plain form ("Ø", "ß") and bytes that are not UTF-8 unchanged.
std::string RemoverAcentos(const std::string& s);
// A word as a PSP or a person may write it, for comparing two spellings of it (rtl::ComparableText): a
// charge's status "CONCLUÍDA" and "concluida" are alike, "REMOVIDA_PELO_PSP" and "REMOVIDA PELO PSP" not.
std::string TextoComparavel(const std::string& s);
// A person's name as a PSP or a person may write it, for telling whether two spellings name the same
// person (rtl::ComparableName: its letters and digits alone): " José  da Conceição ", "JOSE DA CONCEICAO"
// and "Jose\u0301\u202Fda Conceic\u0327a\u0303o" are alike, and so are "Maria D’Ávila", "MARIA D AVILA" and
// "MARIA DAVILA", "Ana Souza-Lima" and "ANA SOUZA LIMA", "Paweł" and "PAWEL".
std::string NomeComparavel(const std::string& s);
// A text in printable ASCII only, as payer apps read the texts of a BR Code (rtl::AsciiText; a text that
// is not UTF-8 read as Windows-1252, TextoUtf8): "Conceição" as "Conceicao", "Łódź" as "Lodz", "D’Ávila" as
// "D'Avila", "Nº" as "No".
std::string TextoASCII(const std::string& s);
// Cuts a UTF-8 text to at most n code points.
std::string CortarUtf8(const std::string& s, std::size_t n);
// Raises EPixException "UF inválida: %s" unless s is one of the 27 Brazilian state codes.
void ValidarUF(const std::string& s);
// Only the characters 0..9 of s.
std::string OnlyNumber(const std::string& s);

// Reversible scrambling of a text with a key (the same call undoes it). Not encryption: it keeps a
// credential from lying in memory in its plain form.
std::string StrCrypt(const std::string& s, const std::string& key);

std::string EncodeURLElement(const std::string& s); // RFC 3986 unreserved kept, the rest %XX
std::string DecodeURL(const std::string& s);        // %XX and '+' decoded

// A new random GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex); empty when the random
// source fails.
std::string CriarGUID();

std::string DecodeBase64(const std::string& s); // characters outside the alphabet are skipped
std::string EncodeBase64(const std::string& s); // standard alphabet, '=' padding

// A value MascararValores looks for. A Base64 form is masked only where it stands on its own (no Base64
// letter on either side).
struct TValorSecreto {
    TValorSecreto(std::string v, bool b64 = false) : valor(std::move(v)), base64(b64) {}
    TValorSecreto(const char* v) : valor(v) {}
    std::string valor;
    bool base64 = false;
};
// Values of fewer code points than this are masked only where they stand as whole values.
constexpr std::size_t kValorCurto = 8;

// Every place of texto where one of valores stands, written as it is or escaped, replaced by
// mascara(value). Escapes read, in any mix within one value: JSON string escapes (\uXXXX with surrogate
// pairs, \/ \" \\ \' \b \f \n \r \t), percent-encoding (either case of hex), XML and HTML character
// references (&#NN; &#xHH; &amp; &lt; &gt; &quot; &apos;), and '+' for a blank (also beside %20); a value
// escaped twice ("%2541", "\\u0041") is read too, and so is one broken by a line break (and the blanks
// after it). A value shorter than kValorCurto code points is masked only where it stands as a whole value
// (a quoted or JSON string, a form or JSON member value, a header value, an XML element's text, a line of
// its own), never inside other words or numbers. Where two places overlap they are masked as one. An empty
// value stands nowhere; which values are secrets is the caller's to say (a value of blanks would be masked
// wherever blanks stand). Linear in the text for each value, whatever the text holds.
std::string MascararValores(const std::string& texto, const std::vector<TValorSecreto>& valores,
                            const std::function<std::string(const std::string&)>& mascara);

// A text read with the escapes MascararValores reads, each byte read knowing the piece of the text it comes
// from. paraBusca reads it as the search of known values does: escapes read again where reading them made
// new ones, '+' as a blank, line breaks (with the blanks after them) left out. The text must outlive it.
class TTextoLido {
public:
    explicit TTextoLido(const std::string& texto, bool paraBusca = false);
    explicit TTextoLido(std::string&&, bool = false) = delete; // it keeps a pointer to the text
    const std::string& Lido() const { return rodadas_.empty() ? *texto_ : rodadas_.back().lido; }
    // Whether some byte read does not stand as such in the text.
    bool Diferente() const { return !especiais_.empty(); }
    // The piece of the text that holds the bytes [i, f) read (f > i), whole escapes included.
    std::pair<std::size_t, std::size_t> Original(std::size_t i, std::size_t f) const;
    // The runs [a, b) of bytes read that do not stand as such in the text, in order.
    const std::vector<std::pair<std::size_t, std::size_t>>& Especiais() const { return especiais_; }

private:
    struct Rodada {
        std::string lido;
        std::vector<uint32_t> origem; // where the unit of each byte read begins in the reading before
    };
    const std::string* texto_;
    std::vector<Rodada> rodadas_;
    std::vector<std::pair<std::size_t, std::size_t>> especiais_;
};
// The text with its escapes (JSON, percent, XML) replaced by what they stand for, read once: the escapes
// alone, not the search reading of MascararValores (blanks written '+', line breaks, escapes escaped
// again).
std::string LerEscapes(const std::string& texto);

// Largest reply body taken in, before and after decompression, unless a client sets its own (4 MiB).
constexpr std::size_t kTamanhoMaximoResposta = 4u << 20;

// Body decoded by its leading bytes: gzip, zlib (deflate) or a raw deflate stream; anything else is
// returned unchanged. Inflating stops at limite bytes: a body that would grow beyond it raises
// EPixException "Resposta descompactada excede o limite de %d bytes".
std::string DecompressBody(const std::string& s, std::size_t limite = kTamanhoMaximoResposta);

// A text as UTF-8: kept when it already is, else read as the ERP's single-byte code page (Windows-1252).
std::string TextoUtf8(const std::string& s);

} // namespace pixpack
