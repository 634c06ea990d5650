#include "platform/rtl/SystemCause.h"

#include <cerrno>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// One cause a row: the errno values it stands for, the reason a message naming what failed gives, and
// the sentence a failed write gives, in which {pasta} is the folder of the file written and {arquivo}
// the file the user named.
struct Cause {
    std::initializer_list<int> errs;
    const char* reason;
    const char* write;
    const char* writeFile = nullptr; // the sentence when the file refused it (else `write`)
};

const char* const kNoFolder = "A pasta \"{pasta}\" não existe.";

const Cause kCauses[] = {
    {{ENOENT}, "o arquivo ou a pasta não existe", kNoFolder},
    {{ENOTDIR}, "uma parte do caminho não é uma pasta", kNoFolder},
    {{EACCES, EPERM},
     "o usuário do sistema não tem permissão de acesso",
     "Sem permissão para gravar na pasta \"{pasta}\".",
     "Sem permissão para gravar o arquivo \"{arquivo}\"."},
    // A write-protected stick or a share mounted read-only: the permissions are not the cause.
    {{EROFS},
     "o disco ou a pasta está montado somente para leitura",
     "O disco ou a pasta \"{pasta}\" é somente leitura: não é possível gravar o arquivo \"{arquivo}\". "
     "Grave-o em outra pasta."},
    {{ELOOP},
     "o caminho forma um laço de links simbólicos",
     "O caminho \"{arquivo}\" forma um laço de links simbólicos: não é possível gravar o arquivo. Informe "
     "outro caminho."},
    {{ENAMETOOLONG},
     "o caminho é longo demais",
     "O caminho \"{arquivo}\" é longo demais: informe um nome de arquivo ou de pasta mais curto."},
    {{EISDIR},
     "no lugar do arquivo há uma pasta",
     "\"{arquivo}\" é uma pasta: informe o nome do arquivo a gravar."},
    {{ENOSPC, EDQUOT},
     "o disco está cheio",
     "Não há espaço suficiente no disco para gravar o arquivo \"{arquivo}\"."},
    {{EFBIG},
     "o arquivo ficou maior do que o disco ou o sistema permitem para um arquivo",
     "O arquivo \"{arquivo}\" ficou maior do que o disco ou o sistema permitem para um arquivo."},
    {{EIO},
     "o disco não pôde ser lido ou gravado (erro de entrada e saída)",
     "Erro de leitura ou gravação no disco ao gravar o arquivo \"{arquivo}\"."},
    {{EMFILE, ENFILE},
     "há arquivos abertos demais",
     "Há arquivos abertos demais para gravar o arquivo \"{arquivo}\". Feche outros programas."},
};

const Cause* find(int err) {
    for (const Cause& c : kCauses)
        for (int e : c.errs)
            if (e == err) return &c;
    return nullptr;
}

std::string FolderOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

void Replace(std::string& text, const std::string& mark, const std::string& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

} // namespace

std::string WriteCauseText(int err, const std::string& fileName, const std::string& writtenFile,
                           TRefused by) {
    const Cause* c = find(err);
    // Never the system's own text: its number, for whoever looks it up.
    if (!c) return "Não foi possível gravar o arquivo \"" + fileName + "\" (erro do sistema " + std::to_string(err) + ").";
    std::string text = by == TRefused::File && c->writeFile ? c->writeFile : c->write;
    Replace(text, "{pasta}", FolderOf(writtenFile));
    Replace(text, "{arquivo}", fileName);
    return text;
}

TRefused RefusedBy(int err, const std::string& path, bool folderNeeded) {
    if (err != EACCES && err != EPERM) return TRefused::Folder;
    // A file that cannot be looked at is behind a folder that cannot be passed.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return TRefused::Folder;
    if (!folderNeeded) return TRefused::File;
    const std::string folder = FolderOf(path);
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? TRefused::File
                                                                               : TRefused::Folder;
}

std::string CauseReason(int err) {
    if (const Cause* c = find(err)) return c->reason;
    return err ? "erro do sistema " + std::to_string(err) : "motivo não informado pelo sistema";
}

} // namespace rtl
