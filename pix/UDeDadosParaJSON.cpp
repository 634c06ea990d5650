/*
 * Builds and owns the five mapping lists the header declares: each list is filled once from a
 * constant table, in table order, and freed again when the module unloads. TListaMapeamento keeps
 * its entries in a vector of key and owned mapping; lookups scan it from the start, so the first
 * entry with a key wins. PorColuna keys the slip and print-type tables by dataset column, while
 * PorCampo keys the payee, account and agreement tables by field name with blank names in the
 * mapping. Inicializar must run before any global is read, since each global is null until it has
 * run.
 */
#include "pix/UDeDadosParaJSON.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace pix {

// Null until Inicializar assigns it and again after Finalizar resets it, so a reader outside that
// span gets no list.
std::unique_ptr<TListaMapeamento> MapaCamposTitulo;
std::unique_ptr<TListaMapeamento> MapaTipoImpressao;
std::unique_ptr<TListaMapeamento> MapaCamposCedente;
std::unique_ptr<TListaMapeamento> MapaCamposConta;
std::unique_ptr<TListaMapeamento> MapaCamposConvenio;

// Appends without checking the key, so a key already present stays first for IndexOf; the list
// takes ownership of Objeto and returns the new entry's index, e.g. 0 for the first add.
int TListaMapeamento::AddObject(const std::string& Chave, std::unique_ptr<TDeDadosParaJSON> Objeto) {
    itens_.push_back(Item{Chave, std::move(Objeto)});
    return Count() - 1;
}

// Shared bounds check of Strings and Objects: with 3 entries, index 3 or -1 throws "List index out
// of bounds (3)" or "(-1)".
void TListaMapeamento::Verificar(int Index) const {
    if (Index < 0 || Index >= Count())
        throw rtl::EStringListError(rtl::Format("List index out of bounds (%d)", {Index}));
}

const std::string& TListaMapeamento::Strings(int Index) const {
    Verificar(Index);
    return itens_[static_cast<std::size_t>(Index)].Chave;
}

TDeDadosParaJSON* TListaMapeamento::Objects(int Index) const {
    Verificar(Index);
    return itens_[static_cast<std::size_t>(Index)].Objeto.get();
}

// Linear scan from index 0, so lookup cost grows with the list. A duplicate key resolves to its
// earliest entry: in the slip list, IndexOf("") gives 25, the first entry with an empty column
// (TituloCodDesconto).
int TListaMapeamento::IndexOf(const std::string& Chave) const {
    for (std::size_t i = 0; i < itens_.size(); ++i)
        if (rtl::SameText(itens_[i].Chave, Chave)) return static_cast<int>(i);
    return -1;
}

// IndexOf has already proven the index in range, so Objects never throws here; a missing key
// yields nullptr rather than an exception.
TDeDadosParaJSON* TListaMapeamento::Mapeamento(const std::string& Chave) const {
    const int i = IndexOf(Chave);
    return i < 0 ? nullptr : Objects(i);
}

void LiberaListaMapeamento(std::unique_ptr<TListaMapeamento>& Lista) {
    // The list owns its mappings: releasing it frees them from the first entry to the last.
    Lista.reset();
}

