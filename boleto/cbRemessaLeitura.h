#pragma once
// Inside the return reader, for the engine's own sources and the bank readers (a bank class whose reader
// takes the records as they are split derives from TLeitorRetorno); the rest of the system reads a return
// through LerRetorno (cbRemessa.h).
//
// Reading a return file: the one splitter of its lines and the one framing check of its records, the
// framing of each layout declared as data (TEnquadramento). A bank reader asks TLeitorRegistros for the
// records one by one: each line is split, checked for its length and framed once, and handed over before
// the next one is split, so that no table of lines is kept while the titles are read.
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessa.h"
#include "platform/rtl/Classes.h"

#include <string>
#include <string_view>
#include <vector>

namespace boleto::cnab {

// A line holding only DOS end-of-file marks (0x1A), blanks or tabs, or nothing: after the last record
// such lines are no records and are dropped.
bool LinhaDeFim(std::string_view Linha);

// The splitter of a return's record lines: every line up to the last one that is not LinhaDeFim (the first
// line always a record), each exactly Tamanho characters long, the end-of-file marks right after the last
// record (on its line) not counted; a line of another length is refused as it is split with
// "Tamanho de registro diferente de %d caracteres na linha %d. Tamanho = %d caracteres" (its whole
// length, and ", dos quais %d de marca de fim de arquivo (0x1A)" for the marks of the last one). The
// lines are handed over as they stand (the last one with its marks).
class TDivisor {
public:
    // How many lines from the end the splitter knows.
    static constexpr int kConhecidasDoFim = 4;

    virtual ~TDivisor() = default;
    // The first line of the file, unsplit and unchecked; false for a file without lines.
    virtual bool Inicio(std::string& Linha) const = 0;
    // The record line Ultima lines from the end (0: the last record line), unchecked; false when the file
    // has fewer lines or Ultima is not below kConhecidasDoFim.
    virtual bool DoFim(int Ultima, std::string& Linha) const = 0;
    // Whether the file has at least Linhas record lines (Linhas up to kConhecidasDoFim).
    virtual bool AoMenos(int Linhas) const = 0;
    // The next record line (valid until the next call) and its number (1-based); false past the last.
    bool Proxima(std::string_view& Linha, int& Numero);
    // Whether the line Proxima gave last holds ASCII only (a character a byte).
    bool Ascii() const { return ascii_; }
    // Where the line Proxima gave last stands from the end (0: the last record line), -1 when farther
    // than kConhecidasDoFim.
    int DoFimAtual() const { return doFim_; }
    int Tamanho() const { return tamanho_; }
    void SetTamanho(int Tamanho) { tamanho_ = Tamanho; }

protected:
    // The next line as it stands, where it stands from the end (-1: farther), and whether it is known to
    // hold ASCII only (false: not known); false past the last.
    virtual bool Cortar(std::string_view& Linha, int& DoFim, bool& Ascii) = 0;

private:
    int tamanho_ = 0;
    int numero_ = 0;
    int doFim_ = -1;
    bool ascii_ = false;
};

// The lines of a list (the banks' published readers take their file as one).
class TDivisorLista final : public TDivisor {
public:
    explicit TDivisorLista(const rtl::TStringList& Linhas);
    bool Inicio(std::string& Linha) const override;
    bool DoFim(int Ultima, std::string& Linha) const override;
    bool AoMenos(int Linhas) const override { return fim_ >= Linhas; }

protected:
    bool Cortar(std::string_view& Linha, int& DoFim, bool& Ascii) override;

private:
    const rtl::TStringList& linhas_;
    int fim_ = 0; // the lines after the records left out
    int proxima_ = 0;
};

// The lines of a file's text (UTF-8), split on CR LF, LF or CR as TStringList::SetText splits them: a
// text held whole (not copied: it must outlive the splitter), or a file read in blocks of whole lines, of
// which one is held at a time as the lines are split (the last lines found at the start, searching back
// from the last block, and kept). Inicio and Linhas read their lines aside, in a second block's space,
// leaving the line Proxima gave; the splitting takes the block read aside when it comes to it instead of
// reading it again, and the second space is given back once the splitting reaches the last block.
class TDivisorTexto final : public TDivisor {
public:
    explicit TDivisorTexto(std::string_view Texto);
    explicit TDivisorTexto(rtl::TTextFileBlocks& Arquivo);
    bool Inicio(std::string& Linha) const override;
    bool DoFim(int Ultima, std::string& Linha) const override;
    bool AoMenos(int Linhas) const override { return contadas_ >= Linhas; }
    // The lines of the text (every one, as TStringList::SetText counts them), counted up to Ate.
    int Linhas(int Ate) const;

protected:
    bool Cortar(std::string_view& Linha, int& DoFim, bool& Ascii) override;

private:
    // A place in the text: a block and a position in it.
    struct TPonto {
        std::size_t Bloco = 0;
        std::size_t Pos = 0;
        bool operator==(const TPonto&) const = default;
    };
    // A block read: its text, in Bytes or held by the file, and whether the text is known to be ASCII.
    struct TEspaco {
        static constexpr std::size_t kNenhum = static_cast<std::size_t>(-1);
        std::string Bytes;
        std::string_view Texto;
        std::size_t Bloco = kNenhum;
        bool Ascii = false;
    };
    void Extremos();
    std::size_t Blocos() const;
    // Reads block i into e (nothing when e holds it).
    void Ler(std::size_t i, TEspaco& e) const;
    // Block i read aside: the splitting's own when it holds it.
    const TEspaco& Aparte(std::size_t i) const;

