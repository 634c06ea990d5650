// Slaughter-traceability column mappings: what the unit builds at load and frees at unload.
#include "services/logistics/traceability/UMapeamentoDadosParaJSON.h"

#include "platform/rtl/Units.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using logistics::MapaCarcacaLote;
using logistics::MapaCarcacaPeso;
using logistics::MapaCarcacaPesoLote;
using logistics::MapaLoteAbate;
using pix::TDeDadosParaJSON;
using pix::TListaMapeamento;

using Row = std::tuple<std::string, std::string, pix::TJSONTipoCampo>;

// Flattens a mapping list, in list order, into tuples of dataset column, API field and JSON type.
// Along the way it checks that each item's text equals its object's column name, so lookup by text
// and lookup by object agree.
std::vector<Row> Rows(const TListaMapeamento& l) {
    std::vector<Row> out;
    for (int i = 0; i < l.Count(); ++i) {
        const TDeDadosParaJSON* m = l.Objects(i);
        EXPECT_EQ(l.Strings(i), m->NomeColunaDataSet()) << "item text is the column name";
        out.emplace_back(m->NomeColunaDataSet(), m->NomeColunaAPI(), m->TipoDoCampoJSON());
    }
    return out;
}

// Each test loads the unit in SetUp and unloads it in TearDown, so every test sees freshly built
// lists.
struct Loaded : ::testing::Test {
    rtl::TUnitTable table{{&unit_UMapeamentoDadosParaJSON}};
    void SetUp() override { table.Initialize(); }
    void TearDown() override { table.Finalize(); }
    // Returns the eight lists in a fixed order, which the sizes vector in ListSizesAndTypeCounts
    // follows index by index.
    std::vector<TListaMapeamento*> All() {
        return {logistics::MapaLoteAbate.get(),       logistics::MapaNotaProdutor.get(),
                logistics::MapaCarcaca.get(),         logistics::MapaCarcacaPesoLote.get(),
                logistics::MapaCarcacaPeso.get(),     logistics::MapaCarcacaLote.get(),
                logistics::MapaConsultaLote.get(),    logistics::MapaLadoCarcaca.get()};
    }
};

TEST_F(Loaded, ListSizesAndTypeCounts) {
    // The sizes add up to 36+3+23+5+4+4+8+4 = 87, the total checked below. The set of object
    // pointers also reaching 87 shows that no object appears twice, whether in one list or across
    // lists.
    const std::vector<int> sizes{36, 3, 23, 5, 4, 4, 8, 4};
    std::map<pix::TJSONTipoCampo, int> types;
    std::set<const TDeDadosParaJSON*> objects;
    int total = 0;
    auto lists = All();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        ASSERT_NE(lists[i], nullptr) << i;
        EXPECT_EQ(lists[i]->Count(), sizes[i]) << i;
        for (int k = 0; k < lists[i]->Count(); ++k) {
            ++types[lists[i]->Objects(k)->TipoDoCampoJSON()];
            objects.insert(lists[i]->Objects(k));
            ++total;
        }
    }
    EXPECT_EQ(total, 87);
    EXPECT_EQ(objects.size(), 87u) << "no mapping object is shared";
    EXPECT_EQ(types[pix::tpString], 51);
    EXPECT_EQ(types[pix::tpInteger], 23);
    EXPECT_EQ(types[pix::tpDate], 9);
    EXPECT_EQ(types[pix::tpNumeric], 4);
    // 51+23+9+4 = 87, and exactly four keys in the map rules out any other field type.
    EXPECT_EQ(types.size(), 4u);
}

// Five lot entries use a single space as their dataset column. Mapeamento(" ") returns the first
// of them, faz_num_lar_lau, so the other four cannot be reached by column name.
TEST_F(Loaded, BlankColumnsAreOneBlankAndLookupFindsTheFirst) {
    std::vector<std::string> blanks;
    for (const Row& r : Rows(*MapaLoteAbate))
        if (std::get<0>(r) == " ") blanks.push_back(std::get<1>(r));
    EXPECT_EQ(blanks, (std::vector<std::string>{"faz_num_lar_lau", "faz_num_licenca_ambiental",
                                                "faz_num_licenca_operacao", "faz_num_sisbov",
                                                "dt_alteracao_escala"}));
    ASSERT_NE(MapaLoteAbate->Mapeamento(" "), nullptr);
    EXPECT_EQ(MapaLoteAbate->Mapeamento(" ")->NomeColunaAPI(), "faz_num_lar_lau");
    EXPECT_EQ(MapaLoteAbate->IndexOf(""), -1) << "no column is an empty text";
}

