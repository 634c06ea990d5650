// The pipeline over the database engine's datasets.
#include "platform/report/QueryPipeline.h"
#include "platform/db/DB.h"
#include "platform/report/Paginator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rpt;

namespace {

// A dataset with fixed rows, fetched through the engine's own open road.
class FixedDataSet : public db::TDataSet {
public:
    // Column definitions handed out at each open. The test rotates this list and the row values
    // together, so that fields have to be found by name and not by position.
    std::vector<ColumnDef> Columns = {{"VALOR", db::TFieldType::ftFloat, 0},
                                      {"DATA_ABATE", db::TFieldType::ftDateTime, 0},
                                      {"NOME", db::TFieldType::ftString, 40}};
    std::vector<std::vector<rtl::Variant>> Data;

protected:
    // Copies the current Columns and Data on every open, so changes made while the dataset is
    // closed show up at the next Open.
    void DoOpen(std::vector<ColumnDef>& columns, std::vector<std::vector<rtl::Variant>>& rows) override {
        columns = Columns;
        rows = Data;
    }
};

class NoMeasure : public TTextMeasurer {
    double TextWidth(const TReportFont&, const std::string& t) override {
        return static_cast<double>(t.size());
    }
    double LineHeight(const TReportFont&) override { return 4; }
};

// Paginates the report afresh on each call and gathers the text of every page in page order. The
// callback returns true for every page.
std::vector<std::string> Texts(TppReport& r) {
    NoMeasure m;
    std::vector<std::string> out;
    TPaginator(r, &m).Run([&](TPage&& p) {
        for (auto* t : p.Texts())
            out.push_back(t->Text);
        return true;
    });
    return out;
}

TEST(QueryPipeline, ReportsReadTheDatasetFromItsFirstRowEachTime) {
    FixedDataSet ds;
    ds.SetName("Query1");
    ds.Data = {
        {rtl::Variant(1234.5), rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 5, 2)), rtl::Variant("ANA")},
        {rtl::Variant(), rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 5, 3) + 0.5), rtl::Variant("RUI")}};
    TppBDEPipeline pipe;
    TppReport r;
    r.DataPipeline = &pipe;
    r.Detail().Height = 5;
    for (const char* f : {"VALOR", "data_abate", "Nome"})
        r.Detail().Add<TppDBText>(f).DataField = f;
    auto& sum = r.Summary().Add<TppDBCalc>("s");
    sum.DataField = "VALOR";
    sum.DisplayFormat = "#,0.00;-#,0.00";

    // With no dataset on the pipeline the detail prints nothing, and only the summary's calc text
    // appears.
    EXPECT_TRUE(Texts(r).size() == 1) << "no dataset: only the summary";
    pipe.SetDataSet(&ds);
    EXPECT_TRUE(Texts(r).size() == 1) << "a closed dataset has no rows";

    // The dataset is opened and left on its last row. The expected texts still begin with row one,
    // so the pipeline has to rewind before it reads.
    ds.Open();
    ds.Last();
    // Field names match whatever their case ("data_abate", "Nome"). The Null VALOR prints as "". A
    // time of .5 adds 12:00:00. The sum 1234.5 with "#,0.00" prints as "1.234,50".
    const std::vector<std::string> want = {"1234,5", "02/05/2024", "ANA", "", "03/05/2024 12:00:00",
                                           "RUI",    "1.234,50"};
    EXPECT_EQ(Texts(r), want);
    // A second run starts again from the first row. Afterwards the dataset is left at Eof.
    EXPECT_EQ(Texts(r), want);
    EXPECT_TRUE(ds.Eof());

    // the field's own display format applies where the text has none
    ds.FieldByName("VALOR").SetDisplayFormat("#,0.000");
    // The first text has no DisplayFormat of its own, so 1234.5 takes the field's "#,0.000" and
    // prints as "1.234,500".
    EXPECT_EQ(Texts(r)[0], "1.234,500");

    // reopened with its columns in another order: every text still follows its field's name
    ds.Close();
    // Moves VALOR to the end, giving DATA_ABATE, NOME, VALOR. Each row is rotated the same way, so
    // it stays aligned with its columns.
    std::rotate(ds.Columns.begin(), ds.Columns.begin() + 1, ds.Columns.end());
    for (auto& row : ds.Data)
        std::rotate(row.begin(), row.begin() + 1, row.end());
    ds.Open();
    EXPECT_EQ(Texts(r), want);

    // A DataField that names no column makes the run throw EDatabaseError.
    r.Detail().Add<TppDBText>("x").DataField = "MISSING";
    EXPECT_THROW(Texts(r), rtl::EDatabaseError);
}

} // namespace
