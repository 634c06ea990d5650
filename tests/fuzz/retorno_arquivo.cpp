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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    retorno_fuzz::RegistrarBancos();
    {
        std::ofstream out(Arquivo(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    boleto::TcbCobranca c;
    c.NomeArquivo = Arquivo();
    try {
        if (boleto::LerRetorno(c)) {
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
    return 0;
}
