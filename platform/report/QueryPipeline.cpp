/*
 * Reads a report's rows from a database dataset: First, Next and Eof walk it, and field lookups by
 * name are cached per row source until the dataset's fields change. TppBDEPipeline owns the row
 * source it hands to its base.
 */
#include "platform/report/QueryPipeline.h"

#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"

namespace rpt {

void TDataSetRowSource::First() {
    if (ds_.Active()) ds_.First();
}

void TDataSetRowSource::Next() {
    ds_.Next();
}

bool TDataSetRowSource::Eof() const {
    // An inactive dataset reads as already at its end, matching First doing nothing then.
    return !ds_.Active() || ds_.Eof();
}

db::TField& TDataSetRowSource::Field(const std::string& name) const {
    // A change of the fields version drops every cached pointer, since they refer to the old
    // fields.
    if (fieldsVersion_ != ds_.FieldsVersion()) {
        found_.clear();
        fieldsVersion_ = ds_.FieldsVersion();
    }
    for (auto& [n, f] : found_)
        if (n == name) return *f;
    db::TField& f = ds_.FieldByName(name);
    found_.emplace_back(name, &f);
    return f;
}

rtl::Variant TDataSetRowSource::FieldValue(const std::string& field) const {
    return Field(field).Value();
}

std::string TDataSetRowSource::FieldText(const std::string& field) const {
    db::TField& f = Field(field);
    // A null field gives empty text, before any format is tried.
    if (f.IsNull()) return {};
    rtl::TVarType t = f.Value().VarType();
    bool number = t == rtl::TVarType::Integer || t == rtl::TVarType::Int64 || t == rtl::TVarType::Double ||
                  t == rtl::TVarType::Currency;
    if (number && !f.DisplayFormat().empty()) return rtl::FormatFloat(f.DisplayFormat(), f.AsFloat());
    return f.AsString();
}

void TppBDEPipeline::SetDataSet(db::TDataSet* dataSet) {
    dataSet_ = dataSet;
    // Unbinding hands the base a null source.
    rows_ = dataSet ? std::make_unique<TDataSetRowSource>(*dataSet) : nullptr;
    SetSource(rows_.get());
}

} // namespace rpt
