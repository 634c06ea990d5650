#include "boleto/cbRemessa.h"

#include "boleto/cbRemessaLeitura.h"
#include "boleto/cbRemessaMotor.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <typeinfo>

namespace boleto {

namespace {

bool SoZerosOuBrancos(std::string_view s) {
    for (char c : s)
        if (c != '0' && c != ' ') return false;
    return true;
}

// Digits only, as an integer (false for anything else).
bool Digitos(std::string_view s, std::size_t ini, std::size_t n, int& v) {
    if (ini + n > s.size()) return false;
    v = 0;
    for (std::size_t i = ini; i < ini + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

rtl::TDateTime LerData(std::string_view texto, int digitosAno) {
    if (SoZerosOuBrancos(texto)) return 0;
    int dia = 0, mes = 0, ano = 0;
    rtl::TDateTime d = 0;
    if (texto.size() == static_cast<std::size_t>(4 + digitosAno) && Digitos(texto, 0, 2, dia) &&
        Digitos(texto, 2, 2, mes) && Digitos(texto, 4, static_cast<std::size_t>(digitosAno), ano)) {
        if (digitosAno == 2) ano = ano > 69 ? 1900 + ano : 2000 + ano;
        if (rtl::TryEncodeDate(ano, mes, dia, d)) return d;
    }
    throw rtl::EConvertError("data inválida \"" + std::string(texto) + "\"");
}

// The titles of an earlier read, while a read runs (NovoTitulo takes them from the back); those left
// over are freed with it.
struct TReserva {
    std::vector<std::unique_ptr<TcbTitulo>> Titulos;
};
thread_local TReserva* reservaAtiva = nullptr;

// Makes r the reserve NovoTitulo takes from for as long as it lives.
class TReservaAtiva {
public:
    explicit TReservaAtiva(TReserva& r) : anterior_(reservaAtiva) { reservaAtiva = &r; }
    ~TReservaAtiva() { reservaAtiva = anterior_; }
    TReservaAtiva(const TReservaAtiva&) = delete;
    TReservaAtiva& operator=(const TReservaAtiva&) = delete;

private:
    TReserva* anterior_;
};

// Eight bytes of a field read as one word (Palavra) hold its first byte in their low byte.
static_assert(std::endian::native == std::endian::little, "the digits are read eight at a time as words");

// Whether the eight bytes of w (the first one in its low byte) are decimal digits; their value in v when
// they are.
bool OitoDigitos(uint64_t w, uint64_t& v) {
    // Every byte 0x30 to 0x39: its high half 3, and 3 still after adding 6 (no byte carries into the next
    // one unless its high half is F).
    constexpr uint64_t altas = 0xF0F0F0F0F0F0F0F0ULL;
    if (((w & altas) | (((w + 0x0606060606060606ULL) & altas) >> 4)) != 0x3333333333333333ULL) return false;
    // The digits' values, the first byte the most significant: pairs, then fours, then the eight.
    w -= 0x3030303030303030ULL;
    w = w * 10 + (w >> 8);
    v = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return true;
}

uint64_t Palavra(const char* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, 8);
    return w;
}

constexpr uint64_t kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// What a numeric field of a return holds: decimal digits between blanks (Ok, their value in v, Fora when
// it passes limite), blanks only (Vazio), or anything else (Invalido).
enum class TDigitos { Ok, Vazio, Invalido, Fora };

TDigitos DigitosEntreBrancos(std::string_view texto, uint64_t limite, uint64_t& v) {
    std::size_t ini = 0, fim = texto.size();
    while (ini < fim && texto[ini] == ' ')
        ++ini;
    while (fim > ini && texto[fim - 1] == ' ')
        --fim;
    v = 0;
    if (ini == fim) return TDigitos::Vazio;
    // Up to 19 digits v holds whole; of a longer number the leading zeros are no part of its value, and
    // more than 19 digits left pass any limit.
    constexpr std::size_t kCabem = 19;
    if (fim - ini > kCabem) {
        while (ini < fim && texto[ini] == '0')
            ++ini;
        if (fim - ini > kCabem) {
            for (std::size_t i = ini; i < fim; ++i)
                if (texto[i] < '0' || texto[i] > '9') return TDigitos::Invalido;
            return TDigitos::Fora;
        }
    }
    const char* p = texto.data() + ini;
    const std::size_t n = fim - ini;
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned d = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
            if (d > 9) return TDigitos::Invalido;
            v += d * kPotencias[n - 1 - i];
        }
        return v > limite ? TDigitos::Fora : TDigitos::Ok;
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t oito = 0;
        if (!OitoDigitos(Palavra(p + i), oito)) return TDigitos::Invalido;
        v = v * kPotencias[8] + oito;
    }
    // The last digits in the eight bytes that end the number, those already read taken as zeros.
    if (const std::size_t resto = n - i; resto > 0) {
        const uint64_t lidos = ~uint64_t{0} >> (8 * resto); // the low bytes: the first ones
        uint64_t ultimos = 0;
        if (!OitoDigitos((Palavra(p + n - 8) & ~lidos) | (0x3030303030303030ULL & lidos), ultimos))
            return TDigitos::Invalido;
        v = v * kPotencias[resto] + ultimos;
    }
    return v > limite ? TDigitos::Fora : TDigitos::Ok;
}

// The field at Posicao (1-based) of Tamanho characters of Linha, a view of it (shorter, or empty, beyond
// the line's end); Ascii: the line is known to have one byte a character.
std::string_view Recorte(std::string_view Linha, bool Ascii, int Posicao, int Tamanho) {
    if (Posicao < 1 || Tamanho <= 0) return {};
    const auto ini = static_cast<std::size_t>(Posicao - 1);
    const auto n = static_cast<std::size_t>(Tamanho);
    if (Ascii) return ini < Linha.size() ? Linha.substr(ini, n) : std::string_view();
    const std::size_t de = rtl::Utf8Prefix(Linha, ini);
    return Linha.substr(de, rtl::Utf8Prefix(Linha, ini + n) - de);
}

std::string Local(int linha, int posicao) {
    return rtl::Format("Linha %d, posição %d: ", {linha, posicao});
}

} // namespace

