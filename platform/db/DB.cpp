/*
 * Implements the parameter list, fields and dataset declared in the header. A TParams owns its
 * TParam objects and looks them up by name without regard to case. SetValue infers a field type
 * only while none is set. A TDataSet's Open asks the subclass's DoOpen for column definitions and
 * all rows, builds one TField per column, and keeps a current-row index that First, Last, MoveBy,
 * SetRecNo and Locate move. Each TField reads its cell from the owner's current row, and edits go
 * through Edit, then SetValue, then Post or Cancel. Changes reach registered observers through
 * Notify, and DisableControls can defer them into one later deDataSetChange.
 */
#include "platform/db/DB.h"

#include "platform/db/SqlLexer.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace db {

// Each enumerator maps to its own spelling; the trailing return covers a value outside the
// enumeration, which no case catches.
const char* FieldTypeName(TFieldType t) {
    switch (t) {
    case TFieldType::ftUnknown: return "ftUnknown";
    case TFieldType::ftString: return "ftString";
    case TFieldType::ftSmallint: return "ftSmallint";
    case TFieldType::ftInteger: return "ftInteger";
    case TFieldType::ftWord: return "ftWord";
    case TFieldType::ftBoolean: return "ftBoolean";
    case TFieldType::ftFloat: return "ftFloat";
    case TFieldType::ftCurrency: return "ftCurrency";
    case TFieldType::ftBCD: return "ftBCD";
    case TFieldType::ftDate: return "ftDate";
    case TFieldType::ftTime: return "ftTime";
    case TFieldType::ftDateTime: return "ftDateTime";
    case TFieldType::ftBlob: return "ftBlob";
    case TFieldType::ftMemo: return "ftMemo";
    case TFieldType::ftGraphic: return "ftGraphic";
    case TFieldType::ftLargeint: return "ftLargeint";
    }
    return "ftUnknown";
}

// ---------------------------------------------------------------------------------------------
// TParam / TParams

void TParam::Clear() {
    // The data type is left as it is, so a cleared parameter that already has a type still passes
    // TQuery::boundParams, which only rejects parameters that are both unbound and ftUnknown.
    value_ = rtl::Variant();
    bound_ = false;
}

void TParam::SetValue(const rtl::Variant& v) {
    value_ = v;
    bound_ = true;
    // The type is inferred only while it is still unknown: once it is set by CreateParam,
    // SetDataType, a typed setter or an earlier SetValue, a later variant of another kind keeps
    // the old type. Example: SetValue(Integer 5) gives ftInteger, and a following SetValue(Double
    // 2.5) stays ftInteger.
    if (dataType_ != TFieldType::ftUnknown) return;
    switch (v.VarType()) {
    case rtl::TVarType::Integer: dataType_ = TFieldType::ftInteger; break;
    case rtl::TVarType::Int64: dataType_ = TFieldType::ftLargeint; break;
    case rtl::TVarType::Double: dataType_ = TFieldType::ftFloat; break;
    case rtl::TVarType::Currency: dataType_ = TFieldType::ftCurrency; break;
    case rtl::TVarType::String: dataType_ = TFieldType::ftString; break;
    case rtl::TVarType::DateTime: dataType_ = TFieldType::ftDateTime; break;
    case rtl::TVarType::Boolean: dataType_ = TFieldType::ftBoolean; break;
    case rtl::TVarType::Bytes: dataType_ = TFieldType::ftBlob; break;
    // A Null variant leaves the type ftUnknown, although the parameter is still marked bound
    // above.
    case rtl::TVarType::Null: break;
    }
}

