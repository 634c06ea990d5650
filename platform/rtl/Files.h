#pragma once
// Files: where the module reads and writes them. Every file the module reads or writes goes through
// this unit; nothing else opens a file for its contents.
//
// Reading.
//   - ReadRegularFileBytes: a regular file's bytes whole. TRegularFileBlocks: the same file read in
//     blocks of whole lines, and read again block by block. Both open the file once, without blocking
//     and without becoming the controlling terminal, and check the open descriptor: only a regular file
//     is read (a folder, a FIFO, a device or a socket is refused before any read), never more than the
//     caller's limit, and a block is never larger than what is left of the file.
//   - A file read in blocks is read twice (a first pass that marks the blocks, then each block when it
//     is asked for). A file that another program truncates, grows or rewrites in between is no longer
//     the file the first pass saw (its size, the time its contents changed, the bytes of each block): it is
//     refused as changed during the read (EFileChanged), never read half old and half new.
//   - DecodeTextBytes and TTextFileBlocks: the text of those bytes (a byte-order mark decides, else
//     UTF-8 when well-formed, else Windows-1252).
//   - ReadCredentialFile: a key's or a certificate's bytes, which their libraries (OpenSSL, libcurl) take
//     from memory: no library opens a key or a certificate by its path.
//   Every failure is an EInOutError "Não foi possível ler o arquivo \"<path>\": <reason>.", the reason
//   from the one table of causes (SystemCause.h) or the kind of what is there.
//
// Writing. TTempTarget is the one writer that replaces a file whole; TTextFileWriter (text line by line),
// WriteWholeFile (bytes at hand), TStringList::SaveToFile and the writers of other libraries that take a
// path (the spreadsheet, the PDF device) all write through it. One set of rules:
//   - the data goes to a hidden temporary file beside the target (".<name>.XXXXXX", mode 0600 while it
//     is written, its name cut so that it fits the file system where the target's name does), pending
//     (PendingFiles.h) so that a TERM, INT, HUP or QUIT removes it;
//   - every write is checked, the file synced to disk, then given its final mode and renamed over the
//     target: the mode of the file it replaces, or for a new file what the user's umask gives a saved
//     document (0600 where the umask cannot be read: NewDocumentMode). A file the module claims on its
//     own (a slip, 0600 in a 0700 folder) keeps its 0600;
//   - once renamed, the file is in place only when the folder that holds it is on disk too: that folder
//     is synced after the rename (a power cut before it may leave the old file or none). A folder sync
//     that fails is a failed write, told by its cause (the file is then in place, but may not last); a
//     file system that cannot sync a folder (EINVAL) and a folder the user may write but not read (it
//     cannot be opened to be synced) are no failure;
//   - a write beyond the process's file-size limit (RLIMIT_FSIZE: ulimit -f, a service's LimitFSIZE=) is
//     a failed write (EFBIG, the file too large), never the end of the process by SIGXFSZ
//     (TFileSizeLimitScope);
//   - a symbolic link is written through: the file it names is replaced, in its own folder, the link
//     stays (LinkedFile);
//   - a failure leaves the target as it was and no temporary file; a writer whose write failed throws
//     again on Commit: nothing is reported written that is not. EWriteError with the cause in the
//     module's words (WriteCauseText), naming the file the user named; a permission refused names the
//     file when the file refused it, the folder when the folder did (RefusedBy).
//   Every read and write of a whole buffer runs through one loop each (ReadWhole, WriteWhole), and small
//   writes are gathered into pieces by one piece writer (TPieceWriter: the PDF device's file, the print
//   job's document).
//
// The temporary folder. One rule (ChooseTemporaryFolder) for the module and its database. TScratchFile
// holds what a run spills out of memory (a long report's pages) there: a file with no name, 0600, that
// nothing can open by a path and that is gone however the process ends; its failures name the folder,
// with the cause from the table. The database's sorts and temporary tables spill to the same folder. A
// file the module claims there on its own (ClaimPrivateFile: a slip) lies in a private 0700 folder,
// created exclusively, 0600, never through a symbolic link, then written, renamed into place and removed
// through that folder's descriptor (TPrivateFile), never by its path. The spreadsheet library's own
// temporary files are made there too (platform/sheet).
//
// Appending. AppendToFile adds a line to a log: a regular file only, never through a symbolic link, 0600
// when it is made; its failures are told as a write's.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileSizeLimit.h"
#include "platform/rtl/PendingFiles.h"
#include "platform/rtl/SystemCause.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>

