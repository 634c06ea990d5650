#pragma once
// Data-aware lookup combo: shows the list field of a list data source's rows and stands for the key
// field of the chosen row. Choosing a row (by the user or through KeyValue) makes it the data set's
// current row.
#include "platform/rtl/Variant.h"
#include "platform/ui/Grid.h"

#include <QComboBox>

namespace ui {

class TDBLookupComboBox : public QComboBox {
public:
    TDBLookupComboBox(QWidget* parent, const std::string& name);
    ~TDBLookupComboBox() override;

    TDataSource* ListSource() const { return source_; }
    void SetListSource(TDataSource* ds);
    std::string KeyField;
    std::string ListField;
    void SetFields(const std::string& keyField, const std::string& listField);

    // The key of the chosen row; Null when none is chosen.
    rtl::Variant KeyValue() const { return keyValue_; }
    // Locates the row with this key in the list data set (its current row then); none found: no
    // row is chosen and the key is Null.
    void SetKeyValue(const rtl::Variant& v);
    // The list field's text of the chosen row ("" when none).
    std::string Text() const { return S(currentText()); }

    TNotifyEvent OnChange;

    // Re-reads the list (called on the data set's changes).
    void ListChanged();

private:
    void choose(int row);

    TDataSource* source_ = nullptr;
    int listenerId_ = 0;
    rtl::Variant keyValue_;
    bool filling_ = false;
};

} // namespace ui
