#include "boleto/cbRemessa.h"

#include "platform/rtl/SysUtils.h"

#include <filesystem>

namespace boleto {

namespace {

// Characters (code points) of a UTF-8 text.
std::size_t Caracteres(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Byte offset of character index i of s (s.size() when beyond).
std::size_t Byte(const std::string& s, std::size_t i) {
    std::size_t chars = 0;
    for (std::size_t b = 0; b < s.size(); ++b) {
        if ((static_cast<unsigned char>(s[b]) & 0xC0) != 0x80) {
            if (chars == i) return b;
            ++chars;
        }
    }
    return s.size();
}

std::string Texto(const cnab::TValorCampo& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    throw rtl::Exception("Campo de texto com valor de outro tipo");
}

std::string Formatar(const cnab::TCampo& c, const cnab::TContexto& ctx) {
    using cnab::TTipoCampo;
    switch (c.Tipo) {
    case TTipoCampo::Literal:
        return c.Texto;
    case TTipoCampo::N:
        return FormatarCampo(c.Obter ? Texto(c.Obter(ctx)) : std::string(), c.Tamanho, false, '0');
    case TTipoCampo::A:
        return FormatarCampo(c.Obter ? Texto(c.Obter(ctx)) : std::string(), c.Tamanho, true, ' ');
    case TTipoCampo::A0:
        return FormatarCampo(c.Obter ? Texto(c.Obter(ctx)) : std::string(), c.Tamanho, true, '0');
    case TTipoCampo::Ab:
        return FormatarCampo(c.Obter ? Texto(c.Obter(ctx)) : std::string(), c.Tamanho, false, ' ');
    case TTipoCampo::Valor: {
        const auto v = c.Obter(ctx);
        const auto* valor = std::get_if<rtl::Currency>(&v);
        if (!valor) throw rtl::Exception("Campo de valor com valor de outro tipo");
        return rtl::FormatCurr(std::string(static_cast<std::size_t>(c.Tamanho), '0'), *valor * 100);
    }
    case TTipoCampo::Data: {
        const auto v = c.Obter(ctx);
        const auto* data = std::get_if<rtl::TDateTime>(&v);
        if (!data) throw rtl::Exception("Campo de data com valor de outro tipo");
        return rtl::FormatDateTime(c.Texto, *data);
    }
    }
    return {};
}

} // namespace

namespace cnab {

TCampo Literal(int Posicao, const std::string& Texto) {
    return TCampo{Posicao, static_cast<int>(Caracteres(Texto)), TTipoCampo::Literal, Texto, {}};
}
TCampo Brancos(int Posicao, int Tamanho) {
    return TCampo{Posicao, Tamanho, TTipoCampo::A, {}, {}};
}
TCampo Zeros(int Posicao, int Tamanho) {
    return TCampo{Posicao, Tamanho, TTipoCampo::N, {}, {}};
}
TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, TObterCampo Obter) {
    return TCampo{Posicao, Tamanho, Tipo, {}, std::move(Obter)};
}
TCampo Data(int Posicao, const std::string& Formato, TObterCampo Obter) {
    return TCampo{Posicao, static_cast<int>(Formato.size()), TTipoCampo::Data, Formato, std::move(Obter)};
}

std::string MontarRegistro(const TLayout& Layout, const TContexto& AContexto) {
    std::string r;
    int proxima = 1;
    for (const TCampo& c : Layout) {
        if (c.Posicao != proxima)
            throw rtl::Exception(
                rtl::Format("Leiaute com campo na posição %d, esperada a posição %d", {c.Posicao, proxima}));
        const std::string v = Formatar(c, AContexto);
        // An amount too large for its field would shift every later field of the record: refused.
        if (static_cast<int>(Caracteres(v)) != c.Tamanho)
            throw rtl::Exception(
                rtl::Format("Campo na posição %d com o conteúdo \"%s\" não cabe em %d posições",
                            {c.Posicao, v, c.Tamanho}));
        r += v;
        proxima += c.Tamanho;
    }
    return r;
}

std::string Trecho(const std::string& Linha, int Posicao, int Tamanho) {
    if (Posicao < 1 || Tamanho <= 0) return {};
    const std::size_t ini = Byte(Linha, static_cast<std::size_t>(Posicao - 1));
    const std::size_t fim = Byte(Linha, static_cast<std::size_t>(Posicao - 1 + Tamanho));
    return Linha.substr(ini, fim - ini);
}

int LerInteiro(const std::string& Linha, int Posicao, int Tamanho) {
    return rtl::StrToInt(Trecho(Linha, Posicao, Tamanho));
}

rtl::Currency LerValor(const std::string& Linha, int Posicao, int Tamanho) {
    return rtl::Currency::FromRaw(rtl::StrToInt64(Trecho(Linha, Posicao, Tamanho)) * 100);
}

rtl::TDateTime LerDataDDMMAA(const std::string& Linha, int Posicao) {
    const int dia = LerInteiro(Linha, Posicao, 2);
    const int mes = LerInteiro(Linha, Posicao + 2, 2);
    const int aa = LerInteiro(Linha, Posicao + 4, 2);
    return rtl::EncodeDate(aa > 69 ? 1900 + aa : 2000 + aa, mes, dia);
}

rtl::TDateTime LerDataDDMMAAAA(const std::string& Linha, int Posicao) {
    return rtl::EncodeDate(LerInteiro(Linha, Posicao + 4, 4), LerInteiro(Linha, Posicao + 2, 2),
                           LerInteiro(Linha, Posicao, 2));
}

void LerRegistro(const TLeitura& Leitura, const std::string& Linha, TcbTitulo& ATitulo) {
    for (const TCampoLido& c : Leitura)
        c.Gravar(ATitulo, Trecho(Linha, c.Posicao, c.Tamanho));
}

std::string EnderecoSacado(const TcbTitulo& ATitulo) {
    const auto& e = ATitulo.Sacado.Endereco;
    return e.Rua + " " + e.Numero + " " + e.Complemento;
}

} // namespace cnab

bool GerarRemessa(TcbCobranca& ACobranca) {
    if (ACobranca.Titulos.Count() == 0)
        throw rtl::Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    rtl::TStringList remessa;
    if (ACobranca.TipoMovimento != tmRemessa && ACobranca.TipoMovimento != tmRemessaTeste)
        ACobranca.TipoMovimento = tmRemessa;
    const std::string codigo =
        FormatarCampo(ACobranca.Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
    const bool ok = despacho::GerarRemessa(codigo, ACobranca, remessa);
    if (ok) remessa.SaveToFile(ACobranca.NomeArquivo, rtl::TTextEncoding::Windows1252);
    return ok;
}

bool LerRetorno(TcbCobranca& ACobranca) {
    ACobranca.Titulos.Clear();
    std::error_code ec;
    if (!std::filesystem::exists(ACobranca.NomeArquivo, ec))
        throw rtl::Exception(rtl::Format("O arquivo %s não foi localizado", {ACobranca.NomeArquivo}));
    rtl::TStringList retorno;
    retorno.LoadFromFile(ACobranca.NomeArquivo);
    if (retorno.Count() < 3) return false;
    const std::string& primeira = retorno[0];
    std::string codigo;
    switch (Caracteres(primeira)) {
    case 240:
        ACobranca.LayoutArquivo = laCNAB240;
        if (cnab::Trecho(primeira, 143, 1) != "2")
            throw rtl::Exception(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB240");
        codigo = cnab::Trecho(primeira, 1, 3);
        break;
    case 400:
        ACobranca.LayoutArquivo = laCNAB400;
        if (cnab::Trecho(primeira, 1, 19) != "02RETORNO01COBRANCA")
            throw rtl::Exception(ACobranca.NomeArquivo +
                                 " não é um arquivo de retorno de cobrança com layout CNAB400");
        codigo = cnab::Trecho(primeira, 77, 3);
        break;
    default:
        ACobranca.LayoutArquivo = laOutro;
        throw rtl::Exception(ACobranca.NomeArquivo +
                             " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
    }
    ACobranca.TipoMovimento = tmRetorno;
    despacho::LerRetorno(codigo, ACobranca, retorno);
    return true;
}

} // namespace boleto