namespace rtl {

// The call that syncs a file or a folder to disk: fsync, or one a test puts in its place (nullptr: fsync
// again). 0, or -1 with errno set.
using TFileSyncFn = std::function<int(int fd)>;
void SetFileSync(TFileSyncFn fn);

// A file could not be written; Cause is the errno value behind it (0 when none is known).
class EWriteError : public EFCreateError {
public:
    explicit EWriteError(std::string message, int cause = 0) : EFCreateError(std::move(message)), Cause(cause) {}
    const char* ClassName() const noexcept override { return "EWriteError"; }
    int Cause;
};

// A file changed while it was read in blocks.
RTL_EXCEPTION(EFileChanged, EInOutError);

// ---------------------------------------------------------------------------------------------
// Whole buffers: the one loop that reads and the one that writes, under every reader and writer here.

// Reads `size` bytes into `into` from the descriptor (at its offset, or at `at` when it is 0 or more),
// a read a signal interrupted made again; got is what was read, less than size only at the file's end.
// False with the read's errno in error when a read failed.
bool ReadWhole(int fd, void* into, size_t size, size_t& got, int& error, long long at = -1);

// One write of a whole buffer's loop: the bytes it took, or -1 with errno set.
using TWriteStep = std::function<long(const char* data, size_t size)>;
// Writes the whole buffer through `step`, each write checked: one a signal interrupted is made again, one
// that takes nothing is a full disk (ENOSPC). False with the errno in error (0 when none was given).
bool WriteWhole(const TWriteStep& step, const void* data, size_t size, int& error);
// The same onto a descriptor, at its offset or, when `at` is 0 or more, from that offset.
bool WriteWhole(int fd, const void* data, size_t size, int& error, long long at = -1);

// Small writes gathered into pieces of `piece` bytes, each handed whole to the sink as it fills (a
// write of a piece or more goes on as it is, after what was gathered before it). The first failure
// sticks: every later write is refused, so that a writer stops at once and its caller learns why.
class TPieceWriter {
public:
    // Takes a whole piece: 0 when it did, else the errno behind the failure (-1 when none is known).
    using TSink = std::function<int(const char* data, size_t size)>;
    explicit TPieceWriter(TSink sink, size_t piece = size_t{1} << 16);
    // False once a piece failed.
    bool Write(const void* data, size_t size);
    // Hands on what is gathered; false when any piece failed.
    bool Flush();
    bool Failed() const { return failed_; }
    // The errno of the failure (0 when none, or none known).
    int Error() const { return error_; }

private:
    void Hand(const char* data, size_t size);

    TSink sink_;
    size_t piece_;
    std::string gathered_;
    bool failed_ = false;
    int error_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Reading

// The whole of a regular file, at most `limit` bytes; EInOutError naming the file otherwise.
std::string ReadRegularFileBytes(const std::string& path, size_t limit);

// The bytes of a key or a certificate (PEM, DER or a PKCS#12 bundle) for the library that uses them:
// ReadRegularFileBytes with the bound such a file has (a FIFO named as a key is refused at once, never
// waited on). Libraries are handed these bytes, never the path.
inline constexpr size_t kCredentialFileLimit = size_t{1} << 20;
std::string ReadCredentialFile(const std::string& path);

// A regular file read in blocks of whole lines, with the checks of ReadRegularFileBytes (made when it is
// opened, the limit held as it is read) and its messages.
class TRegularFileBlocks {
public:
    TRegularFileBlocks(const std::string& path, size_t limit, size_t block);
    ~TRegularFileBlocks();
    TRegularFileBlocks(const TRegularFileBlocks&) = delete;
    TRegularFileBlocks& operator=(const TRegularFileBlocks&) = delete;

