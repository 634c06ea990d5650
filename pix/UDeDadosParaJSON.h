#pragma once
// Mappings from a dataset column to the name and value type of a field in a JSON document, and the five
// mapping lists of the bank-slip REST service's vocabulary (slip, print type, payee, account, agreement),
// built when the module loads and freed when it unloads.
#include "platform/rtl/Units.h"

#include <memory>
#include <string>
#include <vector>

namespace pix {

enum TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const std::string& ANomeColunaDataSet, const std::string& ANomeColunaAPI,
                     TJSONTipoCampo ATipoDoCampoJSon)
        : NomeColunaDataSet_(ANomeColunaDataSet), NomeColunaAPI_(ANomeColunaAPI),
          TipoDoCampoJSON_(ATipoDoCampoJSon) {}

    const std::string& NomeColunaDataSet() const { return NomeColunaDataSet_; }
    void SetNomeColunaDataSet(const std::string& v) { NomeColunaDataSet_ = v; }
    const std::string& NomeColunaAPI() const { return NomeColunaAPI_; }
    void SetNomeColunaAPI(const std::string& v) { NomeColunaAPI_ = v; }
    TJSONTipoCampo TipoDoCampoJSON() const { return TipoDoCampoJSON_; }
    void SetTipoDoCampoJSON(TJSONTipoCampo v) { TipoDoCampoJSON_ = v; }

private:
    std::string NomeColunaDataSet_;
    std::string NomeColunaAPI_;
    TJSONTipoCampo TipoDoCampoJSON_;
};

// A list of keyed mappings that owns its mappings. Several entries may share a key.
class TListaMapeamento {
public:
    int Count() const { return static_cast<int>(itens_.size()); }
    int AddObject(const std::string& Chave, std::unique_ptr<TDeDadosParaJSON> Objeto);
    // rtl::EStringListError "List index out of bounds (%d)" outside 0..Count-1.
    const std::string& Strings(int Index) const;
    TDeDadosParaJSON* Objects(int Index) const;
    // First entry with that key (ASCII case-insensitive, as the platform's string list), or -1.
    int IndexOf(const std::string& Chave) const;
    // The mapping of the first entry with that key, or nullptr.
    TDeDadosParaJSON* Mapeamento(const std::string& Chave) const;

private:
    struct Item {
        std::string Chave;
        std::unique_ptr<TDeDadosParaJSON> Objeto;
    };
    void Verificar(int Index) const;
    std::vector<Item> itens_;
};

// Frees the mappings of every entry and the list, and leaves the variable empty; nothing when it is empty.
void LiberaListaMapeamento(std::unique_ptr<TListaMapeamento>& Lista);

// Module globals, created in this order at load and freed in the same order at unload.
extern std::unique_ptr<TListaMapeamento> MapaCamposTitulo;
extern std::unique_ptr<TListaMapeamento> MapaTipoImpressao;
extern std::unique_ptr<TListaMapeamento> MapaCamposCedente;
extern std::unique_ptr<TListaMapeamento> MapaCamposConta;
extern std::unique_ptr<TListaMapeamento> MapaCamposConvenio;

} // namespace pix

RTL_DECLARE_UNIT(UDeDadosParaJSON);
