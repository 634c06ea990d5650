#include "boleto/cbRemessaLeitura.h"

#include "boleto/cbRemessa.h"
#include "boleto/cbRemessaMotor.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace boleto::cnab {

namespace {

// The Ctrl-Z end-of-file mark. It may close the last line, or make up whole lines after the
// records, which LinhaDeFim drops.
constexpr char kFimDeArquivo = '\x1A';

bool Quebra(char c) {
    return c == '\r' || c == '\n';
}

// The end-of-file marks closing a line.
int Marcas(std::string_view Linha) {
    // Counts the run of marks at the line's end. For "AB\x1A\x1A" the last non-mark is at index 1,
    // giving 4 - 1 - 1 = 2. A line of marks only counts all of them.
    const std::size_t resto = Linha.find_last_not_of(kFimDeArquivo);
    return static_cast<int>(resto == std::string_view::npos ? Linha.size() : Linha.size() - resto - 1);
}

// The refusal of line Linha (1-based), Total characters long, Marcas of them end-of-file marks.
[[noreturn]] void TamanhoErrado(int Tamanho, int Linha, int Total, int Marcas) {
    // The marks are named apart from the whole length: 398 characters plus 2 marks reads as
    // "Tamanho = 400 caracteres, dos quais 2 de marca".
    std::string m =
        rtl::Format("Tamanho de registro diferente de %d caracteres na linha %d. Tamanho = %d caracteres",
                    {Tamanho, Linha, Total});
    if (Marcas > 0) m += rtl::Format(", dos quais %d de marca de fim de arquivo (0x1A)", {Marcas});
    throw rtl::Exception(m);
}

// The first byte of the character at Posicao (1-based), '\0' beyond the line; Ascii: the line is known to
// hold ASCII only.
char Caractere(std::string_view Linha, int Posicao, bool Ascii = false) {
    // Beyond ASCII a byte index is no character index. The prefix up to Posicao is checked, and
    // when it holds any other byte the first byte of what Trecho gives for that position is
    // returned instead.
    const auto i = static_cast<std::size_t>(Posicao - 1);
    if (i < Linha.size() && (Ascii || rtl::IsAscii(Linha.substr(0, i + 1)))) return Linha[i];
    const std::string c = Trecho(Linha, Posicao, 1);
    return c.empty() ? '\0' : c[0];
}

} // namespace

bool LinhaDeFim(std::string_view Linha) {
    // An empty line counts too, as find_first_not_of then gives npos.
    return Linha.find_first_not_of(std::string_view("\x1A \t", 3)) == std::string_view::npos;
}

// Takes the next line from Cortar and refuses it unless its length in characters equals the record
// size.
bool TDivisor::Proxima(std::string_view& Linha, int& Numero) {
    bool ascii = false;
    if (!Cortar(Linha, doFim_, ascii)) return false;
    Numero = ++numero_;
    // Kept for Ascii(), so readers can index the line's bytes without checking it again.
    ascii_ = ascii || rtl::IsAscii(Linha);
    // In characters: a line of 399 with one accented letter has 400 bytes and is still short.
    const int total = ascii_ ? static_cast<int>(Linha.size()) : TamanhoRegistro(Linha);
    // Trailing marks are counted out only on the last record line (doFim_ 0). There, 400
    // characters plus marks pass a 400 layout; elsewhere a line of 401 is refused even if its last
    // byte is a mark.
    const int marcas = doFim_ == 0 ? Marcas(Linha) : 0;
    if (total - marcas != tamanho_) TamanhoErrado(tamanho_, Numero, total, marcas);
    return true;
}

TDivisorLista::TDivisorLista(const rtl::TStringList& Linhas) : linhas_(Linhas), fim_(Linhas.Count()) {
    while (fim_ > 1 && LinhaDeFim(linhas_[fim_ - 1]))
        --fim_;
}

// Gives the first line without moving proxima_, so it can be looked at before the records are
// split.
bool TDivisorLista::Inicio(std::string& Linha) const {
    if (linhas_.Count() == 0) return false;
    Linha = linhas_[0];
    return true;
}

