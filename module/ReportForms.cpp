// The report export: creates the report window, checks the server clock when modal, and keeps the
// modeless windows until LibExit or unload.
#include "module/MainBlock.h"

#include "frame/U_FuncoesGerais.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "reports/U_RRelacaoCompraGadoPeriodo.h"

#include <QPointer>

#include <cmath>
#include <vector>

namespace module {
namespace {

std::vector<QPointer<reports::TF_RRelacaoCompraGadoPeriodo>> g_modeless;
QPointer<reports::TF_RRelacaoCompraGadoPeriodo> g_modal; // while ShowModal runs

// The report windows a user can still click: the modal one and the modeless ones not closed.
std::vector<reports::TF_RRelacaoCompraGadoPeriodo*> OpenReportForms() {
    std::vector<reports::TF_RRelacaoCompraGadoPeriodo*> open;
    for (auto& f : g_modeless)
        if (f && f->isVisible()) open.push_back(f);
    if (g_modal) open.push_back(g_modal);
    return open;
}

// The clocks may differ by 0.125 day (3 hours); exactly that passes. Compared in whole milliseconds
// so that the limit does not depend on floating-point noise in the serials.
bool ClockTooFar(rtl::TDateTime server, rtl::TDateTime local) {
    const long long diff = std::llround((local - server) * 86400000.0);
    return diff < -10800000LL || diff > 10800000LL;
}

void MostraFormRelatorio(reports::TF_RRelacaoCompraGadoPeriodo* form, bool modal) {
    rtl::TDateTime server = frame::DataServidor();
    rtl::TDateTime local = rtl::Now();
    if (!modal) {
        form->Show();
        return;
    }
    if (ClockTooFar(server, local)) {
        ui::MessageDlg("Data/hora do servidor é muito diferente do computador local.", ui::TMsgDlgType::mtWarning,
                       ui::mbOK);
        return;
    }
    g_modal = form;
    try {
        form->ShowModal();
    } catch (...) {
        g_modal = nullptr;
        throw;
    }
    g_modal = nullptr;
}

} // namespace

bool ServerClockTooFar(rtl::TDateTime server, rtl::TDateTime local) { return ClockTooFar(server, local); }

void ShowReport(bool modal) {
    RequireLoaded();
    auto* form = ui::CreateForm<reports::TF_RRelacaoCompraGadoPeriodo>();
    reports::F_RRelacaoCompraGadoPeriodo = form;
    if (modal) {
        try {
            MostraFormRelatorio(form, true);
        } catch (...) {
            form->Free();
            throw;
        }
        form->Free();
        return;
    }
    try {
        MostraFormRelatorio(form, false);
    } catch (...) {
        form->Free();
        throw;
    }
    g_modeless.emplace_back(form);
}

void KeepReportChoicesForSync() {
    for (auto* f : OpenReportForms()) f->KeepChoicesForSync();
}

void ReopenReportFormsAfterSync() {
    for (auto* f : OpenReportForms()) f->ReopenAfterSync();
}

void ReleaseReportForms() {
    auto forms = std::move(g_modeless);
    g_modeless.clear();
    for (auto& f : forms)
        if (f) {
            f->hide();
            f->Free();
        }
    reports::F_RRelacaoCompraGadoPeriodo = nullptr;
}

} // namespace module
