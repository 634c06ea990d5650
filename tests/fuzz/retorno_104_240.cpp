// The 240-character return of bank 104 after a valid file header and batch header: the input is every
// line after them. Each title takes a T and a U segment between the batch header and the two trailers.
#include "RetornoFuzz.h"

#include "boleto/cbRemessa104.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    retorno_fuzz::RegistrarBancos();
    static const std::vector<std::string> headers{
        retorno_fuzz::Linha(240, {{1, "10400000"},
                                  {18, "212345678000199"},
                                  {33, "0000000000654321"},
                                  {53, "012345"},
                                  {59, "0000000567890"},
                                  {73, "FRIGORIFICO"},
                                  {143, "2"}}),
        retorno_fuzz::Linha(240, {{1, "10400011T01"}, {184, "00000001"}, {192, "15012026"}})};
    rtl::TStringList l = retorno_fuzz::Linhas(headers, data, size);
    retorno_fuzz::Executar(
        l, "104",
        [](boleto::TcbCobranca& c, rtl::TStringList& r) { return boleto::cnab::LerRetorno104(c, r); },
        [](int n) { return (n - 4) / 2; });
    return 0;
}
