#pragma once
// Shared part of the return-file fuzz targets: the bank units, the input cut into lines, and the
// properties every reader must keep on any input:
//  - it returns or raises the runtime's Exception; nothing else leaves it (no crash, no other exception);
//  - a return it reads holds at most one title per detail line the file has;
//  - no amount of a title read is negative (an amount field is digits only);
//  - a return it reads has digits only (blanks around them allowed) in every occurrence code, file
//    number and count it took: none was read from a sign, "$" or a hexadecimal number;
//  - a return it reads has every record carrying the number its place calls for (CNAB400: the sequence
//    number at 395-400; CNAB240: the detail's number in the batch at 9-13), only records of the types and
//    segments the layout defines between its headers and trailers, and exactly one title per detail (a
//    record of type 1; a T segment): none passed over, none made up;
//  - a CNAB240 return it reads has a batch header (type 1) on its second line, and every record of the
//    batch, batch header to batch trailer, names batch 0001 and bank 104: a line naming another batch or
//    bank is refused;
//  - lines holding only end-of-file marks, blanks or tabs after the last record never refuse a return it
//    reads, nor change the titles read.
#include "boleto/cbBancos.h"
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessa.h"
#include "boleto/cbRemessaMotor.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Units.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace retorno_fuzz {

inline void RegistrarBancos() {
    static rtl::TUnitTable tabela(boleto::UnidadesBancos());
    static const bool feito = (tabela.Initialize(), true);
    (void)feito;
}

// The header lines followed by the lines of the input, its bytes decoded as the return's file is when
// read (UTF-8, or Windows-1252 when it is not): the readers never see bytes that are no text.
inline rtl::TStringList Linhas(const std::vector<std::string>& Cabecalhos, const uint8_t* data, size_t size) {
    rtl::TStringList corpo;
    corpo.SetText(rtl::DecodeTextBytes(std::string(reinterpret_cast<const char*>(data), size)));
    rtl::TStringList l;
    for (const auto& c : Cabecalhos)
        l.Add(c);
    for (int i = 0; i < corpo.Count(); ++i)
        l.Add(corpo[i]);
    return l;
}

// Aborts when a title of the collection has a negative amount.
inline void ConferirValores(const boleto::TcbCobranca& c) {
    const rtl::Currency zero{};
    for (int i = 0; i < c.Titulos.Count(); ++i) {
        const boleto::TcbTitulo& t = c.Titulos[i];
        for (const rtl::Currency* v :
             {&t.ValorDocumento, &t.ValorDespesaCobranca, &t.ValorIOF, &t.ValorAbatimento, &t.ValorDesconto,
              &t.ValorMoraJuros, &t.ValorOutrosCreditos, &t.ValorOutrasDespesas})
            if (*v < zero) std::abort();
    }
}

// The record lines of a return's lines: all but the lines closing it that hold only end-of-file marks,
// blanks or tabs (never the first).
inline int Registros(const rtl::TStringList& l) {
    int n = l.Count();
    while (n > 1 && l[n - 1].find_first_not_of(std::string("\x1A \t", 3)) == std::string::npos)
        --n;
    return n;
}

// Lines of end-of-file marks, blanks and tabs, which a reader must pass over after the last record.
inline const std::vector<std::string>& LinhasDeFim() {
    static const std::vector<std::string> l{"", " ", "\t", "\x1A\x1A", " \x1A\t", std::string(400, ' ')};
    return l;
}

// Digits with blanks before and after them only (Brancos: blanks only too).
inline bool SoDigitos(const std::string& campo, bool Brancos = false) {
    const std::size_t ini = campo.find_first_not_of(' ');
    if (ini == std::string::npos) return Brancos;
    const std::size_t fim = campo.find_last_not_of(' ');
    for (std::size_t i = ini; i <= fim; ++i)
        if (campo[i] < '0' || campo[i] > '9') return false;
    return true;
}

