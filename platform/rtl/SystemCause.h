// Why the system refused a file or a folder, in the module's words: one table of errno values, never
// the system's own text, whose language is the system's.
#pragma once

#include <string>

namespace rtl {

// What refused a write: the folder that holds the file (a name made, replaced or removed in it, a path
// through it), or the file itself (its own mode, its owner's in a folder only owners may change).
enum class TRefused { Folder, File };

// The cause of a failed write from its errno value ("A pasta ... não existe", "Não há espaço suficiente
// no disco ...", never the system's own text, whose language is the system's). fileName is the file the
// user named; writtenFile the one written (through a symbolic link, another): the folder told is the one
// that holds the file written. A permission refused by the file names the file, by the folder the folder.
std::string WriteCauseText(int err, const std::string& fileName, const std::string& writtenFile,
                           TRefused by = TRefused::Folder);

// Who refused a write of the file at `path` with errno `err` (EACCES, EPERM; any other is the folder's):
// the file when it is there and the folder would take it (`folderNeeded`: the write makes, replaces or
// removes a name in the folder), or when only the file was needed; the folder otherwise.
TRefused RefusedBy(int err, const std::string& path, bool folderNeeded);

// The same cause as the reason of a message that names what failed ("Não foi possível abrir o arquivo
// \"...\": <reason>"): a clause in lower case without a final full stop ("o usuário do sistema não tem
// permissão de acesso"); an errno the table does not know is told by its number.
std::string CauseReason(int err);

} // namespace rtl