namespace {

// One row of a column-keyed table. Coluna serves both as the list key and as the mapping's dataset
// column name.
struct TEntrada {
    const char* Coluna; // dataset column; also the key
    const char* Campo;  // JSON field
    // The JSON value type written for the field, copied unchanged into the mapping.
    TJSONTipoCampo Tipo;
};

// Slip fields: dataset column -> JSON field; an empty column marks a field the dataset does not carry.
constexpr TEntrada kCamposTitulo[] = {
    {"LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
    {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", tpString},
    {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
    {"CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
    {"CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
    {"EMAIL_FINANCEIRO", "SacadoEmail", tpString},
    {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", tpString},
    {"BAIRRO", "SacadoEnderecoBairro", tpString},
    {"CEP", "SacadoEnderecoCep", tpString},
    {"CIDADE", "SacadoEnderecoCidade", tpString},
    {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
    {"ENDERECO", "SacadoEnderecoLogradouro", tpString},
    {"SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
    {"UF", "SacadoEnderecoUf", tpString},
    {"NOME_CLIENTE", "SacadoNome", tpString},
    {"SacadoTelefone", "SacadoTelefone", tpString},
    {"SacadoCelular", "SacadoCelular", tpString},
    {"DATA_EMISSAO", "TituloDataEmissao", tpString},
    {"DATA_VENCIMENTO", "TituloDataVencimento", tpString},
    {"NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
    {"NUMERO_TITULO", "TituloNumeroDocumento", tpString},
    {"VALOR", "TituloValor", tpMoney},
    {"ACEITE_COBRANCA", "TituloAceite", tpString},
    {"TituloDocEspecie", "TituloDocEspecie", tpString},
    {"", "TituloCodDesconto", tpString},
    {"DATA_DESCONTO", "TituloDataDesconto", tpString},
    {"DESCONTO", "TituloValorDescontoTaxa", tpString},
    {"", "TituloCodDesconto2", tpString},
    {"", "TituloDataDesconto2", tpString},
    {"", "TituloValorDescontoTaxa2", tpString},
    {"", "TituloCodigoJuros", tpString},
    {"", "TituloDataJuros", tpString},
    {"", "TituloValorJuros", tpString},
    {"TituloCodigoMulta", "TituloCodigoMulta", tpString},
    {"TituloDataMulta", "TituloDataMulta", tpString},
    {"MULTA", "TituloValorMultaTaxa", tpString},
    {"CODIGO_PROTESTO", "titulocodprotesto", tpString},
    {"DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
    {"", "TituloCodBaixaDevolucao", tpString},
    {"", "TituloPrazoBaixa", tpString},
    {"", "TituloSacadorAvalista", tpString},
    {"", "TituloSacadorAvalistaEndereco", tpString},
    {"", "TituloSacadorAvalistaCidade", tpString},
    {"", "TituloSacadorAvalistaCEP", tpString},
    {"", "TituloSacadorAvalistaUF", tpString},
    {"", "TituloInscricaoSacadorAvalista", tpString},
    {"", "TituloEmissaoBoleto", tpString},
    {"", "TituloCategoria", tpString},
    {"", "TituloPostagemBoleto", tpString},
    {"", "TituloCodEmissaoBloqueto", tpString},
    {"", "TituloOutrosAcrescimos", tpString},
    {"", "TituloInformacoesAdicionais", tpString},
    {"", "TituloInstrucoes", tpString},
    {"", "TituloParcela", tpString},
    {"", "TituloVariacaoCarteira", tpString},
    {"", "TituloCodigoReferencia", tpString},
    {"", "TituloTipoCobranca", tpString},
    {"hibrido", "hibrido", tpBoolean},
};

// A single entry, so its list has Count 1 and index 0 is the only valid index.
constexpr TEntrada kTipoImpressao[] = {
    {"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger},
};

// The lists below are keyed by the field name; their mappings carry empty column and field names.
struct TCampo {
    const char* Nome;
    TJSONTipoCampo Tipo;
};

constexpr TCampo kCamposCedente[] = {
    {"CedenteRazaoSocial", tpString},
    {"CedenteNomeFantasia", tpString},
    {"CedenteCPFCNPJ", tpString},
    {"CedenteEnderecoLogradouro", tpString},
    {"CedenteEnderecoNumero", tpString},
    {"CedenteEnderecoComplemento", tpString},
    {"CedenteEnderecoBairro", tpString},
    {"CedenteEnderecoCEP", tpString},
    {"CedenteEnderecoCidadeIBGE", tpString},
    {"CedenteTelefone", tpString},
    {"CedenteEmail", tpString},
};

constexpr TCampo kCamposConta[] = {
    {"ContaCodigoBanco", tpString},        {"ContaAgencia", tpString},
    {"ContaAgenciaDV", tpString},          {"ContaNumero", tpString},
    {"ContaNumeroDV", tpString},           {"ContaTipo", tpString},
    {"ContaCodigoBeneficiario", tpString}, {"ContaCodigoEmpresa", tpString},
    {"ContaValidacaoAtiva", tpBoolean},    {"ContaImpressaoAtualizada", tpBoolean},
};

constexpr TCampo kCamposConvenio[] = {
    {"ConvenioNumero", tpString},
    {"ConvenioDescricao", tpString},
    {"ConvenioCarteira", tpString},
    {"ConvenioEspecie", tpString},
    {"ConvenioPadraoCNAB", tpString},
    {"ConvenioReiniciarDiariamente", tpBoolean},
    {"ConvenioNumeroRemessa", tpString},
    {"ConvenioUtilizaVan", tpBoolean},
    {"Conta", tpInteger},
    {"ConvenioDensidaDeRemessa", tpInteger},
    {"ConvenioApiId", tpString},
    {"ConvenioApiKey", tpString},
    {"ConvenioApiSecret", tpString},
    {"ConvenioEstacao", tpString},
    {"ConvenioNossoNumeroBanco", tpBoolean},
};

// The array size N is deduced from the table, so adding a row to a table needs no other change.
// Entries keep table order, which decides which duplicate key IndexOf finds.
template <std::size_t N> std::unique_ptr<TListaMapeamento> PorColuna(const TEntrada (&entradas)[N]) {
    auto lista = std::make_unique<TListaMapeamento>();
    for (const auto& e : entradas)
        lista->AddObject(e.Coluna, std::make_unique<TDeDadosParaJSON>(e.Coluna, e.Campo, e.Tipo));
    return lista;
}

// Each key is the field name, and every mapping gets empty column and field names; only the type
// distinguishes the mappings.
template <std::size_t N> std::unique_ptr<TListaMapeamento> PorCampo(const TCampo (&campos)[N]) {
    auto lista = std::make_unique<TListaMapeamento>();
    for (const auto& c : campos)
        lista->AddObject(c.Nome, std::make_unique<TDeDadosParaJSON>("", "", c.Tipo));
    return lista;
}

// Assigning to a global that already holds a list frees the old list and its mappings first, so a
// second call rebuilds rather than leaks.
void Inicializar() {
    MapaCamposTitulo = PorColuna(kCamposTitulo);
    MapaTipoImpressao = PorColuna(kTipoImpressao);
    MapaCamposCedente = PorCampo(kCamposCedente);
    MapaCamposConta = PorCampo(kCamposConta);
    MapaCamposConvenio = PorCampo(kCamposConvenio);
}

// Each release leaves its global null, so code that runs after unload sees nullptr instead of a
// freed list.
void Finalizar() {
    LiberaListaMapeamento(MapaCamposTitulo);
    LiberaListaMapeamento(MapaTipoImpressao);
    LiberaListaMapeamento(MapaCamposCedente);
    LiberaListaMapeamento(MapaCamposConta);
    LiberaListaMapeamento(MapaCamposConvenio);
}

} // namespace
} // namespace pix

// Registers Inicializar and Finalizar as this unit's load and unload steps, which is what fills
// the globals before use and frees them at unload.
RTL_UNIT(UDeDadosParaJSON, pix::Inicializar, pix::Finalizar);
