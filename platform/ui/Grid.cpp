/*
 * Connects data sets to a Qt table view. TDataSource watches one db::TDataSet and passes each of
 * its events to registered listeners. TDBGrid registers as a listener: a scroll event only moves
 * the current cell, and any other event rebuilds the columns and resets TGridModel, which reads
 * cells straight from the data set's rows. When the user moves the current cell, the grid writes
 * it back as a record number, with syncing_ stopping the two directions from feeding each other.
 * Column visibility and fitting are redone one event-loop turn later in LayoutChanged.
 */
#include "platform/ui/Grid.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

namespace ui {

// Goes through SetDataSet, so the observer is registered the same way as for a later change.
TDataSource::TDataSource(std::string name, db::TDataSet* dataSet) : name_(std::move(name)) { SetDataSet(dataSet); }

TDataSource::~TDataSource() {
    if (dataSet_ && observerId_) dataSet_->RemoveObserver(observerId_);
    dataSet_ = nullptr;
    // Tell the links that keep a pointer to this data source; each may remove itself meanwhile.
    auto links = std::move(listeners_);
    // A moved-from vector is valid but unspecified; clearing it makes sure RemoveListener calls
    // made from the gone callbacks find nothing to erase.
    listeners_.clear();
    for (auto& l : links)
        if (l.gone) l.gone();
}

void TDataSource::SetDataSet(db::TDataSet* ds) {
    // Setting the same data set again neither re-registers nor notifies.
    if (ds == dataSet_) return;
    if (dataSet_ && observerId_) dataSet_->RemoveObserver(observerId_);
    // Reset before the new set is stored, so a null ds leaves no stale observer id.
    observerId_ = 0;
    dataSet_ = ds;
    // Both callbacks capture this; the second one runs when the data set goes away first and
    // detaches this source without calling RemoveObserver.
    if (ds)
        observerId_ = ds->AddObserver([this](db::TDataSet&, db::TDataEvent e) { notify(e); },
                                      [this] {
                                          // The data set is being destroyed: this source shows none.
                                          dataSet_ = nullptr;
                                          observerId_ = 0;
                                          notify(db::TDataEvent::deDataSetChange);
                                      });
    // Listeners hear of the change even when ds is null, so bound grids empty themselves.
    notify(db::TDataEvent::deDataSetChange);
}

int TDataSource::AddListener(Listener l, std::function<void()> gone) {
    listeners_.push_back(Entry{nextId_, std::move(l), std::move(gone)});
    // Ids count up from nextId_, so each entry's id is unique for the life of the source.
    return nextId_++;
}

void TDataSource::RemoveListener(int id) {
    // An id that is not registered (already removed, or 0) erases nothing.
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void TDataSource::notify(db::TDataEvent e) {
    // A listener may add or remove listeners (its own included): run the ones registered now that
    // are still registered when their turn comes.
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const auto& l : listeners_) ids.push_back(l.id);
    // A listener added during this loop is not in ids, so it first runs on the next event.
    for (int id : ids) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& x) { return x.id == id; });
        if (it == listeners_.end()) continue;
        Listener l = it->listener; // the entry may go while it runs
        l(e);
    }
}

std::string TColumn::DisplayTitle() const {
    // Title wins, then the field's DisplayLabel; with no open data set or no such field, the raw
    // FieldName is shown.
    if (!Title.empty()) return Title;
    db::TField* f = Field();
    return f ? f->DisplayLabel() : FieldName;
}

db::TField* TColumn::Field() const {
    db::TDataSet* ds = Grid ? Grid->DataSet() : nullptr;
    // nullptr unless the grid has a data set and it is active; otherwise whatever FindField gives
    // for the name.
    return ds && ds->Active() ? ds->FindField(FieldName) : nullptr;
}

