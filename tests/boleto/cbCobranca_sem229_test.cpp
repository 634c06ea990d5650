// Bank 229 without a bank class of its own: its titles are reported as bank 237's.
#include "boleto/cbCobranca.h"

#include <gtest/gtest.h>

using namespace boleto;

namespace {

TEST(Banco229, MessagesShow237) {
    TcbTitulo t;
    t.Cedente->ContaBancaria->Banco.SetCodigo("229");
    for (const auto& f : {std::function<void()>([&] { (void)t.DigitoNossoNumero(); }),
                          std::function<void()>([&] { (void)t.CodigoBarra(); })}) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_STREQ(e.what(), "Os boletos para o banco 237 não estão disponíveis");
        }
    }
}

} // namespace
