/*
 * Declares bank 453's rule class. Registrar, which cbCob453.cpp passes to RTL_UNIT, is inherited
 * from regras::TcbRegrasBanco, since the class declares none. CriarClasseBanco asks rtl::GetClass
 * for TcbBanco453 when given "453". Arquivos is Recusa.
 */
#pragma once
// Bank 453: weighted modulo-10 digit over agency, contract and nosso número.
#include "boleto/cbRegrasComuns.h"
#include "platform/rtl/Units.h"

namespace boleto {

class TcbBanco453 final : public regras::TcbRegrasBanco<TcbBanco453> {
public:
    static constexpr const char* Codigo = "453";
    static constexpr regras::TArquivos Arquivos = regras::TArquivos::Recusa;

    std::string GetNomeBanco() const;
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const;
    std::string CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const;
    void FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) const;
};

} // namespace boleto

RTL_DECLARE_UNIT(cbCob453);