// Unlike SetValue, every typed setter overwrites the data type, so the setter called last decides
// how the value is typed.
void TParam::SetAsString(const std::string& v) { dataType_ = TFieldType::ftString; value_ = rtl::Variant(v); bound_ = true; }
void TParam::SetAsMemo(const std::string& v) { dataType_ = TFieldType::ftMemo; value_ = rtl::Variant(v); bound_ = true; }
void TParam::SetAsFloat(double v) { dataType_ = TFieldType::ftFloat; value_ = rtl::Variant(v); bound_ = true; }
void TParam::SetAsInteger(int32_t v) { dataType_ = TFieldType::ftInteger; value_ = rtl::Variant(static_cast<int>(v)); bound_ = true; }
void TParam::SetAsLargeInt(int64_t v) { dataType_ = TFieldType::ftLargeint; value_ = rtl::Variant(v); bound_ = true; }
void TParam::SetAsCurrency(rtl::Currency v) { dataType_ = TFieldType::ftCurrency; value_ = rtl::Variant(v); bound_ = true; }
void TParam::SetAsBoolean(bool v) { dataType_ = TFieldType::ftBoolean; value_ = rtl::Variant(v); bound_ = true; }
// floor drops the fractional part of the date-time, so 45000.75 is stored as 45000.0.
void TParam::SetAsDate(rtl::TDateTime v) { dataType_ = TFieldType::ftDate; value_ = rtl::Variant::FromDateTime(std::floor(v)); bound_ = true; }
void TParam::SetAsDateTime(rtl::TDateTime v) { dataType_ = TFieldType::ftDateTime; value_ = rtl::Variant::FromDateTime(v); bound_ = true; }
// Only the fractional part is kept: 45000.75 becomes 0.75. Because floor rounds down, -1.25 gives
// 0.75.
void TParam::SetAsTime(rtl::TDateTime v) { dataType_ = TFieldType::ftTime; value_ = rtl::Variant::FromDateTime(v - std::floor(v)); bound_ = true; }
void TParam::SetAsBlob(const rtl::TBytes& v) { dataType_ = TFieldType::ftBlob; value_ = rtl::Variant(v); bound_ = true; }

TParam& TParams::operator[](int i) {
    // Both operator[] overloads and Items go through this check, so a bad index raises
    // EDatabaseError instead of reaching the vector.
    if (i < 0 || i >= Count()) throw EDatabaseError(rtl::Format("List index out of bounds (%d)", {i}));
    return *items_[static_cast<size_t>(i)];
}
// The const overloads reuse the non-const versions through const_cast; those versions only read
// the list.
const TParam& TParams::operator[](int i) const { return const_cast<TParams&>(*this)[i]; }

TParam* TParams::FindParam(const std::string& name) {
    // Linear scan in list order. The first case-insensitive match wins, so when CreateParam has
    // added a duplicate name, the later one is never found by name.
    for (auto& p : items_)
        if (sql::IEquals(p->Name(), name)) return p.get();
    return nullptr;
}
const TParam* TParams::FindParam(const std::string& name) const { return const_cast<TParams&>(*this).FindParam(name); }

TParam& TParams::ParamByName(const std::string& name) {
    if (TParam* p = FindParam(name)) return *p;
    throw EDatabaseError("Parameter '" + name + "' not found");
}
const TParam& TParams::ParamByName(const std::string& name) const { return const_cast<TParams&>(*this).ParamByName(name); }

TParam& TParams::CreateParam(TFieldType type, const std::string& name, TParamType paramType) {
    // Appends without checking for an existing name. Items are held through unique_ptr, so the
    // returned reference stays valid while the list grows.
    items_.push_back(std::make_unique<TParam>(name));
    items_.back()->SetDataType(type);
    items_.back()->SetParamType(paramType);
    return *items_.back();
}

void TParams::AssignValues(const TParams& other) {
    // A same-named parameter in other replaces this one wholesale through a copy, so its type,
    // parameter type, value and bound flag all come from other. Parameters absent from other stay
    // untouched, and other's extra parameters are ignored.
    for (auto& p : items_)
        if (const TParam* o = other.FindParam(p->Name())) {
            *p = TParam(*o);
        }
}

