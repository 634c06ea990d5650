// The thirteen export statements (vehicle tracking and meat traceability) prepared, bound and run on
// one fixture on the ERP stand-in: a trip with stops with and without a delivery place, transshipment
// lists, invoices with items and batches, shipments with boxes and the slaughter data behind them.
//
// The statements run on the stand-in's SQLite connection as they are written, with the Oracle
// functions they call supplied for Oracle's meaning (NVL, NVL2, TRUNC, TO_CHAR with the date and
// number models they use) and dates held as day numbers, so that date arithmetic ("- 1", a date minus
// SYSDATE) is arithmetic as in Oracle. Three words that SQLite cannot read are put in SQLite's terms
// before the text is prepared: SYSDATE (a fixed clock), ROWNUM (the row number of the result) and
// the dotted call ZEPRA.SO_NUMERO (the stand-in's own routine).
#include "services/logistics/queries/U_IntegracaoMonitoramento.h"
#include "services/logistics/queries/U_IntegracaoSafeTrace.h"

#include "erp/StandIn.h"
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Row = std::map<std::string, std::string>;
using Rows = std::vector<Row>;

// "YYYY-MM-DD[ HH:MI:SS]" as a day number (days since 1899-12-30, the time as the fraction).
double Day(const std::string& t) {
    // Fields the text leaves out stay 0, so a bare date such as "2026-12-10" encodes midnight, and
    // the fraction below is 0.
    int y = 0, m = 0, d = 0, hh = 0, mi = 0, ss = 0;
    // sscanf fills fields from the left and stops at the first mismatch. A text without the time
    // part therefore leaves hh, mi and ss at their zero start values.
    std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mi, &ss);
    // The time becomes the fraction of a day. For the fixed clock "2026-12-16 10:00:00" this is
    // 36000 / 86400 = 0.41667 added to the encoded day.
    return rtl::EncodeDate(y, m, d) + (hh * 3600 + mi * 60 + ss) / 86400.0;
}
// A number as the rows show it: up to four decimals, a point as the decimal mark.
std::string Cell(double v) {
    // A double in fixed notation with four decimals fits well within 64 characters for the
    // magnitudes used here: day numbers, weights and coordinates.
    char b[64];
    // Fixed notation with precision 4 always writes a decimal point. Trimming zeros below
    // therefore stops at the point and never eats digits of the whole part: 100 gives "100.0000",
    // then "100.", then "100".
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 4);
    std::string t(b, r.ptr);
    // Strips the padding zeros, so 15000.5 becomes "15000.5" and 130.25 becomes "130.25". These
    // are the forms the expected rows write.
    t.erase(t.find_last_not_of('0') + 1);
    // A whole value leaves a bare point after trimming. Removing it makes 4.0 read "4", the same
    // text as an integer column.
    if (t.back() == '.') t.pop_back();
    // A tiny negative value such as -0.00001 rounds to "-0.0000" and trims to "-0". It is reported
    // as "0" so a sign does not survive on a value that shows as zero.
    return t == "-0" ? "0" : t;
}
// Expected date cells are written through the same encoding and formatting that Run applies to a
// REAL result column. A date a statement returns as a day number then compares equal as text.
std::string DayCell(const std::string& t) { return Cell(Day(t)); }

// The fixed clock that SYSDATE stands for after ForSqlite rewrites it. Tests derive "now" and day
// differences from it, for example 29 days to the 2027-01-15 expiry.
const char* kSysdate = "2026-12-16 10:00:00";

