#include "host/HostSession.h"

#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "module/M71238_KP55190.h"
#include "reports/RelacaoCompraGadoSQL.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#ifndef ZP_MODULE_BUILD_PATH
#define ZP_MODULE_BUILD_PATH ""
#endif

namespace host {
namespace {

constexpr const char* kAlias = "ZEPRA";

db::AliasInfo Alias(const HostOptions& o) {
    erp::Install();
    const bool memory = o.dbFolder.rfind("memory:", 0) == 0;
    return erp::RegisterAlias(kAlias, memory ? o.dbFolder : std::filesystem::absolute(o.dbFolder).string());
}

} // namespace

bool EnsureDemoDatabase(const HostOptions& o) {
    std::error_code ec;
    std::filesystem::path folder(o.dbFolder);
    db::AliasInfo alias = Alias(o);
    if (std::filesystem::exists(folder / "ZEPRA.db", ec)) return false;
    std::filesystem::create_directories(folder, ec);
    auto c = erp::Create(alias);
    erp::DemoOptions demo;
    demo.orders = o.orders;
    demo.users = {rtl::UpperCase(o.user)};
    erp::GenerateDemo(*c, demo);
    return true;
}

HostConnection::HostConnection(const HostOptions& o) {
    Alias(o);
    rtl::TStringList params;
    params.Add(std::string("SERVER NAME=") + kAlias);
    params.Add("USER NAME=" + o.user);
    params.Add("PASSWORD=");
    handle_ = db::OpenConnection(params, "ORACLE");
    database_.SetName("HostDatabase");
    database_.SetDatabaseName("ERP_HOST");
    database_.SetLoginPrompt(false);
    database_.SetHandle(handle_);
    db::TParams p;
    p.CreateParam(db::TFieldType::ftFloat, "empresa", db::TParamType::ptInput).SetAsFloat(o.company);
    database_.Execute("BEGIN ZEPRA.PKG_ZEPRA.SET_EMPRESA(:empresa); END;", &p);
}

HostConnection::~HostConnection() {
    database_.SetHandle(0);
    if (handle_) db::CloseConnection(handle_);
}

void HostConnection::WriteSessionRows(const HostOptions& o) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"SERVER NAME", kAlias},
        {"USER NAME", o.user},
        {"PASSWORD", ""},
        {"DEFAULT COMPANY", std::to_string(o.company)},
        {"LANGUAGE", std::to_string(o.language)},
    };
    int order = 1;
    for (const auto& [key, value] : rows) {
        db::TParams p;
        p.CreateParam(db::TFieldType::ftString, "1", db::TParamType::ptInput).SetAsString("*BDE*" + key);
        p.CreateParam(db::TFieldType::ftString, "2", db::TParamType::ptInput).SetAsString(value);
        p.CreateParam(db::TFieldType::ftFloat, "3", db::TParamType::ptInput).SetAsFloat(order++);
        database_.Execute("insert into zepra.zepra_session (name, c_value, n_value) values (:1, :2, :3)", &p);
    }
}

int HostConnection::PendingSessionRows() {
    db::TQuery q;
    q.SetDatabaseName("ERP_HOST");
    q.SQL().Add("select count(*) n from zepra.zepra_session where name like '*BDE*%'");
    q.Open();
    return q.Fields(0).AsInteger();
}

HostConnection::Totals HostConnection::ReportTotals(rtl::TDateTime from, rtl::TDateTime to, int company,
                                                   int rancher) {
    db::TQuery q;
    q.SetDatabaseName("ERP_HOST");
    q.SQL().BeginUpdate();
    q.SQL().Add("select count(*) linhas, sum(quantidade_cabecas) cabecas, sum(total_acerto_NF) valor from (");
    q.SQL().AddStrings(reports::ReportQueryLines());
    q.SQL().Add(")");
    q.SQL().EndUpdate();
    q.ParamByName("p_data_inicio").SetAsDate(from);
    q.ParamByName("p_data_fim").SetAsDate(to);
    q.ParamByName("p_codigo_empresa").SetAsFloat(company);
    q.ParamByName("p_id_entidade").SetAsFloat(rancher);
    q.Open();
    return {q.Fields(0).AsInteger(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat()};
}

ModuleImage::ModuleImage(const std::string& path) {
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) throw rtl::Exception(std::string("Não foi possível carregar o módulo: ") + dlerror());
}

ModuleImage::~ModuleImage() { Unload(); }

void ModuleImage::Unload() {
    if (lib_) dlclose(lib_);
    lib_ = nullptr;
}

void* ModuleImage::sym(const char* name, bool required) {
    void* p = lib_ ? dlsym(lib_, name) : nullptr;
    if (!p && required) throw rtl::Exception(std::string("O módulo não exporta ") + name);
    return p;
}

void ModuleImage::DBSync(db::TDBHandle handle) {
    reinterpret_cast<TDBSyncProc>(sym("DBSync", true))(0, handle, 0);
}

bool ModuleImage::ShowReport(bool modal) {
    auto p = reinterpret_cast<TExReportProc>(sym("Ex_F_RRelacaoCompraGadoPeriodo", false));
    if (!p) return false;
    p(0, modal ? 1u : 0u);
    return true;
}

void ModuleImage::LibExit() { reinterpret_cast<TLibExitProc>(sym("LibExit", true))(); }

std::string DefaultModulePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path() / "M71238_KP55190.so";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return ZP_MODULE_BUILD_PATH;
}

} // namespace host
