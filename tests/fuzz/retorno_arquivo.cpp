// A return file as the collection reads it: the input's first two bytes give the size of the blocks the
// file's text is read in (1 to 65536, least significant byte first), the rest is the whole file, bytes as
// stored (any encoding, any line ends), read through TcbCobranca's LerRetorno and the bank its header
// names. Besides the properties of RetornoFuzz.h, a read in blocks of that size ends as a read in the
// default blocks does: the same answer, or the same refusal, and the same titles.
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

// A new file each time: a file cut to nothing and written again is sent to the disk when closed by some
// file systems, which would make the disk, not the reading, the measure of the run.
void Gravar(const uint8_t* data, size_t size, const std::string& Depois = {}) {
    std::remove(Arquivo().c_str());
    std::ofstream out(Arquivo(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out << Depois;
}

// How a read ended: true, false or the refusal's text.
struct Fim {
    bool Lido = false;
    bool Recusado = false;
    std::string Mensagem;
    bool operator==(const Fim&) const = default;
};

Fim Ler(boleto::TcbCobranca& c, std::size_t Bloco) {
    c.NomeArquivo = Arquivo();
    Fim f;
    try {
        f.Lido = boleto::LerRetorno(c, Bloco);
    } catch (const rtl::Exception& e) {
        f.Recusado = true;
        f.Mensagem = e.Message;
    }
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::size_t bloco = 1 + (data[0] | std::size_t{data[1]} << 8);
    data += 2;
    size -= 2;
    retorno_fuzz::RegistrarBancos();
    Gravar(data, size);
    boleto::TcbCobranca c;
    const Fim inteiro = Ler(c, rtl::TTextFileBlocks::kBlock);
    retorno_fuzz::ConferirValores(c); // the titles read before a failure too
    {
        boleto::TcbCobranca b;
        if (Ler(b, bloco) != inteiro || !retorno_fuzz::MesmosTitulos(b, c)) std::abort();
    }
    if (!inteiro.Lido) return 0;
    rtl::TStringList l;
    l.LoadFromFile(Arquivo());
    if (c.Titulos.Count() > l.Count()) std::abort();
    const std::string banco = boleto::cnab::Trecho(l[0], c.LayoutArquivo == boleto::laCNAB240 ? 1 : 77, 3);
    retorno_fuzz::ConferirNumeros(l, banco);
    retorno_fuzz::ConferirRegistros(l, banco, c.Titulos.Count());
    // Closed by lines of marks, blanks and tabs: read the same (a UTF-16 file aside, whose text these
    // bytes are not).
    const bool utf16 =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (!utf16) {
        std::string fim = "\r\n";
        for (const auto& f : retorno_fuzz::LinhasDeFim())
            fim += f + "\n";
        Gravar(data, size, fim + "\x1A");
        boleto::TcbCobranca d;
        const Fim comFim = Ler(d, bloco);
        if (!comFim.Lido || d.Titulos.Count() != c.Titulos.Count()) std::abort();
    }
    return 0;
}
