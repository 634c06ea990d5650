#pragma once
// The pipeline over an open dataset (query) of the database engine: the report reads the dataset's
// rows from the first one, and leaves the dataset positioned after its last row.
#include "platform/report/Pipeline.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace db {
class TDataSet;
class TField;
} // namespace db

namespace rpt {

class TDataSetRowSource : public TRowSource {
public:
    explicit TDataSetRowSource(db::TDataSet& dataSet) : ds_(dataSet) {}
    void First() override;
    void Next() override;
    bool Eof() const override;
    rtl::Variant FieldValue(const std::string& field) const override;
    // The field's text: its own display format for numbers, else the engine's text of the value.
    std::string FieldText(const std::string& field) const override;

private:
    // The field of a name, found once while the data set's fields stay the same (a report asks for
    // the same few names on every row).
    db::TField& Field(const std::string& name) const;

    db::TDataSet& ds_;
    mutable uint64_t fieldsVersion_ = 0;
    mutable std::vector<std::pair<std::string, db::TField*>> found_;
};

// A pipeline bound to a dataset (set or replaced at any time; nullptr unbinds).
class TppBDEPipeline : public TppDBPipeline {
public:
    explicit TppBDEPipeline(db::TDataSet* dataSet = nullptr) { SetDataSet(dataSet); }
    void SetDataSet(db::TDataSet* dataSet);
    db::TDataSet* DataSet() const { return dataSet_; }

private:
    db::TDataSet* dataSet_ = nullptr;
    std::unique_ptr<TDataSetRowSource> rows_;
};

} // namespace rpt
