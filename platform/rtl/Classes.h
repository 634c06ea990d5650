#pragma once
// TStringList and run-time class lookup by name.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The largest file LoadFromFile reads.
constexpr size_t kStringListFileLimit = size_t{1} << 30;

class TObject;

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines) : items_(lines), objects_(items_.size(), nullptr) {}

    int Count() const { return static_cast<int>(items_.size()); }
    // EStringListError "List index out of bounds (%d)" outside 0..Count-1.
    const std::string& operator[](int i) const;
    std::string& operator[](int i);
    const std::string& Strings(int i) const { return (*this)[i]; }
    int Add(std::string s);
    // Lines may carry an object pointer the list does not own (nullptr by default).
    int AddObject(std::string s, TObject* object);
    TObject* Objects(int i) const;
    void SetObject(int i, TObject* object);
    void Insert(int index, const std::string& s); // 0..Count
    void Delete(int index);
    void Clear() {
        items_.clear();
        objects_.clear();
    }
    void Assign(const TStringList& other) {
        items_ = other.items_;
        objects_ = other.objects_;
    }
    void AddStrings(const TStringList& other);
    int IndexOf(const std::string& s) const; // ASCII case-insensitive, -1 when absent
    int IndexOfObject(const TObject* object) const;
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Sort(); // ASCII case-insensitive, stable

    // Lines joined with CR LF, each line followed by CR LF. Setting splits on CR LF, LF or CR.
    std::string Text() const;
    void SetText(const std::string& text);
    // Items joined with Delimiter; an item holding the delimiter, the quote character or (unless
    // StrictDelimiter) a blank or control character is quoted with QuoteChar, inner quotes doubled.
    // A single empty item reads as two quote characters.
    std::string DelimitedText() const;
    // Splits on Delimiter, and unless StrictDelimiter also on blanks and control characters; quoted
    // parts may hold anything, "" inside them standing for one quote. A trailing delimiter adds an empty
    // item.
    void SetDelimitedText(const std::string& text);
    std::string CommaText() const; // DelimitedText with ',' and '"', not strict
    void SetCommaText(const std::string& text);
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = false;

    // name=value lines
    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    std::string Values(const std::string& name) const;                // "" when absent
    void SetValue(const std::string& name, const std::string& value); // empty value deletes the line
    int IndexOfName(const std::string& name) const;                   // ASCII case-insensitive

    // The file's text as DecodeTextBytes decodes it (Files.h), so a file SaveToFile wrote reads back
    // unchanged (Windows-1252 text with accented letters practically never forms valid UTF-8). Only a
    // regular file of at most kStringListFileLimit is read (ReadRegularFileBytes); EFOpenError with its
    // message ("Não foi possível ler o arquivo ...") when it cannot be read.
    void LoadFromFile(const std::string& path);
    // CR LF after every line, no BOM, written by TTextFileWriter (Files.h: the one writer's rules), so a
    // failure leaves the old file (or none) and never a truncated one. EWriteError with the cause in the
    // module's words.
    void SaveToFile(const std::string& path, TTextEncoding encoding = TTextEncoding::Utf8) const;

    const std::vector<std::string>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void Check(int i) const;
    std::vector<std::string> items_;
    std::vector<TObject*> objects_; // same length as items_
};

// Run-time class lookup: a class registers a factory under its name.
class TObject {
public:
    virtual ~TObject() = default;
};
using TClassFactory = std::function<std::unique_ptr<TObject>()>;
void RegisterClass(const std::string& name, TClassFactory factory); // the first registration wins
bool IsClassRegistered(const std::string& name);
// EClassNotFound "Class %s not found" when absent.
const TClassFactory& FindClass(const std::string& name);
const TClassFactory* GetClass(const std::string& name); // nullptr when absent

} // namespace rtl
