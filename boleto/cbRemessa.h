#pragma once
// What the rest of the system uses of the remittance and return files: a collection's two operations
// (GerarRemessa, LerRetorno) and the field-table kit the bank layouts are declared with, the writing of
// records (cbRemessaCampos.h) and the reading of return fields below. The engine's own parts (the counters
// of a remittance, the splitter and framing of a return, the titles a read reuses) are in
// cbRemessaMotor.h and cbRemessaLeitura.h, for the engine and the bank layouts alone.
//
// One reader cuts the fields of a line and hands them to the table's setters.
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessaCampos.h"
#include "platform/rtl/Files.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace boleto {

// Writes the remittance file of ACobranca.Titulos to ACobranca.NomeArquivo through the bank class of the
// first title; returns the bank's answer. The file (Windows-1252, CR LF after every line) is written only
// when the bank answered true, through a temporary file renamed over the target.
bool GerarRemessa(TcbCobranca& ACobranca);
// Reads the return file ACobranca.NomeArquivo into ACobranca.Titulos through the bank class named in its
// header. False (titles cleared, nothing else touched) for a file of fewer than three lines. Only a
// regular file of at most 1 GiB is read (rtl::TRegularFileBlocks: a folder, FIFO, socket or device, or a
// larger file, is refused at once naming the file). The first line's length decides the layout before the
// rest is split, and every line must be a record of that length (cbRemessaLeitura.h): a bank reader that
// takes the records as they are split reads each into its title before the next is split, so that the
// read holds the titles, a block of the file's text (TamanhoBloco bytes, more for a longer line) and no
// table of its lines; a read the memory cannot hold raises "Não há memória para ler o retorno %s" with no
// title left. The titles read are the same whatever the block (tests give a small one, so that a small
// file spans many blocks).
bool LerRetorno(TcbCobranca& ACobranca, std::size_t TamanhoBloco = rtl::TTextFileBlocks::kBlock);

namespace cnab {

// Reading. Positions are 1-based; a line too short gives a shorter (or empty) text.
std::string Trecho(std::string_view Linha, int Posicao, int Tamanho);
// A whole number of a numeric field (a code, a count, a file number) by the rule of the amounts: decimal
// digits, blanks before and after them allowed. Anything else (blanks only, a sign, "$", a hexadecimal
// digit, a blank between digits, a number beyond the int range) raises rtl::EConvertError
// "<Nome> inválido \"<Texto>\"".
int LerNumero(std::string_view Texto, std::string_view Nome);
// The same for the field at Posicao of Linha.
int LerNumero(std::string_view Linha, int Posicao, int Tamanho, std::string_view Nome);
// Amount in cents: decimal digits, blanks before and after them allowed; a field of blanks only (or
// empty) is 0. Anything else (a sign, a blank between digits, a hexadecimal digit) raises
// rtl::EConvertError "valor inválido \"%s\"", a value beyond the money range "valor fora da faixa \"%s\"".
rtl::Currency LerValor(std::string_view Texto);
// The same for the field at Posicao of Linha.
rtl::Currency LerValor(std::string_view Linha, int Posicao, int Tamanho);
// Day, month and two-digit year (above 69: 19yy, else 20yy) at consecutive positions. A date of zeros or
// blanks only is no date (0); any other text that is no valid date raises rtl::EConvertError
// "data inválida \"%s\"" with the text.
rtl::TDateTime LerDataDDMMAA(std::string_view Linha, int Posicao);
// Day, month and four-digit year; zeros or blanks only: 0.
rtl::TDateTime LerDataDDMMAAAA(std::string_view Linha, int Posicao);

// One field read from a line into a title. The reader hands the field's text (a view of the line, valid
// for the call) to Gravar; an amount field (ValorLido) it reads into its member, a numeric one
// (NumeroLido) it reads and hands the number to GravarNumero.
struct TCampoLido {
    using TGravar = void (*)(TcbTitulo&, std::string_view Texto);
    using TGravarNumero = void (*)(TcbTitulo&, int);

    TCampoLido() = default;
    // Gravar, a lambda without captures, takes the title and the field's text: a std::string_view, or a
    // const std::string& where the setter wants a text of its own (made for each call).
    template <class F> TCampoLido(int APosicao, int ATamanho, F Gravar);

    int Posicao = 0;
    int Tamanho = 0;
    TGravar Gravar = nullptr;
    rtl::Currency TcbTitulo::*Valor = nullptr; // an amount field: the member it is read into
    TGravarNumero GravarNumero = nullptr;      // a numeric field: what is done with its number
    std::string Nome;                          // a numeric field: what its error calls it
};
using TLeitura = std::vector<TCampoLido>;
// An amount field (LerValor) read into Membro.
TCampoLido ValorLido(int Posicao, int Tamanho, rtl::Currency TcbTitulo::*Membro);
// A numeric field (LerNumero, Nome in its error) whose number Gravar puts into the title.
TCampoLido NumeroLido(int Posicao, int Tamanho, std::string Nome, TCampoLido::TGravarNumero Gravar);
// Reads the fields of Linha (line NumeroLinha of the file, 1-based) into ATitulo; an error of a field names
// the line and the field's position ("Linha %d, posição %d: " before its message).
void LerRegistro(const TLeitura& Leitura, std::string_view Linha, TcbTitulo& ATitulo, int NumeroLinha = 0);

template <class F>
TCampoLido::TCampoLido(int APosicao, int ATamanho, F) : Posicao(APosicao), Tamanho(ATamanho) {
    static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>,
                  "a field's setter is a lambda without captures");
    if constexpr (std::is_invocable_v<F, TcbTitulo&, std::string_view>) {
        Gravar = [](TcbTitulo& t, std::string_view s) { F{}(t, s); };
    } else {
        static_assert(std::is_invocable_v<F, TcbTitulo&, const std::string&>,
                      "a field's setter takes the title and the field's text");
        Gravar = [](TcbTitulo& t, std::string_view s) { F{}(t, std::string(s)); };
    }
}

} // namespace cnab
} // namespace boleto
