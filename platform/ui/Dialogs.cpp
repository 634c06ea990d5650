/*
 * Builds and shows every message box. MessageDlg and MessageBox fill a TShownMessage, and
 * TMessageService::Show derives its button results and captions in kButtons order. Show then hands
 * the message to the installed responder, or else to a real QMessageBox. The system box's texts
 * come from Qt's catalogue, while MessageDlg takes the module's captions. TScriptedResponder swaps
 * itself in as the responder for its lifetime and puts the previous one back afterwards.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Translation.h"

#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

struct ButtonInfo {
    TMsgDlgBtn Button;
    int Result;
    const char* Key;
    // The desktop's standard button of the system box, and Qt's own text of it.
    QDialogButtonBox::StandardButton Standard;
    const char* QtText;
};
// Display order of the standard boxes.
constexpr ButtonInfo kButtons[] = {
    {mbYes, mrYes, "Yes", QDialogButtonBox::Yes, "&Yes"},
    {mbNo, mrNo, "No", QDialogButtonBox::No, "&No"},
    {mbOK, mrOk, "OK", QDialogButtonBox::Ok, "OK"},
    {mbCancel, mrCancel, "Cancel", QDialogButtonBox::Cancel, "Cancel"},
    {mbAbort, mrAbort, "Abort", QDialogButtonBox::Abort, "Abort"},
    {mbRetry, mrRetry, "Retry", QDialogButtonBox::Retry, "Retry"},
    {mbIgnore, mrIgnore, "Ignore", QDialogButtonBox::Ignore, "Ignore"},
    {mbAll, mrAll, "All", QDialogButtonBox::NoButton, nullptr},
    {mbNoToAll, mrNoToAll, "No To All", QDialogButtonBox::NoToAll, "N&o to All"},
    {mbYesToAll, mrYesToAll, "Yes To All", QDialogButtonBox::YesToAll, "Yes to &All"},
    {mbHelp, mrNone, "Help", QDialogButtonBox::Help, "Help"},
};

// The system box speaks the desktop's language: its buttons carry the texts the desktop gives its
// standard buttons (through Qt's catalogue of that language, when one is loaded), not the
// translation table of the module's windows.
std::string systemButtonCaption(const ButtonInfo& b) {
    // mbAll has no desktop standard button, so it takes the module's caption.
    if (b.Standard == QDialogButtonBox::NoButton) return DialogCaption(b.Key);
    // A QDialogButtonBox needs a widget application; otherwise Qt's own text is translated in the
    // QPlatformTheme context.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QDialogButtonBox box;
        if (QPushButton* button = box.addButton(b.Standard)) return S(button->text());
    }
    return S(QCoreApplication::translate("QPlatformTheme", b.QtText));
}

// OK is preferred, then Yes, then the first button in table order: mbAbortRetryIgnore gives
// mrAbort, and an empty set gives mrOk.
int defaultResultOf(TMsgDlgButtons b) {
    if (b & mbOK) return mrOk;
    if (b & mbYes) return mrYes;
    for (const auto& i : kButtons)
        if (b & i.Button) return i.Result;
    return mrOk;
}

// Cancel, then No, then OK; otherwise the default result. mbYesNo gives mrNo.
int escapeResultOf(TMsgDlgButtons b) {
    if (b & mbCancel) return mrCancel;
    if (b & mbNo) return mrNo;
    if (b & mbOK) return mrOk;
    return defaultResultOf(b);
}

int showReal(const TShownMessage& m) {
    QMessageBox box;
    box.setWindowTitle(Q(m.Title));
    box.setText(Q(m.Text));
    switch (m.Type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QAbstractButton*, int>> map;
    const int esc = escapeResultOf(m.Buttons);
    for (size_t i = 0; i < m.Results.size(); ++i) {
        // All buttons share one role, so the box keeps the order of Results instead of arranging
        // them by role.
        auto* b = box.addButton(Q(m.ButtonCaptions[i]), QMessageBox::ActionRole);
        map.emplace_back(b, m.Results[i]);
        if (m.Results[i] == m.DefaultResult) box.setDefaultButton(b);
        if (m.Results[i] == esc) box.setEscapeButton(b);
    }
    box.exec();
    for (const auto& [b, r] : map)
        if (box.clickedButton() == b) return r;
    // A box closed without one of its buttons answers as Escape would.
    return esc;
}

} // namespace

TMessageService& TMessageService::Instance() {
    static TMessageService s;
    return s;
}

TMessageResponder TMessageService::SetResponder(TMessageResponder r) {
    std::swap(r, responder_);
    return r;
}

int TMessageService::Show(TShownMessage msg) {
    // The lists are always rebuilt from Buttons; anything the caller put in them is dropped.
    msg.Results.clear();
    msg.ButtonCaptions.clear();
    for (const auto& i : kButtons)
        if (msg.Buttons & i.Button) {
            msg.Results.push_back(i.Result);
            msg.ButtonCaptions.push_back(msg.System ? systemButtonCaption(i) : ButtonCaption(i.Button));
        }
    // The system box shows Retry before Cancel.
    if (msg.System && msg.Buttons == (mbRetry | mbCancel)) {
        std::swap(msg.Results[0], msg.Results[1]);
        std::swap(msg.ButtonCaptions[0], msg.ButtonCaptions[1]);
    }
    // A system box keeps the default that MessageBox took from its flags.
    if (!msg.System) msg.DefaultResult = defaultResultOf(msg.Buttons);
    // With a responder installed, no Qt box is shown and no application handle is needed.
    if (responder_) return responder_(msg);
    Application().EnsureHandle();
    return showReal(msg);
}

std::string DialogTitle(TMsgDlgType type) {
    const char* key = nullptr;
    switch (type) {
    case TMsgDlgType::mtWarning: key = "Warning"; break;
    case TMsgDlgType::mtError: key = "Error"; break;
    case TMsgDlgType::mtInformation: key = "Information"; break;
    case TMsgDlgType::mtConfirmation: key = "Confirm"; break;
    // The application title is returned as it is, not looked up in the translation table.
    case TMsgDlgType::mtCustom: return Application().Title;
    }
    return DialogCaption(key);
}

std::string ButtonCaption(TMsgDlgBtn button) {
    for (const auto& i : kButtons)
        if (i.Button == button) return DialogCaption(i.Key);
    return {};
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    TShownMessage m;
    m.Type = type;
    m.Title = DialogTitle(type);
    m.Text = msg;
    m.Buttons = buttons;
    return TMessageService::Instance().Show(std::move(m));
}

void ShowMessage(const std::string& msg) { MessageDlg(msg, TMsgDlgType::mtCustom, mbOK); }

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    TShownMessage m;
    m.System = true;
    m.Title = caption;
    m.Text = text;
    // The low four bits choose the buttons; an unknown value gives OK alone.
    switch (flags & 0xF) {
    case MB_OKCANCEL: m.Buttons = mbOK | mbCancel; break;
    case MB_ABORTRETRYIGNORE: m.Buttons = mbAbort | mbRetry | mbIgnore; break;
    case MB_YESNOCANCEL: m.Buttons = mbYes | mbNo | mbCancel; break;
    case MB_YESNO: m.Buttons = mbYes | mbNo; break;
    case MB_RETRYCANCEL: m.Buttons = mbRetry | mbCancel; break;
    default: m.Buttons = mbOK; break;
    }
    // The next four bits choose the icon; MB_ICONSTOP and MB_ICONHAND share MB_ICONERROR's value.
    switch (flags & 0xF0) {
    case MB_ICONERROR: m.Type = TMsgDlgType::mtError; break;
    case MB_ICONQUESTION: m.Type = TMsgDlgType::mtConfirmation; break;
    case MB_ICONWARNING: m.Type = TMsgDlgType::mtWarning; break;
    case MB_ICONINFORMATION: m.Type = TMsgDlgType::mtInformation; break;
    default: m.Type = TMsgDlgType::mtCustom; break;
    }
    // The default button counts in display order of the box's own buttons.
    std::vector<int> order;
    // Retry comes first here to match the swap Show makes for this pair.
    if ((flags & 0xF) == MB_RETRYCANCEL)
        order = {mrRetry, mrCancel};
    else
        for (const auto& i : kButtons)
            if (m.Buttons & i.Button) order.push_back(i.Result);
    // Bits 8 to 11 index the button: MB_YESNO | MB_DEFBUTTON2 gives order {mrYes, mrNo} and index
    // 1, so mrNo. An index past the end falls back to the first button.
    const size_t def = (flags & 0xF00) >> 8;
    m.DefaultResult = def < order.size() ? order[def] : order.front();
    return TMessageService::Instance().Show(std::move(m));
}

TScriptedResponder::TScriptedResponder(std::vector<int> answers) : answers_(answers.begin(), answers.end()) {
    // The lambda captures this; the destructor restores the previous responder, so the lambda
    // cannot outlive the object.
    previous_ = TMessageService::Instance().SetResponder([this](const TShownMessage& m) {
        shown_.push_back(m);
        if (OnShow) OnShow(m);
        // Once the script runs out, each box answers with its default.
        if (answers_.empty()) return m.DefaultResult;
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

TScriptedResponder::~TScriptedResponder() { TMessageService::Instance().SetResponder(std::move(previous_)); }

const TShownMessage& TScriptedResponder::Last() const {
    // Asking for the last box before any was shown throws.
    if (shown_.empty()) throw rtl::EInvalidOperation("No message was shown");
    return shown_.back();
}

} // namespace ui