namespace {
// Null shows as empty text, float types use DisplayFormat only when one is set, and blob types
// show a fixed placeholder instead of their bytes.
std::string displayText(const db::TField& f, const rtl::Variant& v) {
    if (v.IsNull()) return {};
    switch (f.DataType()) {
    case db::TFieldType::ftDate: return rtl::DateToStr(v.AsDateTime());
    case db::TFieldType::ftDateTime: return rtl::DateTimeToStr(v.AsDateTime());
    case db::TFieldType::ftFloat:
    case db::TFieldType::ftCurrency:
    case db::TFieldType::ftBCD:
        if (!f.DisplayFormat().empty()) return rtl::FormatFloat(f.DisplayFormat(), v.AsFloat());
        return v.AsString();
    case db::TFieldType::ftBlob:
    case db::TFieldType::ftGraphic: return "(BLOB)";
    default: return v.AsString();
    }
}
} // namespace

class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TDBGrid* g) : grid_(g) {}
    int rowCount(const QModelIndex& parent) const override {
        if (parent.isValid()) return 0;
        db::TDataSet* ds = grid_->DataSet();
        // No data set, or a closed one, shows zero rows.
        return ds && ds->Active() ? ds->RecordCount() : 0;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : grid_->ColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        db::TDataSet* ds = grid_->DataSet();
        // Guards a view that asks for a row the data set no longer has before the next reset.
        if (!ds || !ds->Active() || index.row() >= ds->RecordCount()) return {};
        db::TField* f = grid_->Columns(index.column()).Field();
        if (!f) return {};
        // View rows map one-to-one to Rows(); the value is picked by the field's own Index, so
        // fixed columns may name fields in any order or subset.
        const auto& row = ds->Rows()[static_cast<size_t>(index.row())];
        return Q(displayText(*f, row[static_cast<size_t>(f->Index())]));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal || section >= grid_->ColumnCount()) return {};
        return Q(grid_->Columns(section).DisplayTitle());
    }
    // Begin and end with nothing between them makes every attached view query counts, cells and
    // headers again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TDBGrid* grid_;
};

TDBGrid::TDBGrid(QWidget* parent, const std::string& name) : QTableView(parent), model_(new TGridModel(this)) {
    ui::SetName(this, name);
    setModel(model_.get());
    // The grid only displays and navigates; nothing is edited in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(18);
    // Resizes that happen while the left button is down count as the user's; while fitting_ is
    // set, none do.
    QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // Only a drag on the header is the user's; hiding, resets and fits are not.
        if (!fitting_ && (QGuiApplication::mouseButtons() & Qt::LeftButton)) userSized_ = true;
    });
    QObject::connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= ColumnCount() || !OnTitleClick) return;
        // Header sections and columns_ share indices, so the section picks the column directly.
        Application().Guard(this, [&] { OnTitleClick(columns_[static_cast<size_t>(section)]); });
    });
}

TDBGrid::~TDBGrid() {
    if (source_ && listenerId_) source_->RemoveListener(listenerId_);
    // Detaches the view from the model before the model_ member is destroyed.
    setModel(nullptr);
}

void TDBGrid::SetDataSource(TDataSource* ds) {
    if (source_ && listenerId_) source_->RemoveListener(listenerId_);
    listenerId_ = 0;
    source_ = ds;
    if (ds) listenerId_ = ds->AddListener(
        [this](db::TDataEvent e) {
            // A scroll only moves the current cell: RecNo is 1-based and rows 0-based, so RecNo 5
            // selects row 4, keeping the current column.
            if (e == db::TDataEvent::deScroll) {
                db::TDataSet* d = DataSet();
                if (!syncing_ && d && d->Active() && d->RecNo() > 0) {
                    // Stops currentChanged from writing this move back to the data set.
                    syncing_ = true;
                    const int col = std::max(0, SelectedIndex());
                    setCurrentIndex(model()->index(d->RecNo() - 1, col));
                    syncing_ = false;
                }
                return;
            }
            DataChanged();
        },
        [this] {
            // The data source is being destroyed: show nothing from it any more.
            source_ = nullptr;
            listenerId_ = 0;
            DataChanged();
        });
    // A new source, or none, rebuilds at once.
    DataChanged();
}

// at() throws std::out_of_range for a bad index instead of reading past the end.
TColumn& TDBGrid::Columns(int i) { return columns_.at(static_cast<size_t>(i)); }

