#pragma once
// Shared fixture of the remittance and return tests: the bank units, a scratch folder, a full title and a
// builder of fixed-width return lines.
#include "BancosTeste.h"
#include "boleto/cbRemessa.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace remessa_teste {

// A title of bank Banco with every member the remittance layouts write.
inline std::unique_ptr<boleto::TcbTitulo> Titulo(const std::string& Banco = "341") {
    auto t = std::make_unique<boleto::TcbTitulo>();
    auto& ced = t->Cedente;
    ced.ContaBancaria.Banco.SetCodigo(Banco);
    ced.ContaBancaria.CodigoAgencia = "1234";
    ced.ContaBancaria.DigitoAgencia = "5";
    ced.ContaBancaria.NumeroConta = "56789";
    ced.ContaBancaria.DigitoConta = "0";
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
    sac.Endereco.Rua = "Rua das Flores";
    sac.Endereco.Numero = "100";
    sac.Endereco.Complemento = "Sala 2";
    sac.Endereco.Bairro = "Centro";
    sac.Endereco.CEP = "1234567";
    sac.Endereco.Cidade = "Campinas";
    sac.Endereco.Estado = "SP";
    return t;
}

// A line of Tamanho blanks with each text written at its 1-based position.
inline std::string Linha(int Tamanho, const std::vector<std::pair<int, std::string>>& Campos) {
    std::string l(static_cast<std::size_t>(Tamanho), ' ');
    for (const auto& [pos, texto] : Campos)
        l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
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

inline void GravarLinhas(const std::filesystem::path& p, const std::vector<std::string>& linhas) {
    std::ofstream out(p, std::ios::binary);
    for (const auto& l : linhas)
        out << l << "\r\n";
}

class Remessa : public ::testing::Test {
protected:
    void SetUp() override {
        bancos_teste::RegistrarBancos();
        pasta = std::filesystem::temp_directory_path() /
                ("cnab_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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