    // The next block into `bytes` (its space reused): up to `block` bytes (never more than what is left of
    // the file) ending after the last line end they hold (LF, CR LF or CR; a CR LF never split), more when
    // one line is longer than a block, and the rest of the file at its end. False past the end, once the
    // file is known to be as it was when it was opened (EFileChanged otherwise).
    bool Next(std::string& bytes);
    // How many blocks Next gave.
    size_t Count() const { return blocks_.size(); }
    // Block i as Next gave it, read again. EFileChanged when the file is no longer the one Next read.
    void ReadBlock(size_t i, std::string& bytes);
    const std::string& Path() const { return path_; }

private:
    struct TBlock {
        unsigned long long End;
        uint64_t Sum;
    };
    size_t Fill(std::string& bytes, size_t want);
    void CheckUnchanged() const;
    [[noreturn]] void Changed() const;

    std::string path_;
    size_t limit_;
    size_t block_;
    int fd_ = -1;
    unsigned long long size_ = 0; // as the file was when opened
    long long mtime_[2] = {};
    unsigned long long total_ = 0;
    bool eof_ = false;
    std::string carry_; // read past the last block's end
    std::vector<TBlock> blocks_;
};

// The text of a file's bytes: a byte-order mark (UTF-16 LE/BE) decides the encoding, else UTF-8 when
// well-formed, else Windows-1252; after a UTF-8 mark, the rest read by the same rule.
std::string DecodeTextBytes(std::string bytes);

// The text of a regular file as DecodeTextBytes decodes its bytes, read in blocks of whole lines (a CR LF
// never split) so that no more than a block of it is held at a time: the file is opened and read once
// (TRegularFileBlocks, its checks, limit and messages) to decide the encoding and mark the blocks, and
// each block is read again, compared with the first pass and decoded when asked for. A UTF-16 file is
// one block, decoded whole.
class TTextFileBlocks {
public:
    static constexpr size_t kBlock = size_t{4} << 20;

    TTextFileBlocks(const std::string& path, size_t limit, size_t block = kBlock);
    // How many blocks (none for an empty file).
    size_t Count() const { return utf16_ ? 1 : file_.Count(); }
    // Block i (below Count) decoded, into `buffer` or held here: valid until the next Read or `buffer`
    // changes. The blocks in order are the file's text. EFileChanged when the file changed since it was
    // opened.
    std::string_view Read(size_t i, std::string& buffer);
    // Whether the text of the block Read gave last holds ASCII only (false also when that is not known).
    bool Ascii() const { return ascii_; }

private:
    TRegularFileBlocks file_;
    bool utf16_ = false;
    bool utf8_ = true;      // every block is UTF-8
    bool utf8Mark_ = false; // the file opens with a UTF-8 mark, left out of the text
    std::string whole_;     // UTF-16: the text
    std::string raw_;       // a block's bytes before they are decoded
    bool ascii_ = false;    // the last block read holds ASCII only
};

// ---------------------------------------------------------------------------------------------
// Writing

// The file that writing a path replaces: the path itself, or, when it names a symbolic link, the file
// the link points to (a chain followed to its end, a relative link read from its own folder, a link to
// nothing leading to the file it would name). On a failure (a chain of more than 40 links: ELOOP) the
// error number is set and the path itself returned; error is 0 otherwise.
std::string LinkedFile(const std::string& path, int& error);

// The mode a new document the user saves gets: 0666 less the process's umask, read from its status file
// (statusFile: the process's own, or one a test makes); 0600 where that cannot be read or has no umask.
unsigned NewDocumentMode(const std::string& statusFile = "/proc/self/status");

// True when a file (or anything else) exists at the path.
bool PathExists(const std::string& path);

// Why what is at the path (through links) cannot be replaced by the file to write: it is a folder,
// a device, a FIFO or a socket. "" when nothing is there or a file is.
std::string NotAFile(const std::string& path);

// A file the module claimed on its own (ClaimPrivateFile), with the private folder it was made in held
// open: what is done with the file afterwards (its contents replaced by TTempTarget, its removal) is done
// in that folder through its descriptor, whatever comes to stand at the folder's path meanwhile.
class TPrivateFile {
public:
    TPrivateFile(int folder, std::string folderPath, std::string name);
    ~TPrivateFile();
    TPrivateFile(TPrivateFile&& other) noexcept;
    TPrivateFile& operator=(TPrivateFile&&) = delete;
    TPrivateFile(const TPrivateFile&) = delete;
    TPrivateFile& operator=(const TPrivateFile&) = delete;