bool TDivisorLista::DoFim(int Ultima, std::string& Linha) const {
    // Ultima counts back from the last record line, 0 being the last. Only kConhecidasDoFim of
    // them can be asked for.
    if (Ultima < 0 || Ultima >= kConhecidasDoFim || Ultima >= fim_) return false;
    Linha = linhas_[fim_ - 1 - Ultima];
    return true;
}

bool TDivisorLista::Cortar(std::string_view& Linha, int& DoFim, bool&) {
    if (proxima_ >= fim_) return false;
    Linha = linhas_[proxima_];
    // The line's place counted back from fim_, or -1 when it is farther back: with fim_ 10, index
    // 9 gives 0 and index 8 gives 1.
    DoFim = fim_ - 1 - proxima_ < kConhecidasDoFim ? fim_ - 1 - proxima_ : -1;
    ++proxima_;
    return true;
}

TDivisorTexto::TDivisorTexto(std::string_view Texto) : texto_(Texto) {
    Extremos();
}

TDivisorTexto::TDivisorTexto(rtl::TTextFileBlocks& Arquivo) : arquivo_(&Arquivo) {
    Extremos();
}

std::size_t TDivisorTexto::Blocos() const {
    if (arquivo_) return arquivo_->Count();
    // A plain text is one block; an empty one is none.
    return texto_.empty() ? 0 : 1;
}

// A space holds one block's text as a view and whether it is known to be ASCII. For a file it also
// holds the bytes it was read into (e.Bytes).
void TDivisorTexto::Ler(std::size_t i, TEspaco& e) const {
    if (e.Bloco == i) return;
    e.Bloco = TEspaco::kNenhum; // until it is read
    if (arquivo_) {
        e.Texto = arquivo_->Read(i, e.Bytes);
        e.Ascii = arquivo_->Ascii();
    } else {
        e.Texto = texto_;
        // A plain text is not known to be ASCII, so Proxima checks each of its lines with
        // rtl::IsAscii.
        e.Ascii = false;
    }
    e.Bloco = i;
}

// Gives block i without disturbing the block being split. The current space is returned if it
// holds i; otherwise the other space is read into. Inicio and Linhas use this, so they can run
// while Cortar is midway.
const TDivisorTexto::TEspaco& TDivisorTexto::Aparte(std::size_t i) const {
    const TEspaco& corrente = espacos_[corrente_];
    if (corrente.Bloco == i) return corrente;
    TEspaco& aparte = espacos_[1 - corrente_];
    Ler(i, aparte);
    return aparte;
}

void TDivisorTexto::Extremos() {
    // Back from the end, one block at a time: every block but the last ends with a line end, and no line
    // (nor a CR LF) spans two blocks.
    const std::size_t blocos = Blocos();
    if (blocos == 0) return;
    TEspaco& e = espacos_[1 - corrente_]; // kept aside: the first block may be the one read last here
    std::size_t b = blocos - 1;
    Ler(b, e);
    std::string_view t = e.Texto;
    // The end of the block before, false at the start of the text.
    const auto anterior = [&](std::size_t& f) {
        if (b == 0) return false;
        Ler(--b, e);
        t = e.Texto;
        f = t.size();
        return true;
    };
    // The end of the records: the lines closing the text that hold nothing but marks, blanks or tabs
    // are left out (never the first line).
    std::size_t f = t.size();
    // Each pass strips the line ends before f, crossing into the block before when f reaches 0,
    // then finds the start i of the line ending at f. With "T...\r\n\x1A", the "\x1A" line is
    // dropped (f = i), then "\r\n" is stripped and "T..." stops the loop.
    for (;;) {
        for (;;) {
            while (f > 0 && Quebra(t[f - 1]))
                --f;
            if (f > 0 || !anterior(f)) break;
        }
        std::size_t i = f;
        while (i > 0 && !Quebra(t[i - 1]))
            --i;
        if ((i == 0 && b == 0) || !LinhaDeFim(t.substr(i, f - i))) break;
        f = i;
    }
    // The point just past the last record's text. Cortar treats a fim_ equal to TPonto{} as no
    // records, and so does the loop below.
    fim_ = {b, f};
    // The starts of the last lines, back from the end (CR LF one line end), and their texts.
    std::size_t fimLinha = f;
    // Each pass notes the start and text of the line ending at fimLinha, then steps back over its
    // line end into the line before. It stops after kConhecidasDoFim lines or at the text's start.
    while (!(fim_ == TPonto{}) && contadas_ < kConhecidasDoFim) {
        std::size_t i = fimLinha;
        while (i > 0 && !Quebra(t[i - 1]))
            --i;
        // The last line ends at fim_.Pos, before the dropped mark lines; each earlier one ends at
        // its own line end.
        const std::size_t fimTexto = contadas_ == 0 ? fim_.Pos : t.find_first_of("\r\n", i);
        finais_[contadas_].assign(t.substr(i, fimTexto - i));
        // Kept as block and offset, so Cortar can tell when it reaches one of these lines.
        ultimas_[contadas_++] = {b, i};
        // At a block's start, the line before ends at the previous block's end, which anterior
        // reads into e and makes i its size.
        if (i == 0 && (b == 0 || !anterior(i))) break;
        fimLinha = i - 1;
        // fimLinha is moved onto the CR of a CR LF pair, so the search for the line's start begins
        // at the last byte of the line before.
        if (t[fimLinha] == '\n' && fimLinha > 0 && t[fimLinha - 1] == '\r') --fimLinha;
    }
}

