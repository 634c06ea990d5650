#pragma once
// The record engine the remittance files are written in, for the bank layouts: the writing half of the
// field-table kit, which cbRemessa.h hands to its callers with the reading half.
//
// A record layout is a table of fields, from the first position to the last without gaps; each field has a
// position, a size, a kind and its value: a literal text, or a getter on the record's context. One writer
// builds any record from its table, writing each field straight into the record: a getter hands over a
// view of the title's own text, an amount, a date or a whole number (a plain function, no wrapper), and a
// text the layout makes (the payer's address) is made in one buffer the writer keeps.
#include "boleto/cbCobranca.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace boleto::cnab {

// N: a number of the ERP's data (an agency, an account, a nosso número, a CPF or CNPJ), right-aligned,
// "0"-filled, never cut: a value holding any character but digits (a sign, a separator, a blank inside
// it) is refused, except the punctuation of its document's mask (TCampo::Mascara: a CPF, CNPJ or postal
// code as the ERP stores it), and so is one whose digits do not fit once its leading zeros are dropped.
// A0: the same left-aligned, "0"-filled on the right (the postal code; no zero dropped). Blanks around a
// number are no part of it. A postal code (TMascaraDocumento::CEP, in either kind) has 8 digits, or the 5
// of an older one; any other count is refused, as one kept as a number has lost its leading zeros
// ("1310100" for 01310-100) and the fill would write another postal code.
// A: text, left-aligned, blank-filled, cut to the field. Ab: text, right-aligned, blank-filled, cut.
// Identificacao: a text that identifies the title (its document number, the payee's own number, an account
// digit), as A but never cut: one longer than the field is refused, and so is one that holds characters
// but none the field can write (full-width digits). IdentificacaoN: the same right-aligned, "0"-filled;
// a text with letters that begins with "0" is refused, as the fill would make it another ("0A1" would be
// written as "A1" is). Literal: the text as it stands. Valor: amount in cents, exact, never negative.
// Data: date through Formato. Numero: a whole number the writer makes (a sequence, a count, the file
// number), right-aligned and "0"-filled, never cut: a negative one or a longer one is refused.
enum class TTipoCampo : uint8_t { N, A, A0, Ab, Identificacao, IdentificacaoN, Literal, Valor, Data, Numero };

// What a date field does with a date that is not set (its day is day 0, 1899-12-30: a date never filled
// in). Zeros: the layout lets the date go and has zeros for it. Recusar: the bank needs the date; the
// record is refused naming the date (TCampo::Nome) and the record's title. RecusarArquivo: the same for a
// date of the file (no title named). Hora: a time of day, where 00:00:00 is a time like any other.
enum class TDataAusente : uint8_t { Recusar, RecusarArquivo, Zeros, Hora };

// The date patterns the files use, written directly; Outro: any other, through rtl::FormatDateTime.
enum class TFormatoData : uint8_t { Outro, DDMMAA, DDMMAAAA, HHMMSS };

// What a record is built from.
struct TContexto {
    const TcbCobranca& Cobranca;
    const TcbTitulo& Titulo;
    int Sequencia = 0;
};

// The getters, one for each kind of value. A text getter returns a view of a text that outlives the record
// (a member of the title or of the collection, a literal); a composing one appends the text it makes to
// Texto, which the writer empties before each call.
using TObterTexto = std::string_view (*)(const TContexto&);
using TComporTexto = void (*)(const TContexto&, std::string& Texto);
using TObterValor = rtl::Currency (*)(const TContexto&);
using TObterData = rtl::TDateTime (*)(const TContexto&);
using TObterNumero = int64_t (*)(const TContexto&);

