#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grid.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>

using namespace ui;

namespace {

// A data set over fixed rows: codigo, nome, oculto (hidden).
class Fixed : public db::TDataSet {
public:
    std::vector<std::vector<rtl::Variant>> data = {
        {rtl::Variant(1), rtl::Variant("Alfa"), rtl::Variant("x")},
        {rtl::Variant(2), rtl::Variant("Beta"), rtl::Variant("y")},
        {rtl::Variant(3), rtl::Variant("Gama"), rtl::Variant("z")},
    };

protected:
    void DoOpen(std::vector<ColumnDef>& columns, std::vector<std::vector<rtl::Variant>>& rows) override {
        columns = {{"CODIGO", db::TFieldType::ftInteger, 0}, {"NOME", db::TFieldType::ftString, 20},
                   {"OCULTO", db::TFieldType::ftString, 1}};
        rows = data;
    }
};

class DataControls : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApp();
        ds.SetName("Query");
        ds.AfterOpen = [](db::TDataSet& d) {
            d.Fields(0).SetDisplayLabel("Código");
            d.Fields(2).SetVisible(false);
        };
    }
    Fixed ds;
    TDataSource source{"DataSource1", &ds};
};

TEST_F(DataControls, GridFollowsTheDataSetBothWays) {
    TForm form;
    auto* grid = new TDBGrid(&form, "DBGrid1");
    grid->SetDataSource(&source);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ds.Open();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(grid->Columns(0).DisplayTitle(), "Código");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("NOME"));
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QString("Beta"));

    ds.SetRecNo(3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "Alfa");

    std::string clicked;
    grid->OnTitleClick = [&](TColumn& c) { clicked = c.FieldName; };
    emit grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, "NOME");

    ds.data.pop_back();
    ds.Close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ds.Open();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    grid->SetDataSource(nullptr);
}

TEST_F(DataControls, LookupComboChoosesTheDataSetsRow) {
    TForm form;
    auto* combo = new TDBLookupComboBox(&form, "DBLookupComboEmpresa");
    combo->SetFields("CODIGO", "NOME");
    combo->SetListSource(&source);
    ds.Open();
    EXPECT_EQ(combo->count(), 3);
    EXPECT_TRUE(combo->KeyValue().IsNull());

    combo->SetKeyValue(rtl::Variant(2.0));
    EXPECT_EQ(combo->Text(), "Beta");
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(combo->KeyValue().AsInteger(), 2);
    combo->SetKeyValue(rtl::Variant(9));
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(combo->currentIndex(), -1);

    int changes = 0;
    combo->OnChange = [&](QObject*) { ++changes; };
    uitest::ShowActive(&form);
    combo->setFocus();
    combo->SetKeyValue(rtl::Variant(1));
    uitest::Key(Qt::Key_Down);
    EXPECT_EQ(combo->Text(), "Beta");
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "Beta");
    EXPECT_EQ(combo->KeyValue().AsInteger(), 2);
    EXPECT_EQ(changes, 1);
    combo->SetListSource(nullptr);
}


// A window whose data members go before its child controls, as a report form's do: the controls
// outlive the data source and the data set they show, and let go of them when they go.
struct FormWithData : TForm {
    Fixed data;
    TDataSource source{"DataSource1", &data};
    TDBGrid* grid = new TDBGrid(this, "DBGrid1");
    TDBLookupComboBox* combo = new TDBLookupComboBox(this, "DBLookupComboBox1");
    FormWithData() {
        combo->SetFields("CODIGO", "NOME");
        grid->SetDataSource(&source);
        combo->SetListSource(&source);
        data.Open();
    }
};