void TDBGrid::SetColumns(const std::vector<std::pair<std::string, std::string>>& fieldAndTitle) {
    // A non-empty list replaces the field-derived columns; an empty one goes back to one column
    // per field.
    fixed_ = fieldAndTitle;
    DataChanged();
}

void TDBGrid::SetColumnVisible(int i, bool v) {
    Columns(i).Visible = v;
    // Column index and view section are the same, so the section is hidden directly.
    setColumnHidden(i, !v);
}

void TDBGrid::rebuildColumns() {
    columns_.clear();
    db::TDataSet* ds = DataSet();
    // Fixed columns always start visible; field-derived ones take the field's Visible.
    if (!fixed_.empty()) {
        for (const auto& [field, title] : fixed_)
            columns_.push_back(TColumn{this, static_cast<int>(columns_.size()), field, title, true});
    } else if (ds && ds->Active()) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            db::TField& f = ds->Fields(i);
            columns_.push_back(TColumn{this, static_cast<int>(columns_.size()), f.FieldName(), {}, f.Visible()});
        }
    }
}

void TDBGrid::LayoutChanged() {
    db::TDataSet* ds = DataSet();
    // Only field-derived columns follow field visibility; fixed columns keep what SetColumnVisible
    // set.
    if (fixed_.empty() && ds && ds->Active())
        for (auto& c : columns_)
            if (db::TField* f = c.Field()) {
                c.Visible = f->Visible();
                setColumnHidden(c.Index, !c.Visible);
            }
    horizontalHeader()->viewport()->update();
    userSized_ = false;
    FitColumns();
}

void TDBGrid::DataChanged() {
    // Read before the reset, which drops the current index, so the column survives a rebuild.
    const int col = SelectedIndex();
    syncing_ = true;
    rebuildColumns();
    model_->reset();
    for (int i = 0; i < ColumnCount(); ++i) setColumnHidden(i, !columns_[static_cast<size_t>(i)].Visible);
    db::TDataSet* ds = DataSet();
    if (ds && ds->Active() && ds->RecNo() > 0 && ColumnCount() > 0)
        setCurrentIndex(model()->index(ds->RecNo() - 1, std::clamp(col, 0, ColumnCount() - 1)));
    syncing_ = false;
    // Deferred with a zero timer so layout runs after the view has processed the reset; each
    // DataChanged call queues one more pass.
    QTimer::singleShot(0, this, [this] { LayoutChanged(); });
}

int TDBGrid::SelectedIndex() const {
    const QModelIndex i = currentIndex();
    // No current cell reports column 0.
    return i.isValid() ? i.column() : 0;
}

void TDBGrid::SetSelectedIndex(int i) {
    if (i < 0 || i >= ColumnCount()) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    // With no rows, index(0, i) is invalid, and NoUpdate leaves the selection untouched.
    if (model()->rowCount() == 0) {
        // No rows: remember the column through the header's current section.
        selectionModel()->setCurrentIndex(model()->index(0, i), QItemSelectionModel::NoUpdate);
        return;
    }
    setCurrentIndex(model()->index(row, i));
}

void TDBGrid::NextColumn() {
    const int n = ColumnCount();
    if (n == 0) return;
    const int cur = SelectedIndex();
    for (int step = 1; step <= n; ++step) {
        // Wraps around: from column 2 of 4 it tries 3, 0, 1, then 2 itself; if no column is
        // visible, nothing changes.
        const int j = (cur + step) % n;
        if (columns_[static_cast<size_t>(j)].Visible) {
            SetSelectedIndex(j);
            return;
        }
    }
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Changes the grid makes itself, and invalid indices, are not written back.
    if (syncing_ || !current.isValid()) return;
    db::TDataSet* ds = DataSet();
    // Row 4 becomes record 5; the record is set only when it differs.
    if (ds && ds->Active() && current.row() != ds->RecNo() - 1) {
        syncing_ = true;
        // Guard hands an exception from SetRecNo to the application's handler, so syncing_ is
        // still cleared.
        Application().Guard(this, [&] { ds->SetRecNo(current.row() + 1); });
        syncing_ = false;
    }
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    // The view's own double-click handling runs first, then OnDblClick.
    if (OnDblClick) Application().Guard(this, [this] { OnDblClick(this); });
}

} // namespace ui
