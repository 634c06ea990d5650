/*
 * Turns keystrokes into edits of a numeric text in two layers. TNumEditLogic takes a key, the
 * clipboard text and the edit's text with caret and selection, and returns the new state with beep
 * and clipboard flags, touching no widget. TNumEdit reads its QLineEdit into that state with
 * state(), sends typed characters through typeChar and inserted text through InsertText, and
 * writes the result back with apply. The number lives only in the text, and Value parses it on
 * each call. Focus-in rewrites the text in fixed notation and selects it, focus-out runs the range
 * check before OnExit, and without the focus paintEvent draws DisplayText instead of the text.
 */
#include "forms/NumEdit.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <charconv>
#include <cctype>
#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace forms {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int len(const std::string& s) { return static_cast<int>(s.size()); }
} // namespace

char TNumEditLogic::Separator() { return rtl::FormatSettings().DecimalSeparator; }

// Only digits and the first module separator count, behind a leading "0" so from_chars always
// starts at a digit: with ',' as separator, "-1.234,5" collects "01234.5" and gives -1234.5, and
// ",5" gives 0.5. The sign applies only when something was collected, so "-" alone reads as 0, not
// -0.
double TNumEditLogic::TextToValue(const std::string& text) const {
    const char sep = Separator();
    std::string collected = "0";
    bool appended = false, sepSeen = false;
    for (char c : text) {
        if (isDigit(c)) {
            collected += c;
            appended = true;
        } else if (c == sep && !sepSeen) {
            collected += '.';
            sepSeen = true;
            appended = true;
        }
    }
    if (collected.back() == '.') collected.pop_back();
    double v = 0;
    std::from_chars(collected.data(), collected.data() + collected.size(), v);
    if (appended && !text.empty() && text[0] == '-') v = -v;
    return v;
}

double TNumEditLogic::GetValue(const std::string& text) const {
    // An empty ComponentName skips this test, so an empty text still goes through TextToValue and
    // reads as 0.
    if (!ComponentName.empty() && text == ComponentName) return 0;
    return TextToValue(text);
}

bool TNumEditLogic::FitsFixed(double v) { return std::isfinite(v) && std::fabs(v) < 1e20; }

std::string TNumEditLogic::FixedText(double v) const {
    // Decimals 2 gives the pattern "0.00", and Decimals 0 just "0", so no separator is shown then.
    std::string fmt = "0";
    if (Decimals > 0) fmt += "." + std::string(static_cast<size_t>(Decimals), '0');
    return rtl::FormatFloat(fmt, v);
}

std::string TNumEditLogic::NumberText(double v) const {
    // The same digits as FixedText with grouping: Decimals 2 gives "#,##0.00".
    std::string fmt = "#,##0";
    if (Decimals > 0) fmt += "." + std::string(static_cast<size_t>(Decimals), '0');
    return rtl::FormatFloat(fmt, v);
}

bool TNumEditLogic::InRange(double v, double minValue, double maxValue) {
    if (!FitsFixed(v)) return false;
    // Only both bounds at zero switch the check off; MinValue 1 with MaxValue 0 rejects every
    // value, since none is both at most 0 and at least 1.
    if (maxValue == 0 && minValue == 0) return true;
    return v <= maxValue && v >= minValue;
}

// An empty text with no selection also counts as wholly selected (0 equals 0), so a minus or
// separator typed into it is inserted rather than toggled or jumped over.
bool TNumEditLogic::wholeSelected(const TNumEditState& s) const { return s.SelLength == len(s.Text); }