    // The file's path as it was claimed (for the user, and for a reader that opens it later).
    const std::string& Path() const { return path_; }
    const std::string& FolderPath() const { return folderPath_; }
    const std::string& Name() const { return name_; }
    // The folder's descriptor.
    int Folder() const { return folder_; }
    // Removes the file from its folder (nothing when it is not there).
    void Remove() const;

private:
    int folder_;
    std::string folderPath_;
    std::string name_;
    std::string path_;
};

// The one writer that replaces a file whole (the rules above). The temporary file is made by the
// constructor; the data is written through Write, onto Fd, or by another library onto TempPath.
class TTempTarget {
public:
    // Whether a temporary file left empty is a file written (a text of no lines) or nothing written (a
    // library that never got to write its file).
    enum class TEmpty { NotWritten, Written };

    // Reserves the temporary file beside the file to replace. EWriteError with the cause (folder
    // missing, no permission, disk full) when the folder cannot take it, when the target is no file
    // (NotAFile), and when the target exists and the user may not write it (refused before anything is
    // written).
    explicit TTempTarget(std::string target, TEmpty empty = TEmpty::NotWritten);
    // The same for a file claimed on its own: its temporary file made, renamed over it, synced and removed
    // in the folder it was claimed in (openat, renameat, unlinkat on the folder's descriptor), never by a
    // path.
    explicit TTempTarget(const TPrivateFile& file, TEmpty empty = TEmpty::NotWritten);
    // Removes the temporary file unless committed.
    ~TTempTarget();
    TTempTarget(const TTempTarget&) = delete;
    TTempTarget& operator=(const TTempTarget&) = delete;

    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }
    // The temporary file's descriptor, open for writing (-1 once committed or failed).
    int Fd() const { return fd_; }
    // Writes the bytes at the end of the temporary file, every write checked. EWriteError on a failure.
    void Write(const void* data, size_t size);
    // A write onto Fd failed with errno `err` (0: no cause known): the temporary file is removed and
    // EWriteError thrown, as it is again by Commit.
    [[noreturn]] void Fail(int err);
    // Syncs the temporary file, gives it its final mode, renames it over the target and syncs the folder
    // that holds it. EWriteError when a write failed before, when nothing was written (TEmpty::NotWritten),
    // or when a step fails (after the rename, only the folder's sync: Committed() is then true).
    void Commit();
    bool Committed() const { return committed_; }
    // A message about the temporary file told about the target: the user knows only the target.
    std::string Shown(std::string message) const;
    // The cause of a failure to write the target (WriteCauseText): the folder told is the one the file is
    // written in, which through a link is the linked file's, not the link's; or the file, when it refused.
    std::string Cause(int err, TRefused by = TRefused::Folder) const;

private:
    // Checks the file to replace and makes the temporary file ("<prefix>.<base>.XXXXXX" in dir_).
    void Reserve(const std::string& prefix, std::string base);
    [[noreturn]] void Throw(std::string message, int err);
    void Discard();

    std::string target_;
    std::string file_;
    std::string folder_; // the folder that holds file_
    std::string temp_;
    int dir_ = AT_FDCWD; // the folder held (a claimed file's), or AT_FDCWD: by path
    std::string fileAt_; // file_ and the temporary file as the calls on dir_ name them
    std::string tempAt_;
    unsigned mode_ = 0;
    TEmpty empty_;
    int fd_ = -1;
    bool committed_ = false;
    std::string failure_; // the message of a failed write, told again by Commit
    int failureCause_ = 0;
    TPendingFile pending_;
};

// Writes the bytes as the file target, complete or not at all. EWriteError with the cause naming the
// target.
void WriteWholeFile(const std::string& target, const void* data, size_t size);

// Encoding of a text file written.
enum class TTextEncoding { Utf8, Windows1252 };

// A text file written line by line through a TTempTarget: each line followed by CR LF in the given
// encoding, gathered into pieces of about 1 MB. The temporary file is made when the first piece is
// written (a writer that never gets that far, or fails before it, makes none); Commit writes what is
// left and replaces the target.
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
    // Writes what is left, syncs and renames the file over the target. EWriteError, also when a write
    // failed before.
    void Commit();

private:
    void EndLine(size_t from);
    void Flush(bool last);