struct TCampo {
    int Posicao; // 1-based
    int Tamanho;
    TTipoCampo Tipo;
    std::string Texto; // the literal, or the date pattern
    // The getter of the field's value (none for literals, blanks and zeros): the one of its kind.
    TObterTexto ObterTexto = nullptr;
    TComporTexto ComporTexto = nullptr;
    TObterValor ObterValor = nullptr;
    TObterData ObterData = nullptr;
    TObterNumero ObterNumero = nullptr;
    TDataAusente Ausente = TDataAusente::Recusar;           // dates only
    TFormatoData Formato = TFormatoData::Outro;             // dates only: Texto's pattern
    TMascaraDocumento Mascara = TMascaraDocumento::Nenhuma; // N and A0: the document's mask left out
    std::string Nome = {};                                  // what a refusal calls the field
    bool DoArquivo = false; // the file's (its number, its date): a refusal names no title
};
using TLayout = std::vector<TCampo>;

// Raises rtl::Exception ("Campo de valor com valor de outro tipo") when the field's getter gives another
// value than its kind writes.
void ConferirGetter(const TCampo& c);

namespace detalhe {

// F, a lambda without captures, as the field's getter of the kind its result is: a text (a reference or a
// view, never a text made for the call, which would be gone before the field is written), a text made
// into the writer's buffer (F takes it as its second parameter), an amount, a date or a whole number.
template <class F> void Ligar(TCampo& c, F) {
    static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>,
                  "a field's getter is a lambda without captures");
    if constexpr (std::is_invocable_v<F, const TContexto&, std::string&>) {
        c.ComporTexto = [](const TContexto& x, std::string& t) { F{}(x, t); };
    } else {
        using R = std::invoke_result_t<F, const TContexto&>;
        using V = std::remove_cvref_t<R>;
        if constexpr (std::is_same_v<V, rtl::Currency>) {
            c.ObterValor = [](const TContexto& x) { return rtl::Currency(F{}(x)); };
        } else if constexpr (std::is_floating_point_v<V>) {
            c.ObterData = [](const TContexto& x) { return rtl::TDateTime(F{}(x)); };
        } else if constexpr (std::is_integral_v<V>) {
            c.ObterNumero = [](const TContexto& x) { return static_cast<int64_t>(F{}(x)); };
        } else {
            static_assert(std::is_lvalue_reference_v<R> || std::is_same_v<V, std::string_view> ||
                              std::is_same_v<V, const char*>,
                          "a text getter returns a reference or a view of a text that outlives the record");
            c.ObterTexto = [](const TContexto& x) -> std::string_view { return F{}(x); };
        }
    }
    ConferirGetter(c);
}

} // namespace detalhe

// Field constructors for the tables.
TCampo Literal(int Posicao, const std::string& Texto);
TCampo Brancos(int Posicao, int Tamanho);
TCampo Zeros(int Posicao, int Tamanho);
TCampo NovoCampo(int Posicao, int Tamanho, TTipoCampo Tipo, std::string Nome,
                 TMascaraDocumento Mascara = TMascaraDocumento::Nenhuma, bool DoArquivo = false);
TCampo NovaData(int Posicao, const std::string& Formato, TDataAusente Ausente, std::string Nome);

