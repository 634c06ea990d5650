#pragma once
// Remittance and return files of a collection: the collection's two operations (GerarRemessa, LerRetorno),
// the reading of return records and the counters of a remittance. The writer of the records is
// cbRemessaCampos.h.
//
// One reader cuts the fields of a line and hands them to the table's setters.
#include "boleto/cbCobranca.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace boleto {

// Writes the remittance file of ACobranca.Titulos to ACobranca.NomeArquivo through the bank class of the
// first title; returns the bank's answer. The file (Windows-1252, CR LF after every line) is written only
// when the bank answered true, through a temporary file renamed over the target.
bool GerarRemessa(TcbCobranca& ACobranca);
// Reads the return file ACobranca.NomeArquivo into ACobranca.Titulos through the bank class named in its
// header. False (titles cleared, nothing else touched) for a file of fewer than three lines. Only a
// regular file of at most 1 GiB is read (rtl::ReadRegularFileBytes: a folder, FIFO, socket or device, or a
// larger file, is refused at once naming the file). The first line's length decides the layout before the
// rest is split, and every line must be a record of that length (LinhasDeRegistros), so that what a read
// holds besides its titles stays within a small multiple of the file's size; a read the memory cannot hold
// raises "Não há memória para ler o retorno %s" with no title left.
bool LerRetorno(TcbCobranca& ACobranca);

namespace cnab {

// Reading. Positions are 1-based; a line too short gives a shorter (or empty) text.
std::string Trecho(const std::string& Linha, int Posicao, int Tamanho);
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
void LerRegistro(const TLeitura& Leitura, const std::string& Linha, TcbTitulo& ATitulo, int NumeroLinha = 0);

// The record lines of a return file's text whose records are Tamanho characters long: its lines
// without the empty lines and end-of-file marks closing it (as ConferirTamanhos counts them), each
// checked as it is split, so that a line of another length is refused (with ConferirTamanhos' message)
// before any line after it is kept.
rtl::TStringList LinhasDeRegistros(const std::string& Texto, int Tamanho);
// Number of record lines of a return file: its lines without the empty lines at its end and without the
// DOS end-of-file marks (0x1A, one or a run of them) closing the file, on a line of their own or right
// after the last record (where they stay in the line, after the record's last position). Every record
// line must be exactly Tamanho characters long, else
// "Tamanho de registro diferente de %d caracteres na linha %d. Tamanho = %d caracteres" with the line's
// whole length (end-of-file marks included, and then said: ", dos quais %d de marca de fim de arquivo
// (0x1A)").
int ConferirTamanhos(const rtl::TStringList& Retorno, int Tamanho);
// The length of a record line as the record-length checks and messages count it: its characters (a
// character a byte in the files' 8-bit code page).
int TamanhoRegistro(const std::string& Linha);
// The number (LerNumeroNa, Nome in its error) a trailer carries at Posicao; raises
// Mensagem (with the line number, the number read and Esperado) when it differs from Esperado.
void ConferirContagem(const rtl::TStringList& Retorno, int Indice, int Posicao, int Tamanho, int Esperado,
                      const char* Nome, const char* Mensagem);

// Framing of a 400-character return: every record line 400 characters, the last one the trailer ("9" at
// position 1) whose sequence number (395-400) is the number of records, every record before it carrying
// its own line number there, and every record between header and trailer of a type the layout defines
// (Detalhe400). Returns the number of records; raises otherwise, before any title is read.
int ConferirTrailer400(const rtl::TStringList& Retorno);
// The record type (position 1) of line Indice of a 400-character return, between its header and its
// trailer: true for a detail ("1"), false for the other records the layouts define there ("2" to "8"),
// which the readers pass over. A header ("0") or trailer ("9") out of its place, or any other type (a
// blank, a letter), is refused naming the line.
bool Detalhe400(const rtl::TStringList& Retorno, int Indice);
// The sequence number (Nome) a record of line Indice carries at Posicao: raises naming the line when it
// is not Esperado, the number the record's place calls for (a record repeated, swapped or out of order).
void ConferirSequencial(const rtl::TStringList& Retorno, int Indice, int Posicao, int Tamanho, int Esperado,
                        const std::string& Nome);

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

} // namespace cnab
} // namespace boleto
