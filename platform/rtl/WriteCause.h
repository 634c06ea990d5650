// Why a file could not be written, in the module's words.
#pragma once

#include <string>

namespace rtl {

// The cause of a failed write from its errno value ("A pasta ... não existe", "Não há espaço suficiente
// no disco ...", never the system's own text, whose language is the system's). fileName is the file the
// user named; writtenFile the one written (through a symbolic link, another): the folder told is the one
// that holds the file written.
std::string WriteCauseText(int err, const std::string& fileName, const std::string& writtenFile);

} // namespace rtl