// Aborts when the field at Posicao of line Indice is not digits.
inline void ExigirDigitos(const rtl::TStringList& l, int Indice, int Posicao, int Tamanho,
                          bool Brancos = false) {
    if (!SoDigitos(boleto::cnab::Trecho(l[Indice], Posicao, Tamanho), Brancos)) std::abort();
}

// For a return the reader of bank Banco took whole (its layout by the first line's length): aborts when a
// numeric field it read (file number, occurrence and kind codes, counts) holds anything but digits.
inline void ConferirNumeros(const rtl::TStringList& l, const std::string& Banco) {
    using boleto::cnab::Trecho;
    const int tamanho = boleto::cnab::TamanhoRegistro(l[0]);
    if (tamanho == 400 && (Banco == "341" || Banco == "653" || Banco == "104")) {
        const bool b104 = Banco == "104";
        const int n = Registros(l);
        ExigirDigitos(l, 0, b104 ? 390 : 109, 5);
        for (int i = 1; i < n - 1; ++i) {
            if (Trecho(l[i], 1, 1) != "1") continue;
            if (b104) {
                ExigirDigitos(l, i, 80, 3);
            } else {
                ExigirDigitos(l, i, 109, 2);
                ExigirDigitos(l, i, 174, 2, true);
            }
        }
        ExigirDigitos(l, n - 1, 395, 6);
    } else if (tamanho == 240 && Banco == "104") {
        const int n = Registros(l);
        ExigirDigitos(l, 1, 184, 8);
        for (int i = 2; i < n - 2; ++i)
            if (Trecho(l[i], 14, 1) == "T") ExigirDigitos(l, i, 16, 2);
        ExigirDigitos(l, n - 2, 18, 6);
        ExigirDigitos(l, n - 1, 18, 6);
        ExigirDigitos(l, n - 1, 24, 6);
    }
}

// For a return the reader of bank Banco took whole, giving Titulos titles: aborts when a record is not
// in its place, is of a type or segment the layout does not define there, or when the titles are not
// its details one for one.
inline void ConferirRegistros(const rtl::TStringList& l, const std::string& Banco, int Titulos) {
    using boleto::cnab::Trecho;
    const auto numero = [&](int i, int Posicao, int Tamanho) {
        const std::string c = Trecho(l[i], Posicao, Tamanho);
        return SoDigitos(c) ? std::stoi(c) : -1;
    };
    const int tamanho = boleto::cnab::TamanhoRegistro(l[0]);
    int detalhes = 0;
    if (tamanho == 400 && (Banco == "341" || Banco == "653" || Banco == "104")) {
        const int n = Registros(l);
        for (int i = 0; i < n; ++i)
            if (numero(i, 395, 6) != i + 1) std::abort();
        for (int i = 1; i < n - 1; ++i) {
            const std::string tipo = Trecho(l[i], 1, 1);
            if (tipo == "1")
                ++detalhes;
            else if (tipo.size() != 1 || tipo[0] < '2' || tipo[0] > '8')
                std::abort();
        }
    } else if (tamanho == 240 && Banco == "104") {
        const int n = Registros(l);
        if (Trecho(l[1], 8, 1) != "1") std::abort();
        for (int i = 1; i < n - 1; ++i)
            if (Trecho(l[i], 1, 3) != "104" || Trecho(l[i], 4, 4) != "0001") std::abort();
        for (int i = 2; i < n - 2; ++i) {
            const std::string tipo = Trecho(l[i], 8, 1), segmento = Trecho(l[i], 14, 1);
            if (tipo == "3") {
                if (segmento != "T" && segmento != "U" && segmento != "Y") std::abort();
                if (numero(i, 9, 5) != i - 1) std::abort();
                detalhes += segmento == "T";
            } else if (tipo != "2" && tipo != "4") {
                std::abort();
            } else if (segmento == "T" || segmento == "U") {
                std::abort();
            }
        }
    } else {
        return;
    }
    if (detalhes != Titulos) std::abort();
}