// Registered as D(text). The fixture writes every date through it, so date columns hold day
// numbers (REAL) and date minus date or date minus 1 is plain arithmetic.
void SqlDay(sqlite3_context* c, int, sqlite3_value** v) {
    // The argument is read as text, so D is only given string literals; the fixture never calls it
    // with NULL.
    sqlite3_result_double(c, Day(reinterpret_cast<const char*>(sqlite3_value_text(v[0]))));
}
// Takes no arguments and returns the fixed clock as a day number, the same value on every call.
void Sysdate(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_double(c, Day(kSysdate)); }
// NVL(a, b): when a is SQL NULL the result is b, otherwise a, passed through with its own type.
void Nvl(sqlite3_context* c, int, sqlite3_value** v) {
    // sqlite3_result_value copies the chosen value with its type. An integer stays INTEGER and Run
    // prints it without decimals.
    sqlite3_result_value(c, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
}
// NVL2(a, b, c) tests only whether a is NULL: NULL gives c, anything else gives b. Unlike NVL, the
// value of a itself is never returned.
void Nvl2(sqlite3_context* c, int, sqlite3_value** v) {
    sqlite3_result_value(c, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[2] : v[1]);
}
// TRUNC of a date (its day) or of a number (toward zero); the dates here are positive day numbers.
void Trunc(sqlite3_context* c, int, sqlite3_value** v) {
    // NULL passes through unchanged, so a missing date stays "~" in Run's rows instead of becoming
    // 0.
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    // std::trunc cuts toward zero, which for positive day numbers is the day's midnight: 12-10
    // 15:30 becomes 12-10. A number such as 29.58 becomes 29, which Cell prints as "29".
    sqlite3_result_double(c, std::trunc(sqlite3_value_double(v[0])));
}
// TO_CHAR(x); TO_CHAR(date, 'YYYY-MM-DD[ HH24:MI:SS]'); TO_CHAR(n, '9G990D000', '... ''.,''').
void ToChar(sqlite3_context* c, int n, sqlite3_value** v) {
    // A NULL input gives NULL for every form, before the argument count is looked at.
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    std::string out;
    // n is the argument count; the function is registered with -1 so one name serves the one-,
    // two- and three-argument forms.
    if (n == 1) {
        // A REAL goes through Cell, so TO_CHAR(1235.6) reads "1235.6". Integers and texts come
        // back as their own text form.
        out = sqlite3_value_type(v[0]) == SQLITE_FLOAT ? Cell(sqlite3_value_double(v[0]))
                                                       : reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
    } else if (n == 2) {
        // Only the two date models below are understood. Any other model makes the step fail with
        // an error, and Run's SQLITE_DONE check then fails the test.
        const std::string model = reinterpret_cast<const char*>(sqlite3_value_text(v[1]));
        const double d = sqlite3_value_double(v[0]);
        const auto date = rtl::DecodeDate(d);
        // The fraction of the day as whole seconds, rounded. For 06:30 the fraction 0.270833 gives
        // 23400 seconds, that is 6 h 30 min 0 s. The modulo keeps the count below 86400 so the
        // hour stays within 0 to 23.
        const int secs = static_cast<int>(std::lround((d - std::floor(d)) * 86400)) % 86400;
        char b[64];
        // "YYYY-MM-DD" ignores the time part, so 2026-12-01 06:30 is written "2026-12-01".
        if (model == "YYYY-MM-DD")
            std::snprintf(b, sizeof b, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
        else if (model == "YYYY-MM-DD HH24:MI:SS")
            std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", date.Year, date.Month, date.Day, secs / 3600,
                          secs / 60 % 60, secs % 60);
        else
            return sqlite3_result_error(c, ("date model not supplied: " + model).c_str(), -1);
        out = b;
    } else {
        // The three-argument form is only accepted for one number model together with the exact
        // NLS text, character for character. Anything else is an error, as with the date models.
        const std::string model = reinterpret_cast<const char*>(sqlite3_value_text(v[1]));
        const std::string nls = reinterpret_cast<const char*>(sqlite3_value_text(v[2]));
        if (model != "9G990D000" || nls != "NLS_NUMERIC_CHARACTERS = '.,'")
            return sqlite3_result_error(c, ("number model not supplied: " + model).c_str(), -1);
        const double x = sqlite3_value_double(v[0]);
        // Works on the magnitude in thousandths, rounded, so the three decimal digits come out
        // exact. For example, 1234.5 gives 1234500 and 0.5 gives 500. The sign is added back
        // separately.
        const long long milli = std::llround(std::fabs(x) * 1000);
        // The model has room for four whole digits. From 10000.000 up, that is 10000000
        // thousandths, the value is shown as a row of hashes instead of digits.
        if (milli >= 10000000) {
            out = "##########"; // does not fit the model
        } else {
            char b[64];
            const long long whole = milli / 1000;
            // A thousands group appears only from 1000 up. 1234500 thousandths splits into 1, ",",
            // 234, ".", 500, giving "1,234.500", while 130250 gives "130.250".
            if (whole >= 1000)
                std::snprintf(b, sizeof b, "%lld,%03lld.%03lld", whole / 1000, whole % 1000, milli % 1000);
            else
                std::snprintf(b, sizeof b, "%lld.%03lld", whole, milli % 1000);
            // Positive values get a leading blank where the sign would stand, so 0.5 reads "
            // 0.500". The expected rows show "0.500" because the statement trims it.
            out = std::string(x < 0 ? "-" : " ") + b; // the sign position, trimmed by the texts
        }
    }
    // out is a local string, so SQLITE_TRANSIENT makes SQLite take its own copy before out goes
    // away.
    sqlite3_result_text(c, out.c_str(), -1, SQLITE_TRANSIENT);
}

// The fixture. Dates are written D('...') and held as day numbers.
const char* kFixture = R"sql(
ALTER TABLE ZEPRA_FIS.EMPRESA ADD COLUMN CGC; ALTER TABLE ZEPRA_FIS.EMPRESA ADD COLUMN CEP;
ALTER TABLE ZEPRA_FIS.EMPRESA ADD COLUMN SIF; ALTER TABLE ZEPRA_FIS.EMPRESA ADD COLUMN UF;
ALTER TABLE ZEPRA_FIS.EMPRESA ADD COLUMN CIDADE;
ALTER TABLE ZEPRA_FIN.CIDADE ADD COLUMN CODIGO_IBGE; ALTER TABLE ZEPRA_FIN.CIDADE ADD COLUMN LATITUDE;
ALTER TABLE ZEPRA_FIN.CIDADE ADD COLUMN LONGITUDE;
ALTER TABLE ZEPRA_VEN.ENTIDADE ADD COLUMN TELEFONE;
ALTER TABLE ZEPRA_PEC.PROPRIEDADE_RURAL ADD COLUMN CGC; ALTER TABLE ZEPRA_PEC.PROPRIEDADE_RURAL ADD COLUMN NIRF;
ALTER TABLE ZEPRA_PEC.PROPRIEDADE_RURAL ADD COLUMN NUMERO_CAR;
ALTER TABLE ZEPRA_PEC.PROPRIEDADE_RURAL ADD COLUMN CODIGO_FORNECEDOR;

CREATE TABLE ZEPRA_VEN.PARAMETROS(CODIGO_EMPRESA, UTILIZA_MONITORAMENTO_VIAGEM, WEB_SERVICE_HOST, WEB_SERVICE_URL,
  WEB_SERVICE_USUARIO, WEB_SERVICE_SENHA, CAMINHO_EXPORTACAO_XML, CODIGO_CANCELAMENTO, TIPO_MONITORAMENTO,
  LAYOUT_INTEGRACAO, TEMPERATURA_MAXIMA, TEMPERATURA_MINIMA, INTEGRA_SAFE_TRACE, HOST_SAFE_TRACE, URL_SAFE_TRACE,
  USUARIO_SAFE_TRACE, SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE);
CREATE TABLE ZEPRA_VEN.ROMANEIO(SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, NUMERO, CODIGO_TRANSPORTADORA, PLACA,
  CODIGO_REGIAO_VENDA, SEQUENCIAL_PESAGEM, CODIGO_MOTORISTA, POSSUI_ROMANEIO_TRANSBORDO, SEQUENCIAL_ROMANEIO_MESTRE,
  TRANSBORDO_CARGA, DATA_SAIDA);
CREATE TABLE ZEPRA_FIN.REGIAO_VENDA(CODIGO_REGIAO_VENDA, NUMERO, NOME);
CREATE TABLE ZEPRA_PEC.PESAGEM(SEQUENCIAL_PESAGEM, PESO_BRUTO);
CREATE TABLE ZEPRA_RH.FUNCIONARIO(CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE);
CREATE TABLE ZEPRA_VEN.PEDIDO(SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, CODIGO_CLIENTE,
  SEQUENCIAL_LOCAL_ENTREGA, ORDEM_CARREGAMENTO, DATA_ENTREGA, SEQUENCIAL_ROMANEIO, CODIGO_REPRESENTANTE);
CREATE TABLE ZEPRA_MAT.NOTA_SAIDA(SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, SITUACAO, DATA_SAIDA,
  SEQUENCIAL_ROMANEIO, NUMERO_NOTA, OBSERVACAO_CORPO, OBSERVACAO_ADICIONAL, PESO_BRUTO, VALOR_TOTAL, PESO_LIQUIDO, SERIE);
CREATE TABLE ZEPRA_FIN.CLIENTE(CODIGO_CLIENTE, BAIRRO, CIDADE, CGC, ENDERECO, NUMERO, LATITUDE, LONGITUDE,
  RAZAO_SOCIAL, CGC_MATRIZ, ATIVO_SAFE_TRACE);
CREATE TABLE ZEPRA_FIN.LOCAL_ENTREGA(SEQUENCIAL_LOCAL_ENTREGA, BAIRRO, CIDADE, CODIGO, ENDERECO, NUMERO, LATITUDE,
  LONGITUDE);
CREATE TABLE ZEPRA_FIN.REPRESENTANTE(CODIGO_REPRESENTANTE, EMAIL, TELEFONE, RAZAO_SOCIAL);
CREATE TABLE ZEPRA_VEN.PRODUTO(SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA,
  SEQUENCIAL_EMBALAGEM, PESO_EMBALAGEM_INDIVIDUAL, PESO_EMBALAGEM_COLETIVA, CLASSIFICACAO, QUANTIDADE_EMBALAGEM,
  TARA_PRODUCAO, CODIGO_BARRA);
CREATE TABLE ZEPRA_VEN.PRODUTO_EAN(SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO_EAN, CODIGO_EAN);
CREATE TABLE ZEPRA_MAT.UNIDADE_MEDIDA(CODIGO_UNIDADE_MEDIDA, DESCRICAO);
CREATE TABLE ZEPRA_VEN.EMBALAGEM(SEQUENCIAL_EMBALAGEM, PESO);
CREATE TABLE ZEPRA_VEN.ITEM_SAIDA_PRODUTO(SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE,
  VALOR_UNITARIO, CODIGO_UNIDADE_MEDIDA);
CREATE TABLE ZEPRA_VEN.ITEM_PEDIDO(SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EXPEDICAO,
  QUANTIDADE_BRUTA, QUANTIDADE_PESADA, QUANTIDADE_FATURAR);
CREATE TABLE ZEPRA_VEN.ITEM_PEDIDO_LOTE(SEQUENCIAL_ITEM_PEDIDO, ID_LOTE_ENTRADA, PESO);
CREATE TABLE ZEPRA_PCP.LOTE_ENTRADA(ID_LOTE_ENTRADA, ID_TABELA_PCP, NUMERO_CAIXA, DATA_PRODUCAO, DATA_VALIDADE,
  DATA_ABATE, TARA_TOTAL, QUANTIDADE, SIF, ID_PALETE_EXPEDICAO, SEQUENCIAL_ITEM_RECEPCAO_PRODUTO);
CREATE TABLE ZEPRA_VEN.SAFETRACE(SEQUENCIAL_ROMANEIO, SITUACAO, DATA_GERACAO);
CREATE TABLE ZEPRA_PCP.TABELA_PCP(ID_TABELA_PCP, SEQUENCIAL_FAMILIA_PRODUTO);
CREATE TABLE ZEPRA_VEN.FAMILIA_PRODUTO(SEQUENCIAL_FAMILIA_PRODUTO, DESCRICAO);
CREATE TABLE ZEPRA_PCP.ORDEM_PRODUCAO(SEQUENCIAL_ORDEM_PRODUCAO, ID_TABELA_PCP, DATA_ABATE, SIF);
CREATE TABLE ZEPRA_PCP.PESAGEM_DESOSSA(ID_PESAGEM_DESOSSA, SEQUENCIAL_ORDEM_PRODUCAO, ID_LOTE_ENTRADA,
  SEQUENCIAL_REGISTRO_ABATE, DATA_PESAGEM);
CREATE TABLE ZEPRA_PEC.QUARTO(ID_LOTE_ENTRADA, SEQUENCIAL_REGISTRO_ABATE, BANDA);
CREATE TABLE ZEPRA_PEC.REGISTRO_ABATE(SEQUENCIAL_REGISTRO_ABATE, SEQUENCIAL_LOTE_ABATE, SEQUENCIAL_ABATE_LOTE, SEXO,
  QTDE_DENTES);
CREATE TABLE ZEPRA_PEC.PESAGEM_CARCACA(SEQUENCIAL_REGISTRO_ABATE, PESO_1, PESO_2, CODIGO_QUALIDADE_CARCACA);
CREATE TABLE ZEPRA_PEC.QUALIDADE_CARCACA(CODIGO_QUALIDADE_CARCACA, DESCRICAO);
CREATE TABLE ZEPRA_PEC.LOTE_ABATE(SEQUENCIAL_LOTE_ABATE, DATA_ABATE, SEQUENCIA, CODIGO_EMPRESA,
  SEQUENCIAL_PEDIDO_COMPRA);
CREATE TABLE ZEPRA_PEC.PEDIDO_COMPRA_GADO(SEQUENCIAL_PEDIDO_COMPRA, SEQUENCIAL_PROPRIEDADE);
CREATE TABLE ZEPRA_FIN.FORNECEDOR(CODIGO_FORNECEDOR, NOME, CPF, CGC);
CREATE TABLE ZEPRA_PEC.NOTA_PRODUTOR(SEQUENCIAL_PEDIDO_COMPRA, NUMERO_NOTA);
CREATE TABLE ZEPRA_PEC.RECEPCAO_GADO(SEQUENCIAL_PEDIDO_COMPRA, NUMERO_GTA, CODIGO_ESPECIE);
CREATE TABLE ZEPRA_PEC.ESPECIE(CODIGO_ESPECIE, CODIGO_GRUPO_ESPECIE);
CREATE TABLE ZEPRA_PEC.GRUPO_ESPECIE(CODIGO_GRUPO_ESPECIE, DESCRICAO);
CREATE TABLE ZEPRA_VEN.ITEM_RECEPCAO_PRODUTO(SEQUENCIAL_ITEM_RECEPCAO_PRODUTO, DATA_ABATE, SIF);
CREATE TABLE ZEPRA_VEN.CONSISTENCIA_ITEM_RECEPCAO(SEQUENCIAL_ITEM_RECEPCAO_PRODUTO, CODIGO_EMPRESA_ORIGEM);
CREATE TABLE ZEPRA.UNIDADE(CODIGO_EMPRESA, DBLINK);

-- companies, their city, parameters
INSERT INTO ZEPRA_FIN.CIDADE(ID_CIDADE, DESCRICAO, UF, CODIGO_IBGE, LATITUDE, LONGITUDE)
  VALUES (10, 'Lages', 'SC', 4209300, -27.8, -50.3);
INSERT INTO ZEPRA_FIN.CEP VALUES ('88500000', 10, 'Rua Principal');
INSERT INTO ZEPRA_FIS.EMPRESA(CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, CEP, SIF, UF, CIDADE)
  VALUES (1, 'Frigo Um', '11.111.111/0001-11', '88500000', '1234', 'SC', 'Lages'),
         (2, 'Frigo Dois', '22.222.222/0001-22', '88500000', '4321', 'SC', 'Lages');
INSERT INTO ZEPRA_VEN.PARAMETROS VALUES
  (1, 1, 'mon.host', '/mon', 'usu', 'sen', '/xml', 'C1', 'T1', 'L2', 4, -2, 1, 'st.host', '/st', 'stusu', 'stsen',
   'DEST1', 9),
  (2, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'DEST2', NULL);

-- shipping lists: 100 with driver and weighing; 120 a master whose orders lie in its transshipment
-- lists 121 (marked) and 122 (not marked); 130 marked as master without any marked list; 110, 111 and
-- 200 for the export log
INSERT INTO ZEPRA_FIN.REGIAO_VENDA VALUES (3, 30, 'Serra');
INSERT INTO ZEPRA_PEC.PESAGEM VALUES (900, 15000.5);
INSERT INTO ZEPRA_VEN.ENTIDADE(ID_ENTIDADE, NOME, TELEFONE) VALUES (500, 'Joao', '49 9999');
INSERT INTO ZEPRA_RH.FUNCIONARIO VALUES (40, 'Joao Motorista', 500);
INSERT INTO ZEPRA_VEN.ROMANEIO VALUES
  (100, 1, 5001, 77, 'ABC1D23', 3, 900, 40, 0, NULL, 0, D('2026-12-15 08:00:00')),
  (120, 1, 5002, 78, 'XYZ9K87', 3, NULL, NULL, 1, NULL, 0, D('2026-12-15 09:00:00')),
  (121, 1, 5003, 78, 'XYZ9K87', 3, NULL, NULL, 0, 120, 1, D('2026-12-15 09:00:00')),
  (122, 1, 5004, 78, 'XYZ9K87', 3, NULL, NULL, 0, 120, 0, D('2026-12-15 09:00:00')),
  (130, 1, 5005, 78, 'XYZ9K87', 3, NULL, NULL, 1, NULL, 0, D('2026-12-15 09:00:00')),
  (110, 1, 4990, 77, 'ABC1D23', 3, NULL, NULL, 0, NULL, 0, D('2026-12-08 08:00:00')),
  (111, 1, 4991, 77, 'ABC1D23', 3, NULL, NULL, 0, NULL, 0, D('2026-12-09 08:00:00')),
  (200, 2, 7001, 77, 'DEF4G56', 3, NULL, NULL, 0, NULL, 0, D('2026-12-20 06:00:00'));
INSERT INTO ZEPRA_VEN.SAFETRACE VALUES (110, 'E', D('2026-12-10 15:30:00')), (100, 'E', D('2026-12-12 11:00:00')),
  (111, 'P', D('2026-12-13 10:00:00')), (200, 'E', D('2026-12-14 10:00:00'));

-- customers: 7 and 9 share a head office and 9 takes part; 8 stands alone and does not
INSERT INTO ZEPRA_FIN.CLIENTE VALUES
  (7, 'Centro', 'Lages', '11.222.333/0001-44', 'Rua A', '10', NULL, NULL, 'Mercado Sete', '11.222.333/0000-00', NULL),
  (8, 'Sul', 'Tubarao', '55.666.777/0001-88', 'Rua B', '20', -27.1, -49.2, 'Mercado Oito', NULL, 0),
  (9, 'Norte', 'Lages', '11.222.333/0002-25', 'Rua C', '30', NULL, NULL, 'Mercado Nove', '11.222.333/0000-00', 1);
INSERT INTO ZEPRA_FIN.LOCAL_ENTREGA VALUES (501, 'Norte', 'Joinville', 'LJ501', 'Av C', '30', -26.3, -48.8);
INSERT INTO ZEPRA_FIN.REPRESENTANTE VALUES (3, 'rep@example.invalid', '48 3333', 'Rep Tres');

-- orders of list 100: 1 and 2 of customer 7 without a place, 3 of customer 7 at place 501, 4 of customer 8,
-- 5 of customer 8 with only a cancelled invoice; list 121: order 6; list 122: order 7; list 200: order 8
INSERT INTO ZEPRA_VEN.PEDIDO VALUES
  (1, 1, 'PED-0000000001', 7, NULL, 2, D('2026-12-10'), 100, 3),
  (2, 1, 'PED-0000000002', 7, NULL, 5, NULL, 100, 3),
  (3, 1, 'PED-0000000003', 7, 501, 1, D('2026-12-12'), 100, 3),
  (4, 1, 'PED-0000000004', 8, NULL, 3, D('2026-12-11'), 100, 3),
  (5, 1, 'PED-0000000005', 8, NULL, 9, D('2026-12-30'), 100, 3),
  (6, 1, 'PED-0000000006', 8, NULL, 1, D('2026-12-21'), 121, 3),
  (7, 1, 'PED-0000000007', 7, NULL, 2, D('2026-12-22'), 122, 3),
  (8, 2, 'PED-0000000008', 9, NULL, 1, NULL, 200, 3);
INSERT INTO ZEPRA_MAT.NOTA_SAIDA VALUES
  (11, 1, 'I', D('2026-12-09'), 100, 1001, 'a', 'b', 10, 100, 9, 1),
  (12, 2, 'I', D('2026-12-14'), 100, 1002, 'obs', 'adic', 20, 200, 18, 1),
  (13, 3, 'I', D('2026-12-08'), 100, 1003, 'c', 'd', 30, 300, 27, 2),
  (14, 4, 'I', D('2026-12-07'), 100, 1004, 'e', 'f', 40, 400, 36, 1),
  (15, 5, 'C', D('2026-12-31'), 100, 1005, 'g', 'h', 50, 500, 45, 1),
  (16, 1, 'C', D('2026-12-09'), 100, 1006, 'i', 'j', 10, 100, 9, 1),
  (17, 6, 'I', D('2026-12-19'), 121, 1007, 'k', 'l', 60, 600, 54, 1),
  (18, 7, 'I', D('2026-12-19'), 122, 1008, 'm', 'n', 70, 700, 63, 1);

-- products, units, packaging; the items of invoice 11 (order 1) and their batches
INSERT INTO ZEPRA_MAT.UNIDADE_MEDIDA VALUES (1, 'KG'), (2, 'CX');
INSERT INTO ZEPRA_VEN.EMBALAGEM VALUES (1, 0.3);
INSERT INTO ZEPRA_VEN.PRODUTO VALUES
  (60, 'P60', 'Picanha Bovina Maturada Premium', 1, 1, 0.1, 0.5, 'X', 2, 0.2, '7890000000601'),
  (61, 'P61', 'Costela', 1, NULL, 0.2, NULL, 'CCO', 1, NULL, '7890000000618');
INSERT INTO ZEPRA_VEN.PRODUTO_EAN VALUES (60, 1, '13', '7891234567895'), (60, 1, '14', '17891234567892'),
  (60, 2, '13', '7899999999999');
INSERT INTO ZEPRA_VEN.ITEM_SAIDA_PRODUTO VALUES (11, 60, 10, 4, 50, 2), (11, 61, 8, 2, 30, NULL);
INSERT INTO ZEPRA_VEN.ITEM_PEDIDO VALUES (1001, 1, 60, 'P', 99, 9.5, 4), (1002, 1, 61, 'B', 8.4, NULL, 2);
INSERT INTO ZEPRA_VEN.ITEM_PEDIDO_LOTE VALUES (1001, 7001, 1234.5), (1001, 7002, 0.5);

-- boxes 7001 and 7002 (production table 300, family Traseiro) come from raw-material batch 7100
-- (boned in weighing 30001 of order 3000), itself from the quarter batches 7200 (in house) and 7201
-- (received, item 801), the two sides of slaughter record 555; weighing 30002 of order 3000 is tied
-- to that record, on the received batch 7101 (item 802)
INSERT INTO ZEPRA_PCP.LOTE_ENTRADA VALUES
  (7001, 300, 'CX7001000000000099', D('2026-12-01 06:30:00'), D('2027-01-20'), D('2019-03-05 14:07:09'), 0.6, 3,
   '1234', 88, NULL),
  (7002, 300, 'CX7002', D('2026-12-03'), D('2027-01-15'), NULL, NULL, NULL, '1234', NULL, NULL),
  (7100, 310, 'MP7100', D('2026-11-29'), NULL, NULL, NULL, NULL, 'MP9', NULL, NULL),
  (7101, 330, 'RC7101', D('2026-11-29'), NULL, NULL, NULL, NULL, 'REC2', NULL, 802),
  (7200, 320, 'Q7200', D('2026-11-27'), NULL, NULL, NULL, NULL, '1234', NULL, NULL),
  (7201, 320, 'Q7201', D('2026-11-27'), NULL, NULL, NULL, NULL, 'REC1', NULL, 801);
INSERT INTO ZEPRA_PCP.TABELA_PCP VALUES (300, 1), (310, NULL), (320, NULL), (330, NULL);
INSERT INTO ZEPRA_VEN.FAMILIA_PRODUTO VALUES (1, 'Traseiro');
INSERT INTO ZEPRA_PCP.ORDEM_PRODUCAO VALUES (3000, 300, NULL, '1234'), (3100, 310, D('2026-11-27'), 'MP9'),
  (3300, 330, NULL, 'X3');
INSERT INTO ZEPRA_PCP.PESAGEM_DESOSSA VALUES (30001, 3000, 7100, NULL, D('2026-11-30 05:00:00')),
  (30002, 3000, 7101, 555, D('2026-11-30 06:00:00')), (31001, 3100, 7200, NULL, D('2026-11-28 05:00:00')),
  (31002, 3100, 7201, NULL, D('2026-11-28 05:30:00'));
INSERT INTO ZEPRA_PEC.QUARTO VALUES (7200, 555, 1), (7201, 555, 2), (7101, 555, 1);
INSERT INTO ZEPRA_PEC.REGISTRO_ABATE VALUES (555, 60, 12, 'M', 4), (556, 60, 13, 'F', 2);
INSERT INTO ZEPRA_PEC.PESAGEM_CARCACA VALUES (555, 130.25, 128.5, 2);
INSERT INTO ZEPRA_PEC.QUALIDADE_CARCACA VALUES (2, 'Mediana');
INSERT INTO ZEPRA_PEC.LOTE_ABATE VALUES (60, D('2026-11-26 07:15:00'), 3, 1, 70);
INSERT INTO ZEPRA_PEC.PEDIDO_COMPRA_GADO VALUES (70, 80);
INSERT INTO ZEPRA_PEC.PROPRIEDADE_RURAL(ID_PROPRIEDADE_RURAL, DESCRICAO, CEP, CGC, NIRF, NUMERO_CAR, CODIGO_FORNECEDOR)
  VALUES (80, 'Fazenda Boa Vista', '88500000', NULL, '1234567', 'SC-123', 90);
INSERT INTO ZEPRA_FIN.FORNECEDOR VALUES (90, 'Jose Pecuarista', '123.456.789-09', NULL);
INSERT INTO ZEPRA_PEC.NOTA_PRODUTOR VALUES (70, 9), (70, 15);
INSERT INTO ZEPRA_PEC.ESPECIE VALUES (1, 1), (2, 2);
INSERT INTO ZEPRA_PEC.GRUPO_ESPECIE VALUES (1, 'Bovino'), (2, 'Bubalino');
INSERT INTO ZEPRA_PEC.RECEPCAO_GADO VALUES (70, 'G100', 1), (70, 'G200', 2);
INSERT INTO ZEPRA_VEN.ITEM_RECEPCAO_PRODUTO VALUES (801, D('2026-11-20'), 'REC1'), (802, NULL, 'REC2');
INSERT INTO ZEPRA_VEN.CONSISTENCIA_ITEM_RECEPCAO VALUES (801, 5), (801, 6), (802, 8);
INSERT INTO ZEPRA.UNIDADE VALUES (5, 'DB_UNID5'), (6, NULL), (8, 'DB_UNID8'), (9, 'DB_UNID9');
)sql";