// A code the layout chooses (an inscription type, a command).
template <class F> TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, F Obter) {
    TCampo c = NovoCampo(Posicao, Tamanho, Tipo, {});
    detalhe::Ligar(c, Obter);
    return c;
}
// A field of the record's title; Nome is what a refusal calls it.
template <class F> TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, std::string Nome, F Obter) {
    TCampo c = NovoCampo(Posicao, Tamanho, Tipo, std::move(Nome));
    detalhe::Ligar(c, Obter);
    return c;
}
// A number of a document the ERP may store in its mask (a CPF or CNPJ, a postal code): the mask's
// punctuation is left out, any other refused as in every N or A0 field.
template <class F>
TCampo Documento(int Posicao, int Tamanho, TTipoCampo Tipo, std::string Nome, TMascaraDocumento Mascara,
                 F Obter) {
    TCampo c = NovoCampo(Posicao, Tamanho, Tipo, std::move(Nome), Mascara);
    detalhe::Ligar(c, Obter);
    return c;
}
// A field of the file (its number), refused without naming a title.
template <class F> TCampo CampoArquivo(int Posicao, int Tamanho, TTipoCampo Tipo, std::string Nome, F Obter) {
    TCampo c = NovoCampo(Posicao, Tamanho, Tipo, std::move(Nome), TMascaraDocumento::Nenhuma, true);
    detalhe::Ligar(c, Obter);
    return c;
}
// A date of the title the bank needs ("ddmmyy", "ddmmyyyy"): one not set is refused with
// "<Nome> não informada em remessa - <the title>" (TituloDaRemessa).
template <class F> TCampo Data(int Posicao, const std::string& Formato, std::string Nome, F Obter) {
    TCampo c = NovaData(Posicao, Formato, TDataAusente::Recusar, std::move(Nome));
    detalhe::Ligar(c, Obter);
    return c;
}
// The file's date: one not set is refused with "Data do arquivo não informada em remessa".
template <class F> TCampo DataArquivo(int Posicao, const std::string& Formato, F Obter) {
    TCampo c = NovaData(Posicao, Formato, TDataAusente::RecusarArquivo, "Data do arquivo");
    detalhe::Ligar(c, Obter);
    return c;
}
// A date the layout may leave out: one not set is written as zeros.
template <class F> TCampo DataOpcional(int Posicao, const std::string& Formato, std::string Nome, F Obter) {
    TCampo c = NovaData(Posicao, Formato, TDataAusente::Zeros, std::move(Nome));
    detalhe::Ligar(c, Obter);
    return c;
}
template <class F> TCampo DataOpcional(int Posicao, const std::string& Formato, F Obter) {
    return DataOpcional(Posicao, Formato, {}, Obter);
}
// The time of day ("hhmmss") of the file's date-time.
template <class F> TCampo Hora(int Posicao, F Obter) {
    TCampo c = NovaData(Posicao, "hhmmss", TDataAusente::Hora, "Hora do arquivo");
    detalhe::Ligar(c, Obter);
    return c;
}

// The record of Layout for AContexto. A table with a gap or an overlap raises rtl::Exception naming the
// position. A value the field cannot carry as it is (a number cut, or holding a sign, a separator or a
// letter; an amount too large or negative; a date outside the calendar or, with a two-digit year, outside
// 1970 to 2069) is refused in Portuguese naming the field, its value, its position and the record's title:
// "Nosso número \"123456789\" não cabe no campo de 8 posições (posição 63) em remessa - Nosso número:
// 123456789 / Seu número: 77". A date that is no date of the calendar is named without its value:
// "Data de vencimento não é uma data do calendário (posição 121) em remessa - ...".
std::string MontarRegistro(const TLayout& Layout, const TContexto& AContexto);
// The same, appended to Registro; a text the layout composes is made in Composto, a buffer the caller keeps
// from record to record.
void MontarRegistro(const TLayout& Layout, const TContexto& AContexto, std::string& Registro,
                    std::string& Composto);

// How every refusal of a remittance names the title: "Nosso número: <n> / Seu número: <n>", or, when both
// are empty or blank (a title the bank numbers), "Número do documento: <n>", or, when that is too, the
// title's place in ACobranca.Titulos ("título 3 da remessa", from 1).
std::string TituloDaRemessa(const TcbCobranca& ACobranca, const TcbTitulo& ATitulo);
// The same for the title of a record.
std::string TituloDaRemessa(const TContexto& AContexto);

// A date that a getter computes from (a protest or write-off date) that is no date of the calendar: the
// field being written is refused with "<Nome> não é uma data do calendário", naming its position and the
// title.
class EForaDoCalendario : public rtl::Exception {
public:
    explicit EForaDoCalendario(std::string ANome);
    std::string Nome;
};
// True for a date of the calendar: a number, of the years 1 to 9999.
bool DoCalendario(rtl::TDateTime Data);
// Data, when it is a date of the calendar; raises EForaDoCalendario(Nome) otherwise.
rtl::TDateTime DataDoCalendario(rtl::TDateTime Data, const char* Nome);

// Appends the payer's street, number and complement joined by blanks to Texto.
void EnderecoSacado(const TcbTitulo& ATitulo, std::string& Texto);

} // namespace boleto::cnab