void TParams::Assign(const TParams& other) {
    // Without this check, clearing items_ would destroy the source list before it is copied.
    if (&other == this) return;
    items_.clear();
    // Each TParam is copied into a new object, so the two lists never share a parameter.
    for (const auto& p : other.items_) items_.push_back(std::make_unique<TParam>(*p));
}

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet& owner, int index, std::string name, TFieldType type, int size)
    : owner_(owner), index_(index), name_(std::move(name)), type_(type), size_(size) {}

bool TField::IsBlob() const {
    return type_ == TFieldType::ftBlob || type_ == TFieldType::ftMemo || type_ == TFieldType::ftGraphic;
}

const rtl::Variant& TField::Value() const {
    // A function-local static Null lets the method return a reference when there is no row, that
    // is when the dataset is closed or empty.
    static const rtl::Variant null;
    const auto* row = owner_.CurrentRow();
    if (!row) return null;
    // index_ is the column's position fixed at Open, which matches the order of cells in every
    // row.
    return (*row)[static_cast<size_t>(index_)];
}

std::string TField::AsString() const {
    const auto& v = Value();
    if (v.IsNull()) return "";
    // Byte values become text byte for byte, with no conversion.
    if (v.VarType() == rtl::TVarType::Bytes) {
        auto b = v.AsBytes();
        return std::string(b.begin(), b.end());
    }
    return v.AsString();
}
double TField::AsFloat() const { return Value().IsNull() ? 0.0 : Value().AsFloat(); }
int32_t TField::AsInteger() const {
    const auto& v = Value();
    if (v.IsNull()) return 0;
    if (v.VarType() == rtl::TVarType::Double) {
        double d = v.AsFloat();
        // The negated range test also rejects NaN, since NaN fails both comparisons. Inside the
        // range, llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            throw rtl::EConvertError(rtl::FloatToStr(d) + " is not a valid integer value");
        return static_cast<int32_t>(std::llround(d));
    }
    return v.AsInteger();
}
int64_t TField::AsLargeInt() const {
    const auto& v = Value();
    if (v.IsNull()) return 0;
    // Doubles round to the nearest integer, with halves away from zero.
    if (v.VarType() == rtl::TVarType::Double) return std::llround(v.AsFloat());
    return v.AsInt64();
}
rtl::Currency TField::AsCurrency() const { return Value().IsNull() ? rtl::Currency() : Value().AsCurrency(); }
bool TField::AsBoolean() const { return Value().IsNull() ? false : Value().AsBoolean(); }
rtl::TDateTime TField::AsDateTime() const { return Value().IsNull() ? 0.0 : Value().AsDateTime(); }
rtl::TBytes TField::AsBytes() const {
    const auto& v = Value();
    if (v.IsNull()) return {};
    if (v.VarType() == rtl::TVarType::Bytes) return v.AsBytes();
    // Any other non-null value is converted to text, and the bytes of that string are returned.
    std::string s = v.AsString();
    return rtl::TBytes(s.begin(), s.end());
}

void TField::SetValue(const rtl::Variant& v) {
    // Error throws, so outside edit mode nothing below runs.
    if (owner_.state_ != TDataSetState::dsEdit) owner_.Error("Dataset not in edit or insert mode");
    // The write goes straight into the cached row; Edit saved a copy in editBackup_ beforehand,
    // which is what lets Cancel undo it.
    owner_.rows_[static_cast<size_t>(owner_.cur_)][static_cast<size_t>(index_)] = v;
    owner_.Notify(TDataEvent::deRecordChange);
}

// ---------------------------------------------------------------------------------------------
// TDataSet

TDataSet::~TDataSet() {
    // observers_ is moved out first, so a gone callback that adds or removes observers on this
    // dataset works on an empty list rather than the one being iterated.
    auto links = std::move(observers_);
    // A moved-from vector is only guaranteed to be valid, so clear makes it empty for certain.
    observers_.clear();
    for (auto& o : links)
        if (o.gone) o.gone();
}