    std::string name_;
    TTextEncoding encoding_;
    std::unique_ptr<TTempTarget> file_;
    bool done_ = false;
    std::string failure_; // a failed write's message, told again by Commit
    int failureCause_ = 0;
    long long lines_ = 0;
    unsigned long long written_ = 0;
    std::string piece_;
};

// ---------------------------------------------------------------------------------------------
// Files the module makes on its own in the temporary folder

// How many names ClaimPrivateFile tries: the name, then "-2" ... "-1000" before its extension.
inline constexpr int kClaimNames = 1000;

// Claims a file of the module's own (a slip): an empty file made in the run's private folder for the
// kind (a 0700 folder "<kind>-XXXXXX" made with mkdtemp under the temporary folder, once per process
// and temporary folder), created exclusively with mode 0600, never through a symbolic link; a name
// already taken gets "-2", "-3", ... before its extension, so that no two files share one. The folder is
// checked at each claim: a folder (not a symbolic link) owned by the process's user, mode 0700; else (a
// cleaner of temporary files removed it, and something else may stand at its name now) a new one is
// made, and what stands there is left alone. Returns the file with the folder checked held open
// (TPrivateFile): the one writer then replaces it whole in that folder, and it keeps its 0600.
// EWriteError with the cause (WriteCauseText) naming the file, or the temporary folder when the private
// folder cannot be made there; "Os nomes de ... a ... já estão em uso." when every name is taken.
TPrivateFile ClaimPrivateFile(const std::string& kind, const std::string& name);

// ---------------------------------------------------------------------------------------------
// Appending

// Appends the bytes at the end of the file (a log's line), made when it is not there (0600). Only a regular
// file is appended to: a symbolic link at the path, a folder, a FIFO (never waited on), a device or a socket
// is refused before anything is written. EWriteError with the cause (WriteCauseText), or the kind of what is
// there, naming the file.
void AppendToFile(const std::string& path, const void* data, size_t size);

// ---------------------------------------------------------------------------------------------
// Scratch

// The temporary folder, one rule for the module and its database: TMPDIR when it is set and not empty,
// else /tmp (no trailing slash but the root's). A TMPDIR naming a folder that is not there or cannot be
// written is told by that folder's name, never traded for another. SQLite's own choice (SQLITE_TMPDIR
// first, then the first of TMPDIR, /var/tmp, /usr/tmp, /tmp that it can write) is not taken: the
// database's connections are told this folder for their temporary files (db::sqlite::NotingVfs).
struct TTemporaryFolder {
    std::string Path;
    std::string Variable; // the environment variable that named it ("TMPDIR"); empty for /tmp
};
TTemporaryFolder ChooseTemporaryFolder();
std::string TemporaryFolder();

// A temporary file that cannot be made or written in the folder, as every writer of one tells it:
// EWriteError "Não foi possível gravar um arquivo temporário na pasta \"<folder>\": <reason>.".
[[noreturn]] void TemporaryWriteFailure(const std::string& folder, int err);

// A nameless file in the temporary folder, read and written at offsets (the rules above). Made with
// O_TMPFILE, or where the file system has none as a 0600 file created exclusively and unlinked at once.
// EWriteError "Não foi possível gravar um arquivo temporário na pasta \"<folder>\": <reason>." when it
// cannot be made or written, EInOutError "Não foi possível ler ..." when it cannot be read back.
class TScratchFile {
public:
    TScratchFile();
    ~TScratchFile();
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    unsigned long long Size() const { return size_; }
    // Writes the bytes after what the file holds.
    void Append(const void* data, size_t size);
    // The `size` bytes at `offset`, all of them or EInOutError.
    void ReadAt(unsigned long long offset, void* into, size_t size) const;
    const std::string& Folder() const { return folder_; }

private:
    [[noreturn]] void Fail(bool writing, int error) const;

    std::string folder_;
    int fd_ = -1;
    unsigned long long size_ = 0;
};

} // namespace rtl
