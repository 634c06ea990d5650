/*
 * Implements the lookup combo. Each combo item is one row of the list data set, in row order, so
 * combo index i is record number i + 1. That mapping is what choose and SetKeyValue move through.
 * SetListSource registers a listener that rebuilds the list through ListChanged. The destructor
 * and every reassignment remove the previous listener, and a dying data source clears source_
 * itself. keyValue_ holds the chosen key, and ListChanged drops it when the rebuilt list no longer
 * holds that key.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/ui/Application.h"

namespace ui {

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent, const std::string& name) : QComboBox(parent) {
    ui::SetName(this, name);
    setEditable(false);
    QObject::connect(this, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        Application().Guard(this, [&] {
            choose(row);
            if (OnChange) OnChange(this);
        });
    });
}

TDBLookupComboBox::~TDBLookupComboBox() {
    if (source_ && listenerId_) source_->RemoveListener(listenerId_);
}

void TDBLookupComboBox::SetListSource(TDataSource* ds) {
    // Only one listener may stay registered, so the old source's listener goes before the new one
    // is added.
    if (source_ && listenerId_) source_->RemoveListener(listenerId_);
    listenerId_ = 0;
    source_ = ds;
    if (ds) listenerId_ = ds->AddListener(
        [this](db::TDataEvent e) {
            // Scrolling only moves the current row; every other data event rebuilds the list.
            if (e != db::TDataEvent::deScroll) ListChanged();
        },
        [this] {
            // The data source is being destroyed: the list empties, no key is chosen.
            source_ = nullptr;
            listenerId_ = 0;
            ListChanged();
        });
    ListChanged();
}

void TDBLookupComboBox::SetFields(const std::string& keyField, const std::string& listField) {
    KeyField = keyField;
    ListField = listField;
    ListChanged();
}

void TDBLookupComboBox::ListChanged() {
    filling_ = true;
    clear();
    db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    // The list stays empty unless the data set is active and has both fields.
    db::TField* list = ds && ds->Active() ? ds->FindField(ListField) : nullptr;
    db::TField* key = ds && ds->Active() ? ds->FindField(KeyField) : nullptr;
    if (list && key) {
        const auto& rows = ds->Rows();
        // One item per row, in row order, keeps combo index and row index equal.
        for (const auto& row : rows) addItem(Q(row[static_cast<size_t>(list->Index())].AsString()));
    }
    // Keep the chosen key when the list still has it.
    int found = -1;
    if (key && !keyValue_.IsNull()) {
        const auto& rows = ds->Rows();
        for (size_t i = 0; i < rows.size() && found < 0; ++i)
            if (rows[i][static_cast<size_t>(key->Index())].AsString() == keyValue_.AsString()) found = static_cast<int>(i);
    }
    setCurrentIndex(found);
    // A key the new list lacks is dropped, so KeyValue never names a row that is not shown.
    if (found < 0) keyValue_ = rtl::Variant();
    filling_ = false;
}

void TDBLookupComboBox::SetKeyValue(const rtl::Variant& v) {
    db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    if (!ds || !ds->Active() || v.IsNull() || !ds->Locate(KeyField, v)) {
        keyValue_ = rtl::Variant();
        setCurrentIndex(-1);
        return;
    }
    // The key is read back from the located row, so it takes the field's own type rather than the
    // type of v.
    keyValue_ = ds->FieldByName(KeyField).Value();
    // RecNo counts from 1: record 3 is combo index 2.
    setCurrentIndex(ds->RecNo() - 1);
}

void TDBLookupComboBox::choose(int row) {
    db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
    // Ignored while the list is being rebuilt, and for a row outside the data set.
    if (filling_ || !ds || !ds->Active() || row < 0 || row >= ds->RecordCount()) return;
    ds->SetRecNo(row + 1);
    keyValue_ = ds->FieldByName(KeyField).Value();
}

} // namespace ui
