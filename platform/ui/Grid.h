#pragma once
// Data-aware controls: a data source naming a dataset, and a grid showing its rows (one column per
// visible field, titles from the display labels) that follows and moves the dataset's current row.
#include "platform/db/DB.h"
#include "platform/ui/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTableView>

namespace ui {

class TDataSource {
public:
    explicit TDataSource(std::string name = {}, db::TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    const std::string& Name() const { return name_; }
    db::TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(db::TDataSet* ds);

    // Listeners of the dataset's changes (grids, lookup controls). A listener that keeps a pointer
    // to this data source passes `gone`: the data source calls it when it is destroyed (instead of
    // any further event), so the listener drops the pointer whatever the order in which a form's
    // members and child windows go. Removing a listener that is no longer there does nothing.
    using Listener = std::function<void(db::TDataEvent)>;
    int AddListener(Listener l, std::function<void()> gone = {});
    void RemoveListener(int id);

private:
    struct Entry {
        int id;
        Listener listener;
        std::function<void()> gone;
    };
    void notify(db::TDataEvent e);
    std::string name_;
    db::TDataSet* dataSet_ = nullptr;
    int observerId_ = 0;
    int nextId_ = 1;
    std::vector<Entry> listeners_;
};

class TDBGrid;

// A grid column: the field it shows and its title.
struct TColumn {
    TDBGrid* Grid = nullptr;
    int Index = 0;
    std::string FieldName;
    std::string Title;   // explicit title; empty: the field's display label
    bool Visible = true;
    db::TField* Field() const;
    std::string DisplayTitle() const;
};

class TGridModel;

// Read-only grid over a data source. Without explicit columns, one column per visible field.
class TDBGrid : public QTableView {
public:
    TDBGrid(QWidget* parent, const std::string& name);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* ds);
    db::TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }

    // Columns as shown (rebuilt from the fields on every open unless fixed by SetColumns).
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TColumn& Columns(int i);
    // Fixed columns by field name (empty: automatic).
    void SetColumns(const std::vector<std::pair<std::string, std::string>>& fieldAndTitle);
    // Hides a column (a hidden column is skipped by SelectedIndex moves).
    void SetColumnVisible(int i, bool v);

    // The selected (current) column, 0-based; setting it moves the cell cursor.
    int SelectedIndex() const;
    void SetSelectedIndex(int i);
    // Moves to the next visible column, from the last back to the first.
    void NextColumn();

    // How the columns are sized after every open and when the grid changes size.
    //  Fixed: as set (100 pixels unless the code sets them).
    //  FitContents: each to its title and its widest value (the first thousand rows of a long
    //    query), never wider than the grid; the last visible column takes the room left over.
    //  FillWidth: the fitted widths spread over the grid's width in their proportion, so that every
    //    column is seen without scrolling.
    // A column resized by the user keeps its width until the next open.
    enum class TColumnSizing { Fixed, FitContents, FillWidth };
    void SetColumnSizing(TColumnSizing s);
    TColumnSizing ColumnSizing() const { return sizing_; }
    // Least width of a column when fitted (0: none).
    void SetColumnMinWidth(int i, int width);
    // A column that keeps this width when fitted (0: fitted like the others).
    void SetColumnFixedWidth(int i, int width);
    // Sizes the columns now by the sizing mode (nothing when Fixed).
    void FitColumns();

    // Called with the clicked column on a title click.
    std::function<void(TColumn& Column)> OnTitleClick;
    TNotifyEvent OnDblClick;

    // Re-reads the dataset (called on its changes).
    void DataChanged();
    // Applies the fields' display labels and visibility to automatic columns (also run once the
    // current event is done after every change, so an AfterOpen handler's settings show).
    void LayoutChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildColumns();
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    TDataSource* source_ = nullptr;
    int listenerId_ = 0;
    std::unique_ptr<TGridModel> model_;
    std::vector<TColumn> columns_;
    std::vector<std::pair<std::string, std::string>> fixed_;
    bool syncing_ = false;

    // Column sizing (GridColumns.cpp).
    int fittedWidth(int i) const;
    TColumnSizing sizing_ = TColumnSizing::Fixed;
    std::vector<int> minWidths_, fixedWidths_;
    bool fitting_ = false;
    bool userSized_ = false;
    int fittedFor_ = -1; // the viewport width of the last fit
};

// The control suite's grid (table view over a data source): Enter belongs to the grid, so the base
// windows' Enter-as-Tab leaves it alone.
class TcxGridSite : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
};

} // namespace ui
