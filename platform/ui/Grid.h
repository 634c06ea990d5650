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

private:
    void rebuildColumns();
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    TDataSource* source_ = nullptr;
    int listenerId_ = 0;
    std::unique_ptr<TGridModel> model_;
    std::vector<TColumn> columns_;
    std::vector<std::pair<std::string, std::string>> fixed_;
    bool syncing_ = false;
};

// The control suite's grid (table view over a data source): Enter belongs to the grid, so the base
// windows' Enter-as-Tab leaves it alone.
class TcxGridSite : public TDBGrid {
public:
    using TDBGrid::TDBGrid;
};

} // namespace ui
