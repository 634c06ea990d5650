#pragma once
// Data pipelines: the rows a report runs over, read through a small row-source interface so the
// paginator needs no database. QueryPipeline.h adapts an open query of the database engine.
#include "platform/rtl/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace rpt {

// An open, forward-readable set of rows with a current row.
class TRowSource {
public:
    virtual ~TRowSource() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // The current row's value of a column (ASCII case-insensitive); EDatabaseError
    // "Field '%s' not found" for an unknown column.
    virtual rtl::Variant FieldValue(const std::string& field) const = 0;
    // The text the column shows without a display format; by default the value's text,
    // dates as the short date format (with the time when there is one).
    virtual std::string FieldText(const std::string& field) const;
};

// The report's view of a row source: restarted from the first row at each printing.
class TppDBPipeline {
public:
    TppDBPipeline() = default;
    explicit TppDBPipeline(TRowSource* source) : source_(source) {}
    std::string UserName;

    void SetSource(TRowSource* source) { source_ = source; }
    TRowSource* Source() const { return source_; }

    void First();
    void Next();
    bool Eof() const;
    rtl::Variant FieldValue(const std::string& field) const;
    std::string FieldText(const std::string& field) const;

private:
    TRowSource* source_ = nullptr; // not owned
};

// Rows held in memory: column names and one vector of values per row.
class TMemoryRowSource : public TRowSource {
public:
    TMemoryRowSource() = default;
    explicit TMemoryRowSource(std::vector<std::string> columns) : columns_(std::move(columns)) {}
    void AddRow(std::vector<rtl::Variant> values);
    size_t RowCount() const { return rows_.size(); }

    void First() override { pos_ = 0; }
    void Next() override {
        if (pos_ < rows_.size()) ++pos_;
    }
    bool Eof() const override { return pos_ >= rows_.size(); }
    rtl::Variant FieldValue(const std::string& field) const override;

private:
    int Index(const std::string& field) const;
    std::vector<std::string> columns_;
    std::vector<std::vector<rtl::Variant>> rows_;
    size_t pos_ = 0;
};

} // namespace rpt