    std::string_view texto_;
    rtl::TTextFileBlocks* arquivo_ = nullptr;
    TPonto fim_;                            // end of the last record line
    TPonto ultimas_[kConhecidasDoFim] = {}; // starts of the last record lines, the last one first
    std::string finais_[kConhecidasDoFim];  // their texts
    int contadas_ = 0;                      // how many of them there are
    mutable TEspaco espacos_[2];            // the block being split, and the one read aside
    int corrente_ = 0;                      // which of them is being split
    bool aberto_ = false;                   // whether it has been read
    std::size_t inicio_ = 0;                // start of the next line in it
    const char* lf_ = nullptr; // the next LF and CR at or after inicio_, each searched again only once
    const char* cr_ = nullptr; // passed (a text with CR alone is not searched to its end at every line)
};

// The framing of a layout: where the record type and segment stand, what each place of the file may
// hold, where the sequence number stands and how it runs, the fields every record of the batch repeats
// and the counts of the trailers. Each message says what it is formatted with.
struct TEnquadramento {
    // What a record type between the opening records and the trailers is.
    enum class TAcao { Detalhe, Passar, Recusar };
    struct TTipo {
        char Tipo;
        TAcao Acao;
        const char* Mensagem = nullptr; // Recusar: the refusal, with the line number
        // Detalhe: the segments it may hold (none: any); Passar: those it may not hold.
        std::string_view Segmentos = {};
    };
    // A count a trailer carries: Fixo when not 0, else the trailer's own line number plus Desvio.
    struct TContagem {
        int Posicao;
        int Tamanho;
        const char* Nome;
        int Fixo;
        int Desvio;
        const char* Mensagem; // line, number read, number expected
    };
    // A trailer at the end: its type, the fewest lines a file with it has, the refusal when it is missing,
    // whether it is a record of the batch (DoLote), the counts it carries.
    struct TTrailer {
        char Tipo;
        int MinimoDeLinhas;
        const char* Falta;
        bool DoLote;
        std::vector<TContagem> Contagens;
    };
    // A field every record of the batch (line 2 up to the batch trailer) carries with the same text.
    struct TCampoDoLote {
        int Posicao;
        int Tamanho;
        const char* Valor;
        const char* Mensagem; // text read, line, Valor
    };