class ExportQueries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        erp::Install();
        // The process id keeps the in-memory database name distinct between test processes running
        // at the same time.
        const std::string name = "export_" + std::to_string(getpid());
        // The fixture alters and fills tables it never creates (EMPRESA, CIDADE, CEP, ENTIDADE,
        // PROPRIEDADE_RURAL), so it relies on erp::Create to have made them.
        connection_ = erp::Create(erp::RegisterAlias("ZP_EXPORT_T", "memory:" + name));
        db_ = connection_->Raw();
        // D is registered before the fixture runs, because every date literal in the fixture goes
        // through it.
        sqlite3_create_function(db_, "D", 1, SQLITE_UTF8, nullptr, SqlDay, nullptr, nullptr);
        // The rewritten SYSDATE calls this zero-argument function; the name is the one ForSqlite
        // substitutes.
        sqlite3_create_function(db_, "ZP_SYSDATE", 0, SQLITE_UTF8, nullptr, Sysdate, nullptr, nullptr);
        sqlite3_create_function(db_, "NVL", 2, SQLITE_UTF8, nullptr, Nvl, nullptr, nullptr);
        sqlite3_create_function(db_, "NVL2", 3, SQLITE_UTF8, nullptr, Nvl2, nullptr, nullptr);
        sqlite3_create_function(db_, "TRUNC", 1, SQLITE_UTF8, nullptr, Trunc, nullptr, nullptr);
        // -1 accepts any argument count; ToChar itself tells the one-, two- and three-argument
        // forms apart.
        sqlite3_create_function(db_, "TO_CHAR", -1, SQLITE_UTF8, nullptr, ToChar, nullptr, nullptr);
        char* err = nullptr;
        // sqlite3_exec runs the fixture statement by statement and stops at the first failure. The
        // error text SQLite returns is shown with the assertion.
        ASSERT_EQ(sqlite3_exec(db_, kFixture, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    // Releasing the shared pointer drops the suite's connection, and db_ is not used after this.
    static void TearDownTestSuite() { connection_.reset(); }

    // The text with SYSDATE, ROWNUM and ZEPRA.SO_NUMERO in SQLite's terms (see the top of the file).
    static std::string ForSqlite(std::string_view text) {
        std::string soNumero;
        EXPECT_TRUE(connection_->FindRoutine("ZEPRA.SO_NUMERO", soNumero));
        std::string s(text);
        // \b keeps the rewrite to the whole word. In a name such as DATA_SYSDATE the underscore is
        // a word character, so there is no boundary and that name is left alone.
        s = std::regex_replace(s, std::regex(R"(\bSYSDATE\b)"), "ZP_SYSDATE()");
        // ROW_NUMBER() OVER () with an empty window numbers the rows of the result from 1, which
        // is how ROWNUM is used in these statements.
        s = std::regex_replace(s, std::regex(R"(\bROWNUM\b)"), "ROW_NUMBER() OVER ()");
        // Only the call form, with its opening parenthesis, is rewritten. The dot is escaped so it
        // matches only a literal dot.
        s = std::regex_replace(s, std::regex(R"(\bZEPRA\.SO_NUMERO\()"), soNumero + "(");
        return s;
    }
    static Rows Run(std::string_view text, const std::map<std::string, long long>& binds = {}) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = ForSqlite(text);
        // A preparation error is recorded, not fatal, so the test reports SQLite's message and
        // goes on with an empty result.
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        // No statement means nothing to bind or step; the empty rows then fail the test's own
        // expectations as well.
        if (!st) return {};
        // The counts must match and every name below must be found. Together these mean each
        // placeholder in the text gets a value and no supplied value goes unused.
        EXPECT_EQ(sqlite3_bind_parameter_count(st), static_cast<int>(binds.size())) << "every parameter is bound";
        for (const auto& [name, value] : binds) {
            // Names are given without the colon and looked up as ":name". They must be spelled
            // exactly as the statement writes them, which is why some tests use lower case and
            // others upper case.
            const int i = sqlite3_bind_parameter_index(st, (":" + name).c_str());
            EXPECT_GT(i, 0) << name;
            sqlite3_bind_int64(st, i, value);
        }
        Rows rows;
        int rc;
        // Each step that yields a row becomes one Row. The loop ends on SQLITE_DONE or on an
        // error, which is checked after the loop.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row r;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                std::string v;
                // Cells are compared as text. NULL becomes "~", an INTEGER its decimal digits, a
                // REAL goes through Cell, and anything else (text) is taken as written.
                switch (sqlite3_column_type(st, c)) {
                // "~" stands for SQL NULL in every expected row, which keeps NULL apart from an
                // empty string or a blank.
                case SQLITE_NULL: v = "~"; break;
                case SQLITE_INTEGER: v = std::to_string(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: v = Cell(sqlite3_column_double(st, c)); break;
                default: v = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                }
                // Cells are keyed by column name, so expected rows may list columns in any order.
                // Two result columns with the same name would keep only the later value.
                r[sqlite3_column_name(st, c)] = v;
            }
            rows.push_back(r);
        }
        // Also catches errors raised during stepping, such as a TO_CHAR call with a model it does
        // not handle.
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_);
        // The statement is finalized even when expectations failed; only a failed preparation
        // returns earlier.
        sqlite3_finalize(st);
        return rows;
    }
    // The values of one column over the rows, in row order.
    static std::vector<std::string> Column(const Rows& rows, const std::string& name) {
        std::vector<std::string> out;
        // A missing column yields "<no column>" instead of throwing from at(), so a wrong column
        // name fails as a mismatched value.
        for (const Row& r : rows) out.push_back(r.count(name) ? r.at(name) : "<no column>");
        return out;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        // Sorting lets a test compare values whose row order the statement does not fix.
        std::sort(v.begin(), v.end());
        return v;
    }
    // Shared by all tests of the suite; set in SetUpTestSuite and released in TearDownTestSuite.
    static inline std::shared_ptr<db::sqlite::SqliteConnection> connection_;
    // The raw handle from connection_, used for the SQLite C calls. It stays valid only while
    // connection_ holds the connection.
    static inline sqlite3* db_ = nullptr;
};