void TNumEditLogic::filterKey(const TNumEditState& s, char& key, bool& beep) const {
    const char sep = Separator();
    // Both marks become the module's separator before the check, so either key types it; with ','
    // as separator, '.' ends up as ','.
    if (key == ',' || key == '.') key = sep;
    const bool accepted = key == ui::KEY_CTRL_C || key == ui::KEY_BACKSPACE || key == ui::KEY_CTRL_V ||
                          key == ui::KEY_CTRL_X || key == ',' || key == '-' || key == '.' || isDigit(key);
    bool reject = !accepted;
    // Nothing may be typed in front of the sign: the text's own minus counts, whatever the value
    // ("-" and "-0" read as 0).
    if (!reject && !s.Text.empty() && s.Text[0] == '-' && s.SelStart == 0 && s.SelLength == 0 && key != '-')
        reject = true;
    if (!reject && key == sep && Decimals == 0) reject = true;
    // A refused key becomes 0, which every later step in KeyPress takes as nothing left to do.
    if (reject) {
        beep = true;
        key = 0;
    }
}

// The minus key toggles the sign of a nonzero value instead of inserting a character, and keeps
// the caret behind the same digit: "12" with the caret at 1 becomes "-12" with the caret at 1 + 3
// - 2 = 2, and back again. A value of 0 ("0", "-", "-0") stays as it is. The key is consumed
// unless the whole text is selected.
void TNumEditLogic::toggleSign(TNumEditState& s, char& key) const {
    if (wholeSelected(s)) return; // the typed minus replaces the text
    const int caret = s.SelStart;
    const int before = len(s.Text);
    const double v = GetValue(s.Text);
    if (v > 0)
        s.Text = "-" + s.Text;
    else if (v < 0)
        s.Text.erase(0, 1);
    s.SelStart = std::max(0, std::min(len(s.Text), caret + len(s.Text) - before));
    s.SelLength = 0;
    key = 0;
}

// A second separator moves the caret behind the existing one and types nothing: in "12,50" a caret
// at 0 ends at 3.
void TNumEditLogic::handleDecimalSeparator(TNumEditState& s, char& key) const {
    const auto at = s.Text.find(Separator());
    if (at != std::string::npos && !wholeSelected(s)) {
        s.SelStart = static_cast<int>(at) + 1;
        s.SelLength = 0;
        key = 0;
        return;
    }
    const int end = s.SelStart + s.SelLength; // the separator takes the selection's place
    // With Decimals 2, "12345" and the caret at 1, end is 1 and 1 + 2 < 5, so the text becomes
    // "123" and the separator typed at 1 gives "1,23".
    if (!wholeSelected(s) && end + Decimals < len(s.Text)) {
        // Cut the digits that would exceed the decimals behind the new separator; the selection
        // stays, so the separator still replaces it (and never lands in front of a selected sign).
        s.Text.erase(static_cast<size_t>(end + Decimals));
    }
}

// A digit typed behind the separator when all Decimals places are taken overwrites by dropping the
// last decimal. With Decimals 2, "1,25", the caret at 2 and a 7 typed, the text becomes "1,2" and
// then "1,72". At the end of the text nothing can be dropped, so the key is refused with a beep.
void TNumEditLogic::limitDecimals(TNumEditState& s, char& key, bool& beep) const {
    if (!isDigit(key)) return; // control keys never delete a decimal
    const auto at = s.Text.find(Separator());
    // A selection, or a caret in front of the separator, leaves the typed digit to the normal
    // replace.
    if (at == std::string::npos || s.SelLength != 0 || s.SelStart <= static_cast<int>(at)) return;
    const int decimals = len(s.Text) - static_cast<int>(at) - 1;
    if (decimals < Decimals) return;
    if (s.SelStart < len(s.Text)) {
        const int caret = s.SelStart;
        s.Text.pop_back();
        s.SelStart = caret;
    } else {
        beep = true;
        key = 0;
    }
}

