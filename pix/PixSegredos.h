#pragma once
// The PIX client's redaction of secrets: the set of secret values a client or a PSP holds, with every
// spelling of each built once when the value is learnt, and the one entry that masks a text bound for a log
// line, an exception's message, a problem's texts or a reply handed to the caller. Decisions never read a
// masked text: they read the reply as the PSP sent it.
#include "platform/pixpack/PixUtil.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace pix {

// Masked form of a secret for the log: at most its first four characters (a quarter of a short one, and
// only plain ASCII letters, digits and '-', '_', '.') and "***".
std::string MascararSegredo(const std::string& s);

// Lengths a masked text is shown at (TSegredos::Mascarar): whole, or as a message quotes a text of a reply
// (trimmed, at most 40 characters).
constexpr std::size_t kTextoInteiro = std::string::npos;
constexpr std::size_t kTextoMostrado = 40;

class TSegredos {
public:
    TSegredos() = default;
    // A set holding the values given, each learnt as Lembrar learns it.
    TSegredos(std::initializer_list<std::string> valores);
    explicit TSegredos(const std::vector<std::string>& valores);

    // The secret held under nome (the client secret, the token, the proxy password...): the values given
    // replace the ones before. Each value's spellings are built here: as it is, trimmed, read as UTF-8,
    // written in the ERP's code page (Windows-1252) where that spells the same text, and the Base64 of
    // each of these. A value that is empty or only blanks is no secret: this is the one place that says so.
    void Definir(const std::string& nome, const std::vector<std::string>& valores);
    void Definir(const std::string& nome, const std::string& valor) { Definir(nome, std::vector{valor}); }
    // A secret sent once (a temporary token, say), kept for the set's life; the 16 most recent are kept.
    void Lembrar(const std::string& valor);
    // Whether the set holds no secret at all.
    bool Vazio() const { return formas_.empty(); }

    // The one entry: texto as it may leave the client. First every known secret value is masked wherever
    // it stands in it, as it is or escaped (JSON, percent-encoding, character references; see
    // pixpack::MascararValores; a Base64 form shows nothing of itself); then the values of the names
    // access_token, refresh_token and client_secret, wherever they are (JSON members at any depth, through
    // the parsed document, which stays a JSON document; form fields; JSON-like, XML or other text that does
    // not parse). Then, when mostrar is not kTextoInteiro, the masked text is trimmed and cut to mostrar
    // characters: a cut is never made before the masking, where it would hide a secret from it. Linear in
    // the text.
    std::string Mascarar(const std::string& texto, std::size_t mostrar = kTextoInteiro) const;
    // Whether a known secret value stands in texto where Mascarar would mask it.
    bool Contem(const std::string& texto) const;
    // The first step of Mascarar alone: the known values masked, the rest of the text as it is.
    std::string MascararConhecidos(const std::string& texto) const;

    // The same over the secrets of several sets at once (null entries are skipped), as of one set.
    static std::string Mascarar(const std::string& texto, std::initializer_list<const TSegredos*> conjuntos,
                                std::size_t mostrar = kTextoInteiro);
    static bool Contem(const std::string& texto, std::initializer_list<const TSegredos*> conjuntos);

private:
    struct Fonte {
        std::string nome; // empty for a secret remembered by Lembrar
        std::vector<std::string> valores;
        std::vector<pixpack::TValorSecreto> formas;
    };
    void Juntar();
    // The spellings of the sets' secrets: those of the only one that holds any as they are, else gathered
    // into juntas, each once.
    static const std::vector<pixpack::TValorSecreto>&
    FormasDe(std::initializer_list<const TSegredos*> conjuntos, std::vector<pixpack::TValorSecreto>& juntas);
    std::vector<Fonte> fontes_;
    std::vector<pixpack::TValorSecreto> formas_; // the spellings of every source, each once
};

// Header lines as written to the log: the values of the credential-bearing headers (Authorization,
// Proxy-Authorization, x-sandbox-token, Set-Cookie, Cookie) masked by MascararSegredo.
std::string CabecalhosParaLog(const std::vector<std::string>& linhas);

} // namespace pix