namespace cnab {

std::string Trecho(std::string_view Linha, int Posicao, int Tamanho) {
    return std::string(Recorte(Linha, false, Posicao, Tamanho));
}

int LerNumero(std::string_view Texto, std::string_view Nome) {
    uint64_t v = 0;
    if (DigitosEntreBrancos(Texto, static_cast<uint64_t>(std::numeric_limits<int>::max()), v) != TDigitos::Ok)
        throw rtl::EConvertError(std::string(Nome) + " inválido \"" + std::string(Texto) + "\"");
    return static_cast<int>(v);
}

int LerNumero(std::string_view Linha, int Posicao, int Tamanho, std::string_view Nome) {
    return LerNumero(Recorte(Linha, false, Posicao, Tamanho), Nome);
}

rtl::Currency LerValor(std::string_view Texto) {
    constexpr uint64_t limite = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 100);
    uint64_t v = 0;
    switch (DigitosEntreBrancos(Texto, limite, v)) {
    case TDigitos::Invalido:
        throw rtl::EConvertError("valor inválido \"" + std::string(Texto) + "\"");
    case TDigitos::Fora:
        throw rtl::EConvertError("valor fora da faixa \"" + std::string(Texto) + "\"");
    case TDigitos::Vazio:
    case TDigitos::Ok:
        break;
    }
    return rtl::Currency::FromRaw(static_cast<int64_t>(v) * 100);
}

rtl::Currency LerValor(std::string_view Linha, int Posicao, int Tamanho) {
    return LerValor(Recorte(Linha, false, Posicao, Tamanho));
}

rtl::TDateTime LerDataDDMMAA(std::string_view Linha, int Posicao) {
    return LerData(Recorte(Linha, false, Posicao, 6), 2);
}

