/*
 * Forwards the report pipeline's row reading to a row source it does not own. A missing source
 * behaves as an empty one, and field reads past the last row give empty values. The in-memory
 * source keeps rows of values and finds columns by name, ignoring case.
 */
#include "platform/report/Pipeline.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace rpt {

std::string TRowSource::FieldText(const std::string& field) const {
    rtl::Variant v = FieldValue(field);
    if (v.VarType() == rtl::TVarType::DateTime) {
        rtl::TDateTime d = v.AsDateTime();
        // A date with a zero time of day shows as a date alone; any other shows with its time.
        return rtl::TimeOf(d) == 0 ? rtl::DateToStr(d) : rtl::DateTimeToStr(d);
    }
    return v.AsString();
}

void TppDBPipeline::First() {
    if (source_) source_->First();
}

void TppDBPipeline::Next() {
    if (source_) source_->Next();
}

bool TppDBPipeline::Eof() const {
    return !source_ || source_->Eof();
}

rtl::Variant TppDBPipeline::FieldValue(const std::string& field) const {
    if (!source_ || source_->Eof()) return rtl::Variant();
    return source_->FieldValue(field);
}

std::string TppDBPipeline::FieldText(const std::string& field) const {
    if (!source_ || source_->Eof()) return {};
    return source_->FieldText(field);
}

void TMemoryRowSource::AddRow(std::vector<rtl::Variant> values) {
    // Pads short rows with empty values and cuts long ones, so every row holds exactly one value
    // per column.
    values.resize(columns_.size());
    rows_.push_back(std::move(values));
}

int TMemoryRowSource::Index(const std::string& field) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (rtl::SameText(columns_[i], field)) return static_cast<int>(i);
    throw rtl::EDatabaseError(rtl::Format("Field '%s' not found", {field}));
}

rtl::Variant TMemoryRowSource::FieldValue(const std::string& field) const {
    // The column is looked up before the row check, so an unknown name throws even past the last
    // row.
    int i = Index(field);
    if (pos_ >= rows_.size()) return rtl::Variant();
    return rows_[pos_][static_cast<size_t>(i)];
}

} // namespace rpt
