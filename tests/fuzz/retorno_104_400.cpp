// The 400-character return of bank 104 after a valid header: the input is every line after it.
#include "RetornoFuzz.h"

#include "boleto/cbRemessa104.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    retorno_fuzz::RegistrarBancos();
    static const std::string header = retorno_fuzz::Linha(
        400, {{1, "02RETORNO01COBRANCA"}, {47, "FRIGORIFICO"}, {77, "104"}, {95, "150126"}, {390, "00001"}});
    rtl::TStringList l = retorno_fuzz::Linhas({header}, data, size);
    retorno_fuzz::Executar(
        l, "104",
        [](boleto::TcbCobranca& c, rtl::TStringList& r) { return boleto::cnab::LerRetorno104(c, r); },
        [](int n) { return n - 2; });
    return 0;
}
