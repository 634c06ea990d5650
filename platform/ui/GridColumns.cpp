// Column sizing of the data grid: widths fitted to titles and values, within the grid's width.
#include "platform/ui/Grid.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace ui {

namespace {
// Below this a column shows nothing readable, however the widths are spread.
constexpr int kLeastWidth = 16;
// Rows measured on a long query (the rows in view come first).
constexpr int kMeasuredRows = 1000;

int at(const std::vector<int>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : 0;
}
void put(std::vector<int>& v, int i, int value) {
    if (i < 0) return;
    if (static_cast<int>(v.size()) <= i) v.resize(static_cast<size_t>(i) + 1, 0);
    v[static_cast<size_t>(i)] = value;
}
} // namespace

void TDBGrid::SetColumnSizing(TColumnSizing s) {
    sizing_ = s;
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    userSized_ = false;
    FitColumns();
}

void TDBGrid::SetColumnMinWidth(int i, int width) { put(minWidths_, i, width); }

void TDBGrid::SetColumnFixedWidth(int i, int width) { put(fixedWidths_, i, width); }

int TDBGrid::fittedWidth(int i) const {
    if (const int fixed = at(fixedWidths_, i)) return fixed;
    // The title as the header draws it (sort arrow room included) and the values as the cells do.
    const int title = horizontalHeader()->sectionSizeHint(i);
    const int values = model()->rowCount() > 0 ? sizeHintForColumn(i) : 0;
    return std::max({title, values, at(minWidths_, i), kLeastWidth});
}

void TDBGrid::FitColumns() {
    if (sizing_ == TColumnSizing::Fixed || fitting_ || userSized_) return;
    std::vector<int> shown;
    for (int i = 0; i < ColumnCount(); ++i)
        if (!isColumnHidden(i)) shown.push_back(i);
    if (shown.empty()) return;

    fitting_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{fitting_};

    // The room of the cells: the viewport less a vertical scroll bar that the rows will need.
    int room = viewport()->width();
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !verticalScrollBar()->isVisible() &&
        verticalHeader()->length() > viewport()->height())
        room -= verticalScrollBar()->sizeHint().width();
    room = std::max(room, kLeastWidth);
    fittedFor_ = viewport()->width();

    std::vector<int> width;
    int total = 0, flexible = 0;
    for (int i : shown) {
        int w = std::min(fittedWidth(i), room);
        width.push_back(w);
        total += w;
        if (!at(fixedWidths_, i)) flexible += w;
    }

    if (sizing_ == TColumnSizing::FillWidth && flexible > 0 && total != room) {
        // Spread the room left by the fixed columns over the others in their proportion.
        const int fixedTotal = total - flexible;
        const int share = std::max(room - fixedTotal, 0);
        int given = 0;
        int last = -1;
        for (size_t k = 0; k < shown.size(); ++k) {
            if (at(fixedWidths_, shown[k])) continue;
            const long long scaled = static_cast<long long>(width[k]) * share / flexible;
            width[k] = std::max(static_cast<int>(scaled), std::min(at(minWidths_, shown[k]), share));
            width[k] = std::max(width[k], kLeastWidth);
            given += width[k];
            last = static_cast<int>(k);
        }
        // Rounding goes to the last flexible column.
        if (last >= 0) width[static_cast<size_t>(last)] = std::max(width[static_cast<size_t>(last)] + share - given, kLeastWidth);
    } else if (sizing_ == TColumnSizing::FitContents && total < room) {
        width.back() += room - total;
    }
    for (size_t k = 0; k < shown.size(); ++k)
        setColumnWidth(shown[k], width[k]);
}

void TDBGrid::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    if (sizing_ != TColumnSizing::Fixed && viewport()->width() != fittedFor_) FitColumns();
}

} // namespace ui
