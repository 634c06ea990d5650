/*
 * TStringList holds lines in items_ and, alongside them, unowned object pointers in objects_.
 * Every mutator inserts, erases, swaps or reorders both vectors together, so they stay the same
 * length. SetText and Text convert to and from line-ended text, while the delimited pair quotes
 * and splits items under Delimiter, QuoteChar and StrictDelimiter. The name=value helpers search
 * the first '=' of each line without regard to ASCII case. The class registry is one process-wide
 * map from upper-cased names to factories, guarded by a mutex.
 */
#include "platform/rtl/Classes.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace rtl {

// ---------------------------------------------------------------------------------------------
// TStringList
// ---------------------------------------------------------------------------------------------

void TStringList::Check(int i) const {
    // Shared bound check for index access. Insert has its own check because it also accepts Count.
    if (i < 0 || i >= Count()) {
        throw EStringListError("List index out of bounds (" + std::to_string(i) + ")");
    }
}

const std::string& TStringList::operator[](int i) const {
    Check(i);
    return items_[static_cast<size_t>(i)];
}

std::string& TStringList::operator[](int i) {
    Check(i);
    return items_[static_cast<size_t>(i)];
}

int TStringList::Add(std::string s) {
    return AddObject(std::move(s), nullptr);
}

int TStringList::AddObject(std::string s, TObject* object) {
    items_.push_back(std::move(s));
    objects_.push_back(object);
    // The new line is always last, so its index is Count - 1.
    return Count() - 1;
}

TObject* TStringList::Objects(int i) const {
    Check(i);
    return objects_[static_cast<size_t>(i)];
}

void TStringList::SetObject(int i, TObject* object) {
    Check(i);
    objects_[static_cast<size_t>(i)] = object;
}

void TStringList::Insert(int index, const std::string& s) {
    // index == Count appends.
    if (index < 0 || index > Count()) {
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    items_.insert(items_.begin() + index, s);
    objects_.insert(objects_.begin() + index, nullptr);
}

void TStringList::Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
    objects_.erase(objects_.begin() + index);
}

void TStringList::AddStrings(const TStringList& other) {
    // Copies first, so adding a list to itself doubles it.
    const std::vector<std::string> items = other.items_;
    const std::vector<TObject*> objects = other.objects_;
    items_.insert(items_.end(), items.begin(), items.end());
    objects_.insert(objects_.end(), objects.begin(), objects.end());
}

int TStringList::IndexOf(const std::string& s) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (SameText(items_[i], s)) return static_cast<int>(i);
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i] == object) return static_cast<int>(i);
    }
    return -1;
}

void TStringList::Exchange(int a, int b) {
    Check(a);
    Check(b);
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    std::swap(objects_[static_cast<size_t>(a)], objects_[static_cast<size_t>(b)]);
}

void TStringList::Move(int from, int to) {
    if (from == to) return;
    Check(from);
    // The line is removed first and then inserted at `to` in the shortened list, so `to` is its
    // final position. Moving a,b,c with Move(0, 2) gives b,c,a.
    Check(to);
    std::string s = std::move(items_[static_cast<size_t>(from)]);
    TObject* o = objects_[static_cast<size_t>(from)];
    items_.erase(items_.begin() + from);
    objects_.erase(objects_.begin() + from);
    items_.insert(items_.begin() + to, std::move(s));
    objects_.insert(objects_.begin() + to, o);
}

void TStringList::Sort() {
    std::vector<size_t> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting indices lets each object follow its string. Stability keeps case-equal lines in
    // their old order, so "b","A","a" becomes "A","a","b".
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareText(items_[a], items_[b]) < 0; });
    std::vector<std::string> items;
    std::vector<TObject*> objects;
    items.reserve(order.size());
    objects.reserve(order.size());
    for (size_t i : order) {
        items.push_back(std::move(items_[i]));
        objects.push_back(objects_[i]);
    }
    items_ = std::move(items);
    // The moved-from strings are discarded when both vectors are replaced.
    objects_ = std::move(objects);
}

std::string TStringList::Text() const {
    std::string r;
    size_t total = 0;
    for (const std::string& s : items_)
        total += s.size() + 2;
    r.reserve(total);
    for (const std::string& s : items_) {
        r += s;
        r += "\r\n";
    }
    return r;
}

void TStringList::SetText(const std::string& text) {
    Clear();
    const char* const base = text.data();
    const size_t size = text.size();
    // Room for a line at every LF (the lines of a text with CR alone come on top, as they come).
    size_t lines = 1;
    // Each memchr resumes just past the LF it found, so the text is scanned once to count the LFs.
    for (const char* p = base; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - base)))); ++p)
        ++lines;
    items_.reserve(lines);
    objects_.reserve(lines);
    // The next LF and the next CR at or after `start`, each searched again only once `start` has passed
    // it: every byte is looked at once for each, whatever the mix of line ends (a text with CR alone
    // has no LF to find, and is not searched again for one at every line).
    constexpr size_t kUnknown = static_cast<size_t>(-1);
    size_t lf = kUnknown, cr = kUnknown; // size once there is none left
    const auto next = [&](char c, size_t from, size_t& at) {
        // A position found earlier that is still at or after `from` is reused without searching.
        if (at != kUnknown && at >= from) return;
        const auto* p = static_cast<const char*>(std::memchr(base + from, c, size - from));
        at = p ? static_cast<size_t>(p - base) : size;
    };
    size_t start = 0;
    // The loop stops at the end of the text, so a final line end adds no empty line. "a\r\nb\r\n"
    // gives "a","b"; empty text gives no lines; "a\n\nb" gives "a","","b".
    while (start < size) {
        next('\n', start, lf);
        next('\r', start, cr);
        const size_t end = std::min(lf, cr); // size when neither is left: the last line, without an end
        items_.emplace_back(text, start, end - start);
        objects_.push_back(nullptr);
        // For "a\r\nb": cr=1 and lf=2, so the line "a" ends at 1 and start jumps to 3. Both ends
        // are then searched again and give size, so "b" runs to the end.
        start = end == cr && cr + 1 == lf ? lf + 1 : end + 1; // CR LF is one line end
    }
}