void TDataSet::Error(const std::string& message) const {
    throw EDatabaseError(name_.empty() ? message : name_ + ": " + message);
}

void TDataSet::Open() {
    // BeforeOpen and DoOpen run before any state changes, so if either throws the dataset stays
    // inactive.
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(*this);
    std::vector<ColumnDef> cols;
    std::vector<std::vector<rtl::Variant>> rows;
    DoOpen(cols, rows);
    fields_.clear();
    // Bumping fieldsVersion_ tells holders of TField pointers that the old fields are gone.
    ++fieldsVersion_;
    for (size_t i = 0; i < cols.size(); ++i)
        fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), cols[i].name, cols[i].type, cols[i].size));
    rows_ = std::move(rows);
    // The dataset starts on the first row; on an empty result both Bof and Eof are true.
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    // The state becomes dsBrowse before Notify, so observers already see Active() and can read the
    // new fields.
    state_ = TDataSetState::dsBrowse;
    Notify(TDataEvent::deDataSetChange);
    if (AfterOpen) AfterOpen(*this);
}

void TDataSet::Close() {
    // DoClose runs while the dataset is still active. Rows, fields and any edit backup are then
    // dropped without Post, so an edit in progress is discarded.
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    DoClose();
    state_ = TDataSetState::dsInactive;
    rows_.clear();
    fields_.clear();
    ++fieldsVersion_;
    editBackup_.clear();
    cur_ = 0;
    bof_ = eof_ = true;
    Notify(TDataEvent::deDataSetChange);
    if (AfterClose) AfterClose(*this);
}

const std::vector<rtl::Variant>* TDataSet::CurrentRow() const {
    // cur_ is 0 even on an empty dataset, so this emptiness check is what keeps the index in
    // range.
    if (!Active() || rows_.empty()) return nullptr;
    return &rows_[static_cast<size_t>(cur_)];
}

void TDataSet::scrolled() {
    Notify(TDataEvent::deScroll);
    if (AfterScroll) AfterScroll(*this);
}

void TDataSet::First() {
    if (!Active()) Error("Cannot perform this operation on a closed dataset");
    // An open edit is posted before moving, so the changed cells stay in the row where they were
    // made.
    if (state_ == TDataSetState::dsEdit) Post();
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    scrolled();
}

void TDataSet::Last() {
    if (!Active()) Error("Cannot perform this operation on a closed dataset");
    if (state_ == TDataSetState::dsEdit) Post();
    // Example: with 5 rows, cur_ becomes 4, Eof is true and Bof is false. With no rows, cur_ is 0
    // and both flags are true.
    cur_ = rows_.empty() ? 0 : RecordCount() - 1;
    eof_ = true;
    bof_ = rows_.empty();
    scrolled();
}

