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

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
// read holds the titles, a block of the file's text (cnab::TamanhoBloco) and no table of its lines; a read the memory cannot hold
// raises "Não há memória para ler o retorno %s" with no title left.
bool LerRetorno(TcbCobranca& ACobranca);

namespace cnab {

// Reading. Positions are 1-based; a line too short gives a shorter (or empty) text.
std::string Trecho(std::string_view Linha, int Posicao, int Tamanho);
// A whole number of a numeric field (a code, a count, a file number) by the rule of the amounts: decimal
// digits, blanks before and after them allowed. Anything else (blanks only, a sign, "$", a hexadecimal
// digit, a blank between digits, a number beyond the int range) raises rtl::EConvertError
// "<Nome> inválido \"<Texto>\"".
int LerNumero(const std::string& Texto, const std::string& Nome);
// The same for the field at Posicao of Linha.
int LerNumero(const std::string& Linha, int Posicao, int Tamanho, const std::string& Nome);
// Amount in cents: decimal digits, blanks before and after them allowed; a field of blanks only (or
// empty) is 0. Anything else (a sign, a blank between digits, a hexadecimal digit) raises
// rtl::EConvertError "valor inválido \"%s\"", a value beyond the money range "valor fora da faixa \"%s\"".
rtl::Currency LerValor(const std::string& Texto);
// The same for the field at Posicao of Linha.
rtl::Currency LerValor(const std::string& Linha, int Posicao, int Tamanho);
// Day, month and two-digit year (above 69: 19yy, else 20yy) at consecutive positions. A date of zeros or
// blanks only is no date (0); any other text that is no valid date raises rtl::EConvertError
// "data inválida \"%s\"" with the text.
rtl::TDateTime LerDataDDMMAA(const std::string& Linha, int Posicao);
// Day, month and four-digit year; zeros or blanks only: 0.
rtl::TDateTime LerDataDDMMAAAA(const std::string& Linha, int Posicao);

// One field read from a line into a title.
struct TCampoLido {
    int Posicao;
    int Tamanho;
    std::function<void(TcbTitulo&, const std::string& Texto)> Gravar;
};
using TLeitura = std::vector<TCampoLido>;
// An amount field (LerValor) read into Membro.
TCampoLido ValorLido(int Posicao, int Tamanho, rtl::Currency TcbTitulo::*Membro);
// A numeric field (LerNumero, Nome in its error) whose number Gravar puts into the title.
TCampoLido NumeroLido(int Posicao, int Tamanho, const std::string& Nome,
                      std::function<void(TcbTitulo&, int)> Gravar);
// Reads the fields of Linha (line NumeroLinha of the file, 1-based) into ATitulo; an error of a field names
// the line and the field's position ("Linha %d, posição %d: " before its message).
void LerRegistro(const TLeitura& Leitura, std::string_view Linha, TcbTitulo& ATitulo, int NumeroLinha = 0);

} // namespace cnab
} // namespace boleto
