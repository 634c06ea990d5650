#pragma once
// Small database look-ups of the ERP: each routine creates its own query on "Data_Base", runs one
// statement, takes its answer and frees the query.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <memory>
#include <string>

class QImage;

namespace frame {

// Company name in capitals (letters a to z only); "<Todas>" for a code <= 0 without a query;
// the empty text when no company has the code.
std::string NomeEmpresa(double codigo_empresa);
// The current company's logo, or nullptr (no row, no logo, unreadable picture or any failure).
std::unique_ptr<QImage> LogotipoEmpresa();
// The logo of a given company (same failure rule as LogotipoEmpresa).
std::unique_ptr<QImage> LogotipoEmpresa(double codigo_empresa);
// The database user of the connection.
std::string UsuarioBanco();
// "SELECT <coluna> FROM <tabelas> WHERE <campo_chave> = :1" [+ "AND (<condicao>)"], the key bound as
// text. Tables, column, key column and condition are fixed texts of the calling code, never user
// input. The first column of the first row, or Null.
rtl::Variant BuscaValor(const std::string& tabelas, const std::string& coluna, const std::string& campo_chave,
                        const std::string& condicao, const rtl::Variant& valor_chave);
// The session's current company (integer variant).
rtl::Variant EmpresaAtual();
// The database server's date and time.
rtl::TDateTime DataServidor();
// Reads the host's "*BDE*" session rows as name=value lines (CR LF after each) and deletes them.
std::string ParametrosSessaoBDE();

} // namespace frame