using V = std::vector<std::string>;

// ---- vehicle tracking ------------------------------------------------------------------------------

TEST_F(ExportQueries, MonitoringParametersOfACompany) {
    // Company 1's parameter row; only the monitoring columns are selected, so the traceability
    // columns do not appear.
    const Rows rows = Run(logistics::SqlParametrosMonitoramento, {{"codigo_empresa", 1}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{{"UTILIZA_MONITORAMENTO_VIAGEM", "1"}, {"WEB_SERVICE_HOST", "mon.host"},
                            {"WEB_SERVICE_URL", "/mon"}, {"WEB_SERVICE_USUARIO", "usu"}, {"WEB_SERVICE_SENHA", "sen"},
                            {"CAMINHO_EXPORTACAO_XML", "/xml"}, {"CODIGO_CANCELAMENTO", "C1"},
                            {"TIPO_MONITORAMENTO", "T1"}, {"LAYOUT_INTEGRACAO", "L2"}}));
    // Company 3 has no parameter row, so the statement yields no row rather than a row of NULLs.
    EXPECT_TRUE(Run(logistics::SqlParametrosMonitoramento, {{"codigo_empresa", 3}}).empty());
}

TEST_F(ExportQueries, TripOfAShippingList) {
    const Rows rows = Run(logistics::SqlViagemRomaneio, {{"sequencial_romaneio", 100}});
    ASSERT_EQ(rows.size(), 1u);
    // The trip's start and end estimates are both the fixed clock, written as a day-number cell.
    const std::string now = DayCell(kSysdate);
    // Origin 4209300 is the IBGE code of company 1's city, destination 30 and "Serra" come from
    // sales region 3, the weight comes from weighing 900, and the temperatures from company 1's
    // parameters.
    EXPECT_EQ(rows[0], (Row{{"CNPJ_UNIDADE", "11.111.111/0001-11"}, {"CODIGO_DESTINO", "30"},
                            {"CODIGO_ORIGEM", "4209300"}, {"CUBAGEM", "0"}, {"DESTINO", "Serra"},
                            {"ESTIMATIVA_FIM", now}, {"ESTIMATIVA_INICIO", now}, {"FONE_MOTORISTA", "49 9999"},
                            {"ID_CLIENTE", "0"}, {"ID_COOPERATIVA", "0"}, {"ID_EMBARCADOR", "0"},
                            {"IDENTIFICADOR", "5001"}, {"ID_TRANSPORTADORA", "77"}, {"ID_UNIDADE", "0"},
                            {"MOTORISTA", "Joao Motorista"}, {"OBSERVACOES", " "}, {"ORIGEM", " "},
                            {"PESO", "15000.5"}, {"PLACA", "ABC1D23"}, {"PRODUTO", " "}, {"TEMPERATURA_MAXIMA", "4"},
                            {"TEMPERATURA_MINIMA", "-2"}, {"TIPO", "T1"}, {"VALOR", "0"}, {"VIAGEM_PRIORITARIA", "0"}}));
    // Without a driver or a weighing the trip row stays, with empty driver and weight.
    const Rows bare = Run(logistics::SqlViagemRomaneio, {{"sequencial_romaneio", 120}});
    // List 120 has neither driver nor weighing. The test expects exactly one row, so those joins
    // must not drop the trip.
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].at("MOTORISTA"), "~");
    EXPECT_EQ(bare[0].at("FONE_MOTORISTA"), "~");
    EXPECT_EQ(bare[0].at("PESO"), "~");
    EXPECT_EQ(bare[0].at("IDENTIFICADOR"), "5002");
}

