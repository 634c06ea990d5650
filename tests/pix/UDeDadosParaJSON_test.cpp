// The mapping lists built at load and freed at unload.
#include "pix/UDeDadosParaJSON.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace pix;

namespace {

// Fixture that runs the unit's initialization before each test and its finalization after, so each
// test reads freshly built lists and leaves them freed.
class Mapas : public ::testing::Test {
protected:
    void SetUp() override { unidade_.Initialize(); }
    void TearDown() override { unidade_.Finalize(); }
    rtl::TUnitTable unidade_{{&unit_UDeDadosParaJSON}};
};

TEST_F(Mapas, ListsAndTheirSizes) {
    // Each pair holds the address of a global list and the count it must have after
    // initialization; the lists are reached by address because a unique_ptr cannot be copied into
    // the array.
    const std::pair<const std::unique_ptr<TListaMapeamento>*, int> listas[] = {{&MapaCamposTitulo, 59},
                                                                               {&MapaTipoImpressao, 1},
                                                                               {&MapaCamposCedente, 11},
                                                                               {&MapaCamposConta, 10},
                                                                               {&MapaCamposConvenio, 15}};
    for (const auto& [lista, n] : listas) {
        // ASSERT ends the test before a null list would be dereferenced by Count.
        ASSERT_TRUE(*lista);
        EXPECT_EQ((*lista)->Count(), n);
    }
}

TEST_F(Mapas, SlipFields) {
    const TListaMapeamento& l = *MapaCamposTitulo;
    // Mapeamento looks the key up among the list's strings, which for this list are the dataset
    // column names.
    const TDeDadosParaJSON* valor = l.Mapeamento("VALOR");
    ASSERT_NE(valor, nullptr);
    EXPECT_EQ(valor->NomeColunaDataSet(), "VALOR");
    EXPECT_EQ(valor->NomeColunaAPI(), "TituloValor");
    EXPECT_EQ(valor->TipoDoCampoJSON(), tpMoney);

    // The empty key finds the first of the 26 fields without column.
    ASSERT_NE(l.Mapeamento(""), nullptr);
    EXPECT_EQ(l.Mapeamento("")->NomeColunaAPI(), "TituloCodDesconto");
    // Checks for every entry that its key equals its object's column name, while counting the
    // entries whose key is empty.
    int semColuna = 0;
    for (int i = 0; i < l.Count(); ++i) {
        EXPECT_EQ(l.Strings(i), l.Objects(i)->NomeColunaDataSet());
        semColuna += l.Strings(i).empty();
    }
    EXPECT_EQ(semColuna, 26);

    // Spot checks by index: the first entry, the adjacent protest pair at 37 and 38 (37 with a
    // lower-case API name), a column-less entry at 57, and the boolean last entry at 58.
    const std::tuple<int, const char*, const char*, TJSONTipoCampo> pontos[] = {
        {0, "LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
        {37, "CODIGO_PROTESTO", "titulocodprotesto", tpString},
        {38, "DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
        {57, "", "TituloTipoCobranca", tpString},
        {58, "hibrido", "hibrido", tpBoolean},
    };
    for (const auto& [i, coluna, campo, tipo] : pontos) {
        EXPECT_EQ(l.Strings(i), coluna) << i;
        EXPECT_EQ(l.Objects(i)->NomeColunaAPI(), campo) << i;
        EXPECT_EQ(l.Objects(i)->TipoDoCampoJSON(), tipo) << i;
    }
    EXPECT_EQ(MapaTipoImpressao->Mapeamento("TIPO_IMPRESSAO_PLUGBOLETO")->TipoDoCampoJSON(), tpInteger);
    // 59 is one past the last index of the 59 entries; reading it raises EStringListError instead
    // of returning null.
    EXPECT_THROW(l.Objects(59), rtl::EStringListError);
}

TEST_F(Mapas, KeyedByFieldNameWithEmptyNames) {
    // These three lists are keyed by API field name, and every object in them has empty column and
    // API names, so only the key and the JSON type carry meaning.
    for (const auto* lista : {MapaCamposCedente.get(), MapaCamposConta.get(), MapaCamposConvenio.get()})
        for (int i = 0; i < lista->Count(); ++i) {
            EXPECT_EQ(lista->Objects(i)->NomeColunaDataSet(), "") << lista->Strings(i);
            EXPECT_EQ(lista->Objects(i)->NomeColunaAPI(), "") << lista->Strings(i);
        }
    const std::pair<const char*, TJSONTipoCampo> tipos[] = {
        {"ContaCodigoEmpresa", tpString},
        {"ContaValidacaoAtiva", tpBoolean},
        {"ContaImpressaoAtualizada", tpBoolean},
    };
    for (const auto& [chave, tipo] : tipos)
        EXPECT_EQ(MapaCamposConta->Mapeamento(chave)->TipoDoCampoJSON(), tipo);
    const std::pair<const char*, TJSONTipoCampo> convenio[] = {
        {"ConvenioPadraoCNAB", tpString},
        {"ConvenioReiniciarDiariamente", tpBoolean},
        {"Conta", tpInteger},
        {"ConvenioDensidaDeRemessa", tpInteger},
        {"ConvenioApiSecret", tpString},
        {"ConvenioNossoNumeroBanco", tpBoolean},
    };
    for (const auto& [chave, tipo] : convenio)
        EXPECT_EQ(MapaCamposConvenio->Mapeamento(chave)->TipoDoCampoJSON(), tipo) << chave;
    // Index 10 is the last of the cedente list's 11 entries.
    EXPECT_EQ(MapaCamposCedente->Strings(10), "CedenteEmail");
}

TEST(LiberaListaMapeamento, FreesAndEmptiesTheVariable) {
    std::unique_ptr<TListaMapeamento> vazia;
    LiberaListaMapeamento(vazia); // nothing set: nothing done
    EXPECT_FALSE(vazia);

    auto lista = std::make_unique<TListaMapeamento>();
    lista->AddObject("A", std::make_unique<TDeDadosParaJSON>("A", "a", tpDate));
    // The second object goes under an equal key and does not replace the first one.
    lista->AddObject("A", std::make_unique<TDeDadosParaJSON>("A", "b", tpDateTime));
    EXPECT_EQ(lista->Mapeamento("a")->NomeColunaAPI(), "a"); // keys compare without case, first wins
    LiberaListaMapeamento(lista);
    EXPECT_FALSE(lista);
}

// Builds its own unit table outside the fixture to show that Finalize leaves all five globals
// null.
TEST(UnitFinalization, FreesTheFiveLists) {
    rtl::TUnitTable t{{&unit_UDeDadosParaJSON}};
    t.Initialize();
    ASSERT_TRUE(MapaCamposConvenio);
    t.Finalize();
    for (const auto* l :
         {&MapaCamposTitulo, &MapaTipoImpressao, &MapaCamposCedente, &MapaCamposConta, &MapaCamposConvenio})
        EXPECT_FALSE(*l);
}

} // namespace
