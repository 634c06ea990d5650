#pragma once
// The inside of the remittance and return engine, for its own sources and the bank layouts alone (the rest
// of the system uses cbRemessa.h): the errors of a return field told with its line and position, the
// length of a record, the counters a remittance is checked against before it is written, and the titles a
// return read is made into, and where a remittance's records go as they are made. The splitter and framing
// of a return are in cbRemessaLeitura.h.
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessaCampos.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace boleto::cnab {

// LerNumero (cbRemessa.h) for the field at Posicao of line NumeroLinha of the file, an error there told
// with the line and the position (as NaPosicao).
int LerNumeroNa(std::string_view Linha, int NumeroLinha, int Posicao, int Tamanho, std::string_view Nome);
// Runs Ler, which reads the field at Posicao of the file's line NumeroLinha (1-based); an error it raises
// is raised again (same class) with "Linha %d, posição %d: " before its message.
void NaPosicao(int NumeroLinha, int Posicao, const std::function<void()>& Ler);

// The length of a record line as the record-length checks and messages count it: its characters (a
// character a byte in the files' 8-bit code page).
int TamanhoRegistro(std::string_view Linha);

// A counter a remittance layout writes: in a file of n titles it reaches PorTitulo * n + Fixos, in a field
// of Digitos digits; Nome says which it is ("sequencial do registro").
struct TContador {
    const char* Nome;
    int Digitos;
    int PorTitulo;
    int Fixos;
};
// The most titles a file can have with every counter fitting its field.
int64_t LimiteTitulos(const std::vector<TContador>& Contadores);
// Before a remittance of Titulos titles is written: raises "Remessa com %d títulos não cabe no leiaute: o
// %s chegaria a %d, e o campo de %d dígitos vai até %d; o arquivo comporta no máximo %d títulos" for the
// first counter that would not fit.
void ConferirContadores(const std::vector<TContador>& Contadores, int64_t Titulos);

// A new title for a return read. While LerRetorno runs, it is one of the titles the collection held before
// the read, destroyed and built again in its own storage (a read into a collection that already held
// titles allocates none of them again, nor gives their memory back to be taken again); otherwise, or once
// those are used up, a newly allocated one.
std::unique_ptr<TcbTitulo> NovoTitulo();

// Where a remittance's records go, in the file's order: the lines of a list (a bank's published
// GerarRemessa), or the file itself, each record written as it is made (TcbCobranca's GerarRemessa).
class TSaidaRemessa {
public:
    virtual ~TSaidaRemessa();
    // Appends the record of Layout for AContexto (MontarRegistro); a record refused adds nothing.
    virtual void Registro(const TLayout& Layout, const TContexto& AContexto) = 0;
    // The records appended so far.
    virtual int Count() const = 0;
};

// The records as the lines of a list.
class TSaidaLista final : public TSaidaRemessa {
public:
    explicit TSaidaLista(rtl::TStringList& Lista) : lista_(Lista) {}
    void Registro(const TLayout& Layout, const TContexto& AContexto) override;
    int Count() const override { return lista_.Count(); }

private:
    rtl::TStringList& lista_;
    std::string composto_; // the composing getters' buffer, kept from record to record
};

// A bank class whose remittance writer hands its records over as they are made: its published
// GerarRemessa is this writer into a list.
class TEscritorRemessa {
public:
    virtual ~TEscritorRemessa();
    virtual bool GerarRegistros(TcbCobranca& ACobranca, TSaidaRemessa& Saida) = 0;
};

} // namespace boleto::cnab