namespace {
// Whether the marks in the text group its digits in thousands: one to three digits, not led by a
// zero, then groups of the mark and three digits ("1.234", "12.345.678"), no digit after them.
bool GroupsThousands(const std::string& text, char mark) {
    size_t i = 0;
    while (i < text.size() && !isDigit(text[i]) && text[i] != mark) ++i; // a sign, blanks, "R$ "
    const size_t from = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // A first group of more than three digits or one led by zero ("1234.567", "0.123") is no
    // grouping, so Normalize may take that single mark as the decimal point.
    if (i == from || i - from > 3 || text[from] == '0') return false;
    size_t groups = 0;
    while (i < text.size() && text[i] == mark) {
        // Each mark must be followed by three digits: "1.23" is no grouping, while "1.234" is one
        // group.
        if (i + 4 > text.size() || !isDigit(text[i + 1]) || !isDigit(text[i + 2]) || !isDigit(text[i + 3]))
            return false;
        i += 4;
        ++groups;
    }
    for (; i < text.size(); ++i)
        if (isDigit(text[i])) return false;
    // Digits without any mark are no grouping either.
    return groups > 0;
}
} // namespace

std::string TNumEditLogic::Normalize(const std::string& text) const {
    const char sep = Separator();
    const char foreign = sep == ',' ? '.' : ',';
    // Which mark is the decimal point: the last of both kinds when both occur, the module's own
    // separator, or a foreign mark that occurs once and does not group the digits in thousands
    // ("1234.5" is 1234,5; "1.234" is 1234; several foreign marks group thousands).
    const auto lastSep = text.rfind(sep), lastForeign = text.rfind(foreign);
    size_t decimalAt = std::string::npos;
    // With both marks present the later one is the decimal point, and the earlier ones are skipped
    // as non-digits: with ',' as separator, "1,234.56" normalises to "1234,56".
    if (lastSep != std::string::npos && lastForeign != std::string::npos)
        decimalAt = std::max(lastSep, lastForeign);
    else if (lastSep != std::string::npos)
        decimalAt = text.find(sep);
    else if (lastForeign != std::string::npos && text.find(foreign) == lastForeign &&
             !GroupsThousands(text, foreign))
        decimalAt = lastForeign;

    std::string out;
    size_t firstNonBlank = 0;
    while (firstNonBlank < text.size() && std::isspace(static_cast<unsigned char>(text[firstNonBlank]))) ++firstNonBlank;
    // The sign survives only as the first non-blank character; in "R$ -5" the minus follows other
    // text and is dropped.
    if (firstNonBlank < text.size() && text[firstNonBlank] == '-') out += '-';
    int decimals = -1; // -1: before the separator
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == decimalAt) {
            // Without decimals the scan stops at the decimal point, so "12,7" gives "12": the
            // fraction is cut, not rounded.
            if (Decimals == 0) break;
            out += sep;
            decimals = 0;
        } else if (isDigit(c)) {
            if (decimals >= 0) {
                // Digits beyond Decimals end the scan: Decimals 2 turns "3,14159" into "3,14".
                if (decimals >= Decimals) break;
                ++decimals;
            }
            out += c;
        }
    }
    return out;
}

