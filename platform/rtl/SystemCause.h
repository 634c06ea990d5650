// Why the system refused a file or a folder, in the module's words: one table of errno values, never
// the system's own text, whose language is the system's.
#pragma once

#include <string>

namespace rtl {

// The cause of a failed write from its errno value ("A pasta ... não existe", "Não há espaço suficiente
// no disco ...", never the system's own text, whose language is the system's). fileName is the file the
// user named; writtenFile the one written (through a symbolic link, another): the folder told is the one
// that holds the file written.
std::string WriteCauseText(int err, const std::string& fileName, const std::string& writtenFile);

// The same cause as the reason of a message that names what failed ("Não foi possível abrir o arquivo
// \"...\": <reason>"): a clause in lower case without a final full stop ("o usuário do sistema não tem
// permissão de acesso"); an errno the table does not know is told by its number.
std::string CauseReason(int err);

} // namespace rtl
