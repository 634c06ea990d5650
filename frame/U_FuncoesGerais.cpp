/*
 * Small database look-ups, each running one statement on its own query from NewQuery and returning
 * a single value. The query is freed when the function returns. The two LogotipoEmpresa overloads
 * share LoadBitmap and turn any exception into nullptr, while the other functions let failures
 * propagate. ParametrosSessaoBDE is the only one that changes data: it reads the "*BDE*" session
 * rows and then deletes them.
 */
#include "frame/U_FuncoesGerais.h"

#include "platform/db/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"

#include <QByteArray>
#include <QImage>

namespace frame {
namespace {

// The database name that every query made by NewQuery is bound to.
constexpr const char* kDatabase = "Data_Base";

// Each caller owns the returned query, and it is freed when that caller's unique_ptr goes out of
// scope.
std::unique_ptr<db::TQuery> NewQuery() {
    auto q = std::make_unique<db::TQuery>();
    q->SetDatabaseName(kDatabase);
    return q;
}

// Reads only the current row and returns nullptr at each point where no picture can come out: no
// row, a null LOGOTIPO field, zero bytes, or bytes that QImage cannot read as BMP.
std::unique_ptr<QImage> LoadBitmap(db::TQuery& q) {
    if (q.IsEmpty()) return nullptr;
    db::TField& f = q.FieldByName("LOGOTIPO");
    if (f.IsNull()) return nullptr;
    rtl::TBytes bytes = f.AsBytes();
    if (bytes.empty()) return nullptr;
    auto image = std::make_unique<QImage>();
    if (!image->loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
        return nullptr;
    return image;
}

} // namespace

// Codes of zero or below return "<Todas>" without touching the database; any other code is bound
// as a float parameter.
std::string NomeEmpresa(double codigo_empresa) {
    if (codigo_empresa <= 0) return "<Todas>";
    auto q = NewQuery();
    q->SQL().Add("select RAZAO_SOCIAL NOME from ZEPRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    q->ParamByName("empresa").SetAsFloat(codigo_empresa);
    q->Open();
    return rtl::UpperCase(q->FieldByName("NOME").AsString());
}

std::unique_ptr<QImage> LogotipoEmpresa() {
    // The catch turns every failure, query errors included, into nullptr, so callers only need to
    // test the pointer.
    try {
        auto q = NewQuery();
        q->SQL().Add("SELECT LOGOTIPO FROM ZEPRA_FIS.EMPRESA");
        // The company comes from the server-side session function, so the logo follows the company
        // made current on the connection.
        q->SQL().Add(" WHERE CODIGO_EMPRESA = ZEPRA.PKG_ZEPRA.GET_EMPRESA");
        q->Open();
        return LoadBitmap(*q);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<QImage> LogotipoEmpresa(double codigo_empresa) {
    try {
        auto q = NewQuery();
        q->SQL().Add("SELECT LOGOTIPO FROM ZEPRA_FIS.EMPRESA");
        q->SQL().Add(" WHERE CODIGO_EMPRESA = :empresa");
        q->ParamByName("empresa").SetAsFloat(codigo_empresa);
        q->Open();
        return LoadBitmap(*q);
    } catch (...) {
        return nullptr;
    }
}

std::string UsuarioBanco() {
    auto q = NewQuery();
    q->SQL().Add("select user \"USER\" from dual");
    q->Open();
    return q->FieldByName("USER").AsString();
}

// The key is always bound as text through AsString, whatever its variant type. For example,
// tabelas "T", coluna "C", campo_chave "K" and condicao "X=1" give "SELECT C FROM T WHERE K = :1"
// followed by "AND (X=1)". An empty condicao adds no second line. The result is Null when there is
// no row; otherwise it is the first field of the first row, and any further rows are ignored.
rtl::Variant BuscaValor(const std::string& tabelas, const std::string& coluna, const std::string& campo_chave,
                        const std::string& condicao, const rtl::Variant& valor_chave) {
    auto q = NewQuery();
    q->SQL().BeginUpdate();
    q->SQL().Add("SELECT " + coluna + " FROM " + tabelas + " WHERE " + campo_chave + " = :1");
    if (!condicao.empty()) q->SQL().Add("AND (" + condicao + ")");
    q->SQL().EndUpdate();
    q->ParamByName("1").SetAsString(valor_chave.AsString());
    q->Open();
    if (q->IsEmpty()) return rtl::Variant::Null();
    return q->Fields(0).Value();
}

// Reads the server function's value as an integer and wraps it in a Variant.
rtl::Variant EmpresaAtual() {
    auto q = NewQuery();
    q->SQL().Add("select ZEPRA.PKG_ZEPRA.Get_Empresa EMPRESA from dual");
    q->Open();
    return rtl::Variant(q->FieldByName("EMPRESA").AsInteger());
}

// Takes SYSDATE from the server, not the local clock.
rtl::TDateTime DataServidor() {
    auto q = NewQuery();
    q->SQL().Add("SELECT SYSDATE \"Data\" FROM DUAL");
    q->Open();
    return q->FieldByName("Data").AsDateTime();
}

// Lines follow n_value order, and the "*BDE*" prefix is removed from every name. The delete runs
// only after all rows were read, so a failure while reading leaves the rows in place. A second
// call finds no rows.
std::string ParametrosSessaoBDE() {
    auto q = NewQuery();
    rtl::TStringList lines;
    q->SQL().Add("select * from zepra.zepra_session where name like '*BDE*%' order by n_value");
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        std::string name = rtl::StringReplace(q->FieldByName("name").AsString(), "*BDE*", "", rtl::rfReplaceAll);
        lines.Add(name + "=" + q->FieldByName("c_value").AsString());
    }
    // Close and Clear let the same query object run the delete as a new statement.
    q->Close();
    q->SQL().Clear();
    q->SQL().Add("delete zepra.zepra_session where name like '*BDE*%'");
    q->ExecSQL();
    return lines.Text();
}

} // namespace frame

RTL_UNIT(U_FuncoesGerais, nullptr, nullptr);
