#pragma once
// TStringList and run-time class lookup by name.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SettingsFile.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TObject;
class TPendingFile;

// Encoding of a file that SaveToFile writes.
enum class TTextEncoding { Utf8, Windows1252 };

// The file that writing a path replaces: the path itself, or, when it names a symbolic link, the file
// the link points to (a chain followed to its end, a relative link read from its own folder, a link to
// nothing leading to the file it would name). Replacing that file, instead of renaming onto the link,
// keeps the link and updates the file it shares. On a failure (a chain of more than 40 links: ELOOP)
// the error number is set and the path itself returned; error is 0 otherwise.
std::string LinkedFile(const std::string& path, int& error);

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

    // A byte-order mark (UTF-16 LE/BE) decides the encoding, else Windows-1252 - except that text
    // which is well-formed UTF-8 is read as UTF-8, so a file SaveToFile wrote reads back unchanged
    // (Windows-1252 text with accented letters practically never forms valid UTF-8). A UTF-8 mark is
    // dropped and the rest read by that same rule.
    // EFOpenError "Cannot open file \"%s\". <reason>" when unreadable.
    void LoadFromFile(const std::string& path);
    // CR LF after every line, no BOM, written to a temporary file beside it and renamed over the target,
    // so a failure leaves the old file (or none) and never a truncated one. EFCreateError with the cause
    // in the module's words (WriteCauseText). A symbolic link is written through (see LinkedFile).
    void SaveToFile(const std::string& path, TTextEncoding encoding = TTextEncoding::Utf8) const;

    const std::vector<std::string>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void Check(int i) const;
    std::vector<std::string> items_;
    std::vector<TObject*> objects_; // same length as items_
};

// A text file written line by line, complete or not at all, as SaveToFile writes one: each line followed
// by CR LF in the given encoding, gathered into pieces of about 1 MB written to a temporary file beside
// the target (through a symbolic link, beside the file it names: LinkedFile), which Commit syncs to disk
// and renames over the target; an existing file keeps its permissions. The temporary file is made when
// the first piece is written (a writer that never gets that far, or fails before it, makes none), is
// pending (PendingFiles.h) while it exists, and is removed by a writer destroyed before Commit.
// EFCreateError with the cause in the module's words (WriteCauseText, naming the target) when the file
// cannot be made, written or renamed.
class TTextFileWriter {
public:
    TTextFileWriter(const std::string& path, TTextEncoding encoding);
    ~TTextFileWriter();
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;

    void Add(std::string_view line) {
        AddLine([line](std::string& text) { text.append(line); });
    }
    // A line made in place: Fill(text) appends the line's UTF-8 text to text (and, when it throws, leaves
    // text as it found it: the line is then not written).
    template <class F> void AddLine(F&& Fill) {
        const size_t from = piece_.size();
        Fill(piece_);
        EndLine(from);
    }
    // Lines added so far.
    long long Count() const { return lines_; }
    // Writes what is left, syncs, closes and renames the file over the target.
    void Commit();

private:
    void EndLine(size_t from);
    void Open();
    void Flush(bool last);
    [[noreturn]] void Fail(int error);
    void Discard();

    std::string name_, path_, tmp_;
    TTextEncoding encoding_;
    int fd_ = -1;
    bool done_ = false;
    long long lines_ = 0;
    unsigned long long written_ = 0;
    std::string piece_;
    std::unique_ptr<TPendingFile> pending_;
};

// The text of a file's bytes, decoded as TStringList::LoadFromFile decodes them (byte-order mark,
// else UTF-8 when well-formed, else Windows-1252; after a UTF-8 mark, the rest read by the same rule).
std::string DecodeTextBytes(std::string bytes);

// The text of a regular file as DecodeTextBytes decodes its bytes, read in blocks of whole lines (a CR LF
// never split) so that no more than a block of it is held at a time: the file is opened and read once
// (rtl::TRegularFileBlocks, its checks, limit and messages) to decide the encoding and mark the blocks,
// and each block is read again and decoded when asked for. A UTF-16 file is one block, decoded whole.
class TTextFileBlocks {
public:
    static constexpr size_t kBlock = size_t{4} << 20;

    TTextFileBlocks(const std::string& path, size_t limit, size_t block = kBlock);
    // How many blocks (none for an empty file).
    size_t Count() const { return ends_.size(); }
    // Block i (below Count) decoded, into `buffer` or held here: valid until the next Read or `buffer`
    // changes. The blocks in order are the file's text.
    std::string_view Read(size_t i, std::string& buffer);
    // Whether the text of the block Read gave last holds ASCII only (false also when that is not known).
    bool Ascii() const { return ascii_; }

private:
    enum class TKind { Utf8, Windows1252, Utf16 };

    TRegularFileBlocks file_;
    TKind kind_ = TKind::Utf8;
    bool utf8Mark_ = false;                // the file opens with a UTF-8 mark, left out of the text
    std::vector<unsigned long long> ends_; // where each block ends in the file
    std::string whole_;                    // UTF-16: the text
    std::string raw_;                      // a block's bytes before they are decoded
    bool ascii_ = false;                   // the last block read holds ASCII only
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
