/*
 * Provides string and property bridges and a set of small controls on top of Qt widgets. Q and S
 * convert between std::string and QString, and Caption, Hint and their setters pick the Qt
 * property that fits each object's kind. Each widget's event handlers and popup menu live in a
 * hidden EventsHolder child, created on first use and deleted with its widget. Menu items and
 * speed buttons run their clicks through Application().Guard, and TCustomEdit sends every way that
 * text can enter it through InsertText, which passes the text through OneLine.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/Application.h"
#include "platform/rtl/SysUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QGroupBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QPointer>

#include <memory>

namespace ui {

QString Q(const std::string& s) {
    // Valid UTF-8 is decoded directly; any other byte string is read as Windows-1252.
    if (rtl::IsValidUtf8(s)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    const std::string t = rtl::Windows1252ToUtf8(s); // rtl::ValidUtf8, without a copy of valid text
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

std::string NameOf(const QObject* o) { return o ? S(o->objectName()) : std::string(); }
void SetName(QObject* o, const std::string& name) { o->setObjectName(Q(name)); }

std::string Caption(const QObject* o) {
    // The kinds are checked in this order, so an action or a top-level window answers first. A
    // menu item's text drops the tab and shortcut that SetCaption appended, so 'Open', tab,
    // 'Ctrl+O' reads as 'Open'.
    if (auto* a = qobject_cast<const QAction*>(o)) {
        QString t = a->text();
        const auto tab = t.indexOf(u'\t');
        return S(tab >= 0 ? t.left(tab) : t);
    }
    if (auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow()) return S(w->windowTitle());
    if (auto* b = qobject_cast<const QAbstractButton*>(o)) return S(b->text());
    if (auto* l = qobject_cast<const QLabel*>(o)) return S(l->text());
    if (auto* e = qobject_cast<const QLineEdit*>(o)) return S(e->text());
    if (auto* g = qobject_cast<const QGroupBox*>(o)) return S(g->title());
    if (auto* m = qobject_cast<const QMenu*>(o)) return S(m->title());
    // Objects of any other kind have no caption and give an empty string.
    return {};
}

void SetCaption(QObject* o, const std::string& caption) {
    // A menu item stores its caption, a tab and the shortcut's text, or the caption alone when the
    // shortcut has no text.
    if (auto* item = dynamic_cast<TMenuItem*>(o)) {
        const std::string sc = ShortCutToText(item->ShortCut());
        item->setText(Q(sc.empty() ? caption : caption + "\t" + sc));
        return;
    }
    if (auto* a = qobject_cast<QAction*>(o)) return a->setText(Q(caption));
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w->setWindowTitle(Q(caption));
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(Q(caption));
    if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(Q(caption));
    // A line edit keeps only the first line of the caption, with control characters turned into
    // spaces.
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->setText(OneLine(Q(caption)));
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(Q(caption));
    if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(Q(caption));
}

std::string Hint(const QObject* o) {
    if (auto* a = qobject_cast<const QAction*>(o)) return S(a->toolTip());
    if (auto* w = qobject_cast<const QWidget*>(o)) return S(w->toolTip());
    return {};
}

void SetHint(QObject* o, const std::string& hint) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->setToolTip(Q(hint));
    if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(Q(hint));
}

namespace {
// Per-widget event handlers and popup menu, kept as a hidden child of the widget.
class EventsHolder : public QObject {
public:
    // Parented to the widget, so Qt deletes it along with the widget. holderOf finds it by this
    // object name.
    explicit EventsHolder(QWidget* w) : QObject(w) { setObjectName(QStringLiteral("__ui_events")); }
    TControlEvents Events;
    QPointer<TPopupMenu> Popup;
    QMetaObject::Connection PopupConnection;
};
EventsHolder* holderOf(const QWidget* w) {
    // Only direct children are searched, so a child widget's holder is never taken for this
    // widget's.
    return w ? w->findChild<EventsHolder*>(QStringLiteral("__ui_events"), Qt::FindDirectChildrenOnly) : nullptr;
}
EventsHolder& ensureHolder(QWidget* w) {
    if (auto* h = holderOf(w)) return *h;
    return *new EventsHolder(w);
}
} // namespace

// Events creates the holder when it is missing. FindEvents only looks, and returns null for a
// widget that has no holder.
TControlEvents& Events(QWidget* w) { return ensureHolder(w).Events; }
TControlEvents* FindEvents(const QWidget* w) {
    auto* h = holderOf(w);
    return h ? &h->Events : nullptr;
}

TMenuItem::TMenuItem(QObject* parent, const std::string& name, const std::string& caption, TShortCut shortCut)
    : QAction(parent) {
    ui::SetName(this, name);
    // Set before the caption is written, so the text already carries the shortcut.
    shortCut_ = shortCut;
    SetCaption(this, caption);
    // The click runs inside Guard, so an exception from OnClick goes to the application's handler
    // instead of into Qt.
    QObject::connect(this, &QAction::triggered, this, [this] { Application().Guard(this, [this] { Click(); }); });
}

void TMenuItem::SetShortCut(TShortCut sc) {
    // The caption is read without the old shortcut before the new one is stored, then written back
    // with the new shortcut.
    const std::string caption = ui::Caption(this);
    shortCut_ = sc;
    SetCaption(this, caption);
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(QWidget* parent, const std::string& name) : QMenu(parent) { ui::SetName(this, name); }

TMenuItem* TPopupMenu::Add(const std::string& name, const std::string& caption, TShortCut shortCut,
                           TNotifyEvent onClick) {
    // The menu is the item's Qt parent and deletes it. items_ keeps the order that Find and
    // IsShortCut search.
    auto* item = new TMenuItem(this, name, caption, shortCut);
    item->OnClick = std::move(onClick);
    addAction(item);
    items_.push_back(item);
    return item;
}

// Returns the first item with that name, or nullptr.
TMenuItem* TPopupMenu::Find(const std::string& name) const {
    for (TMenuItem* i : items_)
        if (NameOf(i) == name) return i;
    return nullptr;
}

bool TPopupMenu::IsShortCut(TShortCut sc) {
    if (sc == scNone) return false;
    for (TMenuItem* i : items_)
        if (i->ShortCut() == sc && i->isEnabled() && i->isVisible()) {
            i->Click();
            return true;
        }
    return false;
}

void SetPopupMenu(QWidget* w, TPopupMenu* menu) {
    EventsHolder& h = ensureHolder(w);
    // The previous connection is dropped so that repeated calls do not show the menu more than
    // once per request.
    if (h.PopupConnection) QObject::disconnect(h.PopupConnection);
    h.Popup = menu;
    if (!menu) {
        // With a null menu the widget goes back to Qt's own context-menu handling.
        w->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    h.PopupConnection = QObject::connect(w, &QWidget::customContextMenuRequested, w, [w](const QPoint& p) {
        // The menu is looked up at request time, so if it has been deleted since, the QPointer is
        // null and nothing is shown.
        if (TPopupMenu* m = PopupMenuOf(w)) m->popup(w->mapToGlobal(p));
    });
}

TPopupMenu* PopupMenuOf(const QWidget* w) {
    auto* h = holderOf(w);
    return h ? h->Popup.data() : nullptr;
}

QIcon ThemeGlyph(const char* themeName, QStyle::StandardPixmap fallback) {
    // Uses the theme icon first and the style's standard icon when the theme lacks it. style()
    // needs a running QApplication.
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

TSpeedButton::TSpeedButton(QWidget* parent, const std::string& name, const std::string& caption,
                           const std::string& hint)
    : QToolButton(parent) {
    ui::SetName(this, name);
    setText(Q(caption));
    setToolTip(Q(hint));
    setAutoRaise(true);
    // Without focus, clicking the button leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QObject::connect(this, &QToolButton::clicked, this, [this] { Application().Guard(this, [this] { Click(); }); });
}

void TSpeedButton::Click() {
    if (OnClick) OnClick(this);
}

TPanel::TPanel(QWidget* parent, const std::string& name) : QFrame(parent) {
    ui::SetName(this, name);
    setAutoFillBackground(true);
}

TBevel::TBevel(QWidget* parent, const std::string& name) : QFrame(parent) {
    ui::SetName(this, name);
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

TToolBar::TToolBar(QWidget* parent, const std::string& name, int buttonWidth, int buttonHeight)
    : QFrame(parent), buttonWidth_(buttonWidth), buttonHeight_(buttonHeight) {
    ui::SetName(this, name);
    setAutoFillBackground(true);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The trailing stretch keeps the buttons packed to the left.
    l->addStretch(1);
}

void TToolBar::Append(QWidget* w) {
    auto* l = static_cast<QHBoxLayout*>(layout());
    // Inserts before the stretch, which is the layout's last item, so widgets keep the order in
    // which they were appended.
    l->insertWidget(l->count() - 1, w);
}

QWidget* TToolBar::AddDivider(const std::string& name) {
    auto* d = new QFrame(this);
    ui::SetName(d, name);
    d->setFrameShape(QFrame::VLine);
    d->setFixedWidth(8);
    Append(d);
    return d;
}

TLabel::TLabel(QWidget* parent, const std::string& name, const std::string& caption) : QLabel(parent) {
    ui::SetName(this, name);
    setText(Q(caption));
}

QRect TLabel::textRect() const {
    const int m = margin();
    QRect r = contentsRect().adjusted(m, m, -m, -m);
    // Follows QLabel's rule for an unset or negative indent: half an 'x' width when the label has
    // a frame, otherwise 0. The indent applies only on the side the text is aligned to.
    const int i = indent() < 0 ? (frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0) : indent();
    if (alignment() & Qt::AlignLeft) r.setLeft(r.left() + i);
    if (alignment() & Qt::AlignRight) r.setRight(r.right() - i);
    return r;
}

QString TLabel::ShownText() const {
    const QString full = text();
    // Only plain one-line text is cut: rich text, wrapped text, pictures and mnemonics stay Qt's.
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(full));
    if (full.isEmpty() || !plain || wordWrap() || buddy() || !pixmap().isNull() || full.contains(u'\n'))
        return full;
    // The text is cut at the right with an ellipsis to the width of the text area.
    return fontMetrics().elidedText(full, Qt::ElideRight, textRect().width());
}

void TLabel::syncHint() {
    // While the text is cut, the full text serves as the tooltip. The label's own tooltip is saved
    // once, on the first switch, and restored when the text fits again.
    if (IsElided()) {
        if (!hintIsOurs_) ownHint_ = toolTip();
        hintIsOurs_ = true;
        if (toolTip() != text()) setToolTip(text());
    } else if (hintIsOurs_) {
        hintIsOurs_ = false;
        setToolTip(ownHint_);
    }
}

bool TLabel::event(QEvent* e) {
    // Synced before Qt shows a tooltip, so the tooltip matches the current width even before a
    // repaint.
    if (e->type() == QEvent::ToolTip) syncHint();
    return QLabel::event(e);
}

void TLabel::paintEvent(QPaintEvent* e) {
    syncHint();
    const QString shown = ShownText();
    // Text that is not cut is left to QLabel's own painting.
    if (shown == text()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    // visualAlignment mirrors left and right alignment for right-to-left layouts.
    style()->drawItemText(&p, textRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

namespace {

bool BidiControl(char16_t u) {
    // True for the Unicode bidirectional formatting characters.
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString OneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Stops at the first line or paragraph break and drops the rest, turning other control and
        // bidirectional characters into spaces. For example, a, b, tab, c, newline, d gives 'ab
        // c'.
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 || u == 0x2029) break;
        out += c.category() == QChar::Other_Control || BidiControl(u) ? QChar(u' ') : c;
    }
    return out;
}

TCustomEdit::TCustomEdit(QWidget* parent, const std::string& name) : QLineEdit(parent) { ui::SetName(this, name); }

// The entry kind is not used here; every path that enters text ends here with a single line.
void TCustomEdit::InsertText(const QString& text, TTextEntry) { insert(OneLine(text)); }

void TCustomEdit::Paste() {
    if (isReadOnly()) return;
    const QString clip = QGuiApplication::clipboard()->text();
    // An empty clipboard still replaces a selection, because inserting deletes the selected text
    // first. With neither clipboard text nor a selection, nothing happens.
    if (!clip.isEmpty() || hasSelectedText()) InsertText(clip, TTextEntry::Paste);
}

void TCustomEdit::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste)) {
        Paste();
        // The paste key goes through Paste, so clipboard text is cut to one line.
        return e->accept();
    }
    // A key that types more than one line of plain text holds (a bidirectional control or a line
    // separator of the keyboard layout, several characters at once) enters as any such text does; the
    // keys whose text is a control character (Backspace, Enter, Ctrl+letters) keep their function.
    const QString typed = e->text();
    if (!isReadOnly() && !typed.isEmpty() && typed.front().category() != QChar::Other_Control &&
        OneLine(typed) != typed) {
        InsertText(typed, TTextEntry::Typed);
        return e->accept();
    }
    QLineEdit::keyPressEvent(e);
}

void TCustomEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    if (commit.isEmpty() || isReadOnly()) return QLineEdit::inputMethodEvent(e);
    // The composition as it stands, without the text it hands over; that text is inserted as any
    // other that enters the edit.
    QInputMethodEvent rest(e->preeditString(), e->attributes());
    // Qt applies only the preedit part; the committed text then enters through InsertText.
    QLineEdit::inputMethodEvent(&rest);
    InsertText(commit, TTextEntry::Composed);
    e->accept();
}

void TCustomEdit::mouseReleaseEvent(QMouseEvent* e) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (e->button() != Qt::MiddleButton || !clipboard->supportsSelection()) return QLineEdit::mouseReleaseEvent(e);
    // The press put the caret under the pointer.
    if (!isReadOnly()) {
        // The selection is cleared first so the pasted text does not replace it. Accepting the
        // event keeps QLineEdit from pasting a second time.
        deselect();
        InsertText(clipboard->text(QClipboard::Selection), TTextEntry::PasteSelection);
    }
    e->accept();
}

void TCustomEdit::dropEvent(QDropEvent* e) {
    // A text moved within the edit is already its own.
    if (e->source() == this || isReadOnly() || !e->mimeData()->hasText()) return QLineEdit::dropEvent(e);
    // The selection is cleared and the caret moved to the drop point, so the text lands there
    // instead of replacing the selection.
    deselect();
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    e->acceptProposedAction();
    InsertText(e->mimeData()->text(), TTextEntry::Drop);
    // The drop is over: the edit stops drawing the drag's caret.
    QDragLeaveEvent over;
    QLineEdit::dragLeaveEvent(&over);
}

void TCustomEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The edit's own menu, its paste going through InsertText as Ctrl+V does.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The paste action is found by disconnecting it from QLineEdit::paste, trying both the typed
    // and the string-based connection forms. It is then reconnected to Paste.
    for (QAction* a : menu->actions())
        if (QObject::disconnect(a, &QAction::triggered, this, &QLineEdit::paste) ||
            QObject::disconnect(a, SIGNAL(triggered()), this, SLOT(paste()))) {
            a->setObjectName(QStringLiteral("edit-paste"));
            QObject::connect(a, &QAction::triggered, this, [this] { Paste(); });
        }
    // exec blocks until the menu closes, and unique_ptr then deletes the menu.
    menu->exec(e->globalPos());
}

TEdit::TEdit(QWidget* parent, const std::string& name) : TCustomEdit(parent, name) {}

TMemo::TMemo(QWidget* parent, const std::string& name) : QPlainTextEdit(parent) {
    ui::SetName(this, name);
    // Tab moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
}

} // namespace ui
