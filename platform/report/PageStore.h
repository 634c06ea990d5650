#pragma once
// Pages kept for the screen: the first ones in memory, the rest written compactly to a nameless file in
// the temporary folder (rtl::TScratchFile) and read back on demand, so a preview of any length holds a
// bounded number of pages in memory.
// Pictures are kept once each, however many pages show them.
#include "platform/report/Page.h"

#include <map>
#include <memory>
#include <vector>

namespace rtl {
class TScratchFile;
}

namespace rpt {

class TPageStore {
public:
    explicit TPageStore(int pagesInMemory = 64);
    ~TPageStore();
    TPageStore(const TPageStore&) = delete;
    TPageStore& operator=(const TPageStore&) = delete;

    void Clear();
    void Add(TPage&& page);
    int Count() const { return static_cast<int>(memory_.size() + offsets_.size()); }
    // Page by 0-based index; the reference stays valid until the next Get, Add or Clear.
    // EWriteError (Add) or EInOutError (Get) naming the temporary folder when the spilled pages
    // cannot be written or read.
    const TPage& Get(int index);

private:
    int ImageId(const QImage& img);

    int pagesInMemory_;
    std::vector<TPage> memory_;
    std::unique_ptr<rtl::TScratchFile> file_;
    std::vector<qint64> offsets_;
    std::vector<QImage> images_;
    std::map<qint64, int> byKey_;
    TPage loaded_;
    int loadedIndex_ = -1;
};

} // namespace rpt