bool TDivisorTexto::Inicio(std::string& Linha) const {
    if (Blocos() == 0) return false;
    const std::string_view t = Aparte(0).Texto;
    // Without a line end, the whole first block is the first line.
    Linha.assign(t.substr(0, t.find_first_of("\r\n")));
    return true;
}

bool TDivisorTexto::DoFim(int Ultima, std::string& Linha) const {
    if (Ultima < 0 || Ultima >= contadas_) return false;
    Linha = finais_[Ultima];
    return true;
}

// Counts lines from the start, up to Ate, with CR LF counting once. A text ending with a line end
// gets no empty line counted after it, as the loop stops at the block's end.
int TDivisorTexto::Linhas(int Ate) const {
    int n = 0;
    for (std::size_t b = 0; b < Blocos() && n < Ate; ++b) {
        const std::string_view t = Aparte(b).Texto;
        std::size_t p = 0;
        while (p < t.size() && n < Ate) {
            ++n;
            const std::size_t q = t.find_first_of("\r\n", p);
            if (q == std::string_view::npos) break;
            p = q + (t[q] == '\r' && q + 1 < t.size() && t[q + 1] == '\n' ? 2 : 1);
        }
    }
    return n;
}

bool TDivisorTexto::Cortar(std::string_view& Linha, int& DoFim, bool& Ascii) {
    if (fim_ == TPonto{}) return false;
    // A block read aside is taken as it is (the one being split then kept aside in its turn); once the
    // last block is reached, the space aside is given back.
    const auto abrir = [&](std::size_t i) {
        // If the other space already holds block i (read aside by Extremos, Inicio or Linhas), the
        // spaces swap roles rather than reading it again.
        if (espacos_[1 - corrente_].Bloco == i) corrente_ = 1 - corrente_;
        Ler(i, espacos_[corrente_]);
        if (i == fim_.Bloco) espacos_[1 - corrente_] = TEspaco();
    };
    if (!aberto_) {
        // The first call opens block 0; later calls go on from inicio_.
        abrir(0);
        aberto_ = true;
    }
    // Past a block's end, the next one (none past the records' end).
    while (espacos_[corrente_].Bloco < fim_.Bloco && inicio_ >= espacos_[corrente_].Texto.size()) {
        abrir(espacos_[corrente_].Bloco + 1);
        inicio_ = 0;
        // lf_ and cr_ pointed into the block left behind.
        lf_ = cr_ = nullptr;
    }
    const TEspaco& bloco = espacos_[corrente_];
    const std::size_t atual = bloco.Bloco;
    // In the last block the records stop at fim_.Pos, so the dropped mark lines are never handed
    // out.
    const std::size_t limite = atual == fim_.Bloco ? fim_.Pos : bloco.Texto.size();
    if (inicio_ >= limite) return false;
    const char* const base = bloco.Texto.data();
    const char* const de = base + inicio_;
    // lf_ and cr_ keep the next LF and CR ahead, and each is searched again only once reading has
    // passed it. When one is not found it points at limite, so a text using only LF searches for
    // CR once per block, not once per line.
    const auto proximo = [&](const char*& at, char c) {
        if (at && at >= de) return;
        at = static_cast<const char*>(std::memchr(de, c, static_cast<std::size_t>(base + limite - de)));
        if (!at) at = base + limite;
    };
    proximo(lf_, '\n');
    proximo(cr_, '\r');
    // The nearer of the two ends the line; a bare CR and a bare LF are each a line end.
    const char* termino = std::min(lf_, cr_);
    Linha = std::string_view(de, static_cast<std::size_t>(termino - de));
    Ascii = bloco.Ascii;
    DoFim = -1;
    // A line whose start matches one noted by Extremos gets its place from the end, 0 for the last
    // record line.
    for (int k = 0; k < contadas_; ++k)
        if (ultimas_[k] == TPonto{atual, inicio_}) DoFim = k;
    // CR LF is one line end.
    inicio_ = static_cast<std::size_t>((termino == cr_ && cr_ + 1 == lf_ ? lf_ + 1 : termino + 1) - base);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Framing

namespace {

using TAcao = TEnquadramento::TAcao;

} // namespace

// CNAB400 framing: 400-character records, the type in column 1 and no segment or batch header. A
// type 9 trailer must close the last line of a file of at least 2 lines. Type 1 is a title detail,
// types 2 to 8 are passed over, and 0 or 9 in between are refused. Every type carries at 395 (6
// digits) its own line number, the trailer included.
const TEnquadramento& Enquadramento400() {
    static const TEnquadramento e{
        .Leiaute = "CNAB400",
        .Tamanho = 400,
        .PosicaoTipo = 1,
        .PosicaoSegmento = 0,
        .Trailers = {{'9',
                      2,
                      "Retorno incompleto: falta o registro trailer (tipo 9) na última linha",
                      false,
                      {{395, 6, "sequencial do registro", 0, 0,
                        "O trailer da linha %d traz o sequencial %d, mas o arquivo tem %d registros"}}}},
        .TipoSegunda = '\0',
        .SegundaErrada = nullptr,
        .Meio = {{'1', TAcao::Detalhe},
                 {'2', TAcao::Passar},
                 {'3', TAcao::Passar},
                 {'4', TAcao::Passar},
                 {'5', TAcao::Passar},
                 {'6', TAcao::Passar},
                 {'7', TAcao::Passar},
                 {'8', TAcao::Passar},
                 {'0', TAcao::Recusar, "Registro header (tipo 0) na linha %d, depois do início do arquivo"},
                 {'9', TAcao::Recusar, "Registro trailer (tipo 9) na linha %d, antes do fim do arquivo"}},
        .SegmentoIndefinido = nullptr,
        .SegmentoForaDoTipo = nullptr,
        .PosicaoSequencia = 395,
        .TamanhoSequencia = 6,
        .NomeSequencia = "sequencial do registro",
        .DesvioSequencia = 0,
        .TiposSequencia = {},
        .DoLote = {},
    };
    return e;
}

TLeitorRegistros::TLeitorRegistros(const TEnquadramento& Enquadramento, TDivisor& Divisor,
                                   TcbCobranca& Cobranca)
    : e_(Enquadramento), divisor_(Divisor), cobranca_(Cobranca) {
    // The divisor learns the record size before any line is read, so each of its lines is checked
    // against the layout.
    divisor_.SetTamanho(e_.Tamanho);
}

void TLeitorRegistros::Recusado() {
    // A refused file leaves no titles: records already read into the collection are dropped.
    recusado_ = true;
    cobranca_.Titulos.Clear();
}

void TLeitorRegistros::Concluir() {
    TRegistro r;
    // Reads the remaining records only to check them. Getting to the end without an exception
    // means the whole file is framed.
    while (Proxima(r)) {
    }
}

std::string TLeitorRegistros::Primeira() {
    try {
        std::string_view l;
        if (divisor_.Proxima(l, numero_)) primeira_.assign(l);
    } catch (...) {
        Recusado();
        throw;
    }
    return primeira_;
}

void TLeitorRegistros::ConferirExtremos() {
    // Runs once. Counting back from the last line, the k-th trailer must be there, with its type
    // at PosicaoTipo, in a file of at least MinimoDeLinhas lines. For CNAB400, that is a '9' in
    // column 1 of the last line of a file of 2 lines or more.
    if (extremos_) return;
    extremos_ = true;
    try {
        std::string l;
        for (std::size_t k = 0; k < e_.Trailers.size(); ++k) {
            const TEnquadramento::TTrailer& t = e_.Trailers[k];
            if (!divisor_.AoMenos(t.MinimoDeLinhas) || !divisor_.DoFim(static_cast<int>(k), l) ||
                Caractere(l, e_.PosicaoTipo) != t.Tipo)
                throw rtl::Exception(t.Falta);
        }
        TRegistro r;
        r.Linha = primeira_;
        r.Numero = 1;
        r.Tipo = Caractere(primeira_, e_.PosicaoTipo);
        ConferirSequencia(r);
    } catch (...) {
        Recusado();
        throw;
    }
}

bool TLeitorRegistros::Proxima(TRegistro& Registro) {
    try {
        // The records after the opening ones are framed once the trailers at the end are known.
        if (!(numero_ == 1 && e_.TipoSegunda != '\0')) ConferirExtremos();
        std::string_view l;
        if (!divisor_.Proxima(l, numero_)) return false;
        const bool ascii = divisor_.Ascii();
        Registro = TRegistro{l,
                             numero_,
                             Caractere(l, e_.PosicaoTipo, ascii),
                             e_.PosicaoSegmento > 0 ? Caractere(l, e_.PosicaoSegmento, ascii) : '\0',
                             false,
                             ascii};
        Conferir(Registro);
    } catch (...) {
        Recusado();
        throw;
    }
    return true;
}

void TLeitorRegistros::Conferir(TRegistro& r) {
    // A trailer at the end, with its counts.
    const int doFim = divisor_.DoFimAtual();
    const int abertura = e_.TipoSegunda != '\0' ? 2 : 1; // the header, and the batch header
    if (doFim >= 0 && static_cast<std::size_t>(doFim) < e_.Trailers.size() && r.Numero > abertura) {
        const TEnquadramento::TTrailer& t = e_.Trailers[static_cast<std::size_t>(doFim)];
        if (t.DoLote) ConferirDoLote(r);
        for (const TEnquadramento::TContagem& c : t.Contagens) {
            const int esperado = c.Fixo != 0 ? c.Fixo : r.Numero + c.Desvio;
            const int lido = LerNumeroNa(r.Linha, r.Numero, c.Posicao, c.Tamanho, c.Nome);
            if (lido != esperado) throw rtl::Exception(rtl::Format(c.Mensagem, {r.Numero, lido, esperado}));
        }
        return;
    }
    // The batch header.
    if (r.Numero == 2 && e_.TipoSegunda != '\0') {
        // The second line must be the layout's batch header type.
        if (r.Tipo != e_.TipoSegunda)
            throw rtl::Exception(
                rtl::Format(e_.SegundaErrada, {Trecho(r.Linha, e_.PosicaoTipo, 1), r.Numero}));
        ConferirDoLote(r);
        return;
    }
    // A record between: of a type (and segment) the layout defines there.
    const auto tipo = std::find_if(e_.Meio.begin(), e_.Meio.end(),
                                   [&](const TEnquadramento::TTipo& t) { return t.Tipo == r.Tipo; });
    if (tipo == e_.Meio.end())
        throw rtl::Exception(rtl::Format("Tipo de registro \"%s\" na linha %d não é definido no leiaute %s",
                                         {Trecho(r.Linha, e_.PosicaoTipo, 1), r.Numero, e_.Leiaute}));
    // Set when the type lists segments and the line's segment is one of them. A type passed over
    // must not carry a listed segment, and a detail type that lists segments must.
    const bool noSegmento = !tipo->Segmentos.empty() && r.Segmento != '\0' &&
                            tipo->Segmentos.find(r.Segmento) != std::string_view::npos;
    switch (tipo->Acao) {
    case TAcao::Recusar:
        throw rtl::Exception(rtl::Format(tipo->Mensagem, {r.Numero}));
    case TAcao::Passar:
        if (noSegmento)
            throw rtl::Exception(
                rtl::Format(e_.SegmentoForaDoTipo, {Trecho(r.Linha, e_.PosicaoSegmento, 1), r.Numero,
                                                    Trecho(r.Linha, e_.PosicaoTipo, 1)}));
        break;
    case TAcao::Detalhe:
        if (!tipo->Segmentos.empty() && !noSegmento)
            throw rtl::Exception(
                rtl::Format(e_.SegmentoIndefinido, {Trecho(r.Linha, e_.PosicaoSegmento, 1), r.Numero}));
        r.Detalhe = true;
        break;
    }
    // Trailers and the batch header returned above, so neither has its sequence checked.
    ConferirDoLote(r);
    ConferirSequencia(r);
}

void TLeitorRegistros::ConferirDoLote(const TRegistro& r) {
    // Each field the layout fixes for every record of the batch must hold exactly its value;
    // CNAB400 fixes none.
    for (const TEnquadramento::TCampoDoLote& c : e_.DoLote) {
        const std::string_view lido = TextoNa(r, c.Posicao, c.Tamanho);
        if (lido != c.Valor)
            throw rtl::Exception(rtl::Format(c.Mensagem, {std::string(lido), r.Numero, c.Valor}));
    }
}

void TLeitorRegistros::ConferirSequencia(const TRegistro& r) {
    if (!e_.TiposSequencia.empty() && e_.TiposSequencia.find(r.Tipo) == std::string_view::npos) return;
    const int esperado = r.Numero + e_.DesvioSequencia;
    // Read as LerNumero reads it, with the line and position named only when it is no number.
    int lido = 0;
    try {
        lido = LerNumero(TextoNa(r, e_.PosicaoSequencia, e_.TamanhoSequencia), e_.NomeSequencia);
    } catch (const rtl::EConvertError&) {
        lido = LerNumeroNa(r.Linha, r.Numero, e_.PosicaoSequencia, e_.TamanhoSequencia, e_.NomeSequencia);
    }
    if (lido != esperado)
        throw rtl::Exception(rtl::Format("Registro fora do lugar na linha %d: o %s é %d, e o registro "
                                         "desta linha é o %d (registro repetido, trocado ou fora de ordem)",
                                         {r.Numero, e_.NomeSequencia, lido, esperado}));
}

TCedenteLido::TCedenteLido(const TLeitura& Leitura) : leitura_(Leitura) {
    // The span from the first position read to the end of the last field: fields at 2 (size 1) and
    // 3 (size 14) give de_ 2 and ate_ 17.
    for (const TCampoLido& c : leitura_) {
        de_ = de_ == 0 ? c.Posicao : std::min(de_, c.Posicao);
        ate_ = std::max(ate_, c.Posicao + c.Tamanho);
    }
}

bool TCedenteLido::Ler(const TRegistro& Registro, TcbTitulo& ATitulo) {
    const std::string_view texto = TextoNa(Registro, de_, ate_ - de_);
    // When the span equals the previous record's, the title shares the previous title's payee
    // rather than reading it again, and false says nothing was read. Only the previous title's
    // address is kept, so that title must still be alive.
    if (anterior_ && texto == texto_) {
        ATitulo.Cedente.Compartilhar(anterior_->Cedente);
        anterior_ = &ATitulo;
        return false;
    }
    LerRegistro(leitura_, Registro, ATitulo);
    texto_.assign(texto);
    anterior_ = &ATitulo;
    return true;
}

rtl::TStringList LinhasDeRegistros(TDivisor& Divisor) {
    rtl::TStringList linhas;
    std::string_view l;
    int n = 0;
    // Every record line the divisor hands out, each checked for size by Proxima, copied into the
    // list without its line number.
    while (Divisor.Proxima(l, n))
        linhas.Add(std::string(l));
    return linhas;
}

TLeitorRetorno::~TLeitorRetorno() = default;

} // namespace boleto::cnab
