#pragma once
// Shared fixture of the bank-rule tests: the bank units registered once, a fixed clock, and a title built
// from one base set of slip data plus the members a case changes.
#include "boleto/cbBancos.h"
#include "boleto/cbCobranca.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Units.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bancos_teste {

using Dados = std::vector<std::pair<std::string, std::string>>;

// The bank units run once per test binary, as the module's unit table runs them at load.
inline void RegistrarBancos() {
    static rtl::TUnitTable tabela(boleto::UnidadesBancos());
    tabela.Initialize();
}

// The clock the rules read (bank 237 through correspondent 422 takes the current year).
inline rtl::TDateTime Relogio() {
    return rtl::EncodeDate(2026, 6, 15) + rtl::EncodeTime(10, 0, 0, 0);
}

inline boleto::TEspecieDocumento Especie(const std::string& nome) {
    static const std::map<std::string, boleto::TEspecieDocumento> especies{
        {"edDuplicataMercantil", boleto::edDuplicataMercantil},
        {"edDuplicataMercantialIndicacao", boleto::edDuplicataMercantialIndicacao},
        {"edFatura", boleto::edFatura},
        {"edRecibo", boleto::edRecibo},
        {"edOutros", boleto::edOutros},
    };
    return especies.at(nome);
}

// Writes one member of the title, of its payee or of the payee's account by name.
inline void Escrever(boleto::TcbTitulo& t, const std::string& nome, const std::string& valor) {
    using Setter = std::function<void(boleto::TcbTitulo&, const std::string&)>;
    static const std::map<std::string, Setter> membros{
        {"Banco", [](auto& t, auto& v) { t.Cedente->ContaBancaria->Banco.SetCodigo(v); }},
        {"CodigoAgencia", [](auto& t, auto& v) { t.Cedente->ContaBancaria->CodigoAgencia = v; }},
        {"DigitoAgencia", [](auto& t, auto& v) { t.Cedente->ContaBancaria->DigitoAgencia = v; }},
        {"PostoAgencia", [](auto& t, auto& v) { t.Cedente->ContaBancaria->PostoAgencia = v; }},
        {"NumeroConta", [](auto& t, auto& v) { t.Cedente->ContaBancaria->NumeroConta = v; }},
        {"DigitoConta", [](auto& t, auto& v) { t.Cedente->ContaBancaria->DigitoConta = v; }},
        {"BancoCorrespondente", [](auto& t, auto& v) { t.Cedente->ContaBancaria->BancoCorrespondente = v; }},
        {"CodigoAgenciaCorrespondente",
         [](auto& t, auto& v) { t.Cedente->ContaBancaria->CodigoAgenciaCorrespondente = v; }},
        {"TipoConta", [](auto& t, auto& v) { t.Cedente->ContaBancaria->TipoConta = v; }},
        {"UsoBanco", [](auto& t, auto& v) { t.Cedente->ContaBancaria->UsoBanco = v; }},
        {"TipoContrato", [](auto& t, auto& v) { t.Cedente->ContaBancaria->TipoContrato = v; }},
        {"NumeroContrato", [](auto& t, auto& v) { t.Cedente->ContaBancaria->NumeroContrato = v; }},
        {"DigitoContrato", [](auto& t, auto& v) { t.Cedente->ContaBancaria->DigitoContrato = v; }},
        {"ImprimirDigitoBoleto",
         [](auto& t, auto& v) { t.Cedente->ContaBancaria->ImprimirDigitoBoleto = std::stoi(v); }},
        {"NossoNumeroRegraPadrao",
         [](auto& t, auto& v) { t.Cedente->ContaBancaria->NossoNumeroRegraPadrao = std::stoi(v); }},
        {"CodigoCedente", [](auto& t, auto& v) { t.Cedente->CodigoCedente = v; }},
        {"DigitoCodigoCedente", [](auto& t, auto& v) { t.Cedente->DigitoCodigoCedente = v; }},
        {"CodigoConvenio", [](auto& t, auto& v) { t.Cedente->CodigoConvenio = v; }},
        {"CodigoEmpresaBanco", [](auto& t, auto& v) { t.Cedente->CodigoEmpresaBanco = v; }},
        {"Cedente7posicoes", [](auto& t, auto& v) { t.Cedente->Cedente7posicoes = v == "1"; }},
        {"Carteira", [](auto& t, auto& v) { t.Carteira = v; }},
        {"NossoNumero", [](auto& t, auto& v) { t.NossoNumero = v; }},
        {"EspecieDocumento", [](auto& t, auto& v) { t.EspecieDocumento = Especie(v); }},
        {"DataJuliana", [](auto& t, auto& v) { t.DataJuliana = v; }},
        {"Parcela", [](auto& t, auto& v) { t.Parcela = v; }},
        {"CobrancaRegistrada", [](auto& t, auto& v) { t.CobrancaRegistrada = std::stoi(v); }},
        {"TipoImpressaoBoleto", [](auto& t, auto& v) { t.TipoImpressaoBoleto = std::stoi(v); }},
    };
    membros.at(nome)(t, valor);
}