rtl::TDateTime LerDataDDMMAAAA(std::string_view Linha, int Posicao) {
    return LerData(Recorte(Linha, false, Posicao, 8), 4);
}

void NaPosicao(int NumeroLinha, int Posicao, const std::function<void()>& Ler) {
    try {
        Ler();
    } catch (const rtl::EConvertError& e) {
        throw rtl::EConvertError(Local(NumeroLinha, Posicao) + e.Message);
    } catch (const rtl::Exception& e) {
        throw rtl::Exception(Local(NumeroLinha, Posicao) + e.Message);
    }
}

int LerNumeroNa(std::string_view Linha, int NumeroLinha, int Posicao, int Tamanho, std::string_view Nome) {
    int lido = 0;
    NaPosicao(NumeroLinha, Posicao, [&] { lido = LerNumero(Linha, Posicao, Tamanho, Nome); });
    return lido;
}

namespace {

// The one reader of a record's fields; Ascii: the line is known to have one byte a character.
void LerCampos(const TLeitura& Leitura, std::string_view Linha, bool Ascii, TcbTitulo& ATitulo,
               int NumeroLinha) {
    const TCampoLido* atual = nullptr;
    try {
        for (const TCampoLido& c : Leitura) {
            atual = &c;
            const std::string_view texto = Recorte(Linha, Ascii, c.Posicao, c.Tamanho);
            if (c.Valor)
                ATitulo.*c.Valor = LerValor(texto);
            else if (c.GravarNumero)
                c.GravarNumero(ATitulo, LerNumero(texto, c.Nome));
            else
                c.Gravar(ATitulo, texto);
        }
    } catch (const rtl::EConvertError& e) {
        throw rtl::EConvertError(Local(NumeroLinha, atual->Posicao) + e.Message);
    } catch (const rtl::Exception& e) {
        throw rtl::Exception(Local(NumeroLinha, atual->Posicao) + e.Message);
    }
}

} // namespace

void LerRegistro(const TLeitura& Leitura, std::string_view Linha, TcbTitulo& ATitulo, int NumeroLinha) {
    LerCampos(Leitura, Linha, rtl::IsAscii(Linha), ATitulo, NumeroLinha);
}

void LerRegistro(const TLeitura& Leitura, const TRegistro& Registro, TcbTitulo& ATitulo) {
    LerCampos(Leitura, Registro.Linha, Registro.Ascii, ATitulo, Registro.Numero);
}

std::string_view TextoNa(const TRegistro& Registro, int Posicao, int Tamanho) {
    return Recorte(Registro.Linha, Registro.Ascii, Posicao, Tamanho);
}

TCampoLido ValorLido(int Posicao, int Tamanho, rtl::Currency TcbTitulo::*Membro) {
    TCampoLido c;
    c.Posicao = Posicao;
    c.Tamanho = Tamanho;
    c.Valor = Membro;
    return c;
}

TCampoLido NumeroLido(int Posicao, int Tamanho, std::string Nome, TCampoLido::TGravarNumero Gravar) {
    TCampoLido c;
    c.Posicao = Posicao;
    c.Tamanho = Tamanho;
    c.GravarNumero = Gravar;
    c.Nome = std::move(Nome);
    return c;
}

int TamanhoRegistro(std::string_view Linha) {
    return static_cast<int>(rtl::IsAscii(Linha) ? Linha.size() : rtl::Utf8Length(Linha));
}

namespace {

int64_t MaiorValor(int Digitos) {
    int64_t m = 1;
    for (int i = 0; i < Digitos && i < 18; ++i)
        m *= 10;
    return m - 1;
}

} // namespace

int64_t LimiteTitulos(const std::vector<TContador>& Contadores) {
    int64_t limite = std::numeric_limits<int64_t>::max();
    for (const TContador& c : Contadores)
        limite = std::min(limite, (MaiorValor(c.Digitos) - c.Fixos) / c.PorTitulo);
    return limite;
}

