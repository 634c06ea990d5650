/*
 * Fills the database's schemas with reproducible demo rows and builds the bitmap logos the
 * companies carry. Rng drives every random choice from the seed, so the same options give the same
 * rows only while the calls to it keep their order. Insert wraps one prepared statement whose
 * parameters are bound in call order and run by go(). GenerateDemo inserts companies, then cities
 * and postal codes, then ranchers, then orders, all in one transaction rolled back on any
 * exception, and only after the commit sets the user version DemoWhole compares.
 */
#include "erp/DemoData.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

namespace erp {

namespace {

// Xorshift generator with shifts 13, 17 and 5; a zero state would stay zero for ever, so a zero
// seed is replaced by a fixed nonzero one.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Reduces by modulo, so n must be positive; the result lies in 0..n-1.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t s_;
};

// One row statement, its failures told as the driver tells them (a full disk naming the file or folder).
class Insert {
public:
    // A failed prepare throws at once, with the statement left null, so the message then carries
    // no SQL text.
    Insert(db::sqlite::SqliteConnection& c, const char* sql) : db_(c.Raw()), folder_(c.Folder()) {
        if (sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr) != SQLITE_OK) fail();
    }
    ~Insert() { sqlite3_finalize(st_); }
    // Each binder takes the next 1-based parameter, so the calls must follow the order of the
    // statement's question marks.
    Insert& i(int64_t v) { sqlite3_bind_int64(st_, ++n_, v); return *this; }
    Insert& f(double v) { sqlite3_bind_double(st_, ++n_, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as digits() results may be
    // passed.
    Insert& t(const std::string& v) { sqlite3_bind_text(st_, ++n_, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Insert& null() { sqlite3_bind_null(st_, ++n_); return *this; }
    Insert& b(const std::vector<uint8_t>& v) { sqlite3_bind_blob(st_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    // Reset and clear_bindings let the same statement be reused for the next row, and n_ restarts
    // the parameter count at 1.
    void go() {
        if (sqlite3_step(st_) != SQLITE_DONE) fail();
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        n_ = 0;
    }

private:
    [[noreturn]] void fail() const {
        throw rtl::EDatabaseError(db::sqlite::ErrorText(db_, folder_, st_ ? sqlite3_sql(st_) : ""));
    }

    sqlite3* db_;
    std::string folder_;
    sqlite3_stmt* st_ = nullptr;
    int n_ = 0;
};

// Forces a nonzero first digit so the number never starts with 0; callers ask for 11 or 14 digits.
std::string digits(Rng& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.below(10));
    if (s[0] == '0') s[0] = '1';
    return s;
}

const char* kFirst[] = {"João", "José", "Antônio", "Francisco", "Carlos", "Paulo", "Pedro", "Lucas", "Luiz", "Marcos",
                        "Maria", "Ana", "Francisca", "Antônia", "Adriana", "Juliana", "Márcia", "Fernanda"};
const char* kLast[] = {"Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira", "Lima",
                       "Gomes", "Costa", "Ribeiro", "Martins", "Carvalho", "Araújo", "Mendonça"};
const char* kFarm[] = {"Fazenda Boa Vista", "Fazenda São João", "Sítio Esperança", "Fazenda Santa Fé", "Fazenda Três Irmãos",
                       "Estância Bela Vista", "Fazenda Água Limpa", "Fazenda Primavera"};
struct City {
    const char* name;
    const char* uf;
};
const City kCities[] = {{"Campo Grande", "MS"}, {"Cuiabá", "MT"},    {"Goiânia", "GO"},
                        {"Uberaba", "MG"},      {"Araçatuba", "SP"}, {"Três Lagoas", "MS"}};
const char* kCompanies[] = {"FRIGORÍFICO BOM BOI LTDA", "Carnes do Pantanal S/A", "Abatedouro Santa Rita Ltda",
                            "Frigorífico Vale Verde Ltda", "Indústria de Carnes Cerrado S/A"};

std::string dateText(rtl::TDateTime d) { return db::sqlite::DateTimeToText(d); }

// ZEPRA.db's user version once the demo data is whole.
constexpr int64_t kWholeMark = 20240101;

} // namespace

std::vector<uint8_t> MakeBitmap(int w, int h, uint32_t rgb) {
    // Pads each pixel row to a multiple of 4 bytes: w=5 gives 15 bytes, rounded to 16; w=96 gives
    // exactly 288.
    int row = (w * 3 + 3) & ~3;
    uint32_t dataSize = static_cast<uint32_t>(row * h);
    // Pixel data follows a 54-byte header, a 14-byte file header plus a 40-byte info header; a
    // 96x32 logo gives 9216 data bytes and 9270 in all.
    uint32_t fileSize = 54 + dataSize;
    std::vector<uint8_t> b(fileSize, 0);
    auto u16 = [&](size_t at, uint16_t v) { b[at] = v & 0xFF; b[at + 1] = v >> 8; };
    auto u32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) b[at + k] = (v >> (8 * k)) & 0xFF; };
    b[0] = 'B';
    b[1] = 'M';
    u32(2, fileSize);
    u32(10, 54);
    u32(14, 40);
    u32(18, static_cast<uint32_t>(w));
    u32(22, static_cast<uint32_t>(h));
    u16(26, 1);
    u16(28, 24);
    u32(34, dataSize);
    u32(38, 2835);
    u32(42, 2835);
    // The frame is symmetric, so the bottom-up row order of a positive height does not change the
    // image.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            uint32_t c = frame ? 0x000000 : rgb;
            size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            // Bytes go blue, green, red, taking 0xRRGGBB from its low byte up.
            b[at] = c & 0xFF;
            b[at + 1] = (c >> 8) & 0xFF;
            b[at + 2] = (c >> 16) & 0xFF;
        }
    return b;
}

DemoSummary GenerateDemo(db::sqlite::SqliteConnection& c, const DemoOptions& o) {
    Rng r(o.seed);
    DemoSummary sum;
    c.ExecNative("BEGIN");
    try {
        {
            Insert emp(c, "INSERT INTO ZEPRA_FIS.EMPRESA VALUES (?,?,?,?,?)");
            const uint32_t colours[] = {0x8B0000, 0x006400, 0x00008B, 0x8B8B00, 0x4B0082};
            for (int k = 1; k <= o.companies; ++k) {
                // Cycles the five names; from company 6 on a number is appended, and the short
                // name is the text before the first blank, or the whole name.
                std::string name = kCompanies[(k - 1) % 5];
                if (k > 5) name += " " + std::to_string(k);
                emp.i(k).t(name).t(name.substr(0, name.find(' '))).t(digits(r, 14));
                if (k < o.companies) emp.b(MakeBitmap(96, 32, colours[(k - 1) % 5]));
                else emp.null();
                emp.go();
            }
            sum.companies = o.companies;
            Insert perm(c, "INSERT INTO ZEPRA.PERMISSAO_EMPRESA_USUARIO VALUES (?,?)");
            for (const auto& u : o.users)
                for (int k = 1; k < o.companies || (o.companies == 1 && k == 1); ++k) perm.t(u).i(k).go();
            Insert msg(c, "INSERT INTO ZEPRA.MENSAGEM_ERRO VALUES (?,?)");
            const std::pair<const char*, const char*> messages[] = {
                {"ORA-00001", "Registro já cadastrado. Verifique os dados informados."},
                {"UNIQUE constraint failed", "Registro já cadastrado. Verifique os dados informados."},
                {"ORA-01400", "Campo obrigatório não informado."},
                {"NOT NULL constraint failed", "Campo obrigatório não informado."},
                {"ORA-02292", "Registro possui dependentes e não pode ser excluído."},
                {"ORA-03113", "A conexão com o banco de dados foi perdida."},
            };
            for (auto [p, m] : messages) msg.t(p).t(m).go();
        }
        {
            Insert city(c, "INSERT INTO ZEPRA_FIN.CIDADE VALUES (?,?,?)");
            for (int k = 0; k < 6; ++k) city.i(k + 1).t(kCities[k].name).t(kCities[k].uf).go();
            Insert cep(c, "INSERT INTO ZEPRA_FIN.CEP VALUES (?,?,?)");
            for (int k = 0; k < 12; ++k) cep.t(std::to_string(79000000 + k * 1111)).i(k % 6 + 1).t("Rodovia BR-" + std::to_string(100 + k) + ", km " + std::to_string(k * 7)).go();
            // City 99 has no CIDADE row, so this code has no city.
            cep.t("79999999").i(99).t("Estrada sem cidade cadastrada").go();
        }
        int ranchers = std::max(5, o.orders / 10);
        {
            Insert ent(c, "INSERT INTO ZEPRA_VEN.ENTIDADE VALUES (?,?,?,?)");
            Insert pec(c, "INSERT INTO ZEPRA_PEC.PECUARISTA VALUES (?)");
            Insert prop(c, "INSERT INTO ZEPRA_PEC.PROPRIEDADE_RURAL VALUES (?,?,?,?)");
            for (int k = 0; k < ranchers; ++k) {
                int64_t id = 1000 + k;
                std::string name = std::string(kFirst[r.below(18)]) + " " + kLast[r.below(16)] + " " + kLast[r.below(16)];
                // Only ranchers whose index is a multiple of 4 get 14 digits; pattern 7 below
                // relies on this.
                std::string doc = (k % 4 == 0) ? digits(r, 14) : digits(r, 11);
                ent.i(id).t(name).t(doc).t(k % 17 == 16 ? "N" : "S").go();
                pec.i(id).go();
                int64_t base = 5000 + k * 3;
                // Three properties per rancher at 5000+3k: one of the twelve codes with a city,
                // one without a code, one with the cityless code.
                prop.i(base).i(id).t(kFarm[r.below(8)]).t(std::to_string(79000000 + r.below(12) * 1111)).go();
                prop.i(base + 1).i(id).t(std::string(kFarm[r.below(8)]) + " II").null().go();
                prop.i(base + 2).i(id).t(std::string(kFarm[r.below(8)]) + " III").t("79999999").go();
                sum.properties += 3;
            }
            // entities that are not ranchers (never offered by the rancher search)
            for (int k = 0; k < 3; ++k) ent.i(900 + k).t(std::string("Transportadora ") + kLast[k]).t(digits(r, 14)).t("S").go();
            sum.ranchers = ranchers;
        }
        {
            Insert ord(c, "INSERT INTO ZEPRA_PEC.ORDEM_COMPRA_GADO VALUES (?,?,?,?,?)");
            Insert ace(c, "INSERT INTO ZEPRA_PEC.ACERTO VALUES (?,?,?,?)");
            Insert anf(c, "INSERT INTO ZEPRA_PEC.ACERTO_NOTA_FISCAL VALUES (?,?,?)");
            Insert ne(c, "INSERT INTO ZEPRA_MAT.NOTA_ENTRADA VALUES (?,?,?,?)");
            Insert nf(c, "INSERT INTO ZEPRA_NFE.NOTA_FISCAL VALUES (?,?,?)");
            Insert item(c, "INSERT INTO ZEPRA_PEC.ITEM_ESPECIE_NOTA VALUES (?,?,?)");
            for (int n = 1; n <= o.orders; ++n) {
                int pattern = n % 10;
                int block = (n - 1) / 10;
                // Ten orders form a block; blocks cycle over companies, and the month advances
                // once every company has had a block. With 3 companies, order 35 is block 3:
                // company 1, month index 1.
                int company = block % o.companies + 1;
                int mIndex = (block / o.companies) % std::max(1, o.months);
                // Months past December roll into the next year: month 12 with index 1 gives
                // January of year+1.
                int y = o.year + (o.month - 1 + mIndex) / 12, m = (o.month - 1 + mIndex) % 12 + 1;
                int last = rtl::DaysInMonth(y, m);
                rtl::TDateTime abate;
                if (pattern == 3) abate = rtl::EncodeDate(y, m, last);
                else if (pattern == 4) abate = rtl::EncodeDate(y, m, last) + 10.0 / 24.0;
                else abate = rtl::EncodeDate(y, m, 1 + r.below(last - 1)) + (6 + r.below(12)) / 24.0;
                // Purchase is 1 to 5 whole days before the slaughter's date, its time of day
                // dropped.
                rtl::TDateTime compra = std::floor(abate) - (1 + r.below(5));
                // Picks a multiple of 4 below ranchers; with 20 ranchers, one of 0, 4, 8, 12, 16.
                int rancher = pattern == 7 ? (r.below((ranchers + 3) / 4)) * 4 : r.below(ranchers);
                if (rancher >= ranchers) rancher = 0;
                int64_t entity = 1000 + rancher;
                ord.i(n).i(company).i(entity).t(dateText(compra)).t(dateText(abate)).go();
                int64_t propBase = 5000 + rancher * 3;
                ace.i(n).i(n);
                // The property chosen per pattern: none for 6, the one without a code for 1, the
                // cityless one for 5, else the first.
                if (pattern == 6) ace.null();
                else ace.i(pattern == 1 ? propBase + 1 : pattern == 5 ? propBase + 2 : propBase);
                ace.t(dateText(std::floor(abate) + 1)).go();
                nf.i(n).i(500000 + n).t(pattern == 2 ? "C" : "A").go();
                ne.i(n).i(100000 + n).i(n).t(dateText(std::floor(abate))).go();
                int heads = 0;
                if (pattern != 0) {
                    int kinds = 1 + r.below(3);
                    for (int k = 1; k <= kinds; ++k) {
                        int q = 1 + r.below(40);
                        heads += q;
                        item.i(n).i(k).i(q).go();
                        ++sum.items;
                    }
                }
                // A price of 2450 per head, at least one head, plus 0 to 999.99, rounded to cents:
                // 10 heads and a draw of 12345 give 24623.45.
                double valor = std::round((std::max(heads, 1) * 2450.0 + r.below(100000) / 100.0) * 100.0) / 100.0;
                anf.i(n).i(n).f(valor).go();
                ++sum.notes;
            }
            sum.orders = o.orders;
        }
        c.ExecNative("COMMIT");
    } catch (...) {
        c.ExecNative("ROLLBACK");
        throw;
    }
    // Last, after every schema's rows are committed (each file commits on its own).
    c.ExecNative("PRAGMA ZEPRA.user_version = " + std::to_string(kWholeMark));
    return sum;
}

bool DemoWhole(db::sqlite::SqliteConnection& c) {
    // Any other value, including a database never filled, reads as not whole.
    return c.NativeInteger("PRAGMA ZEPRA.user_version") == kWholeMark;
}

} // namespace erp