// The order of the rows is checked, not only their content: the stops come out by loading order 1,
// 3 and 5.
TEST_F(ExportQueries, StopsOfAShippingListInLoadingOrder) {
    const Rows rows = Run(logistics::SqlEntregasRomaneio, {{"sequencial_romaneio", 100}});
    // place 501 (order 3, loading order 1); customer 8 (order 4, 3; order 5 has only a cancelled
    // invoice); customer 7's two orders without a place (loading orders 2 and 5)
    const std::string latest = DayCell("2026-12-14"); // order 2 has no delivery date: its invoice's departure
    // Builds one expected stop. The address is street and number joined by a blank, and place 0
    // marks a stop of the customer's own address.
    auto stop = [&](std::string bairro, std::string cidade, std::string codigo, std::string endereco,
                    std::string lat, std::string lon, std::string seq, std::string ref, std::string cliente,
                    std::string local) {
        return Row{{"BAIRRO", bairro}, {"CIDADE", cidade}, {"CODIGO", codigo}, {"CUBAGEM", "0"},
                   {"ENDERECO", endereco}, {"ESTIMATIVA_FIM", latest}, {"ESTIMATIVA_INICIO", latest},
                   {"LATITUDE", lat}, {"LONGITUDE", lon}, {"PESO", "0"}, {"SEQUENCIA", seq}, {"REFERENCIA", ref},
                   {"VALOR", "0"}, {"CODIGO_CLIENTE", cliente}, {"SEQUENCIAL_LOCAL_ENTREGA", local},
                   {"QTDE_REG", "3"}};
    };
    // The place stop shows the place's code and coordinates. Customer stops show the customer's
    // tax number as code. Customer 7's missing coordinates read "0", and its stop has loading
    // order 5, the higher of orders 1 and 2.
    EXPECT_EQ(rows, (Rows{stop("Norte", "Joinville", "LJ501", "Av C 30", "-26.3", "-48.8", "1", "Mercado Sete", "7", "501"),
                          stop("Sul", "Tubarao", "55.666.777/0001-88", "Rua B 20", "-27.1", "-49.2", "3",
                               "Mercado Oito", "8", "0"),
                          stop("Centro", "Lages", "11.222.333/0001-44", "Rua A 10", "0", "0", "5", "Mercado Sete",
                               "7", "0")}));
}

