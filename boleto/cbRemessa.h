#pragma once
// Remittance and return files of a collection: the collection's two operations (GerarRemessa, LerRetorno)
// and the record engine the bank files are written in.
//
// A record layout is a table of fields, from the first position to the last without gaps; each field has a
// position, a size, a kind and its value (a literal text or a getter on the record's context). One writer
// builds any record from its table; one reader cuts the fields of a line and hands them to the table's
// setters.
#include "boleto/cbCobranca.h"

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

// N: a number of the ERP's data (an agency, an account, a nosso número, a CPF or CNPJ), right-aligned,
// "0"-filled: the punctuation typed inside it (".", "-", "/", blanks) is left out, and it is never cut: a
// value holding any other character, or whose digits do not fit once its leading zeros are dropped, is
// refused. A0: the same left-aligned, "0"-filled on the right (the postal code; no zero dropped).
// A: text, left-aligned, blank-filled, cut to the field. Ab: text, right-aligned, blank-filled, cut.
// Identificacao: a text that identifies the title (its document number, the payee's own number, an account
// digit), as A but never cut: one longer than the field is refused. IdentificacaoN: the same right-aligned,
// "0"-filled. Literal: the text as it stands. Valor: amount in cents, exact, never negative. Data: date
// through Formato. Numero: a number the writer makes (a sequence, a count, the file number), digits only
// right-aligned and "0"-filled, never cut: anything else (a sign) or a longer one is refused.
enum class TTipoCampo { N, A, A0, Ab, Identificacao, IdentificacaoN, Literal, Valor, Data, Numero };

// What a date field does with a date that is not set (its day is day 0, 1899-12-30: a date never filled
// in). Zeros: the layout lets the date go and has zeros for it. Recusar: the bank needs the date; the
// record is refused naming the date (TCampo::Nome) and the record's title. RecusarArquivo: the same for a
// date of the file (no title named). Hora: a time of day, where 00:00:00 is a time like any other.
enum class TDataAusente { Recusar, RecusarArquivo, Zeros, Hora };

// What a record is built from.
struct TContexto {
    const TcbCobranca& Cobranca;
    const TcbTitulo& Titulo;
    int Sequencia = 0;
};

using TValorCampo = std::variant<std::string, rtl::Currency, rtl::TDateTime>;
using TObterCampo = std::function<TValorCampo(const TContexto&)>;

struct TCampo {
    int Posicao; // 1-based
    int Tamanho;
    TTipoCampo Tipo;
    std::string Texto;                            // the literal, or the date pattern
    TObterCampo Obter;                            // empty for literals, blanks and zeros
    TDataAusente Ausente = TDataAusente::Recusar; // dates only
    std::string Nome = {};                        // what a refusal calls the field ("Nosso número")
    bool DoArquivo = false; // the file's (its number, its date): a refusal names no title
};
using TLayout = std::vector<TCampo>;

// Field constructors for the tables.
TCampo Literal(int Posicao, const std::string& Texto);
TCampo Brancos(int Posicao, int Tamanho);
TCampo Zeros(int Posicao, int Tamanho);
// A code the layout chooses (an inscription type, a command): never refused.
TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, TObterCampo Obter);
// A field of the record's title; Nome is what a refusal calls it.
TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, const std::string& Nome, TObterCampo Obter);
// A field of the file (its number), refused without naming a title.
TCampo CampoArquivo(int Posicao, int Tamanho, TTipoCampo Tipo, const std::string& Nome, TObterCampo Obter);
// A date of the title the bank needs ("ddmmyy", "ddmmyyyy"): one not set is refused with
// "%s não informada em remessa - Nosso número: %s / Seu número: %s" (Nome, then the title's numbers).
TCampo Data(int Posicao, const std::string& Formato, const std::string& Nome, TObterCampo Obter);
// The file's date: one not set is refused with "Data do arquivo não informada em remessa".
TCampo DataArquivo(int Posicao, const std::string& Formato, TObterCampo Obter);
// A date the layout may leave out: one not set is written as zeros.
TCampo DataOpcional(int Posicao, const std::string& Formato, const std::string& Nome, TObterCampo Obter);
TCampo DataOpcional(int Posicao, const std::string& Formato, TObterCampo Obter);
// The time of day ("hhmmss") of the file's date-time.
TCampo Hora(int Posicao, TObterCampo Obter);

