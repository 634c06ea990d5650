#pragma once
// The title the charge operation tests start from: a PIX charge of bank 341 to be generated, its
// receiver and the client credentials for the test PSP.
#include "boleto/cbCobranca.h"
#include "platform/rtl/DateTime.h"

#include <string>

inline void TituloDeTeste(boleto::TcbTitulo& t, const std::string& segredo) {
    auto& e = *t.EmissaoQrCode;
    e.Gerar = 1;
    e.ChavePIX = "fulano@example.com.br";
    e.RecebedorNome = "Frigorifico Teste";
    e.RecebedorCidade = "Cuiaba";
    e.RecebedorUF = "MT";
    e.CodigoBanco = 341;
    e.ClientID = "cid";
    e.ClientSecret = segredo;
    e.Vencimento = rtl::EncodeDate(2026, 12, 31);
}