TEST_F(ExportQueries, TransshipmentListsStandInForTheirMaster) {
    // 120's orders lie in 121 (a transshipment list) and 122 (not marked as one): only 121 counts.
    const Rows rows = Run(logistics::SqlEntregasRomaneio, {{"sequencial_romaneio", 120}});
    // Only list 121 is marked as a transshipment list, so order 6 of customer 8 gives the single
    // stop. Order 7 in list 122 is left out.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("CODIGO_CLIENTE"), "8");
    // The estimate is order 6's own delivery date, 12-21.
    EXPECT_EQ(rows[0].at("ESTIMATIVA_FIM"), DayCell("2026-12-21"));
    // The invoice query follows the same rule: invoice 1007 of list 121 is found under master list
    // 120.
    EXPECT_EQ(Column(Run(logistics::SqlNotasFiscaisEntrega,
                         {{"sequencial_romaneio", 120}, {"sequencial_local_entrega", 0}, {"codigo_cliente", 8}}),
                     "NUMERO"),
              V{"1007"});
    // A list marked as having transshipment lists without any marked list yields nothing.
    EXPECT_TRUE(Run(logistics::SqlEntregasRomaneio, {{"sequencial_romaneio", 130}}).empty());
    // With no marked list under 130, neither query finds anything, not even through 130 itself.
    EXPECT_TRUE(Run(logistics::SqlNotasFiscaisEntrega,
                    {{"sequencial_romaneio", 130}, {"sequencial_local_entrega", 0}, {"codigo_cliente", 7}})
                    .empty());
}

TEST_F(ExportQueries, InvoicesOfAStopAreSentOnce) {
    // Invoice numbers of one stop of list 100, sorted because the statement does not fix their
    // order.
    auto numbers = [&](long long place, long long customer) {
        return Sorted(Column(Run(logistics::SqlNotasFiscaisEntrega, {{"sequencial_romaneio", 100},
                                                                     {"sequencial_local_entrega", place},
                                                                     {"codigo_cliente", customer}}),
                             "NUMERO"));
    };
    // Customer 7's stop without a place and its stop at place 501 share no invoice.
    EXPECT_EQ(numbers(0, 7), (V{"1001", "1002"}));
    EXPECT_EQ(numbers(501, 7), V{"1003"});
    // Customer 8 also has invoice 1005 of order 5 in situation "C"; only invoice 1004 is returned.
    EXPECT_EQ(numbers(0, 8), V{"1004"}) << "cancelled invoices are never read";

    const Rows rows = Run(logistics::SqlNotasFiscaisEntrega,
                          {{"sequencial_romaneio", 100}, {"sequencial_local_entrega", 501}, {"codigo_cliente", 7}});
    // Place 501 of customer 7 holds only order 3 and its one invoice.
    ASSERT_EQ(rows.size(), 1u);
    const std::string est = DayCell("2026-12-12");
    // The estimate is order 3's delivery date 12-12, not the list-wide latest date the stops show.
    // Observations join the two observation fields with a blank ("c d"). Roles other than the
    // seller have no data and read as a blank.
    EXPECT_EQ(rows[0], (Row{{"CODIGO_PROMOTOR", " "}, {"CODIGO_SUPERVISOR", " "}, {"CODIGO_VENDEDOR", "3"},
                            {"CUBAGEM", "0"}, {"ESTIMATIVA_FIM", est}, {"ESTIMATIVA_INICIO", est},
                            {"NUMERO", "1003"}, {"OBSERVACOES", "c d"}, {"PESO", "30"}, {"REFERENCIA", "Mercado Sete"},
                            {"SEQUENCIA", "1"}, {"VALOR", "300"}, {"CODIGO_GERENTE", " "}, {"EMAIL_GERENTE", " "},
                            {"EMAIL_PROMOTOR", " "}, {"EMAIL_VENDEDOR", "rep@example.invalid"},
                            {"EMAIL_SUPERVISOR", " "}, {"FONE_GERENTE", " "}, {"FONE_PROMOTOR", " "},
                            {"FONE_SUPERVISOR", " "}, {"FONE_VENDEDOR", "48 3333"}, {"NOME_GERENTE", " "},
                            {"NOME_PROMOTOR", " "}, {"NOME_SUPERVISOR", " "}, {"NOME_VENDEDOR", "Rep Tres"},
                            {"PESO_LIQUIDO", "27"}, {"TIPO_OPERACAO", "E"}, {"SERIE", "2"},
                            {"DIVISAO_EMPRESARIAL", "1"}, {"SEQUENCIAL_NOTA_SAIDA", "13"}, {"QTDE_REG", "1"}}));
    // The place-less stop: latest of order 1's delivery date and order 2's departure date.
    const Rows two = Run(logistics::SqlNotasFiscaisEntrega,
                         {{"sequencial_romaneio", 100}, {"sequencial_local_entrega", 0}, {"codigo_cliente", 7}});
    // Both invoices of the place-less stop get the same estimate, 12-14. It is later than order
    // 1's 12-10, and order 1's cancelled invoice 1006 is not among them.
    EXPECT_EQ(Column(two, "ESTIMATIVA_FIM"), (V{DayCell("2026-12-14"), DayCell("2026-12-14")}));
    EXPECT_EQ(Column(two, "QTDE_REG"), (V{"2", "2"}));
}