void ConferirContadores(const std::vector<TContador>& Contadores, int64_t Titulos) {
    for (const TContador& c : Contadores) {
        const int64_t valor = c.PorTitulo * Titulos + c.Fixos;
        if (valor > MaiorValor(c.Digitos))
            throw rtl::Exception(rtl::Format(
                "Remessa com %d títulos não cabe no leiaute: o %s chegaria a %d, e o campo de %d dígitos "
                "vai até %d; o arquivo comporta no máximo %d títulos",
                {Titulos, c.Nome, valor, c.Digitos, MaiorValor(c.Digitos), LimiteTitulos(Contadores)}));
    }
}

std::unique_ptr<TcbTitulo> NovoTitulo() {
    if (reservaAtiva) {
        auto& livres = reservaAtiva->Titulos;
        while (!livres.empty()) {
            std::unique_ptr<TcbTitulo> t = std::move(livres.back());
            livres.pop_back();
            // Only a title of this very class is built again in its storage (another class's is freed).
            if (!t) continue;
            const TcbTitulo& livre = *t;
            if (typeid(livre) != typeid(TcbTitulo)) continue;
            TcbTitulo* p = t.release();
            p->~TcbTitulo();
            try {
                ::new (static_cast<void*>(p)) TcbTitulo();
            } catch (...) {
                ::operator delete(static_cast<void*>(p));
                throw;
            }
            return std::unique_ptr<TcbTitulo>(p);
        }
    }
    return std::make_unique<TcbTitulo>();
}

} // namespace cnab

namespace cnab {

TSaidaRemessa::~TSaidaRemessa() = default;
TEscritorRemessa::~TEscritorRemessa() = default;

void TSaidaLista::Registro(const TLayout& Layout, const TContexto& AContexto) {
    std::string registro;
    MontarRegistro(Layout, AContexto, registro, composto_);
    lista_.Add(std::move(registro));
}

namespace {

// The records written into the file as they are made, each in the file's code page.
class TSaidaArquivo final : public TSaidaRemessa {
public:
    explicit TSaidaArquivo(rtl::TTextFileWriter& Arquivo) : arquivo_(Arquivo) {}
    void Registro(const TLayout& Layout, const TContexto& AContexto) override {
        arquivo_.AddLine([&](std::string& Texto) { MontarRegistro(Layout, AContexto, Texto, composto_); });
    }
    int Count() const override { return static_cast<int>(arquivo_.Count()); }

private:
    rtl::TTextFileWriter& arquivo_;
    std::string composto_; // the composing getters' buffer, kept from record to record
};

} // namespace

} // namespace cnab

bool GerarRemessa(TcbCobranca& ACobranca) {
    if (ACobranca.Titulos.Count() == 0)
        throw rtl::Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    if (ACobranca.TipoMovimento != tmRemessa && ACobranca.TipoMovimento != tmRemessaTeste)
        ACobranca.TipoMovimento = tmRemessa;
    const std::string codigo =
        FormatarCampo(ACobranca.Titulos[0].Cedente->ContaBancaria->Banco.Codigo(), 3, false, '0');
    // The file is a temporary one beside the target until it is complete and on disk, then renamed over
    // it; a writer that fails or declines leaves the target as it was. A bank whose writer hands its
    // records over as they are made has them written straight into the file (no list of the file's lines
    // is kept); any other fills the list of lines it publishes.
    std::unique_ptr<TcbClasseBanco> banco = CriarClasseBanco(codigo);
    if (auto* escritor = dynamic_cast<cnab::TEscritorRemessa*>(banco.get())) {
        rtl::TTextFileWriter arquivo(ACobranca.NomeArquivo, rtl::TTextEncoding::Windows1252);
        cnab::TSaidaArquivo saida(arquivo);
        const bool ok = escritor->GerarRegistros(ACobranca, saida);
        if (ok) arquivo.Commit();
        return ok;
    }
    banco.reset();
    rtl::TStringList remessa;
    const bool ok = despacho::GerarRemessa(codigo, ACobranca, remessa);
    if (ok) remessa.SaveToFile(ACobranca.NomeArquivo, rtl::TTextEncoding::Windows1252);
    return ok;
}