TNumEditKeyResult TNumEditLogic::KeyPress(const TNumEditState& state, char key, const std::string& clipboard) const {
    TNumEditKeyResult r;
    r.State = state;
    TNumEditState& s = r.State;
    // The caret and selection are clamped into the text first, so the substr, erase and replace
    // calls below get positions inside it.
    s.SelStart = std::clamp(s.SelStart, 0, len(s.Text));
    s.SelLength = std::clamp(s.SelLength, 0, len(s.Text) - s.SelStart);
    // The steps run in this order, and each can consume the key by setting it to 0. filterKey maps
    // '.' and ',' to the separator first, so the separator test sees the mapped key.
    if (key) filterKey(s, key, r.Beep);
    if (key == '-') toggleSign(s, key);
    if (key && key == Separator()) handleDecimalSeparator(s, key);
    if (key) limitDecimals(s, key, r.Beep);
    if (!key) return r;

    const size_t start = static_cast<size_t>(s.SelStart), count = static_cast<size_t>(s.SelLength);
    switch (key) {
    case ui::KEY_CTRL_C:
        if (count) {
            r.ToClipboard = true;
            r.Copied = s.Text.substr(start, count);
        }
        break;
    case ui::KEY_CTRL_X:
        if (count) {
            r.ToClipboard = true;
            r.Copied = s.Text.substr(start, count);
            s.Text.erase(start, count);
            s.SelLength = 0;
        }
        break;
    case ui::KEY_BACKSPACE:
        if (count) {
            s.Text.erase(start, count);
        } else if (start > 0) {
            s.Text.erase(start - 1, 1);
            --s.SelStart;
        }
        s.SelLength = 0;
        break;
    case ui::KEY_CTRL_V: {
        const std::string before = s.Text.substr(0, start), after = s.Text.substr(start + count);
        std::string pasted = Normalize(clipboard);
        // The text's own separator wins over a pasted one.
        if ((before + after).find(Separator()) != std::string::npos) std::erase(pasted, Separator());
        // The result in the module's own format: one separator, a sign only in front.
        auto clean = [&](const std::string& t) {
            std::string out;
            int decimals = -1;
            for (size_t i = 0; i < t.size(); ++i) {
                const char c = t[i];
                if (c == '-' && i == 0) {
                    out += c;
                } else if (c == Separator() && decimals < 0 && Decimals > 0) {
                    out += c;
                    decimals = 0;
                } else if (isDigit(c) && (decimals < 0 || decimals < Decimals)) {
                    if (decimals >= 0) ++decimals;
                    out += c;
                }
            }
            return out;
        };
        // Take Decimals 2, the text "12,5", the caret at 2 and "3,4" pasted. The text already has
        // a separator, so the paste becomes "34", the result is "1234,5" and the caret lands at
        // the length of clean("1234"), which is 4. A minus pasted in the middle is dropped by
        // clean: "-5" into "12" at 1 gives "152".
        s.Text = clean(before + pasted + after);
        // The caret goes behind the cleaned left part and paste, capped at the text's length.
        s.SelStart = std::min(len(s.Text), len(clean(before + pasted)));
        s.SelLength = 0;
        break;
    }
    default:
        // Any other accepted key replaces the selection, or is inserted at the caret, and the
        // caret moves behind it.
        s.Text.replace(start, count, 1, key);
        s.SelStart = static_cast<int>(start) + 1;
        s.SelLength = 0;
        break;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------

TNumEdit::TNumEdit(QWidget* parent, const std::string& name) : ui::TCustomEdit(parent, name) {
    logic_.ComponentName = name;
    SetAlignment(TAlignment::taRightJustify);
    // textChanged is emitted for programmatic setText as well, so OnChange also runs, through the
    // application's Guard, when SetValue, SetDecimals, focus-in or apply change the text.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) ui::Application().Guard(this, [this] { OnChange(this); });
    });
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::SetAlignment(TAlignment a) {
    alignment_ = a;
    Qt::Alignment q = Qt::AlignVCenter;
    q |= a == TAlignment::taLeftJustify ? Qt::AlignLeft : a == TAlignment::taCenter ? Qt::AlignHCenter : Qt::AlignRight;
    setAlignment(q);
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::SetDecimals(int d) {
    // Decimals is kept between 0 and 255, and the text is rewritten at once in the new width when
    // its value fits fixed notation; otherwise the text stays as typed.
    logic_.Decimals = std::clamp(d, 0, 255);
    const double v = Value();
    if (TNumEditLogic::FitsFixed(v)) setText(ui::Q(logic_.FixedText(v)));
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool v) {
    if (v == showSeparator_) return;
    showSeparator_ = v;
    update();
}

// Nothing caches the number: each call parses the current text, whatever was typed or pasted.
double TNumEdit::Value() const { return logic_.GetValue(Text()); }

void TNumEdit::SetValue(double v) {
    if (!TNumEditLogic::FitsFixed(v)) {
        // An infinite or too large value leaves the text as it is and is reported like a failed
        // range check.
        outOfRange();
        return;
    }
    setText(ui::Q(logic_.FixedText(v)));
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::outOfRange() {
    // OnOutOfRange takes the place of the beep and runs through the application's Guard.
    if (OnOutOfRange)
        ui::Application().Guard(this, [this] { OnOutOfRange(this); });
    else
        QApplication::beep();
}

// It tells the failure, selects the text and takes the focus back itself; focusOutEvent uses it
// for a field outside a platform window.
bool TNumEdit::CheckRange() {
    if (TNumEditLogic::InRange(Value(), MinValue, MaxValue)) return true;
    outOfRange();
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
}

// Unlike CheckRange it sets no focus; after telling the failure and selecting the text it calls
// rtl::Abort instead of returning normally.
void TNumEdit::CheckExit() {
    if (TNumEditLogic::InRange(Value(), MinValue, MaxValue)) return;
    outOfRange();
    selectAll();
    rtl::Abort();
}

std::string TNumEdit::DisplayText() const {
    const double v = Value();
    // A text whose value fixed notation cannot show is painted as typed.
    if (!TNumEditLogic::FitsFixed(v)) return Text();
    // With ShowSeparator and Decimals 2, a value of 1234.5 is painted through the pattern
    // "#,##0.00".
    return showSeparator_ ? logic_.NumberText(v) : logic_.FixedText(v);
}

// Qt counts positions in UTF-16 units while TNumEditLogic counts bytes, so the caret and selection
// are measured as the UTF-8 size of the text before them and of the selected part.
TNumEditState TNumEdit::state() const {
    const QString t = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    TNumEditState s;
    s.Text = ui::S(t);
    s.SelStart = static_cast<int>(t.left(start).toUtf8().size());
    s.SelLength = static_cast<int>(t.mid(start, length).toUtf8().size());
    return s;
}

void TNumEdit::apply(const TNumEditState& s) {
    const QString t = ui::Q(s.Text);
    // The text is set only when it differs, so an edit that only moves the caret emits no
    // textChanged and runs no OnChange.
    if (t != text()) setText(t);
    // The byte offsets from the logic are turned back into Qt's units by converting the prefix and
    // the selected part.
    const int start = static_cast<int>(ui::Q(s.Text.substr(0, static_cast<size_t>(s.SelStart))).size());
    const int length = static_cast<int>(ui::Q(s.Text.substr(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength))).size());
    if (length > 0)
        setSelection(start, length);
    else
        setCursorPosition(start);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    ui::Word key = ui::VirtualKeyOf(*e);
    const ui::TShiftState shift = ui::ShiftStateOf(*e);
    // OnKeyDown sees the virtual key first and may set it to 0, which swallows the event before
    // any character is typed.
    if (OnKeyDown && key != 0) {
        OnKeyDown(this, key, shift);
        if (key == 0) return e->accept();
    }
    // Shift+Insert pastes as Ctrl+V does: through the same clean-up.
    const char c = e->matches(QKeySequence::Paste) ? static_cast<char>(ui::KEY_CTRL_V) : ui::CharOf(*e);
    if (c == 0) {
        // Navigation and deletion keys (no text, or a control character's) are the edit's; other
        // characters, a bidirectional control among them, are no number.
        if (e->text().isEmpty() || e->text().at(0).category() == QChar::Other_Control)
            return QLineEdit::keyPressEvent(e);
        QApplication::beep();
        return e->accept();
    }
    if (c == '\t') return QLineEdit::keyPressEvent(e);
    e->accept();
    typeChar(c);
}

void TNumEdit::typeChar(char c) {
    // OnKeyPress may change the character, or set it to 0 to drop it.
    if (OnKeyPress) {
        OnKeyPress(this, c);
        if (c == 0) return;
    }
    // A read-only field still copies with Ctrl+C, and every other key is ignored.
    if (isReadOnly() && c != ui::KEY_CTRL_C) return;
    const std::string clip = c == ui::KEY_CTRL_V ? ui::S(QGuiApplication::clipboard()->text()) : std::string();
    const TNumEditKeyResult r = logic_.KeyPress(state(), c, clip);
    if (r.ToClipboard) QGuiApplication::clipboard()->setText(ui::Q(r.Copied));
    if (r.Beep) QApplication::beep();
    // The state is written back only when the logic changed it.
    if (!(r.State == state())) apply(r.State);
}

void TNumEdit::InsertText(const QString& text, ui::TTextEntry how) {
    if (isReadOnly()) return;
    if (how == ui::TTextEntry::Composed) {
        // A dead key's accent, a composed letter, a digit from the input method: each character as
        // if its key had typed it; nothing beyond ASCII is a number.
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            // Printable ASCII goes through typeChar, so OnKeyPress and the key steps see it as
            // typed; any other character beeps.
            if (u >= 0x20 && u < 0x7F)
                typeChar(static_cast<char>(u));
            else
                QApplication::beep();
        }
        return;
    }
    // Other inserted text takes the paste path directly, without OnKeyPress and without writing to
    // the clipboard.
    const TNumEditKeyResult r = logic_.KeyPress(state(), ui::KEY_CTRL_V, ui::S(text));
    if (r.Beep) QApplication::beep();
    if (!(r.State == state())) apply(r.State);
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
    const double v = Value();
    // Entering the field rewrites its text in fixed notation, so editing starts from the plain
    // digits of the value.
    if (TNumEditLogic::FitsFixed(v)) setText(ui::Q(logic_.FixedText(v)));
    QLineEdit::focusInEvent(e);
    // entered_ tells focusOutEvent that this focus counts as entering, and clickFocus_ lets the
    // next mouse press select everything rather than place a caret.
    entered_ = true;
    clickFocus_ = e->reason() == Qt::MouseFocusReason;
    // Focus coming back by window activation or from a popup does not run OnEnter.
    if (OnEnter && e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        ui::Application().Guard(this, [this] { OnEnter(this); });
    // The selection is made after the base handler has run, so the field is entered with its whole
    // text selected.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
    clickFocus_ = false;
    // Losing the focus to another window or a popup, or before the field was entered, is passed on
    // without a range check or OnExit.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason || !entered_)
        return QLineEdit::focusOutEvent(e);
    // In a window of the platform the window has run the range check (CheckExit) and, when it
    // failed, told it and taken the focus back; elsewhere the field checks for itself.
    auto* form = dynamic_cast<ui::TForm*>(window());
    // A failed check returns before the base handler and leaves entered_ set, so the field still
    // counts as entered.
    if (form ? !TNumEditLogic::InRange(Value(), MinValue, MaxValue) : !CheckRange()) return;
    entered_ = false;
    QLineEdit::focusOutEvent(e);
    update();
    // An exit handler that fails (a look-up that could not run) keeps the field, and the window
    // knows the field was not left.
    if (OnExit && !ui::Application().Guard(this, [this] { OnExit(this); })) {
        if (form)
            form->RefuseExit(this);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
    // The press that focuses the field (Qt hands the focus over before the press arrives).
    if (e->button() == Qt::LeftButton && (clickFocus_ || !hasFocus())) {
        clickFocus_ = false;
        // The press that focused the field selects everything and sets focusedByClick_, so the
        // matching release keeps that selection instead of placing a caret.
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        selectAll();
        focusedByClick_ = true;
        return e->accept();
    }
    QLineEdit::mousePressEvent(e);
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (focusedByClick_ && e->button() == Qt::LeftButton) {
        focusedByClick_ = false; // the click that focused the field keeps its selection
        return e->accept();
    }
    ui::TCustomEdit::mouseReleaseEvent(e);
}

void TNumEdit::paintEvent(QPaintEvent* e) {
    // While the field has the focus Qt paints the editable text; otherwise the frame and
    // DisplayText are drawn here.
    if (hasFocus()) return QLineEdit::paintEvent(e);
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const QMargins m = textMargins();
    // The text rectangle is the style's content area less the text margins and a small horizontal
    // inset, and the painting is clipped to it so long text stays inside the frame.
    r = r.marginsRemoved(m).adjusted(2, 0, -2, 0);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    p.setClipRect(r);
    p.drawText(r, static_cast<int>(alignment()), ui::Q(DisplayText()));
}

} // namespace forms