TEST_F(ExportQueries, ItemsOfAnInvoiceWithTheirBatchFigures) {
    // Invoice 11 of order 1; the bind name is written in upper case as the statement spells it.
    Rows rows = Run(logistics::SqlItensNotaFiscal, {{"SEQUENCIAL_NOTA_SAIDA", 11}});
    ASSERT_EQ(rows.size(), 2u);
    // Each item gets a distinct sequence number 1 or 2, but which item gets which is not fixed, so
    // only the set is checked.
    EXPECT_EQ(Sorted(Column(rows, "SEQUENCIA")), (V{"1", "2"}));
    // Rows are put in product-code order, and the sequence column is dropped, so the two expected
    // rows can be compared whole.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.at("CODIGO") < b.at("CODIGO"); });
    // The sequence column is removed because the expected rows do not include it.
    for (Row& r : rows) r.erase("SEQUENCIA");
    // P60: batches 7001 and 7002; summed link weights 1235, tare 1 0.6 (7002 has none): 0.6 + 1235.
    // Expiry 2027-01-15 less the clock (2026-12-16 10:00): 29.58 days, truncated.
    EXPECT_EQ(rows[0], (Row{{"CODIGO", "P60"}, {"DESCRICAO", "Picanha Bovina Maturada Premium"}, {"PESO_UNITARIO", "10"},
                            {"QUANTIDADE", "4"}, {"UNIDADE", "CX"}, {"VALOR_UNITARIO", "50"}, {"CUBAGEM_UNITARIO", "0"},
                            {"DIAS_VALIDADE", "29"}, {"FABRICADO_EM", DayCell("2026-12-01 06:30:00")}, {"LOTE", " "},
                            {"PESO_LIQUIDO_UNITARIO", "0"}, {"PESO_TOTAL_BRUTO", "1235.6"}, {"PESO_TOTAL_LIQUIDO", "10"},
                            {"VALIDO_ATE", DayCell("2027-01-15")}, {"QTDE_REG", "2"}}));
    // P61: no batch link; shipped by gross quantity ("B"): 8.4. Unit from the product.
    EXPECT_EQ(rows[1], (Row{{"CODIGO", "P61"}, {"DESCRICAO", "Costela"}, {"PESO_UNITARIO", "8"}, {"QUANTIDADE", "2"},
                            {"UNIDADE", "KG"}, {"VALOR_UNITARIO", "30"}, {"CUBAGEM_UNITARIO", "0"},
                            {"DIAS_VALIDADE", "~"}, {"FABRICADO_EM", "~"}, {"LOTE", " "},
                            {"PESO_LIQUIDO_UNITARIO", "0"}, {"PESO_TOTAL_BRUTO", "8.4"}, {"PESO_TOTAL_LIQUIDO", "8"},
                            {"VALIDO_ATE", "~"}, {"QTDE_REG", "2"}}));
    EXPECT_TRUE(Run(logistics::SqlItensNotaFiscal, {{"SEQUENCIAL_NOTA_SAIDA", 16}}).empty())
        << "a cancelled invoice has no items to send";
}

TEST_F(ExportQueries, DispatchedGrossWeightWhereNoBatchWeightIsKnown) {
    // Without link weights the gross weight is the dispatched one: weighed quantity 9.5 plus
    // (0.1 x 2 + 0.3 + 0.2) x 4 per row, over the two batch rows.
    ASSERT_EQ(sqlite3_exec(db_, "UPDATE ZEPRA_VEN.ITEM_PEDIDO_LOTE SET PESO = NULL", nullptr, nullptr, nullptr), SQLITE_OK);
    const Rows rows = Run(logistics::SqlItensNotaFiscal, {{"SEQUENCIAL_NOTA_SAIDA", 11}});
    // The original weights (1234.5 for batch 7001, 0.5 for 7002) are restored before any
    // expectation. A failing comparison below then cannot leave later tests with NULL weights.
    ASSERT_EQ(sqlite3_exec(db_,
                           "UPDATE ZEPRA_VEN.ITEM_PEDIDO_LOTE SET PESO = CASE ID_LOTE_ENTRADA WHEN 7001 THEN 1234.5 "
                           "ELSE 0.5 END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::map<std::string, std::string> gross;
    for (const Row& r : rows) gross[r.at("CODIGO")] = r.at("PESO_TOTAL_BRUTO");
    // P60: 9.5 + (0.2 + 0.3 + 0.2) x 4 = 9.5 + 2.8 = 12.3 per batch row, and 24.6 over its two
    // rows. P61 has no link, so it keeps its gross quantity 8.4.
    EXPECT_EQ(gross, (std::map<std::string, std::string>{{"P60", "24.6"}, {"P61", "8.4"}}));
}

// ---- meat traceability -----------------------------------------------------------------------------

TEST_F(ExportQueries, TraceabilityParametersOfACompany) {
    // Only the traceability columns of company 1's parameter row are selected.
    const Rows rows = Run(logistics::SqlParametrosSafeTrace, {{"CODIGO_EMPRESA", 1}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{{"INTEGRA_SAFE_TRACE", "1"}, {"HOST_SAFE_TRACE", "st.host"}, {"URL_SAFE_TRACE", "/st"},
                            {"USUARIO_SAFE_TRACE", "stusu"}, {"SENHA_SAFE_TRACE", "stsen"},
                            {"DESTINATARIO_SAFE_TRACE", "DEST1"}, {"ID_AUTO_TEXTO_SAFE_TRACE", "9"}}));
}

// Both periods end one day before departure: list 100 leaves 12-15 08:00 and ends 12-14 08:00. The
// start is the export day cut to midnight, so 12-10 15:30 gives 12-10.
TEST_F(ExportQueries, PeriodOfAShipment) {
    // List 100: the latest export day of the company's other lists in situation "E" (list 110 on
    // 12-10; its own export of 12-12 and list 111's of 12-13 in "P" do not count, nor company 2's).
    EXPECT_EQ(Run(logistics::SqlPeriodoSafeTrace, {{"SEQUENCIAL_ROMANEIO", 100}}),
              (Rows{{{"CODIGO_EMPRESA", "1"}, {"DATA_FINAL", DayCell("2026-12-14 08:00:00")},
                     {"DATA_INICIAL", DayCell("2026-12-10")}}}));
    // A company's first export covers the day before departure.
    EXPECT_EQ(Run(logistics::SqlPeriodoSafeTrace, {{"SEQUENCIAL_ROMANEIO", 200}}),
              (Rows{{{"CODIGO_EMPRESA", "2"}, {"DATA_FINAL", DayCell("2026-12-19 06:00:00")},
                     {"DATA_INICIAL", DayCell("2026-12-19 06:00:00")}}}));
}

TEST_F(ExportQueries, OrdersOfCustomersThatTakePart) {
    // Customer 7 has no flag but shares its head office with 9, which has; customer 8 does not take part.
    const Rows all = Run(logistics::SqlPedidosSafeTrace, {{"SEQUENCIAL_ROMANEIO", 100}, {"SEQUENCIAL_PEDIDO", 0}});
    // Orders 4 and 5 belong to customer 8, whose flag is 0, so only customer 7's three orders
    // remain.
    EXPECT_EQ(Sorted(Column(all, "SEQUENCIAL_PEDIDO")), (V{"1", "2", "3"}));
    for (const Row& r : all)
        EXPECT_EQ(r, (Row{{"SEQUENCIAL_PEDIDO", r.at("SEQUENCIAL_PEDIDO")}, {"DESTINATARIO_SAFE_TRACE", "DEST1"},
                          {"SIF", "1234"}, {"QTDE_REG", "3"}}));
    // Asking for one order yields just it, and the row count column becomes 1.
    EXPECT_EQ(Run(logistics::SqlPedidosSafeTrace, {{"SEQUENCIAL_ROMANEIO", 100}, {"SEQUENCIAL_PEDIDO", 2}}),
              (Rows{{{"SEQUENCIAL_PEDIDO", "2"}, {"DESTINATARIO_SAFE_TRACE", "DEST1"}, {"SIF", "1234"}, {"QTDE_REG", "1"}}}));
    // Order 4 is on the list but its customer does not take part, so the result is empty.
    EXPECT_TRUE(Run(logistics::SqlPedidosSafeTrace, {{"SEQUENCIAL_ROMANEIO", 100}, {"SEQUENCIAL_PEDIDO", 4}}).empty());
    // Company 2 does not export: customer 9's order 8 is not listed.
    EXPECT_TRUE(Run(logistics::SqlPedidosSafeTrace, {{"SEQUENCIAL_ROMANEIO", 200}, {"SEQUENCIAL_PEDIDO", 0}}).empty());
}

TEST_F(ExportQueries, BoxesOfAnOrderOncePerInvoice) {
    // Order 1's two batch links (7001 and 7002) meet its two invoices, the issued 1001 and the
    // cancelled 1006, giving 2 x 2 rows.
    Rows rows = Run(logistics::SqlCaixasPedidoSafeTrace, {{"SEQUENCIAL_PEDIDO", 1}});
    ASSERT_EQ(rows.size(), 4u) << "two boxes, two invoices (a cancelled one too)";
    // The sort key joins the batch id and the invoice number as text, for example "70011001"
    // before "70011006". Batch ids of equal length keep this in numeric order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.at("ID_LOTE_ENTRADA") + a.at("NUMERO_NOTA") < b.at("ID_LOTE_ENTRADA") + b.at("NUMERO_NOTA");
    });
    auto box = [](std::string nota, std::string peso, std::string caixa, std::string desossa, std::string lote,
                  std::string abate, std::string palete, std::string numeroCaixa) {
        // The expected texts are cut: the order number to 10 characters ("PED-000000") and the
        // product name to 25. The product code is the pattern-13 EAN of company 1, the destination
        // tax number keeps only digits, and the destination is customer 7.
        return Row{{"CODIGO_ARQUIVO", "2"}, {"NUMERO_PEDIDO", "PED-000000"}, {"CODIGO_PRODUTO", "7891234567895"},
                   {"NOME_PRODUTO", "Picanha Bovina Maturada P"}, {"PESO_LIQUIDO_PRODUTO", peso}, {"ID_CAIXA", caixa},
                   {"DATA_DESOSSA", desossa}, {"LOTE_DESOSSA", "300"}, {"ID_LOTE_ENTRADA", lote}, {"INT", abate},
                   {"SIF_FRIGORIFICO", "1234"}, {"NUMERO_NOTA", nota}, {"PALETE", palete},
                   {"CNPJ_DESTINO", "11222333000144"}, {"ID_TABELA_PCP", "300"}, {"QTDE_REG", "4"},
                   {"NUMERO_CAIXA", numeroCaixa}, {"SEQUENCIAL_ITEM_PEDIDO", "1001"}, {"SEQUENCIAL_PRODUTO", "60"}};
    };
    // Boning dates are the boxes' production dates with the time and a " UTC" suffix. Box 7002's
    // production has no time, so it shows 00:00:00.
    const std::string d1 = "2026-12-01 06:30:00 UTC", d2 = "2026-12-03 00:00:00 UTC";
    // Weights go through the number model: 1234.5 becomes "1,234.500". The box id is the first 15
    // characters of the box number. Box 7002 has no slaughter date and no pallet, so those read
    // "~".
    EXPECT_EQ(rows, (Rows{box("1001", "1,234.500", "CX7001000000000", d1, "7001", "2019-03-05 UTC", "88", "CX7001000000000099"),
                          box("1006", "1,234.500", "CX7001000000000", d1, "7001", "2019-03-05 UTC", "88", "CX7001000000000099"),
                          box("1001", "0.500", "CX7002", d2, "7002", "~", "~", "CX7002"),
                          box("1006", "0.500", "CX7002", d2, "7002", "~", "~", "CX7002")}));
    // Order 4's customer 8 does not take part, so none of its boxes are listed.
    EXPECT_TRUE(Run(logistics::SqlCaixasPedidoSafeTrace, {{"SEQUENCIAL_PEDIDO", 4}}).empty())
        << "customer 8 does not take part";
}

