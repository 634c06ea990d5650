#pragma once
// Shared part of the return-file fuzz targets: the bank units, the input cut into lines, and the
// properties every reader must keep on any input:
//  - it returns or raises the runtime's Exception; nothing else leaves it (no crash, no other exception);
//  - a return it reads holds at most one title per detail line the file has;
//  - no amount of a title read is negative (an amount field is digits only).
#include "boleto/cbBancos.h"
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessa.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Units.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace retorno_fuzz {

inline void RegistrarBancos() {
    static rtl::TUnitTable tabela(boleto::UnidadesBancos());
    static const bool feito = (tabela.Initialize(), true);
    (void)feito;
}

// The header lines followed by the lines of the input.
inline rtl::TStringList Linhas(const std::vector<std::string>& Cabecalhos, const uint8_t* data, size_t size) {
    rtl::TStringList corpo;
    corpo.SetText(std::string(reinterpret_cast<const char*>(data), size));
    rtl::TStringList l;
    for (const auto& c : Cabecalhos)
        l.Add(c);
    for (int i = 0; i < corpo.Count(); ++i)
        l.Add(corpo[i]);
    return l;
}

// Aborts when a title of the collection has a negative amount.
inline void ConferirValores(const boleto::TcbCobranca& c) {
    const rtl::Currency zero{};
    for (int i = 0; i < c.Titulos.Count(); ++i) {
        const boleto::TcbTitulo& t = c.Titulos[i];
        for (const rtl::Currency* v :
             {&t.ValorDocumento, &t.ValorDespesaCobranca, &t.ValorIOF, &t.ValorAbatimento, &t.ValorDesconto,
              &t.ValorMoraJuros, &t.ValorOutrosCreditos, &t.ValorOutrasDespesas})
            if (*v < zero) std::abort();
    }
}

// Runs Ler over the lines; MaxTitulos(lines) bounds the titles of a return read.
template <class Ler, class Max> void Executar(rtl::TStringList& linhas, Ler&& ler, Max&& MaxTitulos) {
    boleto::TcbCobranca c;
    c.NomeArquivo = "retorno.txt";
    try {
        if (ler(c, linhas) && c.Titulos.Count() > MaxTitulos(linhas.Count())) std::abort();
    } catch (const rtl::Exception&) {
    }
    ConferirValores(c); // the titles read before a failure too
}

// A record of Tamanho blanks with each text at its 1-based position.
inline std::string Linha(int Tamanho, const std::vector<std::pair<int, std::string>>& Campos) {
    std::string l(static_cast<std::size_t>(Tamanho), ' ');
    for (const auto& [pos, texto] : Campos)
        l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
}

} // namespace retorno_fuzz
