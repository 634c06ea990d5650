#include "platform/ui/DateEdit.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Dialogs.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QValidator>

#include <cctype>
#include <cstdio>

namespace ui {

namespace {
// The mask takes any number for a digit ("²", another script's digits); the edit takes only 0 to 9
// besides its separators and blanks. A change that brings in anything else is undone, as the mask
// drops a letter.
class DigitsOnly : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input) {
            const char16_t u = c.unicode();
            if (!((u >= u'0' && u <= u'9') || u == u'/' || u == u'_' || u == u' ')) return Invalid;
        }
        return Acceptable;
    }
};
} // namespace

TcxDateEdit::TcxDateEdit(QWidget* parent, const std::string& name) : TCustomEdit(parent, name) {
    setInputMask(QStringLiteral("99/99/9999;_"));
    setValidator(new DigitsOnly(this));
}

std::string TcxDateEdit::Text() const {
    const std::string t = S(text());
    for (char c : t)
        if (std::isdigit(static_cast<unsigned char>(c))) return t;
    return {};
}

void TcxDateEdit::SetText(const std::string& t) { setText(Q(t)); }

rtl::TDateTime TcxDateEdit::Date() const {
    const std::string t = S(displayText());
    int d = 0, m = 0, y = 0;
    char tail = 0;
    if (t.size() != 10 || std::sscanf(t.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) != 3) return NullDate;
    for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return NullDate;
    rtl::TDateTime out = 0;
    return rtl::TryEncodeDate(y, m, d, out) ? out : NullDate;
}

void TcxDateEdit::SetDate(rtl::TDateTime d) {
    if (d == NullDate) {
        clear();
        return;
    }
    int y = 0, m = 0, day = 0;
    rtl::DecodeDate(d, y, m, day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, m, y);
    setText(QString::fromLatin1(buf));
}

void TcxDateEdit::CheckExit() {
    if (IsEmpty() || Date() != NullDate) return;
    const std::string shown = S(displayText());
    const bool incompleta = shown.find('_') != std::string::npos;
    MessageDlg(incompleta ? "A data \"" + shown + "\" está incompleta. Informe dia, mês e ano (dd/mm/aaaa)."
                          : "A data \"" + shown + "\" não existe. Informe uma data válida (dd/mm/aaaa).",
               TMsgDlgType::mtWarning, mbOK);
    rtl::Abort();
}

void TcxDateEdit::InsertText(const QString& text, TTextEntry how) {
    QString kept;
    for (QChar c : OneLine(text))
        if (!c.isNumber() || (c >= u'0' && c <= u'9')) kept += c;
    if (kept.isEmpty() && !text.isEmpty()) return; // nothing of it fits: the selection stays
    TCustomEdit::InsertText(kept, how);
}

void TcxDateEdit::focusInEvent(QFocusEvent* e) {
    TCustomEdit::focusInEvent(e);
    // Typing into an empty field fills it from the first digit, however the focus came.
    if (IsEmpty()) setCursorPosition(0);
}

void TcxDateEdit::mousePressEvent(QMouseEvent* e) {
    TCustomEdit::mousePressEvent(e);
    if (IsEmpty()) setCursorPosition(0);
}

} // namespace ui