TEST_F(ExportQueries, SlaughterDataBehindTheBoxes) {
    // Takes no parameters and runs over everything the boxes in the database lead to.
    Rows rows = Run(logistics::SqlAbateSafeTrace);
    // Both boxes lead to the two sides of record 555 through the same raw-material batch: the rows of
    // the two boxes are the same and appear once.
    ASSERT_EQ(rows.size(), 2u);
    // Sorted by side so side 1 is compared first.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.at("BANDA") < b.at("BANDA"); });
    auto side = [](std::string banda, std::string peso, std::string recepcao) {
        // Expected rows for each side. The property's tax number is its supplier's CPF digits,
        // because the property has none of its own. Its coordinates are those of city 10, found
        // through the shared postal code. Of the producer invoices 9 and 15 and the animal permits
        // G100 and G200, the rows carry 15, G200 and Bubalino.
        return Row{{"CODIGO_ARQUIVO", "1"}, {"NUMERO_PEDIDO", "310"}, {"DATA_ABATE", "2026-11-26 07:15:00 UTC"},
                   {"LOTE_ABATE", "3"}, {"SEQUENCIAL_ABATE_LOTE", "12"}, {"SEXO", "M"}, {"BANDA", banda},
                   {"QTDE_DENTES", "4"}, {"ACABAMENTO", "Mediana"}, {"PESO_CARCACA_QUENTE", peso},
                   {"DATA_DESOSSA", "2026-11-30 05:00:00 UTC"}, {"LOTE_DESOSSA", "30001"}, {"NOME_QUARTO", "Traseiro"},
                   {"SIF_FRIGORIFICO", "1234"}, {"RAZAO_SOCIAL_FRIGORIFICO", "Frigo Um"},
                   {"CNPJ_FRIGORIFICO", "11111111000111"}, {"UF_FRIGORIFICO", "SC"}, {"MUNICIPIO_FRIGORIFICO", "Lages"},
                   {"NOME_PROPRIEDADE", "Fazenda Boa Vista"}, {"RAZAO_SOCIAL_PROPRIEDADE", "Jose Pecuarista"},
                   {"CNPJ_PROPRIEDADE", "12345678909"}, {"UF_PROPRIEDADE", "SC"}, {"NIRF_PROPRIEDADE", "1234567"},
                   {"MUNICIPIO_PROPRIEDADE", "Lages"}, {"LATITUDE_PROPRIEDADE", "-27.8"},
                   {"LONGITUDE_PROPRIEDADE", "-50.3"}, {"CAR", "SC-123"}, {"CODIGO_PROPRIEDADE", "80"},
                   {"NF_PROPRIEDADE", "15"}, {"GTA", "G200"}, {"SIF_DESOSSA", "1234"}, {"TIPO_PROTEINA", "Bubalino"},
                   {"ID_ITEM_RECEPCAO_PRODUTO", recepcao}};
    };
    // Side 1 weighs 130.25 and comes from the in-house quarter batch 7200, so it has no reception
    // item. Side 2 weighs 128.5 and comes from batch 7201, received as item 801.
    EXPECT_EQ(rows, (Rows{side("1", "130.250", "~"), side("2", "128.500", "801")}));
}

TEST_F(ExportQueries, RawMaterialBatchSlaughterDateAndInspection) {
    // Each case pairs a batch id with the rows the statement must return for it; an empty list
    // means no row.
    struct Case {
        long long batch;
        Rows want;
    } cases[] = {
        {7100, {{{"INT_MATERIA_PRIMA", "2026-11-27 UTC"}, {"SIF", "MP9"}}}}, // in house: its production order's date
        {7201, {{{"INT_MATERIA_PRIMA", "2026-11-20 UTC"}, {"SIF", "REC1"}}}}, // received: the reception item's
        {7101, {{{"INT_MATERIA_PRIMA", "~"}, {"SIF", "REC2"}}}},              // no date anywhere
        {7200, {}},                                                           // in house without a production order
    };
    // The batch id is streamed with any failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(Run(logistics::SqlMateriaPrimaLote, {{"ID_LOTE_ENTRADA", c.batch}}), c.want) << c.batch;
}

TEST_F(ExportQueries, SlaughterRecordCount) {
    // REGISTRO_ABATE holds records 555 and 556; the count includes 556 even though no box leads to
    // it.
    EXPECT_EQ(Run(logistics::SqlContaRegistroAbate), (Rows{{{"QTDE", "2"}}}));
}

TEST_F(ExportQueries, DatabaseLinksOfTheUnitsThatSuppliedRawMaterial) {
    // Path a: box, its order's boning of raw-material batch 7100, whose quarter batch 7201 was received
    // (item 801: units 5 and 6, 6 without a link). Path b: the order's boning tied to record 555, on
    // the received batch 7101 (item 802: unit 8). Unit 9 supplied nothing.
    EXPECT_EQ(Sorted(Column(Run(logistics::SqlDblinksUnidades, {{"SEQUENCIAL_PEDIDO", 1}}), "DBLINK")),
              (V{"DB_UNID5", "DB_UNID8"}));
    // Order 4 has no batch links and no boning of its own, so neither path reaches a unit.
    EXPECT_TRUE(Run(logistics::SqlDblinksUnidades, {{"SEQUENCIAL_PEDIDO", 4}}).empty());
}

} // namespace
