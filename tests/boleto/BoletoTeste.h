/*
 * Builds the world a slip-layout test runs in and the title it draws. Ambiente makes one Qt GUI
 * application per process, registers the bank units and fixes the clock to bancos_teste::Relogio.
 * Titulo takes the bank-rule title and adds the document, payee and payer data a printed slip
 * shows. Texto reads a label's caption back from a built form by name.
 */
#pragma once
// Shared fixture of the slip-layout tests: one Qt application, the bank units, a fixed clock and a title
// with payer, payee and amounts filled in.
#include "BancosTeste.h"
#include "boleto/cbBoleto5.h"
#include "tests/Shell.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>

namespace boleto_teste {

// The lambda runs only on the first call and its application is never deleted, so later calls
// reuse it and only register the banks and set the clock again. argc and argv are static because
// Qt keeps referring to them for the application's whole life.
inline void Ambiente() {
    static QGuiApplication* app = [] {
        static int argc = 1;
        static char nome[] = "boleto_slips_test";
        static char* argv[] = {nome, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    bancos_teste::RegistrarBancos();
    rtl::SetClock(&bancos_teste::Relogio);
}

// The fixed members below are written after the base data and the changes, so a change naming one
// of them is overwritten: NumeroDocumento stays "DOC77" whatever mudancas holds. The accented
// names and addresses put non-ASCII text on the slip.
inline std::unique_ptr<boleto::TcbTitulo> Titulo(const std::string& banco,
                                                 const bancos_teste::Dados& mudancas = {}) {
    auto t = bancos_teste::Titulo(banco, mudancas);
    t->NumeroDocumento = "DOC77";
    t->DataDocumento = rtl::EncodeDate(2026, 2, 1);
    t->Cedente->Nome = "Frigorífico Boa Carne";
    t->Cedente->NumeroCPFCGC = "12345678000199";
    t->Cedente->RazaoSocial = "Frigorifico Boa Carne Ltda";
    t->Cedente->Endereco->Rua = "Rua do Gado";
    t->Cedente->Endereco->Numero = "10";
    t->Cedente->Endereco->Complemento = "Galpão 2";
    t->Sacado.Nome = "José da Silva";
    t->Sacado.TipoInscricao = boleto::tiPessoaFisica;
    t->Sacado.NumeroCPFCGC = "12345678909";
    t->Sacado.Endereco->Rua = "Av. Brasil";
    t->Sacado.Endereco->Numero = "500";
    t->Sacado.Endereco->Complemento = "ap 3";
    t->Sacado.Endereco->CEP = "01310100";
    t->Sacado.Endereco->Bairro = "Centro";
    t->Sacado.Endereco->Cidade = "São Paulo";
    t->Sacado.Endereco->Estado = "SP";
    return t;
}

// A missing label fails the test through EXPECT_NE but still returns "<nome missing>", so the
// caller's own comparison still runs and its failure names the label.
inline std::string Texto(const boleto::TFormBoleto& f, const std::string& nome) {
    auto* l = f.Label(nome);
    EXPECT_NE(l, nullptr) << nome;
    return l ? l->Caption : std::string("<" + nome + " missing>");
}

using zp_test::Shell;

} // namespace boleto_teste
