#pragma once
// Rules that several bank classes share: the field shorthands every bank rule is written in, the base
// template that publishes a bank's operations and answers remittance and return for banks without files,
// and the builders of the rules that really are one rule for a group of banks.
#include "boleto/cbCobranca.h"

#include <string>

namespace boleto::regras {

// ---------------------------------------------------------------------------------------------------------
// Field shorthands

// Numeric field: right-aligned, zero-filled, the rightmost n characters kept.
std::string F(const std::string& x, int n);
// Right-aligned, blank-filled.
std::string B(const std::string& x, int n);
// Left-aligned, blank-filled, the leftmost n characters kept.
std::string L(const std::string& x, int n);
// Characters [inicio, inicio + n) of x (0-based, counted in characters, never cutting one), clamped to x.
std::string Trecho(const std::string& x, std::size_t inicio, std::size_t n);
// The length of x in characters (a non-ASCII character counts once, whatever its bytes).
std::size_t Caracteres(const std::string& x);
// A numeric field of the bar code's free field: as F, but a cut that would drop more than leading zeros
// raises ECampoCodigoBarra naming Campo.
std::string FB(const std::string& x, int n, const char* Campo);
// The names the bar code's fields go by in its messages.
inline constexpr const char* kCampoNossoNumero = "Nosso Número";
inline constexpr const char* kCampoAgencia = "Agência";
inline constexpr const char* kCampoPosto = "Posto da Agência";
inline constexpr const char* kCampoConta = "Conta";
inline constexpr const char* kCampoDigitoConta = "Dígito da Conta";
inline constexpr const char* kCampoConvenio = "Convênio";
inline constexpr const char* kCampoCodigoCedente = "Código do Beneficiário";
inline constexpr const char* kCampoDigitoCedente = "Dígito do Código do Beneficiário";
inline constexpr const char* kCampoCodigoEmpresa = "Código da Empresa";
inline constexpr const char* kCampoCarteira = "Carteira";
// The free field written left to right. Each part is checked (or its digit computed) when it is appended,
// so a title with several faults is refused for the first of them in the order the bar code carries its
// fields, whatever the compiler: the operands of one `+` chain are evaluated in an order the language
// leaves open, the calls of a member-call chain (a.Campo(..).Texto(..)) one after the other.
class TCampoLivre {
public:
    // A numeric field through FB.
    TCampoLivre& Campo(const std::string& x, int n, const char* Nome) {
        texto_ += FB(x, n, Nome);
        return *this;
    }
    // Text that needs no check of its own: constants, check digits, parts already checked.
    TCampoLivre& Texto(const std::string& x) {
        texto_ += x;
        return *this;
    }
    const std::string& Valor() const { return texto_; }

private:
    std::string texto_;
};
// Modulo 11 with weights 2 to 9 and 0 for the remainders 0 and 1.
std::string M11(const std::string& x);
// The payee code padded to 7 digits and never cut.
std::string C7(const std::string& CodigoCedente);
// The bank-use text as a 7-digit field, written only when the stored value is not blank.
void UsoBanco7(const std::string& UsoBanco, std::string& AUsoBanco);

// ---------------------------------------------------------------------------------------------------------
// Bank classes

// How a bank without remittance and return files of its own answers GerarRemessa and LerRetorno.
enum class TArquivos {
    Recusa,               // raises the refusal messages
    RecusaRetornoRemessa, // as Recusa, the return refusal worded "arquivo remessa"
    Declina,              // returns false, touching nothing
    Proprios,             // the bank writes and reads its own files: B declares GerarRemessa and LerRetorno
};

// Base of the bank classes. B declares Codigo (the three-digit code), Arquivos, and its own operations
// GetNomeBanco, GetCampoLivreCodigoBarra, CalcularDigitoNossoNumero and FormatarBoleto (and DataJuliano
// where it has one); the table of published operations is built here in the bank classes' order.
template <class B> class TcbRegrasBanco : public TcbClasseBanco {
public:
    bool LerRetorno(TcbCobranca& /*ACobranca*/, rtl::TStringList& /*Retorno*/) {
        static_assert(B::Arquivos != TArquivos::Proprios);
        if constexpr (B::Arquivos != TArquivos::Declina)
            RecusarRetorno(B::Codigo, static_cast<const B&>(*this).GetNomeBanco(),
                           B::Arquivos == TArquivos::RecusaRetornoRemessa);
        return false;
    }
    bool GerarRemessa(TcbCobranca& /*ACobranca*/, rtl::TStringList& /*Remessa*/) {
        static_assert(B::Arquivos != TArquivos::Proprios);
        if constexpr (B::Arquivos != TArquivos::Declina)
            RecusarRemessa(B::Codigo, static_cast<const B&>(*this).GetNomeBanco());
        return false;
    }

    const TcbTabelaMetodos& Metodos() const override {
        static const TcbTabelaMetodos tabela = [] {
            TcbTabelaMetodos t;
            t.push_back(Publicar("GetNomeBanco", &B::GetNomeBanco));
            if constexpr (requires { &B::DataJuliano; })
                t.push_back(Publicar("DataJuliano", &B::DataJuliano));
            t.push_back(Publicar("GetCampoLivreCodigoBarra", &B::GetCampoLivreCodigoBarra));
            t.push_back(Publicar("CalcularDigitoNossoNumero", &B::CalcularDigitoNossoNumero));
            t.push_back(Publicar("FormatarBoleto", &B::FormatarBoleto));
            if constexpr (B::Arquivos == TArquivos::Proprios) {
                t.push_back(Publicar("LerRetorno", &B::LerRetorno));
                t.push_back(Publicar("GerarRemessa", &B::GerarRemessa));
            } else {
                t.push_back(Publicar("LerRetorno", &TcbRegrasBanco::LerRetorno));
                t.push_back(Publicar("GerarRemessa", &TcbRegrasBanco::GerarRemessa));
            }
            return t;
        }();
        return tabela;
    }

    // Registers B as "TcbBanco" + its code.
    static void Registrar() { RegistrarBanco<B>(std::string("TcbBanco") + B::Codigo); }
};

// ---------------------------------------------------------------------------------------------------------
// Agency-wallet modulo-10 banks (707, 224, 246, 212, 643, 604, 594)

// Modulo10 over agency (4), wallet (3) and nosso número (10).
std::string DigitoAgenciaCarteira(const TcbTitulo& ATitulo);
// Agency (4) + wallet (3) + convenio (7) + nosso número (10) + digit.
std::string CampoLivreAgenciaCarteira(const TcbTitulo& ATitulo);
// Agency + agency digit + "/" + wallet (3) + "/" + nosso número (10), then the digit after Separador.
std::string NossoNumeroAgenciaCarteira(const std::string& Agencia, const TcbTitulo& ATitulo,
                                       const char* Separador);
// The texts of 246 and 212: agency (5) / payee code (8) and digit; agency (4) and its digit (1) / wallet /
// nosso número - digit; wallet (3); "DM"; bank use trimmed.
void FormatarAgenciaCarteira5(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                              std::string& ANossoNumero, std::string& ACarteira,
                              std::string& AEspecieDocumento, std::string& AUsoBanco);

// ---------------------------------------------------------------------------------------------------------
// Wallet-prefixed banks (237, 329, 457, 094, 274, 133, 336)

// Modulo 11 with weights 2 to 7 over x: "P" for the remainder 1, "0" for 0, else 11 - r.
std::string DigitoP(const std::string& x);
// P over wallet (2) + nosso número (11): the digit of 329, 457, 274, 133 and of 237 without correspondent.
std::string DigitoCarteira11(const TcbTitulo& ATitulo);
// Agency (4) + wallet (2) + nosso número (11) + Conta (7) + "0".
std::string CampoLivreAgenciaCarteira11(const TcbTitulo& ATitulo, const std::string& Conta,
                                        const char* CampoConta = kCampoConta);
// Agency (4) - agency digit / payee code (7 or more) - payee digit.
std::string AgenciaCodigoCedenteP(const TcbTitulo& ATitulo);
// The texts of 457, 274 and 133.
void FormatarCarteira11(const TcbTitulo& ATitulo, const std::string& Digito,
                        std::string& AAgenciaCodigoCedente, std::string& ANossoNumero, std::string& ACarteira,
                        std::string& AEspecieDocumento, std::string& AUsoBanco);
// 12-digit payee-code banks (094, 336): payee code (12) + nosso número (10) + wallet (2) + Final.
std::string CampoLivreCodigoCedente12(const TcbTitulo& ATitulo, const char* Final);

} // namespace boleto::regras
