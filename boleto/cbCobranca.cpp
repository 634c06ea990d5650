/*
 * Holds the shared machinery behind the bank classes: field cleaning and fitting, and the
 * check-digit algorithms. It also finds a bank class by code and dispatches its operations by
 * name, and gives the domain classes their Assign copies and the title list. A title's CodigoBarra
 * asks the dispatcher for its bank's free field and joins it with bank code, due-date factor and
 * amount. It then inserts the general digit. TcbCobCodBar derives the typed line, the bar pattern
 * and its image from that 44-character code.
 */
#include "boleto/cbCobranca.h"

#include "platform/pixpack/PixSchemas.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/rtl/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace boleto {

// CobCompleta starts out holding a new pixpack::TPIXCobCompleta, paired with
// pixpack::LiberarCobCompleta as the function that releases it.
TConsultaImediata::TConsultaImediata()
    : CobCompleta(new pixpack::TPIXCobCompleta, pixpack::LiberarCobCompleta) {}

namespace {

// Every dispatch failure ends here: the message's single %s receives the code, and an
// rtl::Exception is thrown.
[[noreturn]] void Falhar(const char* mensagem, const std::string& codigo) {
    throw rtl::Exception(rtl::Format(mensagem, {codigo}));
}

// The platform's conversion error for the character of Texto at byte i (the whole UTF-8 sequence).
[[noreturn]] void ErroConversao(const std::string& Texto, std::size_t i) {
    // From the byte where that character starts to the next byte that starts one.
    const std::size_t de = rtl::Utf8Fit(Texto, i);
    const std::size_t fim = de + 1 + rtl::Utf8Prefix(std::string_view(Texto).substr(de + 1), 0);
    throw rtl::EConvertError("'" + Texto.substr(de, fim - de) + "' is not a valid integer value");
}

// The digit value of the character at byte i of Texto, as the platform's text-to-integer conversion of
// that one character.
int ValorDigito(const std::string& Texto, std::size_t i) {
    // Only ASCII '0' to '9' count. A blank, sign or letter raises EConvertError naming that
    // character, so every check digit below fails on such text rather than skipping it.
    const char c = Texto[i];
    if (c >= '0' && c <= '9') return c - '0';
    ErroConversao(Texto, i);
}

bool Alfanumerico(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The field character set: blank, digits, ASCII letters and 31 signs (no question mark).
bool Permitido(char ch) {
    if (ch == ' ' || Alfanumerico(ch)) return true;
    static constexpr std::string_view sinais = "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
    return sinais.find(ch) != std::string_view::npos;
}

// The text of a field before it is cut or filled: trimmed, in upper-case ASCII (rtl::FieldText), every
// character outside the field's set a blank.
std::string CampoLimpo(const std::string& Texto) {
    std::string limpo = rtl::FieldText(rtl::Trim(Texto));
    for (char& c : limpo)
        if (!Permitido(c)) c = ' ';
    return limpo;
}

// A Modulo11 remainder of 10 comes out as two characters, "10"; the other results passed here are
// single digits.
std::string Dois(int v) {
    return rtl::IntToStr(v);
}

const rtl::TDateTime kBaseFator1997 = 35710; // 1997-10-07
const rtl::TDateTime kBaseFator2025 = 45710; // 2025-02-22 = 1997-10-07 + 10000 days
// From the second base the factor runs 1000 to 9999 and then starts over: 9000 days after 45710
// gives 1000 again.
constexpr int64_t kCicloFator = 9000;        // factors 1000 to 9999

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Field formatting

std::string FormatarCampo(const std::string& Texto, int Tamanho, bool AlinharEsquerda, char Preenchimento) {
    // A fill that is not a letter or digit becomes a blank, and a negative width counts as zero.
    // Left-aligned text keeps its first Tamanho characters and fills on the right. Right-aligned
    // text keeps its last ones and fills on the left. So "7" to 4 with '0' gives "0007", and
    // "12345" to 3 gives "345".
    const char fill = Alfanumerico(Preenchimento) ? Preenchimento : ' ';
    const std::string limpo = CampoLimpo(Texto);
    const auto largura = static_cast<std::size_t>(Tamanho < 0 ? 0 : Tamanho);
    const std::size_t n = limpo.size();
    const std::size_t f = largura > n ? largura - n : 0;
    std::string out;
    if (AlinharEsquerda)
        out = limpo.substr(0, largura) + std::string(f, fill);
    else
        out = std::string(f, fill) + (n >= largura ? limpo.substr(n - largura) : limpo);
    // Upper-cased last, so a letter used as fill comes out upper-case too.
    return rtl::UpperCase(out);
}

// Keeps field name, value as given and width, so despacho::GetCampoLivreCodigoBarra can rethrow
// the message with the bank named.
ECampoCodigoBarra::ECampoCodigoBarra(std::string campo, std::string valor, int tamanho)
    : rtl::Exception(rtl::Format("O campo %s (\"%s\") não cabe nas %s posições do código de barras",
                                 {campo, valor, std::to_string(tamanho)})),
      Campo(std::move(campo)), Valor(std::move(valor)), Tamanho(tamanho) {}

std::string CampoCodigoBarra(const std::string& Texto, int Tamanho, const std::string& Campo) {
    // What a cut to Tamanho drops (the field is right-aligned) must be the zeros that would fill it.
    const std::string limpo = CampoLimpo(Texto);
    const auto largura = static_cast<std::size_t>(Tamanho < 0 ? 0 : Tamanho);
    // At width 4, "000123" first differs from '0' at 3, which is not before 6 - 4 = 2, so it fits
    // as "0123". "10123" fails, at 0 < 1. Blanks left by cleaning count as significant, and the
    // exception carries the text as given.
    if (limpo.size() > largura && limpo.find_first_not_of('0') < limpo.size() - largura)
        throw ECampoCodigoBarra(Campo, Texto, Tamanho);
    return FormatarCampo(Texto, Tamanho, false, '0');
}

std::string FormatarComMascara(const std::string& Mascara, const std::string& Texto) {
    return rtl::FormatMaskText(Mascara, Texto);
}

// TMascaraDocumento::Nenhuma, or any value the switch does not list, gives false.
bool NaMascara(std::string_view Texto, TMascaraDocumento Documento) {
    // "0" a digit, any other character itself.
    const auto conforme = [&](std::string_view mascara) {
        if (Texto.size() != mascara.size()) return false;
        for (std::size_t i = 0; i < mascara.size(); ++i) {
            const bool digito = Texto[i] >= '0' && Texto[i] <= '9';
            if (mascara[i] == '0' ? !digito : Texto[i] != mascara[i]) return false;
        }
        return true;
    };
    constexpr std::string_view cpf = "000.000.000-00", cnpj = "00.000.000/0000-00", cep = "00000-000";
    switch (Documento) {
    case TMascaraDocumento::CPF:
        return conforme(cpf);
    case TMascaraDocumento::CNPJ:
        return conforme(cnpj);
    case TMascaraDocumento::CPFouCNPJ:
        return conforme(cpf) || conforme(cnpj);
    case TMascaraDocumento::CEP:
        return conforme(cep);
    case TMascaraDocumento::Nenhuma:
        break;
    }
    return false;
}

// Digits are pulled out only when the trimmed text matches the mask exactly; otherwise the trimmed
// text is returned as it is. So "123.456.789-09" as CPF gives "12345678909", while an unpunctuated
// or short one comes back unchanged.
std::string SemPontuacao(const std::string& Texto, TMascaraDocumento Documento) {
    const std::string t = rtl::Trim(Texto);
    if (!NaMascara(t, Documento)) return t;
    std::string r;
    for (char ch : t)
        if (ch >= '0' && ch <= '9') r += ch;
    return r;
}

// Everything before the first '-' or '1' to '9' is dropped, not only zeros: " 0A12" gives "12".
// All zeros, or no such character, gives an empty string. A leading '-' is kept together with what
// follows it.
std::string RemoverZerosEsquerda(const std::string& Texto) {
    for (std::size_t i = 0; i < Texto.size(); ++i) {
        const char c = Texto[i];
        if (c == '-' || (c >= '1' && c <= '9')) return Texto.substr(i);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------
// Check digits

std::string Modulo10(const std::string& Texto) {
    int soma = 0, peso = 2;
    // Weights alternate 2, 1, 2 from the rightmost digit, and each product adds its own digits: 7
    // times 2 is 14, which adds 5. For "123": 3*2 = 6, 2*1 = 2, 1*2 = 2, sum 10. That gives 10 - 0
    // = 10, which becomes "0".
    for (std::size_t i = Texto.size(); i-- > 0;) {
        for (char d : rtl::IntToStr(ValorDigito(Texto, i) * peso))
            soma += d - '0';
        peso = peso == 2 ? 1 : 2;
    }
    const int r = 10 - soma % 10;
    return Dois(r == 10 ? 0 : r);
}

namespace {
// Weights run 2, 3 up to Base from the rightmost digit, then start again at 2; with Base 7 the
// seventh digit from the right weighs 2.
int SomaPesosDaDireita(const std::string& Texto, int Base) {
    int soma = 0, peso = 2;
    for (std::size_t i = Texto.size(); i-- > 0;) {
        soma += ValorDigito(Texto, i) * peso;
        if (++peso > Base) peso = 2;
    }
    return soma;
}
} // namespace

// With Resto the bare remainder 0 to 10 is returned. Otherwise the result is 11 - r, where r of 0
// or 1 (giving 11 or 10) becomes 0. A sum of 25 leaves 3 and gives "8".
std::string Modulo11(const std::string& Texto, int Base, bool Resto) {
    const int r = SomaPesosDaDireita(Texto, Base) % 11;
    if (Resto) return Dois(r);
    const int d = 11 - r;
    return Dois(d > 9 ? 0 : d);
}

// Remainders 0 and 1 give 0 and any other gives 11 - r, so the result is always one digit.
std::string Modulo11Peso2a9(const std::string& Texto) {
    const int r = SomaPesosDaDireita(Texto, 9) % 11;
    return Dois(r < 2 ? 0 : 11 - r);
}

// Differs from Modulo11 only without Resto: remainder 0 gives "1", remainder 1 gives "0", and any
// other gives 11 - r.
std::string Modulo11Bradesco(const std::string& Texto, int Base, bool Resto) {
    const int r = SomaPesosDaDireita(Texto, Base) % 11;
    if (Resto) return Dois(r);
    if (r == 0) return "1";
    if (r == 1) return "0";
    return Dois(11 - r);
}

std::string Modulo10Pesos(const std::string& Texto) {
    // Weights go by position from the left, so the first digit weighs 0 and never counts. A text
    // longer than the 21 weights raises a conversion error at position 21, after that character's
    // own digit check. The sum mod 10 is returned without complement.
    static constexpr std::string_view pesos = "019731973197319731973";
    int soma = 0;
    for (std::size_t i = 0; i < Texto.size(); ++i) {
        const int d = ValorDigito(Texto, i);
        if (i >= pesos.size()) ErroConversao(Texto, i); // no weight for this position
        soma += d * (pesos[i] - '0');
    }
    return Dois(soma % 10);
}

std::string DigitoNossoNumeroSicoob(const std::string& Agencia, const std::string& CodigoCliente,
                                    const std::string& NossoNumero) {
    // A nosso número of "." comes back as "." without any calculation.
    if (NossoNumero == ".") return ".";
    // Each part is right-aligned with zeros to 4, 10 and 7, and a longer part keeps its rightmost
    // characters; 21 characters in all. Weights 3, 1, 9, 7 repeat from the left. A sum of 100
    // leaves 1 and gives 10, which becomes 0.
    const std::string s = FormatarCampo(Agencia, 4, false, '0') +
                          FormatarCampo(CodigoCliente, 10, false, '0') +
                          FormatarCampo(NossoNumero, 7, false, '0');
    static constexpr int pesos[4] = {3, 1, 9, 7};
    int soma = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        soma += ValorDigito(s, i) * pesos[i % 4];
    const int d = 11 - soma % 11;
    return Dois(d > 9 ? 0 : d);
}

int DigitoASBACE1(const std::string& Chave) {
    int soma = 0, peso = 2;
    for (std::size_t i = Chave.size(); i-- > 0;) {
        int p = ValorDigito(Chave, i) * peso;
        // Subtracting 9 from a product of 10 to 18 equals adding its two digits: 8*2 = 16 adds 7.
        if (p > 9) p -= 9;
        soma += p;
        peso = peso == 2 ? 1 : 2;
    }
    // The complement of the sum up to the next multiple of 10: a sum of 23 gives 7, and a sum of
    // 30 gives 0.
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

int DigitoASBACE2(const std::string& Chave, int& Digito1) {
    // Raising Digito1 changes the weighted sum by 2 (or 4 from 9 to 0) modulo 11, so a remainder of 1
    // never comes back on the second pass; the bound only guards against a broken invariant.
    for (int passo = 0; passo < 11; ++passo) {
        // Takes the remainder of the key with the first digit appended, using weights 2 to 7. A
        // remainder of 1 moves Digito1 up by one, with 9 wrapping to 0, and tries again.
        const int r = rtl::StrToInt(Modulo11(Chave + Dois(Digito1), 7, true));
        if (r != 1) return r == 0 ? 0 : 11 - r;
        Digito1 = Digito1 == 9 ? 0 : Digito1 + 1;
    }
    return 0;
}

std::string DuploDigitoASBACE(const std::string& Chave) {
    // d1 is passed by reference because DigitoASBACE2 may raise it, and the returned pair must
    // carry the raised first digit.
    int d1 = DigitoASBACE1(Chave);
    const int d2 = DigitoASBACE2(Chave, d1);
    return Dois(d1) + Dois(d2);
}

// ---------------------------------------------------------------------------------------------------------
// Registry and dispatch

const TcbMetodo* TcbClasseBanco::MethodAddress(std::string_view Nome) const {
    // Searches the class's published methods by exact name and returns the first match, or nullptr
    // when none has it.
    for (const auto& m : Metodos())
        if (m.Nome == Nome) return &m.Metodo;
    return nullptr;
}

std::unique_ptr<TcbClasseBanco> CriarClasseBanco(const std::string& Codigo) {
    // The code is used as given: "409" finds TcbBanco409, while "0409" or " 409" names another
    // class.
    const rtl::TClassFactory* fabrica = rtl::GetClass("TcbBanco" + Codigo);
    if (!fabrica || !*fabrica) return nullptr;
    std::unique_ptr<rtl::TObject> obj = (*fabrica)();
    auto* banco = dynamic_cast<TcbClasseBanco*>(obj.get());
    if (!banco) return nullptr; // a class of that name that is no bank class
    // Ownership leaves obj only after the cast succeeds; when it fails, obj still destroys the
    // object.
    obj.release();
    return std::unique_ptr<TcbClasseBanco>(banco);
}

namespace {

// Each call site names the operation to look up and two messages, one for a missing class and one
// for a missing or differently typed operation. Each message has one %s for the code.
struct TLocalChamada {
    const char* Operacao;
    const char* ClasseAusente;
    const char* OperacaoAusente;
};

constexpr TLocalChamada kNomeBanco{"GetNomeBanco", "O banco %s não está disponível",
                                   "O nome do banco %s não está disponível"};
constexpr TLocalChamada kDigito{"CalcularDigitoNossoNumero",
                                "Os boletos para o banco %s não estão disponíveis",
                                "O cálculo do dígito do nosso número para o banco %s não está disponível"};
constexpr TLocalChamada kCampoLivre{
    "GetCampoLivreCodigoBarra", "Os boletos para o banco %s não estão disponíveis",
    "A geração de código de barras para títulos do banco %s não está disponível"};
constexpr TLocalChamada kRemessa{
    "GerarRemessa", "Processamento de arquivos remessa / retorno para o banco %s não está disponível",
    "A geração de arquivo remessa para o banco %s não está disponível"};
constexpr TLocalChamada kRetorno{
    "LerRetorno", "Processamento de arquivos remessa / retorno para o banco %s não está disponível",
    "O processamento de arquivo retorno do banco %s não está disponível"};

// Looks up class and operation; raises the call site's messages. The instance lives in `instancia`.
template <class F>
const F& Localizar(const TLocalChamada& local, const std::string& codigo, const std::string& codigoMensagem,
                   std::unique_ptr<TcbClasseBanco>& instancia) {
    // Messages show CodigoMensagem when it is given, otherwise the code looked up.
    const std::string& mostrado = codigoMensagem.empty() ? codigo : codigoMensagem;
    // The instance goes into the caller's pointer, which keeps it alive while the returned
    // operation is called on it.
    instancia = CriarClasseBanco(codigo);
    if (!instancia) Falhar(local.ClasseAusente, mostrado);
    const TcbMetodo* m = instancia->MethodAddress(local.Operacao);
    // TcbMetodo holds one of several signatures, and std::get_if gives null when the published
    // operation has a signature other than F.
    const F* f = m ? std::get_if<F>(m) : nullptr;
    if (!f || !*f) Falhar(local.OperacaoAusente, mostrado); // absent, or published with another signature
    return *f;
}

} // namespace

namespace despacho {

std::string GetNomeBanco(const std::string& Codigo) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoNome>(kNomeBanco, Codigo, {}, b);
    return f(*b);
}

std::string CalcularDigitoNossoNumero(const std::string& Codigo, const TcbTitulo& ATitulo,
                                      const std::string& CodigoMensagem) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoTitulo>(kDigito, Codigo, CodigoMensagem, b);
    return f(*b, ATitulo);
}

std::string GetCampoLivreCodigoBarra(const std::string& Codigo, const TcbTitulo& ATitulo,
                                     const std::string& CodigoMensagem) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoTitulo>(kCampoLivre, Codigo, CodigoMensagem, b);
    // A field that does not fit is reported again with the shown code and the bank's name. The
    // name comes from a second dispatch of GetNomeBanco by the class code.
    try {
        return f(*b, ATitulo);
    } catch (const ECampoCodigoBarra& e) {
        throw rtl::Exception(
            rtl::Format("O campo %s (\"%s\") não cabe nas %s posições do código de barras do banco %s - %s",
                        {e.Campo, e.Valor, std::to_string(e.Tamanho),
                         CodigoMensagem.empty() ? Codigo : CodigoMensagem, GetNomeBanco(Codigo)}));
    }
}

bool FormatarBoleto(const std::string& Codigo, const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                    std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                    std::string& AUsoBanco) {
    // Unlike the other operations, a missing class or operation returns false instead of throwing,
    // and the output strings are left untouched.
    std::unique_ptr<TcbClasseBanco> b = CriarClasseBanco(Codigo);
    if (!b) return false;
    const TcbMetodo* m = b->MethodAddress("FormatarBoleto");
    const auto* f = m ? std::get_if<TcbMetodoFormatar>(m) : nullptr;
    if (!f || !*f) return false;
    (*f)(*b, ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
    return true;
}

bool GerarRemessa(const std::string& Codigo, TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    std::unique_ptr<TcbClasseBanco> b;
    // The bank operation's bool is passed on; failed lookups raise the kRemessa messages.
    const auto& f = Localizar<TcbMetodoArquivo>(kRemessa, Codigo, {}, b);
    return f(*b, ACobranca, Remessa);
}

bool LerRetorno(const std::string& Codigo, TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    std::unique_ptr<TcbClasseBanco> b;
    const auto& f = Localizar<TcbMetodoArquivo>(kRetorno, Codigo, {}, b);
    return f(*b, ACobranca, Retorno);
}

} // namespace despacho

void RecusarRemessa(const std::string& Codigo, const std::string& NomeBanco) {
    throw rtl::Exception(rtl::Format("Geração de arquivo remessa não está disponível para o banco %s - %s",
                                     {Codigo, NomeBanco}));
}

// Always throws; PalavraRemessa only picks which word the message uses.
void RecusarRetorno(const std::string& Codigo, const std::string& NomeBanco, bool PalavraRemessa) {
    throw rtl::Exception(rtl::Format(
        PalavraRemessa ? "Processamento de arquivo remessa não está disponível para o banco %s - %s"
                       : "Processamento de arquivo retorno não está disponível para o banco %s - %s",
        {Codigo, NomeBanco}));
}

// ---------------------------------------------------------------------------------------------------------
// Domain classes

void TcbEndereco::Assign(const TcbEndereco& AEndereco) {
    Rua = AEndereco.Rua;
    Numero = AEndereco.Numero;
    Complemento = AEndereco.Complemento;
    Bairro = AEndereco.Bairro;
    Cidade = AEndereco.Cidade;
    Estado = AEndereco.Estado;
    CEP = AEndereco.CEP;
    EMail = AEndereco.EMail;
}

void TcbBanco::Assign(const TcbBanco& ABanco) {
    // Only the code is copied, and through SetCodigo, so it is normalized like any other
    // assignment.
    SetCodigo(ABanco.Codigo());
}

void TcbBanco::SetCodigo(const std::string& value) {
    // Three digits are their own formatting (every title read of a return file sets its bank's code).
    const bool digitos = value.size() == 3 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' &&
                         value[1] <= '9' && value[2] >= '0' && value[2] <= '9';
    // Anything other than three ASCII digits is cleaned and right-aligned to 3 with zeros: "1"
    // becomes "001", and "1234" becomes "234". A result of "000", as from "", "0" or "000", clears
    // the code.
    const std::string c = digitos ? value : FormatarCampo(value, 3, false, '0');
    if (c == "000")
        codigo_.clear();
    else if (c != codigo_)
        codigo_ = c;
}

std::string TcbBanco::Digito() const {
    // An empty code has an empty digit. Otherwise the digit is Modulo11 with weights 2 to 9, which
    // raises on a code containing letters.
    return codigo_.empty() ? std::string() : Modulo11(codigo_, 9, false);
}

std::string TcbBanco::Nome() const {
    // An empty code is looked up as "000", and dispatch throws when no class or name exists for
    // it.
    return despacho::GetNomeBanco(FormatarCampo(codigo_, 3, false, '0'));
}

void TcbContaBancaria::Assign(const TcbContaBancaria& AContaBancaria) {
    Banco.Assign(AContaBancaria.Banco);
    CodigoAgencia = AContaBancaria.CodigoAgencia;
    DigitoAgencia = AContaBancaria.DigitoAgencia;
    PostoAgencia = AContaBancaria.PostoAgencia;
    NumeroConta = AContaBancaria.NumeroConta;
    DigitoConta = AContaBancaria.DigitoConta;
    NomeCliente = AContaBancaria.NomeCliente;
    TipoConta = AContaBancaria.TipoConta;
    UsoBanco = AContaBancaria.UsoBanco;
    TipoContrato = AContaBancaria.TipoContrato;
    NumeroContrato = AContaBancaria.NumeroContrato;
    DigitoContrato = AContaBancaria.DigitoContrato;
}

namespace {
// Assign of a part: when neither side was ever written both read as built, and none is made. The write
// keeps no reference: the part stays shareable.
template <class T> void AtribuirParte(TParte<T>& destino, const TParte<T>& origem) {
    if (destino.Feita() || origem.Feita()) destino.Escrita().Assign(*origem);
}
} // namespace

void TcbPessoa::Assign(const TcbPessoa& APessoa) {
    TipoInscricao = APessoa.TipoInscricao;
    NumeroCPFCGC = APessoa.NumeroCPFCGC;
    Nome = APessoa.Nome;
    EnderecoCedente = APessoa.EnderecoCedente;
    RazaoSocial = APessoa.RazaoSocial;
    AtribuirParte(Endereco, APessoa.Endereco);
    AtribuirParte(ContaBancaria, APessoa.ContaBancaria);
}

void TcbCedente::Assign(const TcbCedente& ACedente) {
    // The person part is copied first, then the payee's own fields.
    TcbPessoa::Assign(ACedente);
    CodigoConvenio = ACedente.CodigoConvenio;
    CodigoCedente = ACedente.CodigoCedente;
    DigitoCodigoCedente = ACedente.DigitoCodigoCedente;
    LinhaDigitavelRecibPagador = ACedente.LinhaDigitavelRecibPagador;
    Cedente7posicoes = ACedente.Cedente7posicoes;
}

TcbTitulo::TcbTitulo() = default;

void TcbTitulo::Assign(const TcbTitulo& ATitulo) {
    if (&ATitulo == this) return;
    OcorrenciaOriginal = ATitulo.OcorrenciaOriginal;
    TipoOcorrencia = ATitulo.TipoOcorrencia;
    MotivoRejeicaoComando = ATitulo.MotivoRejeicaoComando;
    AtribuirParte(Cedente, ATitulo.Cedente);
    Sacado.Assign(ATitulo.Sacado);
    AtribuirParte(SacadoAvalista, ATitulo.SacadoAvalista);
    LocalPagamento = ATitulo.LocalPagamento;
    SeuNumero = ATitulo.SeuNumero;
    NossoNumero = ATitulo.NossoNumero;
    NumeroDocumento = ATitulo.NumeroDocumento;
    Carteira = ATitulo.Carteira;
    AceiteDocumento = ATitulo.AceiteDocumento;
    ImprimeComprovanteEntrega = ATitulo.ImprimeComprovanteEntrega;
    ImprimeFichaRegistro = ATitulo.ImprimeFichaRegistro;
    EspecieDocumento = ATitulo.EspecieDocumento;
    DataProcessamento = ATitulo.DataProcessamento;
    DataDocumento = ATitulo.DataDocumento;
    DataVencimento = ATitulo.DataVencimento;
    DataOcorrencia = ATitulo.DataOcorrencia;
    DataCredito = ATitulo.DataCredito;
    DataAbatimento = ATitulo.DataAbatimento;
    DataDesconto = ATitulo.DataDesconto;
    DataMoraJuros = ATitulo.DataMoraJuros;
    DataProtesto = ATitulo.DataProtesto;
    DataBaixa = ATitulo.DataBaixa;
    ValorDocumento = ATitulo.ValorDocumento;
    ValorDespesaCobranca = ATitulo.ValorDespesaCobranca;
    ValorAbatimento = ATitulo.ValorAbatimento;
    ValorDesconto = ATitulo.ValorDesconto;
    ValorMoraJuros = ATitulo.ValorMoraJuros;
    ValorIOF = ATitulo.ValorIOF;
    ValorOutrasDespesas = ATitulo.ValorOutrasDespesas;
    ValorOutrosCreditos = ATitulo.ValorOutrosCreditos;
    Instrucoes.Assign(ATitulo.Instrucoes);
    EmissaoBoleto = ATitulo.EmissaoBoleto;
    DescontoAbatimento = ATitulo.DescontoAbatimento;
    ValorCobrado = ATitulo.ValorCobrado;
    Parcela = ATitulo.Parcela;
    TipoIdentificadorBoleto = ATitulo.TipoIdentificadorBoleto;
    CobrancaRegistrada = ATitulo.CobrancaRegistrada;
    GeraObsevacaoPadraoVariaveis = ATitulo.GeraObsevacaoPadraoVariaveis;
}

namespace {
// The code a title's bank operations are looked up by, and the code their messages and the bar code show
// (a bank-229 account is served as bank 237).
std::pair<std::string, std::string> CodigosDoTitulo(const TcbTitulo& t) {
    // The class code is the account's bank code right-aligned to 3 with zeros; only a code of
    // "229" changes the shown one.
    std::string classe = FormatarCampo(t.Cedente->ContaBancaria->Banco.Codigo(), 3, false, '0');
    std::string mostrado = t.Cedente->ContaBancaria->Banco.Codigo() == "229" ? std::string("237") : classe;
    return {classe, mostrado};
}
} // namespace

std::string TcbTitulo::CalcularDigitoNossoNumero() const {
    const auto [classe, mostrado] = CodigosDoTitulo(*this);
    // The lookup uses the class code, while messages show the shown code.
    return despacho::CalcularDigitoNossoNumero(classe, *this, mostrado);
}

// Returns the sum of the three numbers as text: "10", "20" and "5" give "35".
std::string TcbTitulo::ModuloHsbc(const std::string& Valor1, const std::string& Valor2,
                                  const std::string& Valor3) const {
    // One conversion after the other: a text that is no number is reported first from the left.
    const double v1 = rtl::StrToFloat(Valor1);
    const double v2 = rtl::StrToFloat(Valor2);
    const double v3 = rtl::StrToFloat(Valor3);
    return rtl::FloatToStr(v1 + v2 + v3);
}

std::unique_ptr<TcbCobCodBar> TcbTitulo::CodigoBarra() {
    auto resultado = std::make_unique<TcbCobCodBar>();
    // classe finds the bank's operations, and codigo opens the bar code and names the bank in
    // messages.
    const auto [classe, codigo] = CodigosDoTitulo(*this);
    std::string fator;
    try {
        // The factor is right-aligned to 4 with zeros, so the first base day's factor "0" becomes
        // "0000". A factor error is rethrown with document and nosso número so the failing title
        // can be identified.
        fator = FormatarCampo(CalcularFatorVencimento(DataVencimento), 4, false, '0');
    } catch (const EFatorVencimento& e) {
        throw EFatorVencimento(e.Data,
                               "(Documento: " + NumeroDocumento + " / Nosso Número: " + NossoNumero + ")");
    }

    // Amount in whole cents, half a cent away from zero.
    const int64_t raw = ValorDocumento.Raw;
    // Raw counts ten-thousandths, so /100 gives whole cents and % 100 the rest. C++ keeps the sign
    // on %, hence the two branches. 123450 (12.345) gives 1235 cents, and -123450 gives -1235.
    const int64_t centavos = raw / 100 + (raw % 100 >= 50 ? 1 : raw % 100 <= -50 ? -1 : 0);

    // The free field is fetched before the amount is checked, so a field that does not fit is
    // reported ahead of a negative or oversized amount.
    const std::string campoLivre = despacho::GetCampoLivreCodigoBarra(classe, *this, codigo);

    if (centavos < 0)
        throw rtl::Exception("O valor do documento não pode ser negativo no código de barras do boleto");
    // Ten digits of cents: 9999999999 is the largest amount that fits.
    if (centavos > 9999999999LL)
        throw rtl::Exception(
            "O valor do documento excede o limite do código de barras do boleto (R$ 99.999.999,99)");
    // Exactly 25 ASCII digits are required, so an empty field fails on its length.
    bool numerico = campoLivre.size() == 25;
    for (char c : campoLivre)
        numerico = numerico && c >= '0' && c <= '9';
    if (!numerico)
        throw rtl::Exception(rtl::Format(
            "O campo livre do código de barras do banco %s deve ter 25 dígitos numéricos (recebido \"%s\")",
            {codigo, campoLivre}));

    std::string valor = rtl::IntToStr(centavos);
    // Zero-filled on the left to 10: 1235 becomes "0000001235".
    valor.insert(0, 10 - valor.size(), '0');
    // 3 + 1 + 4 + 10 + 25 = 43 characters before the general digit.
    const std::string s = codigo + "9" + fator + valor + campoLivre;

    // For every other bank the key is cleared, so a key from an earlier call does not linger.
    if (std::as_const(Cedente)->ContaBancaria->Banco.Codigo() == "021") // a read: the payee stays shared
        ChaveASBACE = campoLivre;
    else
        ChaveASBACE.clear();

    // General check digit: 11 - r, and 1 for r = 0, 1 and 10 (the same for every bank).
    std::string d = Modulo11(s, 9, false);
    if (d == "0") d = "1";
    // The digit is inserted after the first four characters, as the fifth of 44.
    resultado->Codigo = s.substr(0, 4) + d + s.substr(4);
    return resultado;
}

// ---------------------------------------------------------------------------------------------------------
// Lists

namespace {
// Every slot of the list holds a title, so that Items never hands out a reference to nothing.
void ExigirTitulo(const TcbTitulo* t) {
    if (!t) throw rtl::EInvalidArgument("A lista de títulos não aceita um título nulo");
}
} // namespace

namespace {

// The cache lines of n bytes at p, asked for ahead of a read.
void AnteciparBytes(const void* p, std::size_t n) {
    // One hint per 64 bytes from p, and an n of 0 asks for nothing. __builtin_prefetch neither
    // reads nor faults, so it affects only timing.
    const char* b = static_cast<const char*>(p);
    for (std::size_t d = 0; d < n; d += 64)
        __builtin_prefetch(b + d);
}

void AnteciparTexto(const std::string& s) {
    // A short text lies within its holder; a longer one in memory of its own.
    if (s.size() >= sizeof(std::string)) AnteciparBytes(s.data(), s.size());
}

} // namespace

// Called with the index being worked on, so each title is reached three times as Index advances.
// Its object is asked for 8 steps ahead, its payee, payer address and texts at 4, and the payee's
// account at 2. By then each level's pointers are read from memory asked for earlier. Offsets out
// of range ask for nothing, and long long keeps Index + 8 from overflowing int.
void TcbTituloList::Antecipar(int Index) const {
    // How many titles ahead each level of a title's memory is asked for: the title, the parts it holds
    // (the payee, the payer's address) and their texts, the payee's account.
    constexpr int kTitulo = 8, kPartes = 4, kConta = 2;
    const auto titulo = [&](int d) -> const TcbTitulo* {
        const long long i = static_cast<long long>(Index) + d;
        return i >= 0 && i < static_cast<long long>(items_.size()) ? items_[static_cast<std::size_t>(i)].get()
                                                                   : nullptr;
    };
    if (const TcbTitulo* t = titulo(kTitulo)) AnteciparBytes(t, sizeof(TcbTitulo));
    if (const TcbTitulo* t = titulo(kPartes)) {
        // Only parts already made are followed, so asking ahead never makes one.
        if (t->Cedente.Feita()) AnteciparBytes(&*t->Cedente, sizeof(TcbCedente));
        if (t->Sacado.Endereco.Feita()) AnteciparBytes(&*t->Sacado.Endereco, sizeof(TcbEndereco));
        AnteciparTexto(t->Sacado.Nome);
        AnteciparTexto(t->SeuNumero);
        AnteciparTexto(t->NumeroDocumento);
    }
    if (const TcbTitulo* t = titulo(kConta)) {
        if (t->Cedente.Feita() && t->Cedente->ContaBancaria.Feita())
            AnteciparBytes(&*t->Cedente->ContaBancaria, sizeof(TcbContaBancaria));
        if (t->Sacado.Endereco.Feita()) {
            AnteciparTexto(t->Sacado.Endereco->Rua);
            AnteciparTexto(t->Sacado.Endereco->Bairro);
            AnteciparTexto(t->Sacado.Endereco->Cidade);
        }
    }
}

TcbTitulo& TcbTituloList::Items(int Index) const {
    // The reference stays valid only while the title remains in the list.
    if (Index < 0 || Index >= Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    return *items_[static_cast<std::size_t>(Index)];
}

void TcbTituloList::SetItems(int Index, std::unique_ptr<TcbTitulo> ATitulo) {
    // The index is checked before the title, so an index error takes precedence over a null title.
    if (Index < 0 || Index >= Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    ExigirTitulo(ATitulo.get());
    auto& slot = items_[static_cast<std::size_t>(Index)];
    // Passing the title already in that slot: releasing the argument keeps two owners from
    // deleting it. Otherwise the move destroys the old title. No payee sharing is tried here.
    if (slot.get() == ATitulo.get()) {
        (void)ATitulo.release(); // the same title: already owned here
        return;
    }
    slot = std::move(ATitulo);
}

void TcbTituloList::CompartilharCedente(std::size_t i) {
    // The first title has nothing before it to share with.
    if (i == 0) return;
    // No one holds a reference into the title at i (Acrescentar); either title may have handed its payee
    // out all the same, and then keeps it to itself.
    auto& anterior = std::as_const(*items_[i - 1]).Cedente;
    auto& cedente = items_[i]->Cedente;
    // The payee is shared only with the title just before it. Neither payee may have been handed
    // out, they must not already be the same part, and they must compare equal. Equal payees added
    // one after another can thus end up on one part.
    if (!anterior.Entregue() && !cedente.Entregue() && !cedente.MesmaParte(anterior) && cedente == anterior)
        cedente.Compartilhar(anterior);
}

int TcbTituloList::Add(const TcbTitulo& ATitulo) {
    // The list owns a copy made by Assign, and the caller's title is left as it was.
    auto copia = std::make_unique<TcbTitulo>();
    copia->Assign(ATitulo);
    return Acrescentar(std::move(copia));
}

int TcbTituloList::Acrescentar(std::unique_ptr<TcbTitulo> ATitulo) {
    ExigirTitulo(ATitulo.get());
    items_.push_back(std::move(ATitulo));
    // Sharing is tried only once the title is in place, comparing it with its new predecessor.
    CompartilharCedente(items_.size() - 1);
    return Count() - 1;
}

void TcbTituloList::Insert(int Index, std::unique_ptr<TcbTitulo> ATitulo) {
    if (Index < 0 || Index > Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    ExigirTitulo(ATitulo.get());
    // Insert tries no payee sharing, unlike Acrescentar.
    items_.insert(items_.begin() + Index, std::move(ATitulo));
}

int TcbTituloList::Remove(const TcbTitulo* ATitulo) {
    const int i = IndexOf(ATitulo);
    // Found by pointer, not by content, and erasing destroys the title. Returns the former index,
    // or -1 when nothing was removed.
    if (i >= 0) items_.erase(items_.begin() + i);
    return i;
}

void TcbTituloList::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
    items_.erase(items_.begin() + Index);
}

int TcbTituloList::IndexOf(const TcbTitulo* ATitulo) const {
    // Returns the first slot holding exactly this pointer, or -1. A null pointer always gives -1,
    // since every way in rejects null titles.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == ATitulo) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Bar code

namespace {
// Serials of 0001-01-01 and of the day after 9999-12-31: a real date lies in between.
constexpr rtl::TDateTime kPrimeiraData = -693593;
constexpr rtl::TDateTime kAposUltimaData = 2958466;

bool DataReal(rtl::TDateTime d) {
    // NaN and infinities fail isfinite and so never count as a real date.
    return std::isfinite(d) && d >= kPrimeiraData && d < kAposUltimaData;
}

std::string MensagemFator(rtl::TDateTime d, const std::string& titulo) {
    const std::string quem =
        "A data de vencimento" + (titulo.empty() ? std::string() : " do título " + titulo);
    // Gives one of two messages: a value that is no date shows its raw serial, and a real date
    // before the base shows as a day.
    if (!DataReal(d)) return quem + " não é uma data válida (" + rtl::FloatToStr(d) + ")";
    return quem + ", " + rtl::FormatDateTime("dd/mm/yyyy", d) +
           ", é anterior a 07/10/1997, a data-base do fator de vencimento do código de barras";
}
} // namespace

EFatorVencimento::EFatorVencimento(rtl::TDateTime Data, const std::string& Titulo)
    : rtl::Exception(MensagemFator(Data, Titulo)), Data(Data) {}

// Any value from 0 up to, but not including, 1 counts as no due date; negative serials do not.
bool SemVencimento(rtl::TDateTime Data) {
    return Data >= 0 && Data < 1;
}

std::string CalcularFatorVencimento(rtl::TDateTime Data) {
    if (SemVencimento(Data)) return "0000";
    // Checked before any conversion: NaN, infinities and values beyond the calendar have no day count.
    if (!DataReal(Data) || Data < kBaseFator1997) throw EFatorVencimento(Data);
    // From the second base: 45710 gives 1000, 45710 + 8999 gives 9999, and 45710 + 9000 gives 1000
    // again. Fractions of a day are dropped.
    if (Data >= kBaseFator2025) {
        const auto dias = static_cast<int64_t>(Data - kBaseFator2025);
        return rtl::IntToStr(1000 + dias % kCicloFator);
    }
    // Before the second base, the factor is the days since the first base: 35710 gives "0", and
    // 35711 gives "1".
    return rtl::IntToStr(static_cast<int64_t>(Data - kBaseFator1997));
}

std::string TcbCobCodBar::LinhaDigitavel() const {
    // rtl::Copy counts from 1, so pos(1, 4) is the first four characters. The positions below
    // assume a 44-character code.
    const auto pos = [this](int inicio, int fim) { return rtl::Copy(Codigo, inicio, fim - inicio + 1); };
    // Field 1 is code positions 1 to 4 plus 20 to 24 (the first five of the free field), then its
    // Modulo10 digit. Fields 2 and 3 are positions 25 to 34 and 35 to 44, each with its own digit.
    std::string c1 = pos(1, 4) + pos(20, 24);
    c1 += Modulo10(c1);
    std::string c2 = pos(25, 34);
    c2 += Modulo10(c2);
    std::string c3 = pos(35, 44);
    c3 += Modulo10(c3);
    const auto partir = [](const std::string& c, int antes) {
        return rtl::Copy(c, 1, antes) + "." + rtl::Copy(c, antes + 1, static_cast<int64_t>(c.size()));
    };
    // Each field is split after 5 characters with a dot, so 10 characters give 5 and 5. Then come
    // the general digit at position 5 and positions 6 to 19, the factor and amount.
    return partir(c1, 5) + " " + partir(c2, 5) + " " + partir(c3, 5) + " " + pos(5, 5) + " " + pos(6, 19);
}

std::string TcbCobCodBar::CodificarBarras() const {
    static constexpr const char* padroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                                "10100", "01100", "00011", "10010", "01010"};
    // Any non-digit gives the text "Erro" instead of a pattern, which Imagem checks for.
    for (char c : Codigo)
        if (c < '0' || c > '9') return "Erro";
    // Digits are taken in pairs, so an odd count gets a leading "0".
    std::string digitos = Codigo.size() % 2 ? "0" + Codigo : Codigo;
    std::string out = "0000";
    out.reserve(digitos.size() * 5 + 7);
    for (std::size_t i = 0; i + 1 < digitos.size(); i += 2) {
        const char* a = padroes[digitos[i] - '0'];
        const char* b = padroes[digitos[i + 1] - '0'];
        // A pair is interleaved element by element: the first digit's pattern on even positions,
        // the second's on odd ones.
        for (int k = 0; k < 5; ++k) {
            out += a[k];
            out += b[k];
        }
    }
    // Framed by a fixed "0000" in front and "100" behind, so 44 digits make 4 + 22 * 10 + 3 = 227
    // elements.
    return out + "100";
}

TImage TcbCobCodBar::Imagem() const {
    TImage imagem;
    imagem.Height = 50;
    const std::string padrao = CodificarBarras();
    if (padrao == "Erro") {
        imagem.Texto = "Erro"; // on a canvas 0 wide: nothing of it shows
        return imagem;
    }
    int largura = 0;
    // A '1' element is 3 pixels wide and a '0' is 1, so the width is the element count plus twice
    // the number of '1's.
    for (char e : padrao)
        largura += e == '1' ? 3 : 1;
    imagem.Width = largura;
    QImage& img = imagem.Picture;
    img = QImage(largura, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    int x = 0;
    for (std::size_t i = 0; i < padrao.size(); ++i) {
        const int w = padrao[i] == '1' ? 3 : 1;
        // Even elements are drawn black and odd ones white, so the pattern starts with a bar and
        // alternates.
        const QRgb cor = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int dx = 0; dx < w; ++dx)
            for (int y = 0; y < 50; ++y)
                img.setPixel(x + dx, y, cor);
        x += w;
    }
    return imagem;
}

} // namespace boleto
