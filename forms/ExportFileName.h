#pragma once
// The name the export dialog gives the file it writes, kept apart so that the host application that
// drives the dialog judges a run by the very file the dialog wrote.
#include <string>

namespace forms {

// The path with the extension of the format ("xlsx", "pdf"): kept when it already has it (any
// case), put in place of the other format's extension ("xlsx", "xls", "pdf"), added otherwise. A path
// that ends in a slash names a folder and is kept as it is, for the export to say so.
std::string ArquivoComExtensao(const std::string& path, const std::string& ext);

} // namespace forms
