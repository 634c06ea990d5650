#pragma once
// Data-access core: field types, parameters, fields and the dataset that holds fetched rows.
//
// Field types follow the engine's Oracle mapping with "ENABLE BCD" and "ENABLE INTEGERS" FALSE:
// every number arrives as ftFloat, every DATE as ftDateTime, texts as ftString, LONG/CLOB as ftMemo,
// BLOB/RAW as ftBlob. A dataset fetches its whole result at Open, so RecordCount is exact.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {

using rtl::EDatabaseError;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftLargeint,
};
const char* FieldTypeName(TFieldType t); // "ftFloat", ...

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// ---------------------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------------------

// One named parameter of a statement. All occurrences of one name in the statement share it.
// Setting a value through AsXxx also sets DataType, as the engine does (AsFloat -> ftFloat, ...).
class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType t) { dataType_ = t; }
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType t) { paramType_ = t; }
    bool Bound() const { return bound_; }

    void Clear(); // Null, keeps DataType
    bool IsNull() const { return value_.IsNull(); }

    const rtl::Variant& Value() const { return value_; }
    void SetValue(const rtl::Variant& v); // DataType from the variant when it is ftUnknown

    std::string AsString() const { return value_.AsString(); }
    double AsFloat() const { return value_.AsFloat(); }
    int32_t AsInteger() const { return value_.AsInteger(); }
    rtl::TDateTime AsDateTime() const { return value_.AsDateTime(); }
    rtl::Currency AsCurrency() const { return value_.AsCurrency(); }
    bool AsBoolean() const { return value_.AsBoolean(); }

    void SetAsString(const std::string& v);
    void SetAsMemo(const std::string& v);
    void SetAsFloat(double v);
    void SetAsInteger(int32_t v);
    void SetAsLargeInt(int64_t v);
    void SetAsCurrency(rtl::Currency v);
    void SetAsBoolean(bool v);
    void SetAsDate(rtl::TDateTime v);     // date part only
    void SetAsDateTime(rtl::TDateTime v);
    void SetAsTime(rtl::TDateTime v);
    void SetAsBlob(const rtl::TBytes& v);

private:
    std::string name_;
    TFieldType dataType_ = TFieldType::ftUnknown;
    TParamType paramType_ = TParamType::ptInput;
    rtl::Variant value_;
    bool bound_ = false;
};

// Ordered parameter list; names compare without regard to case.
class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // EDatabaseError "List index out of bounds (%d)" outside 0..Count-1.
    TParam& operator[](int i);
    const TParam& operator[](int i) const;
    TParam& Items(int i) { return (*this)[i]; }
    // EDatabaseError "Parameter '<name>' not found".
    TParam& ParamByName(const std::string& name);
    const TParam& ParamByName(const std::string& name) const;
    TParam* FindParam(const std::string& name);
    const TParam* FindParam(const std::string& name) const;
    TParam& CreateParam(TFieldType type, const std::string& name, TParamType paramType);
    void Clear() { items_.clear(); }
    // Values (and types) of same-named parameters are copied from other; the rest stay.
    void AssignValues(const TParams& other);
    // Replaces this list with copies of other's parameters.
    void Assign(const TParams& other);

    TParams() = default;
    TParams(const TParams& other) { Assign(other); }
    TParams& operator=(const TParams& other) { Assign(other); return *this; }

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

// ---------------------------------------------------------------------------------------------
// Fields and datasets
// ---------------------------------------------------------------------------------------------

class TDataSet;