TEST(DataLinks, ControlsOutliveTheirDataSourceAndDataSet) {
    uitest::EnsureApp();
    {
        // Members destroyed first, child windows after them (the use after free of the window's
        // release, caught by the sanitizer build).
        FormWithData form;
        EXPECT_EQ(form.grid->model()->rowCount(), 3);
        EXPECT_EQ(form.combo->count(), 3);
    }
    {
        // The data source goes first: the controls drop it and show nothing.
        Fixed data;
        TForm form;
        auto* grid = new TDBGrid(&form, "DBGrid1");
        auto* combo = new TDBLookupComboBox(&form, "DBLookupComboBox1");
        combo->SetFields("CODIGO", "NOME");
        data.Open();
        {
            TDataSource source{"DataSource1", &data};
            grid->SetDataSource(&source);
            combo->SetListSource(&source);
            combo->SetKeyValue(rtl::Variant(2));
            EXPECT_EQ(grid->model()->rowCount(), 3);
        }
        EXPECT_EQ(grid->DataSource(), nullptr);
        EXPECT_EQ(grid->model()->rowCount(), 0);
        EXPECT_EQ(combo->ListSource(), nullptr);
        EXPECT_EQ(combo->count(), 0);
        EXPECT_TRUE(combo->KeyValue().IsNull());
        grid->SetDataSource(nullptr); // nothing left to unregister from
    }
    {
        // The data set goes before its data source.
        TDataSource source{"DataSource1"};
        TForm form;
        auto* grid = new TDBGrid(&form, "DBGrid1");
        grid->SetDataSource(&source);
        {
            Fixed data;
            source.SetDataSet(&data);
            data.Open();
            EXPECT_EQ(grid->model()->rowCount(), 3);
        }
        EXPECT_EQ(source.DataSet(), nullptr);
        EXPECT_EQ(grid->model()->rowCount(), 0);
    }
}

TEST(DataLinks, ListenerRemovedByAnotherDuringAnEventIsNotCalled) {
    Fixed data;
    TDataSource source{"DataSource1", &data};
    int second = 0, calls = 0;
    source.AddListener([&](db::TDataEvent) { source.RemoveListener(second); });
    second = source.AddListener([&](db::TDataEvent) { ++calls; });
    data.Open();
    EXPECT_EQ(calls, 0);
}

} // namespace

namespace {

// The widths a grid gives its shown columns, left to right.
std::vector<int> shownWidths(const TDBGrid& g) {
    std::vector<int> out;
    for (int i = 0; i < g.model()->columnCount(); ++i)
        if (!g.isColumnHidden(i)) out.push_back(g.columnWidth(i));
    return out;
}
int sum(const std::vector<int>& v) {
    int s = 0;
    for (int x : v) s += x;
    return s;
}

} // namespace

TEST_F(DataControls, FittedColumnsShowTheirWholeValuesWithinTheGrid) {
    const QString longName = "Maria Aparecida dos Santos Oliveira Pereira";
    ds.data[1][1] = rtl::Variant(ui::S(longName));
    TForm form;
    form.resize(520, 300);
    auto* grid = new TDBGrid(&form, "DBGrid1");
    grid->setGeometry(0, 0, 500, 260);
    grid->SetDataSource(&source);
    grid->SetColumnSizing(TDBGrid::TColumnSizing::FitContents);
    form.show();
    ds.Open();
    QCoreApplication::processEvents();

    const int room = grid->viewport()->width();
    const std::vector<int> fit = shownWidths(*grid);
    ASSERT_EQ(fit.size(), 2u);
    const QFontMetrics fm = grid->fontMetrics();
    // Every value and title reads whole; the last column takes the room left, nothing scrolls.
    EXPECT_GE(fit[1], fm.horizontalAdvance(longName));
    EXPECT_GE(fit[0], fm.horizontalAdvance("Código"));
    EXPECT_LT(fit[0], 100); // a code column is not the old fixed 100 pixels
    EXPECT_EQ(sum(fit), room);

    // A value wider than the grid is cut at the grid's width, not beyond.
    ds.Close();
    ds.data[0][1] = rtl::Variant(std::string(300, 'W'));
    ds.Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownWidths(*grid)[1], grid->viewport()->width());

    // Filling the width: both columns seen at once, in the proportion of their contents.
    ds.Close();
    ds.data[0][1] = rtl::Variant("Alfa");
    ds.Open();
    grid->SetColumnSizing(TDBGrid::TColumnSizing::FillWidth);
    QCoreApplication::processEvents();
    std::vector<int> fill = shownWidths(*grid);
    EXPECT_EQ(sum(fill), grid->viewport()->width());
    EXPECT_GT(fill[1], fill[0]);
    grid->resize(300, 260);
    QCoreApplication::processEvents();
    fill = shownWidths(*grid);
    EXPECT_EQ(sum(fill), grid->viewport()->width()) << "a narrower grid spreads its columns again";

    // A column the user drags keeps its width until the next open.
    QTest::mousePress(grid->horizontalHeader()->viewport(), Qt::LeftButton);
    grid->horizontalHeader()->resizeSection(1, 40);
    QTest::mouseRelease(grid->horizontalHeader()->viewport(), Qt::LeftButton);
    grid->resize(320, 260);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(1), 40);
    ds.Close();
    ds.Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(sum(shownWidths(*grid)), grid->viewport()->width());
}
