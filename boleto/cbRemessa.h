#pragma once
// Remittance and return files of a collection: the collection's two operations (GerarRemessa, LerRetorno)
// and the record engine the bank files are written in.
//
// A record layout is a table of fields, from the first position to the last without gaps; each field has a
// position, a size, a kind and its value (a literal text or a getter on the record's context). One writer
// builds any record from its table; one reader cuts the fields of a line and hands them to the table's
// setters.
#include "boleto/cbCobranca.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace boleto {

// Writes the remittance file of ACobranca.Titulos to ACobranca.NomeArquivo through the bank class of the
// first title; returns the bank's answer. The file (Windows-1252, CR LF after every line) is written only
// when the bank answered true, through a temporary file renamed over the target.
bool GerarRemessa(TcbCobranca& ACobranca);
// Reads the return file ACobranca.NomeArquivo into ACobranca.Titulos through the bank class named in its
// header. False (titles cleared, nothing else touched) for a file of fewer than three lines.
bool LerRetorno(TcbCobranca& ACobranca);

namespace cnab {

// N: right-aligned, "0"-filled. A: left-aligned, blank-filled. A0: left-aligned, "0"-filled.
// Ab: right-aligned, blank-filled. Literal: the text as it stands. Valor: amount in cents. Data: date
// through Formato.
enum class TTipoCampo { N, A, A0, Ab, Literal, Valor, Data };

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
    std::string Texto; // the literal, or the date pattern
    TObterCampo Obter; // empty for literals, blanks and zeros
};
using TLayout = std::vector<TCampo>;

// Field constructors for the tables.
TCampo Literal(int Posicao, const std::string& Texto);
TCampo Brancos(int Posicao, int Tamanho);
TCampo Zeros(int Posicao, int Tamanho);
TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, TObterCampo Obter);
TCampo Data(int Posicao, const std::string& Formato, TObterCampo Obter);

// The record of Layout for AContexto. A table with a gap, an overlap or a value of the wrong width raises
// rtl::Exception naming the position (a fault of the table, never of the data).
std::string MontarRegistro(const TLayout& Layout, const TContexto& AContexto);

// Reading. Positions are 1-based; a line too short gives a shorter (or empty) text.
std::string Trecho(const std::string& Linha, int Posicao, int Tamanho);
// Integer of the text (rtl::EConvertError when it is not one).
int LerInteiro(const std::string& Linha, int Posicao, int Tamanho);
// Amount: the integer read divided by 100.
rtl::Currency LerValor(const std::string& Linha, int Posicao, int Tamanho);
// Day, month and two-digit year (above 69: 19yy, else 20yy) at consecutive positions.
rtl::TDateTime LerDataDDMMAA(const std::string& Linha, int Posicao);
// Day, month and four-digit year.
rtl::TDateTime LerDataDDMMAAAA(const std::string& Linha, int Posicao);

// One field read from a line into a title.
struct TCampoLido {
    int Posicao;
    int Tamanho;
    std::function<void(TcbTitulo&, const std::string& Texto)> Gravar;
};
using TLeitura = std::vector<TCampoLido>;
void LerRegistro(const TLeitura& Leitura, const std::string& Linha, TcbTitulo& ATitulo);

// The payer's street, number and complement joined by blanks.
std::string EnderecoSacado(const TcbTitulo& ATitulo);

} // namespace cnab
} // namespace boleto
