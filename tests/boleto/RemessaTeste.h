#pragma once
// Shared fixture of the remittance and return tests: the bank units, a scratch folder, a full title and a
// builder of fixed-width return lines.
#include "BancosTeste.h"
#include "boleto/cbRemessa.h"
#include "boleto/cbRemessaCampos.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace remessa_teste {

// A title of bank Banco with every member the remittance layouts write.
inline std::unique_ptr<boleto::TcbTitulo> Titulo(const std::string& Banco = "341") {
    auto t = std::make_unique<boleto::TcbTitulo>();
    auto& ced = *t->Cedente;
    ced.ContaBancaria->Banco.SetCodigo(Banco);
    ced.ContaBancaria->CodigoAgencia = "1234";
    ced.ContaBancaria->DigitoAgencia = "5";
    ced.ContaBancaria->NumeroConta = "56789";
    ced.ContaBancaria->DigitoConta = "0";
    ced.TipoInscricao = boleto::tiPessoaJuridica;
    ced.NumeroCPFCGC = "12345678000199";
    ced.Nome = "Frigorífico Ação Ltda";
    ced.CodigoCedente = "654321";
    ced.DigitoCodigoCedente = "9";
    ced.CodigoConvenio = "123456";
    t->SeuNumero = "abc123";
    t->NossoNumero = "12345678";
    t->Carteira = "109";
    t->NumeroDocumento = "NF4321";
    t->TipoOcorrencia = boleto::toRemessaRegistrar;
    t->EspecieDocumento = boleto::edDuplicataMercantil;
    t->AceiteDocumento = boleto::adNao;
    t->DataDocumento = rtl::EncodeDate(2026, 6, 15);
    t->DataVencimento = rtl::EncodeDate(2026, 7, 10);
    t->ValorDocumento = rtl::Currency::FromRaw(12345600); // 1234.56
    t->ValorMoraJuros = rtl::Currency::FromRaw(12300);    // 1.23
    auto& sac = t->Sacado;
    sac.TipoInscricao = boleto::tiPessoaFisica;
    sac.NumeroCPFCGC = "12345678901";
    sac.Nome = "José da Conceição";
    sac.Endereco->Rua = "Rua das Flores";
    sac.Endereco->Numero = "100";
    sac.Endereco->Complemento = "Sala 2";
    sac.Endereco->Bairro = "Centro";
    sac.Endereco->CEP = "12345670";
    sac.Endereco->Cidade = "Campinas";
    sac.Endereco->Estado = "SP";
    return t;
}

// A line of Tamanho blanks with each text written at its 1-based position.
inline std::string Linha(int Tamanho, const std::vector<std::pair<int, std::string>>& Campos) {
    std::string l(static_cast<std::size_t>(Tamanho), ' ');
    for (const auto& [pos, texto] : Campos)
        l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
}

// A 400-character trailer ("9") carrying the record count Registros.
inline std::string Trailer400(int Registros) {
    std::string n = std::to_string(Registros);
    return Linha(400, {{1, "9"}, {395, std::string(6 - n.size(), '0') + n}});
}

// The batch trailer and the file trailer of a 240-character file of Registros lines in all.
inline std::vector<std::string> Trailers240(int Registros) {
    auto seis = [](int v) {
        const std::string n = std::to_string(v);
        return std::string(6 - n.size(), '0') + n;
    };
    return {Linha(240, {{1, "10400015"}, {18, seis(Registros - 2)}}),
            Linha(240, {{1, "10499999"}, {18, "000001"}, {24, seis(Registros)}})};
}

// This process's own scratch folder (made once under the temporary folder, removed at exit).
inline const std::filesystem::path& PastaDoProcesso() {
    struct Pasta {
        std::filesystem::path Caminho;
        Pasta() {
            std::string modelo = (std::filesystem::temp_directory_path() / "cnab_XXXXXX").string();
            if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp: " + modelo);
            Caminho = modelo;
        }
        ~Pasta() {
            std::error_code ec;
            std::filesystem::remove_all(Caminho, ec);
        }
    };
    static const Pasta p;
    return p.Caminho;
}

inline std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message;
    }
    return "(nothing raised)";
}

inline std::string LerBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines with the record numbers their places call for, where a line leaves that field blank: 400
// characters, the sequence number (395-400) of line i (0-based) is i + 1; a detail of 240 characters
// (type 3), its number in the batch (9-13) is i - 1. A number already written is kept.
inline std::vector<std::string> Numerar(std::vector<std::string> linhas) {
    auto numero = [](std::size_t v, std::size_t w) {
        const std::string n = std::to_string(v);
        return std::string(w - n.size(), '0') + n;
    };
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        std::string& l = linhas[i];
        if (l.size() == 400 && l.compare(394, 6, "      ") == 0) l.replace(394, 6, numero(i + 1, 6));
        if (l.size() == 240 && i >= 2 && l[7] == '3' && l.compare(8, 5, "     ") == 0)
            l.replace(8, 5, numero(i - 1, 5));
    }
    return linhas;
}

inline rtl::TStringList Lista(const std::vector<std::string>& linhas) {
    rtl::TStringList l;
    for (const auto& s : Numerar(linhas))
        l.Add(s);
    return l;
}

// Writes the lines as a file, CR LF after each, numbered as Numerar numbers them.
inline void GravarLinhas(const std::filesystem::path& p, const std::vector<std::string>& linhas) {
    std::ofstream out(p, std::ios::binary);
    for (const auto& l : Numerar(linhas))
        out << l << "\r\n";
}

// Writes the lines as the collection's return file and reads it: without an expected error the read
// succeeds, else it raises that message; either way the collection then holds `titulos` titles.
inline void ConfereRetorno(boleto::TcbCobranca& cobranca, const std::vector<std::string>& linhas,
                           const std::string& erro, int titulos) {
    GravarLinhas(cobranca.NomeArquivo, linhas);
    if (erro.empty())
        EXPECT_EQ(Mensagem([&] { EXPECT_TRUE(LerRetorno(cobranca)); }), "(nothing raised)");
    else
        EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }), erro);
    EXPECT_EQ(cobranca.Titulos.Count(), titulos);
}

class Remessa : public ::testing::Test {
protected:
    void SetUp() override {
        bancos_teste::RegistrarBancos();
        pasta = PastaDoProcesso() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(pasta);
        std::filesystem::create_directories(pasta);
        cobranca.NomeArquivo = (pasta / "arquivo.txt").string();
        cobranca.DataArquivo = rtl::EncodeDate(2026, 6, 20) + rtl::EncodeTime(14, 30, 15, 0);
    }
    void TearDown() override { std::filesystem::remove_all(pasta); }

    // The records of the remittance of the collection's titles, through the collection.
    std::vector<std::string> Gerar() {
        EXPECT_TRUE(boleto::GerarRemessa(cobranca));
        rtl::TStringList l;
        l.LoadFromFile(cobranca.NomeArquivo);
        return l.Items();
    }

    std::filesystem::path pasta;
    boleto::TcbCobranca cobranca;
};

} // namespace remessa_teste