// The record of Layout for AContexto. A table with a gap or an overlap raises rtl::Exception naming the
// position. A value the field cannot carry as it is (a number cut or holding letters, an amount too large or
// negative, a date outside the calendar or, with a two-digit year, outside 1970 to 2069) is refused in
// Portuguese naming the field, its value, its position and the record's title:
// "Nosso número \"123456789\" não cabe nas 8 posições do campo (posição 63) em remessa - Nosso número:
// 123456789 / Seu número: 77".
std::string MontarRegistro(const TLayout& Layout, const TContexto& AContexto);
// The same, appended to Registro.
void MontarRegistro(const TLayout& Layout, const TContexto& AContexto, std::string& Registro);

// Reading. Positions are 1-based; a line too short gives a shorter (or empty) text.
std::string Trecho(std::string_view Linha, int Posicao, int Tamanho);
// A whole number of a numeric field (a code, a count, a file number) by the rule of the amounts: decimal
// digits, blanks before and after them allowed. Anything else (blanks only, a sign, "$", a hexadecimal
// digit, a blank between digits, a number beyond the int range) raises rtl::EConvertError
// "<Nome> inválido \"<Texto>\"".
int LerNumero(const std::string& Texto, const std::string& Nome);
// The same for the field at Posicao of Linha.
int LerNumero(const std::string& Linha, int Posicao, int Tamanho, const std::string& Nome);
// The same for the field at Posicao of line NumeroLinha of the file, an error there told with the line
// and the position (as NaPosicao).
int LerNumeroNa(const std::string& Linha, int NumeroLinha, int Posicao, int Tamanho, const std::string& Nome);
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

// Runs Ler, which reads the field at Posicao of the file's line NumeroLinha (1-based); an error it raises
// is raised again (same class) with "Linha %d, posição %d: " before its message.
void NaPosicao(int NumeroLinha, int Posicao, const std::function<void()>& Ler);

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
// the line and the field's position (as NaPosicao).
void LerRegistro(const TLeitura& Leitura, std::string_view Linha, TcbTitulo& ATitulo, int NumeroLinha = 0);

// The length of a record line as the record-length checks and messages count it: its characters (a
// character a byte in the files' 8-bit code page).
int TamanhoRegistro(std::string_view Linha);

// A counter a remittance layout writes: in a file of n titles it reaches PorTitulo * n + Fixos, in a field
// of Digitos digits; Nome says which it is ("sequencial do registro").
struct TContador {
    const char* Nome;
    int Digitos;
    int PorTitulo;
    int Fixos;
};
// The most titles a file can have with every counter fitting its field.
int64_t LimiteTitulos(const std::vector<TContador>& Contadores);
// Before a remittance of Titulos titles is written: raises "Remessa com %d títulos não cabe no leiaute: o
// %s chegaria a %d, e o campo de %d dígitos vai até %d; o arquivo comporta no máximo %d títulos" for the
// first counter that would not fit.
void ConferirContadores(const std::vector<TContador>& Contadores, int64_t Titulos);

// A new title for a return read. While LerRetorno runs, it is one of the titles the collection held before
// the read, destroyed and built again in its own storage (a read into a collection that already held
// titles allocates none of them again, nor gives their memory back to be taken again); otherwise, or once
// those are used up, a newly allocated one.
std::unique_ptr<TcbTitulo> NovoTitulo();

// The payer's street, number and complement joined by blanks.
std::string EnderecoSacado(const TcbTitulo& ATitulo);

} // namespace cnab
} // namespace boleto