// Returns the number of rows actually moved, which is smaller than distance when the move is
// clamped at an end. Example: with 10 rows and cur_ at 7, MoveBy(5) targets 12, clamps to 9, sets
// Eof and returns 2.
int TDataSet::MoveBy(int distance) {
    if (!Active()) Error("Cannot perform this operation on a closed dataset");
    if (state_ == TDataSetState::dsEdit) Post();
    if (rows_.empty()) {
        bof_ = eof_ = true;
        return 0;
    }
    int start = cur_;
    // Both flags are reset, and only a move that reaches or passes an end sets one again. So Next
    // on the last row sets Eof without moving, which ends a loop that runs while not Eof.
    bof_ = eof_ = false;
    long target = static_cast<long>(cur_) + distance;
    if (target >= RecordCount()) {
        cur_ = RecordCount() - 1;
        eof_ = true;
    } else if (target < 0) {
        cur_ = 0;
        bof_ = true;
    } else {
        cur_ = static_cast<int>(target);
    }
    // Observers and AfterScroll hear only of moves that changed the row.
    if (cur_ != start) scrolled();
    return cur_ - start;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

void TDataSet::SetRecNo(int recNo) {
    if (!Active()) Error("Cannot perform this operation on a closed dataset");
    if (rows_.empty()) return;
    // Out-of-range numbers are clamped: 0 goes to row 1, and RecordCount + 3 goes to the last row.
    if (recNo < 1) recNo = 1;
    if (recNo > RecordCount()) recNo = RecordCount();
    // MoveBy takes the distance from the 0-based cur_ to recNo - 1.
    MoveBy(recNo - 1 - cur_);
    bof_ = cur_ == 0 && bof_;
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<rtl::Variant>& keyValues, unsigned options) {
    if (!Active()) Error("Cannot perform this operation on a closed dataset");
    std::vector<int> idx;
    size_t p = 0;
    // Splits keyFields at each ';', trimming every piece and skipping empty ones, so "A; ;B;"
    // yields the fields A and B. The loop condition lets the piece after the last separator be
    // read, and FieldByName throws for an unknown name.
    while (p <= keyFields.size()) {
        size_t e = keyFields.find(';', p);
        if (e == std::string::npos) e = keyFields.size();
        std::string name = rtl::Trim(keyFields.substr(p, e - p));
        if (!name.empty()) idx.push_back(FieldByName(name).Index());
        p = e + 1;
    }
    // The count is checked after splitting, so only non-empty names count against the values.
    if (idx.size() != keyValues.size()) Error("Locate: number of key fields and values differ");
    auto textOf = [&](const rtl::Variant& v) {
        std::string s = v.AsString();
        return (options & loCaseInsensitive) ? rtl::AnsiUpperCase(s) : s;
    };
    auto matches = [&](const rtl::Variant& cell, const rtl::Variant& key) {
        // Null matches only Null, so a Null key never matches a non-null cell.
        if (key.IsNull() || cell.IsNull()) return key.IsNull() && cell.IsNull();
        auto kt = key.VarType();
        auto ct = cell.VarType();
        bool keyNum = kt == rtl::TVarType::Integer || kt == rtl::TVarType::Int64 || kt == rtl::TVarType::Double ||
                      kt == rtl::TVarType::Currency;
        bool cellNum = ct == rtl::TVarType::Integer || ct == rtl::TVarType::Int64 || ct == rtl::TVarType::Double ||
                       ct == rtl::TVarType::Currency;
        // Numbers of any numeric kind compare as doubles: an Integer key of 5 matches a Double
        // cell of 5.0.
        if (keyNum && cellNum) return key.AsFloat() == cell.AsFloat();
        // A DateTime on either side makes both compare as date-times; a conversion that throws
        // counts as no match.
        if (kt == rtl::TVarType::DateTime || ct == rtl::TVarType::DateTime) {
            try {
                return key.AsDateTime() == cell.AsDateTime();
            } catch (const rtl::Exception&) {
                return false;
            }
        }
        // A numeric key against a text cell parses the text: the cell "5.0" matches the key 5, and
        // text that does not parse never matches.
        if (keyNum && ct == rtl::TVarType::String) {
            double d;
            return rtl::TryStrToFloat(cell.AsString(), d) && d == key.AsFloat();
        }
        // All other pairs compare as text, upper-cased on both sides when loCaseInsensitive is
        // set. With loPartialKey the cell only has to start with the key: the key "SM" finds
        // "Smith" when the search is also case-insensitive.
        std::string c = textOf(cell), k = textOf(key);
        if (options & loPartialKey) return c.compare(0, k.size(), k) == 0;
        return c == k;
    };
    // The scan always starts at the first row, whatever the current position. The first matching
    // row wins, and when nothing matches the position is left unchanged.
    for (size_t r = 0; r < rows_.size(); ++r) {
        bool ok = true;
        for (size_t k = 0; k < idx.size() && ok; ++k) ok = matches(rows_[r][static_cast<size_t>(idx[k])], keyValues[k]);
        if (ok) {
            // Moving through MoveBy posts a pending edit and fires the scroll notification when
            // the row changes.
            MoveBy(static_cast<int>(r) - cur_);
            return true;
        }
    }
    return false;
}

TField& TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) Error("Field index out of range");
    return *fields_[static_cast<size_t>(index)];
}

