#pragma once
// Bank 399: registered and unregistered slips; the Julian date of the due day.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco399 final : public regras::TcbRegrasBanco<TcbBanco399> {
public:
    static constexpr const char* Codigo = "399";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    // The bank's Julian date of DT: the day of the year (three digits) followed by the last digit of the
    // year.
    int DataJuliano(rtl::TDateTime DT) const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob399);