// A title of bank Banco: agency 1234-5, post 03, account 12345-6, payee code 123456-7, convenio 1234567,
// company code 87654321, wallet 17, nosso número 12345678, bank use " USO " (blanks kept), a trade
// duplicate, contract 12 3456789-1, correspondent agency 45, Julian date 0695, installment 1, registered,
// due 2026-03-10, amount 1,234.56; then the members of Mudancas.
inline std::unique_ptr<boleto::TcbTitulo> Titulo(const std::string& Banco, const Dados& Mudancas = {}) {
    auto t = std::make_unique<boleto::TcbTitulo>();
    static const Dados base{
        {"CodigoAgencia", "1234"},
        {"DigitoAgencia", "5"},
        {"PostoAgencia", "03"},
        {"NumeroConta", "12345"},
        {"DigitoConta", "6"},
        {"CodigoCedente", "123456"},
        {"DigitoCodigoCedente", "7"},
        {"CodigoConvenio", "1234567"},
        {"CodigoEmpresaBanco", "87654321"},
        {"Carteira", "17"},
        {"NossoNumero", "12345678"},
        {"UsoBanco", " USO "},
        {"EspecieDocumento", "edDuplicataMercantil"},
        {"TipoConta", "01"},
        {"TipoContrato", "12"},
        {"NumeroContrato", "3456789"},
        {"DigitoContrato", "1"},
        {"CodigoAgenciaCorrespondente", "45"},
        {"DataJuliana", "0695"},
        {"Parcela", "1"},
    };
    Escrever(*t, "Banco", Banco);
    for (const auto& [nome, valor] : base)
        Escrever(*t, nome, valor);
    for (const auto& [nome, valor] : Mudancas)
        Escrever(*t, nome, valor);
    t->DataVencimento = rtl::EncodeDate(2026, 3, 10);
    t->ValorDocumento = rtl::Currency::FromRaw(12345600);
    return t;
}

// What a slip of one bank shows: the nosso número digit, the bar code's free field, the bar code, the
// digitable line and the five slip texts.
struct Caso {
    std::string Banco;
    Dados Mudancas;
    std::string Digito, CampoLivre, CodigoBarra, LinhaDigitavel;
    std::array<std::string, 5> Textos;
};

// The five slip texts start as these placeholders, so that a text a rule leaves alone shows.
inline std::array<std::string, 5> TextosIniciais() {
    return {"<agencia>", "<nosso>", "<carteira>", "<especie>", "<uso>"};
}

inline std::array<std::string, 5> Formatar(const boleto::TcbTitulo& t, const std::string& banco) {
    auto x = TextosIniciais();
    boleto::despacho::FormatarBoleto(banco, t, x[0], x[1], x[2], x[3], x[4]);
    return x;
}

inline std::string Descrever(const Caso& c) {
    std::string s = c.Banco;
    for (const auto& [nome, valor] : c.Mudancas)
        s += " " + nome + "=" + valor;
    return s;
}

// Checks one case through the engine's public surface.
inline void Conferir(const Caso& c) {
    SCOPED_TRACE(Descrever(c));
    auto t = Titulo(c.Banco, c.Mudancas);
    EXPECT_EQ(t->DigitoNossoNumero(), c.Digito);
    EXPECT_EQ(boleto::despacho::GetCampoLivreCodigoBarra(c.Banco, *t), c.CampoLivre);
    auto barras = t->CodigoBarra();
    EXPECT_EQ(barras->Codigo, c.CodigoBarra);
    EXPECT_EQ(barras->LinhaDigitavel(), c.LinhaDigitavel);
    EXPECT_EQ(Formatar(*t, c.Banco), c.Textos);
}

class Bancos : public ::testing::Test {
protected:
    void SetUp() override {
        RegistrarBancos();
        rtl::SetClock(Relogio);
    }
    void TearDown() override { rtl::SetClock(nullptr); }
};

} // namespace bancos_teste