// Runs Ler over the lines; MaxTitulos(lines) bounds the titles of a return read, which must have read
// its numbers from digits (ConferirNumeros for Banco).
template <class Ler, class Max>
void Executar(rtl::TStringList& linhas, const std::string& Banco, Ler&& ler, Max&& MaxTitulos) {
    boleto::TcbCobranca c;
    c.NomeArquivo = "retorno.txt";
    bool lido = false;
    try {
        if (ler(c, linhas)) {
            lido = true;
            if (c.Titulos.Count() > MaxTitulos(linhas.Count())) std::abort();
            ConferirNumeros(linhas, Banco);
            ConferirRegistros(linhas, Banco, c.Titulos.Count());
        }
    } catch (const rtl::Exception&) {
    }
    ConferirValores(c); // the titles read before a failure too
    if (!lido) return;
    // The same return closed by lines of marks, blanks and tabs: read the same.
    rtl::TStringList comFim = linhas;
    for (const auto& f : LinhasDeFim())
        comFim.Add(f);
    boleto::TcbCobranca d;
    d.NomeArquivo = c.NomeArquivo;
    try {
        if (!ler(d, comFim) || d.Titulos.Count() != c.Titulos.Count()) std::abort();
    } catch (const rtl::Exception&) {
        std::abort();
    }
}

// Whether two titles hold the same of everything a return reads into a title.
inline bool MesmoTitulo(const boleto::TcbTitulo& a, const boleto::TcbTitulo& b) {
    return a.TipoOcorrencia == b.TipoOcorrencia && a.OcorrenciaOriginal == b.OcorrenciaOriginal &&
           a.MotivoRejeicaoComando == b.MotivoRejeicaoComando && *a.Cedente == *b.Cedente && a.Sacado == b.Sacado &&
           *a.SacadoAvalista == *b.SacadoAvalista && a.SeuNumero == b.SeuNumero && a.NossoNumero == b.NossoNumero &&
           a.NumeroDocumento == b.NumeroDocumento && a.Carteira == b.Carteira &&
           a.EspecieDocumento == b.EspecieDocumento && a.AceiteDocumento == b.AceiteDocumento &&
           a.DataProcessamento == b.DataProcessamento && a.DataDocumento == b.DataDocumento &&
           a.DataVencimento == b.DataVencimento && a.DataOcorrencia == b.DataOcorrencia &&
           a.DataCredito == b.DataCredito && a.DataAbatimento == b.DataAbatimento &&
           a.DataDesconto == b.DataDesconto && a.DataMoraJuros == b.DataMoraJuros &&
           a.DataProtesto == b.DataProtesto && a.DataBaixa == b.DataBaixa && a.ValorDocumento == b.ValorDocumento &&
           a.ValorDespesaCobranca == b.ValorDespesaCobranca && a.ValorAbatimento == b.ValorAbatimento &&
           a.ValorDesconto == b.ValorDesconto && a.ValorMoraJuros == b.ValorMoraJuros && a.ValorIOF == b.ValorIOF &&
           a.ValorOutrasDespesas == b.ValorOutrasDespesas && a.ValorOutrosCreditos == b.ValorOutrosCreditos &&
           a.DescontoAbatimento == b.DescontoAbatimento && a.ValorCobrado == b.ValorCobrado &&
           a.Parcela == b.Parcela && a.Instrucoes.Text() == b.Instrucoes.Text();
}

// Whether two collections hold the same titles, in the same order.
inline bool MesmosTitulos(const boleto::TcbCobranca& a, const boleto::TcbCobranca& b) {
    if (a.Titulos.Count() != b.Titulos.Count()) return false;
    for (int i = 0; i < a.Titulos.Count(); ++i)
        if (!MesmoTitulo(a.Titulos[i], b.Titulos[i])) return false;
    return true;
}

// A record of Tamanho blanks with each text at its 1-based position.
inline std::string Linha(int Tamanho, const std::vector<std::pair<int, std::string>>& Campos) {
    std::string l(static_cast<std::size_t>(Tamanho), ' ');
    for (const auto& [pos, texto] : Campos)
        l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
}

} // namespace retorno_fuzz