// Lookups are made per list, and the same column can map to a different field and type in each
// one. For example, SEQUENCIA is the string nr_escala_abate in the lot list but the integer
// in_nr_sequencial in the carcass-lot list.
TEST_F(Loaded, SameColumnDiffersBetweenLists) {
    struct Case {
        TListaMapeamento* lista;
        const char* coluna;
        const char* campo;
        pix::TJSONTipoCampo tipo;
    } cases[] = {
        {MapaLoteAbate.get(), "DATA_ABATE", "dt_abate", pix::tpDate},
        {MapaCarcacaPesoLote.get(), "DATA_ABATE", "in_dt_abate", pix::tpDate},
        {MapaLoteAbate.get(), "SEQUENCIA", "nr_escala_abate", pix::tpString},
        {MapaCarcacaLote.get(), "SEQUENCIA", "in_nr_sequencial", pix::tpInteger},
        {MapaLoteAbate.get(), "ID_LOTE_ECOTRACE", "nr_lote_abate", pix::tpString},
        {MapaCarcacaLote.get(), "ID_LOTE_ECOTRACE", "in_nr_lote_abate", pix::tpString},
        {logistics::MapaCarcaca.get(), "id_contusao", "in_flag_contusao", pix::tpInteger},
        {logistics::MapaCarcaca.get(), "id_destino_mercado", "in_id_destino_mercado", pix::tpNumeric},
        {logistics::MapaConsultaLote.get(), "forn_nfs", "v_forn_nfes", pix::tpString},
        {logistics::MapaLadoCarcaca.get(), "nr_lado", "in_nr_lado", pix::tpInteger},
        {logistics::MapaNotaProdutor.get(), "NUMERO_NOTA_FISCAL_PRODUTOR", "numero", pix::tpString},
    };
    for (const Case& c : cases) {
        const TDeDadosParaJSON* m = c.lista->Mapeamento(c.coluna);
        ASSERT_NE(m, nullptr) << c.coluna;
        EXPECT_EQ(m->NomeColunaAPI(), c.campo) << c.coluna;
        EXPECT_EQ(m->TipoDoCampoJSON(), c.tipo) << c.coluna;
    }
}

// The five-row weight-and-lot list is the superset. The weight list equals its first four rows,
// and the lot list equals rows 0, 1, 2 and 4, with the comparison done by value. The final pointer
// check shows that equal rows are still separate objects.
TEST_F(Loaded, CarcassSideListsAreSubsetsInOrder) {
    const auto pesoLote = Rows(*MapaCarcacaPesoLote);
    ASSERT_EQ(pesoLote.size(), 5u);
    EXPECT_EQ(Rows(*MapaCarcacaPeso), (std::vector<Row>(pesoLote.begin(), pesoLote.begin() + 4)));
    EXPECT_EQ(Rows(*MapaCarcacaLote), (std::vector<Row>{pesoLote[0], pesoLote[1], pesoLote[2], pesoLote[4]}));
    EXPECT_NE(MapaCarcacaPeso->Objects(0), MapaCarcacaPesoLote->Objects(0));
}

// No API field name may contain an ASCII upper-case letter. The five carcass lists must start with
// in_ and the lot-query list with v_; rfind with position 0 only matches at the start of the name.
TEST_F(Loaded, FieldNamesAreLowerCaseWithTheListPrefix) {
    auto lower = [](const std::string& s) {
        for (char c : s)
            if (c >= 'A' && c <= 'Z') return false;
        return true;
    };
    for (auto* l : All())
        for (const Row& r : Rows(*l)) EXPECT_TRUE(lower(std::get<1>(r))) << std::get<1>(r);
    for (auto* l : {logistics::MapaCarcaca.get(), MapaCarcacaPesoLote.get(), MapaCarcacaPeso.get(),
                    MapaCarcacaLote.get(), logistics::MapaLadoCarcaca.get()})
        for (const Row& r : Rows(*l)) EXPECT_EQ(std::get<1>(r).rfind("in_", 0), 0u) << std::get<1>(r);
    for (const Row& r : Rows(*logistics::MapaConsultaLote)) EXPECT_EQ(std::get<1>(r).rfind("v_", 0), 0u);
}

// Runs without the fixture so it controls both unloads. Finalizing must null all eight list
// pointers, and a new table must then load the unit again and rebuild the lot list with its 36
// entries.
TEST(MapeamentoDadosParaJSONUnit, UnloadEmptiesEveryListAndReloadRebuilds) {
    rtl::TUnitTable table{{&unit_UMapeamentoDadosParaJSON}};
    table.Initialize();
    table.Finalize();
    for (auto* p : {&logistics::MapaLoteAbate, &logistics::MapaNotaProdutor, &logistics::MapaCarcaca,
                    &logistics::MapaCarcacaPesoLote, &logistics::MapaCarcacaPeso, &logistics::MapaCarcacaLote,
                    &logistics::MapaConsultaLote, &logistics::MapaLadoCarcaca})
        EXPECT_EQ(p->get(), nullptr);
    logistics::LiberaMapasEcotrace(); // freeing empty variables does nothing
    rtl::TUnitTable again{{&unit_UMapeamentoDadosParaJSON}};
    again.Initialize();
    ASSERT_NE(MapaLoteAbate, nullptr);
    EXPECT_EQ(MapaLoteAbate->Count(), 36);
    again.Finalize();
}

} // namespace