// A column of an open dataset; its value is the current row's.
class TField {
public:
    TField(TDataSet& owner, int index, std::string name, TFieldType type, int size);

    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }      // 0-based position
    int FieldNo() const { return index_ + 1; } // 1-based
    int Size() const { return size_; }
    bool IsBlob() const;
    TDataSet& DataSet() const { return owner_; }

    std::string DisplayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const std::string& s) { displayLabel_ = s; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    int DisplayWidth() const { return displayWidth_; }
    void SetDisplayWidth(int w) { displayWidth_ = w; }
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& f) { displayFormat_ = f; }

    // Value of the current row; Null on an empty dataset.
    const rtl::Variant& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    // Null reads as "", 0, 0.0, false. A date-time reads as text in the module's short date format
    // (plus the time when it has one); a number as its shortest decimal text.
    std::string AsString() const;
    double AsFloat() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    rtl::Currency AsCurrency() const;
    bool AsBoolean() const;
    rtl::TDateTime AsDateTime() const;
    rtl::TBytes AsBytes() const; // blob contents; a text field gives its UTF-8 bytes

    // Edits the fetched row only (the cached copy of the result); never written to the database.
    // EDatabaseError "Dataset not in edit or insert mode" unless the dataset is in edit mode.
    void SetValue(const rtl::Variant& v);
    void SetAsString(const std::string& v) { SetValue(rtl::Variant(v)); }
    void SetAsFloat(double v) { SetValue(rtl::Variant(v)); }
    void SetAsInteger(int32_t v) { SetValue(rtl::Variant(v)); }

private:
    TDataSet& owner_;
    int index_;
    std::string name_;
    TFieldType type_;
    int size_;
    std::string displayLabel_;
    std::string displayFormat_;
    int displayWidth_ = 0;
    bool visible_ = true;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit };
enum class TDataEvent { deDataSetChange, deScroll, deRecordChange, deStateChange };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

using TDataSetNotifyEvent = std::function<void(class TDataSet&)>;

// A dataset holding the rows its subclass fetched. Navigation keeps one current row.
class TDataSet {
public:
    TDataSet() = default;
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    // Component name ("Query1"), used in error texts.
    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }

    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return rows_.empty(); }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int RecNo() const { return rows_.empty() ? 0 : cur_ + 1; } // 1-based, 0 on an empty dataset
    void SetRecNo(int recNo);

    // Semicolon-separated field names ("A;B") and one value per field. Moves to the first match.
    bool Locate(const std::string& keyFields, const std::vector<rtl::Variant>& keyValues, unsigned options = 0);
    bool Locate(const std::string& keyField, const rtl::Variant& keyValue, unsigned options = 0) {
        return Locate(keyField, std::vector<rtl::Variant>{keyValue}, options);
    }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    // Changes whenever the fields are made anew (every open and close): a field found earlier is
    // still this data set's while it stays the same.
    uint64_t FieldsVersion() const { return fieldsVersion_; }
    // EDatabaseError "<Name>: Field index out of range" / "<Name>: Field '<name>' not found".
    TField& Fields(int index) const;
    TField& FieldByName(const std::string& name) const;
    TField* FindField(const std::string& name) const; // without regard to case
    std::vector<std::string> FieldNames() const;

    // Cached edit of the current row (for selection marks in grids); Post keeps, Cancel restores.
    void Edit();
    void Post();
    void Cancel();

    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Observers (data sources, grids). Returns an id for RemoveObserver. An observer that keeps a
    // pointer to this data set passes `gone`: the data set calls it when it is destroyed.
    using Observer = std::function<void(TDataSet&, TDataEvent)>;
    int AddObserver(Observer o, std::function<void()> gone = {});
    void RemoveObserver(int id);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, AfterScroll;

    // Row storage, for subclasses and data-aware code.
    const std::vector<rtl::Variant>* CurrentRow() const;
    const std::vector<std::vector<rtl::Variant>>& Rows() const { return rows_; }

protected:
    struct ColumnDef {
        std::string name;
        TFieldType type;
        int size;
    };
    // Fetches the result: column definitions and every row. Called by Open.
    virtual void DoOpen(std::vector<ColumnDef>& columns, std::vector<std::vector<rtl::Variant>>& rows) = 0;
    virtual void DoClose() {}
    void Notify(TDataEvent e);
    [[noreturn]] void Error(const std::string& message) const; // "<Name>: message" when named

private:
    friend class TField;
    void scrolled();

    std::string name_;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    uint64_t fieldsVersion_ = 0;
    std::vector<std::vector<rtl::Variant>> rows_;
    std::vector<rtl::Variant> editBackup_;
    int cur_ = 0;
    bool bof_ = true, eof_ = true;
    int disableCount_ = 0;
    bool pendingChange_ = false;
    int nextObserver_ = 1;
    struct ObserverEntry {
        int id;
        Observer observer;
        std::function<void()> gone;
    };
    std::vector<ObserverEntry> observers_;
};

} // namespace db