namespace {

std::string JoinDelimited(const std::vector<std::string>& items, char delimiter, char quote, bool strict) {
    // An empty list yields empty text, so a lone empty item is written as two quotes to read back
    // as one item.
    if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) r += delimiter;
        const std::string& s = items[i];
        bool quoted = false;
        for (char c : s) {
            if (c == delimiter || c == quote || c == '\0' ||
                (!strict && static_cast<unsigned char>(c) <= ' ')) {
                quoted = true;
            }
        }
        if (!quoted) {
            r += s;
            continue;
        }
        r += quote;
        for (char c : s) {
            r += c;
            // Each inner quote is doubled: a"b becomes "a""b".
            if (c == quote) r += quote;
        }
        r += quote;
    }
    return r;
}

bool IsSpace(char c) {
    // NUL is not counted as a blank. Every other byte at or below the space is.
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string TStringList::DelimitedText() const {
    return JoinDelimited(items_, Delimiter, QuoteChar, StrictDelimiter);
}

std::string TStringList::CommaText() const {
    return JoinDelimited(items_, ',', '"', false);
}

void TStringList::SetDelimitedText(const std::string& text) {
    Clear();
    const size_t n = text.size();
    size_t p = 0;
    const auto skipSpaces = [&] {
        if (!StrictDelimiter) {
            while (p < n && IsSpace(text[p]))
                ++p;
        }
    };
    skipSpaces();
    while (p < n) {
        std::string item;
        if (text[p] == QuoteChar) {
            ++p;
            // Without a closing quote the item takes the rest of the text.
            while (p < n) {
                if (text[p] == QuoteChar) {
                    if (p + 1 < n && text[p + 1] == QuoteChar) {
                        item += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            // When not strict, a blank also ends an item, so "a b,c" gives "a","b","c".
            while (p < n && text[p] != Delimiter && (StrictDelimiter || !IsSpace(text[p])))
                ++p;
            item = text.substr(start, p - start);
        }
        Add(item);
        skipSpaces();
        if (p < n && text[p] == Delimiter) {
            // Only a delimiter at the very end adds an empty item here. "a,,b" gives "a","","b"
            // through the loop itself, and "a," gives "a","".
            if (p + 1 == n) Add("");
            ++p;
            skipSpaces();
        }
    }
}

void TStringList::SetCommaText(const std::string& text) {
    // The caller's settings are saved and put back after the split.
    const char d = Delimiter, q = QuoteChar;
    const bool strict = StrictDelimiter;
    Delimiter = ',';
    QuoteChar = '"';
    StrictDelimiter = false;
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
}

std::string TStringList::Names(int i) const {
    const std::string& s = (*this)[i];
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string& s = (*this)[i];
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const size_t p = items_[i].find('=');
        // The length test rejects lines whose name part differs in length before any
        // case-insensitive compare.
        if (p != std::string::npos && p == name.size() && SameText(items_[i].substr(0, p), name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TStringList::Values(const std::string& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        // Removing an absent name does nothing.
        if (i >= 0) Delete(i);
        return;
    }
    if (i < 0) {
        Add(name + "=" + value);
    } else {
        // The line keeps its place and object, but the name takes the given spelling:
        // SetValue("key","2") turns "KEY=1" into "key=2".
        items_[static_cast<size_t>(i)] = name + "=" + value;
    }
}

void TStringList::LoadFromFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadRegularFileBytes(path, kStringListFileLimit);
    } catch (const EInOutError& e) {
        // Read failures reach the caller as EFOpenError with the same message.
        throw EFOpenError(e.Message);
    }
    SetText(DecodeTextBytes(std::move(bytes)));
}

void TStringList::SaveToFile(const std::string& name, TTextEncoding encoding) const {
    TTextFileWriter file(name, encoding);
    for (const std::string& s : items_)
        file.Add(s);
    // The lines reach the file only through Commit, after all have been added.
    file.Commit();
}

// ---------------------------------------------------------------------------------------------
// Class registry
// ---------------------------------------------------------------------------------------------
namespace {

struct TRegistry {
    std::mutex mutex;
    std::map<std::string, TClassFactory> classes; // key: upper-cased name
};

TRegistry& Registry() {
    // A function-local static, created on first use.
    static TRegistry r;
    return r;
}

} // namespace

void RegisterClass(const std::string& name, TClassFactory factory) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // emplace leaves an existing entry untouched, and upper-casing makes the names
    // case-insensitive.
    r.classes.emplace(UpperCase(name), std::move(factory));
}

bool IsClassRegistered(const std::string& name) {
    // The lock is held only inside GetClass.
    return GetClass(name) != nullptr;
}

const TClassFactory* GetClass(const std::string& name) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.classes.find(UpperCase(name));
    // Map nodes are stable: the pointer stays valid while the entry lives.
    return it == r.classes.end() ? nullptr : &it->second;
}

const TClassFactory& FindClass(const std::string& name) {
    const TClassFactory* f = GetClass(name);
    if (!f) throw EClassNotFound("Class " + name + " not found");
    return *f;
}

} // namespace rtl