    const char* Leiaute; // "CNAB240": the refusal of an undefined record type names it
    int Tamanho;
    int PosicaoTipo;
    int PosicaoSegmento;            // 0: no segment
    std::vector<TTrailer> Trailers; // from the last line back
    // The record the second line must be (0: any record of the middle), and its refusal (type read, line).
    char TipoSegunda;
    const char* SegundaErrada;
    // The types of the records between; any other is refused with "Tipo de registro \"%s\" na linha %d
    // não é definido no leiaute %s" (type, line, Leiaute).
    std::vector<TTipo> Meio;
    const char* SegmentoIndefinido; // segment, line
    const char* SegmentoForaDoTipo; // segment, line, type
    // The sequence number: the line number plus Desvio, in the records of TiposSequencia (none: every
    // record before the last).
    int PosicaoSequencia;
    int TamanhoSequencia;
    const char* NomeSequencia;
    int DesvioSequencia;
    std::string_view TiposSequencia;
    std::vector<TCampoDoLote> DoLote;
};

// The 400-character returns of banks 341, 653 and 104 (bank 104's 240-character one is its own).
const TEnquadramento& Enquadramento400();

// A record as framed.
struct TRegistro {
    std::string_view Linha;
    int Numero = 0;
    char Tipo = '\0';
    char Segmento = '\0';
    bool Detalhe = false; // a title's record
    bool Ascii = false;   // the line holds ASCII only
};

// The text at Posicao (1-based) of Tamanho characters of the record's line, as Trecho cuts it (cbRemessa.h),
// a view of the line.
std::string_view TextoNa(const TRegistro& Registro, int Posicao, int Tamanho);
// LerRegistro (cbRemessa.h) for a record as framed.
void LerRegistro(const TLeitura& Leitura, const TRegistro& Registro, TcbTitulo& ATitulo);

// The payee of the titles a bank reader reads one after the other, from the fields of Leitura (each of
// which writes to the title's payee only) in their records: a record whose text over those fields is the
// text the record read before had there takes the payee of the title read from it, shared (as the list
// shares a payee alike); any other is read into a payee of the title's own, which the reader completes
// (with what the header gives) before the next record.
class TCedenteLido {
public:
    explicit TCedenteLido(const TLeitura& Leitura);
    // The payee of ATitulo from Registro; true when it was read into the title's own payee.
    bool Ler(const TRegistro& Registro, TcbTitulo& ATitulo);

private:
    const TLeitura& leitura_;
    int de_ = 0, ate_ = 0;                // the fields' span: their first position, and past their last
    std::string texto_;                   // its text in the record read last
    const TcbTitulo* anterior_ = nullptr; // the title read from that record
};

// The framing check over a splitter, for the collection being read into: every refusal of the framing
// (a length, a place, a sequence number, a count) leaves the collection without titles, as a damaged file
// gives none; an error the bank reader raises (Ler) leaves the titles read before it.
class TLeitorRegistros {
public:
    TLeitorRegistros(const TEnquadramento& Enquadramento, TDivisor& Divisor, TcbCobranca& Cobranca);
    // The first line, split and checked for its length (the bank reader checks what it is).
    std::string Primeira();
    // The trailers at the end of the file, before any record after the first is framed; then the first
    // line's own framing (its sequence number).
    void ConferirExtremos();
    // The next record, framed (a trailer with its counts); false past the last one.
    bool Proxima(TRegistro& Registro);
    // Runs Ler, the bank reader's reading of the records; an error it raises is raised once the rest of
    // the file is framed, so that a damaged file is told by its framing (with no title left) whatever
    // record the reader failed on first, and a sound one by the reader's error (with the titles read
    // before it).
    template <class F> bool Ler(F&& Ler) {
        try {
            return Ler();
        } catch (const rtl::Exception&) {
            if (!recusado_) Concluir();
            throw;
        }
    }
    // Frames every record left.
    void Concluir();

private:
    void Recusado();
    void Conferir(TRegistro& r);
    void ConferirDoLote(const TRegistro& r);
    void ConferirSequencia(const TRegistro& r);

    const TEnquadramento& e_;
    TDivisor& divisor_;
    TcbCobranca& cobranca_;
    std::string primeira_;
    bool extremos_ = false;
    bool recusado_ = false; // the framing refused the file
    int numero_ = 0;
};

// The record lines of a text as a list, every line checked by the splitter (for a bank whose reader takes
// a list).
rtl::TStringList LinhasDeRegistros(TDivisor& Divisor);

// A bank class whose return reader takes the records as they are split.
class TLeitorRetorno {
public:
    virtual ~TLeitorRetorno();
    virtual bool LerRegistros(TcbCobranca& ACobranca, TDivisor& Registros) = 0;
};

} // namespace boleto::cnab