namespace {

// The largest return file read: far beyond any a bank sends (about 2.5 million titles of CNAB400).
constexpr std::size_t kLimiteRetorno = std::size_t{1} << 30;

} // namespace

namespace {

// A read that the memory could not hold: told as the module's error, naming the file.
[[noreturn]] void SemMemoria(const TcbCobranca& ACobranca) {
    throw rtl::Exception(rtl::Format("Não há memória para ler o retorno %s", {ACobranca.NomeArquivo}));
}

} // namespace

bool LerRetorno(TcbCobranca& ACobranca, std::size_t TamanhoBloco) {
    std::error_code ec;
    if (!std::filesystem::exists(ACobranca.NomeArquivo, ec)) {
        ACobranca.Titulos.Clear();
        throw rtl::Exception(rtl::Format("O arquivo %s não foi localizado", {ACobranca.NomeArquivo}));
    }
    // The file is opened, its encoding decided and its ends found before the titles of an earlier read
    // are freed, the text then read a block at a time as the records are split. Only a regular file is
    // read, opened once (a FIFO would wait for a writer, a device never end), and none far larger than
    // any return a bank sends.
    std::unique_ptr<rtl::TTextFileBlocks> arquivo;
    std::unique_ptr<cnab::TDivisorTexto> divisor;
    std::string codigo;
    std::unique_ptr<TcbClasseBanco> banco;
    cnab::TLeitorRetorno* leitor = nullptr;
    rtl::TStringList retorno; // for a bank whose reader takes the lines as a list
    try {
        arquivo = std::make_unique<rtl::TTextFileBlocks>(ACobranca.NomeArquivo, kLimiteRetorno, TamanhoBloco);
        divisor = std::make_unique<cnab::TDivisorTexto>(*arquivo);
        if (divisor->Linhas(3) < 3) {
            ACobranca.Titulos.Clear();
            return false;
        }
        // The first line decides the layout before any other line is split: a file that cannot be a
        // return is refused whatever it holds after it, and every line of one that can is checked for the
        // record length as it is split (one line that is none stops the read there).
        std::string primeira;
        divisor->Inicio(primeira);
        const int tamanho = cnab::TamanhoRegistro(primeira);
        switch (tamanho) {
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
            // Mostly a file whose trailing blanks an editor or a transfer took away.
            throw rtl::Exception(
                rtl::Format("%s não é um arquivo de retorno de cobrança com layout CNAB240 ou "
                            "CNAB400: a linha 1 tem %d caracteres, e as linhas de um retorno "
                            "têm 240 ou 400 caracteres",
                            {ACobranca.NomeArquivo, tamanho}));
        }
        banco = CriarClasseBanco(codigo);
        leitor = dynamic_cast<cnab::TLeitorRetorno*>(banco.get());
        if (!leitor) {
            // The lines split and checked now, the file closed before the titles take their memory.
            divisor->SetTamanho(tamanho);
            retorno = cnab::LinhasDeRegistros(*divisor);
            divisor.reset();
            arquivo.reset();
        }
    } catch (const std::bad_alloc&) {
        ACobranca.Titulos.Clear();
        SemMemoria(ACobranca);
    } catch (...) {
        ACobranca.Titulos.Clear();
        throw;
    }
    ACobranca.TipoMovimento = tmRetorno;
    // The earlier titles leave the collection (as cleared) and stay at hand for the new ones to be built
    // in. A failing bank reader leaves the titles read before the failing record.
    TReserva reserva{ACobranca.Titulos.Retirar()};
    const TReservaAtiva ativa(reserva);
    try {
        if (leitor) return leitor->LerRegistros(ACobranca, *divisor);
        return despacho::LerRetorno(codigo, ACobranca, retorno);
    } catch (const std::bad_alloc&) {
        ACobranca.Titulos.Clear();
        retorno.Clear();
        divisor.reset();
        arquivo.reset();
        SemMemoria(ACobranca);
    }
}

} // namespace boleto
