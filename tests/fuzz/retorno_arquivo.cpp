// A return file as the collection reads it: the input is the whole file, bytes as stored (any encoding,
// any line ends), read through TcbCobranca's LerRetorno and the bank its header names.
#include "RetornoFuzz.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// This process's scratch folder, made once under the temporary folder and removed at exit.
const std::string& Arquivo() {
    struct Pasta {
        std::string Caminho;
        Pasta() {
            std::string modelo = (std::filesystem::temp_directory_path() / "fuzz_retorno_XXXXXX").string();
            if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
            Caminho = modelo;
        }
        ~Pasta() {
            std::error_code ec;
            std::filesystem::remove_all(Caminho, ec);
        }
    };
    static const Pasta p;
    static const std::string arquivo = p.Caminho + "/retorno.ret";
    return arquivo;
}

} // namespace

namespace {

void Gravar(const uint8_t* data, size_t size, const std::string& Depois = {}) {
    std::ofstream out(Arquivo(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out << Depois;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    retorno_fuzz::RegistrarBancos();
    Gravar(data, size);
    boleto::TcbCobranca c;
    c.NomeArquivo = Arquivo();
    bool lido = false;
    try {
        if (boleto::LerRetorno(c)) {
            lido = true;
            rtl::TStringList l;
            l.LoadFromFile(Arquivo());
            if (c.Titulos.Count() > l.Count()) std::abort();
            const std::string banco =
                boleto::cnab::Trecho(l[0], c.LayoutArquivo == boleto::laCNAB240 ? 1 : 77, 3);
            retorno_fuzz::ConferirNumeros(l, banco);
            retorno_fuzz::ConferirRegistros(l, banco, c.Titulos.Count());
        }
    } catch (const rtl::Exception&) {
    }
    retorno_fuzz::ConferirValores(c);
    // Closed by lines of marks, blanks and tabs: read the same (a UTF-16 file aside, whose text these
    // bytes are not).
    const bool utf16 =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (lido && !utf16) {
        std::string fim = "\r\n";
        for (const auto& f : retorno_fuzz::LinhasDeFim())
            fim += f + "\n";
        Gravar(data, size, fim + "\x1A");
        boleto::TcbCobranca d;
        d.NomeArquivo = Arquivo();
        try {
            if (!boleto::LerRetorno(d) || d.Titulos.Count() != c.Titulos.Count()) std::abort();
        } catch (const rtl::Exception&) {
            std::abort();
        }
    }
    return 0;
}