TField* TDataSet::FindField(const std::string& name) const {
    // The first pass compares with sql::IEquals; the upper-cased pass below runs only when that
    // finds nothing.
    for (auto& f : fields_)
        if (sql::IEquals(f->FieldName(), name)) return f.get();
    // Names beyond ASCII (quoted aliases with accents) compare by their upper form.
    std::string up = rtl::AnsiUpperCase(name);
    for (auto& f : fields_)
        if (rtl::AnsiUpperCase(f->FieldName()) == up) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
    if (TField* f = FindField(name)) return *f;
    Error("Field '" + name + "' not found");
}

std::vector<std::string> TDataSet::FieldNames() const {
    std::vector<std::string> r;
    for (auto& f : fields_) r.push_back(f->FieldName());
    return r;
}

void TDataSet::Edit() {
    if (!Active()) Error("Cannot perform this operation on a closed dataset");
    if (rows_.empty()) Error("Cannot modify an empty dataset");
    if (state_ == TDataSetState::dsEdit) return;
    // A second Edit while editing returns above, so the backup keeps the row as it was at the
    // first Edit.
    editBackup_ = rows_[static_cast<size_t>(cur_)];
    state_ = TDataSetState::dsEdit;
    Notify(TDataEvent::deStateChange);
}

void TDataSet::Post() {
    if (state_ != TDataSetState::dsEdit) return;
    // The edited cells already sit in rows_, so leaving edit mode and dropping the backup is all
    // that keeps them.
    state_ = TDataSetState::dsBrowse;
    editBackup_.clear();
    Notify(TDataEvent::deStateChange);
}

void TDataSet::Cancel() {
    if (state_ != TDataSetState::dsEdit) return;
    // The row saved by Edit is restored. cur_ cannot have moved since then, because First, Last
    // and MoveBy all post before moving.
    rows_[static_cast<size_t>(cur_)] = editBackup_;
    state_ = TDataSetState::dsBrowse;
    editBackup_.clear();
    Notify(TDataEvent::deStateChange);
}

void TDataSet::EnableControls() {
    // Calls made while the count is already 0 are ignored. Only the call that brings the count
    // back to 0 fires, and then one deDataSetChange stands in for every event that arrived while
    // disabled, of any kind.
    if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
        pendingChange_ = false;
        Notify(TDataEvent::deDataSetChange);
    }
}

int TDataSet::AddObserver(Observer o, std::function<void()> gone) {
    // Ids start at 1 and only grow, so a removed id is not handed out again.
    int id = nextObserver_++;
    observers_.push_back(ObserverEntry{id, std::move(o), std::move(gone)});
    return id;
}

void TDataSet::RemoveObserver(int id) {
    // An unknown id removes nothing. The gone callback is not called on removal.
    std::erase_if(observers_, [id](const ObserverEntry& e) { return e.id == id; });
}

void TDataSet::Notify(TDataEvent e) {
    // While controls are disabled, every event kind collapses into the pending flag.
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return;
    }
    // An observer may add or remove observers (itself included): run the ones registered now that
    // are still registered when their turn comes.
    std::vector<int> ids;
    ids.reserve(observers_.size());
    for (const auto& o : observers_) ids.push_back(o.id);
    for (int id : ids) {
        auto it = std::find_if(observers_.begin(), observers_.end(), [id](const ObserverEntry& x) { return x.id == id; });
        if (it == observers_.end()) continue;
        // The observer is copied before the call, so it stays alive even if it removes itself and
        // its entry is erased while it runs.
        Observer o = it->observer;
        o(*this, e);
    }
}

} // namespace db
