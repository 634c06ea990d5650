#pragma once
// Controls and their event vocabulary: captions and hints of any widget, per-control event handlers,
// speed buttons, popup menus with shortcuts, panels, tool bars and the plain edits.
#include "platform/ui/Keys.h"

#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>

namespace ui {

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TKeyEvent = std::function<void(QObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(QObject* Sender, char& Key)>;

// UTF-8 <-> QString at the Qt boundary; a text that is not UTF-8 is read as Windows-1252 (rtl::ValidUtf8).
QString Q(const std::string& s);
std::string S(const QString& s);

// The component name (objectName).
std::string NameOf(const QObject* o);
void SetName(QObject* o, const std::string& name);

// Caption and hint of any widget or action: window title for windows, text of buttons, labels,
// actions and line edits, title of group boxes; the hint is the tool tip.
std::string Caption(const QObject* o);
void SetCaption(QObject* o, const std::string& caption);
std::string Hint(const QObject* o);
void SetHint(QObject* o, const std::string& hint);

// Event handlers of a control that has none of its own (plain Qt widgets): the owning window runs
// OnEnter/OnExit on focus changes and OnKeyDown/OnKeyPress after its key preview.
struct TControlEvents {
    TNotifyEvent OnEnter, OnExit, OnClick, OnChange, OnDblClick;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
};
// The events of a widget, created on first use (owned by the widget).
TControlEvents& Events(QWidget* w);
// nullptr when the widget has none.
TControlEvents* FindEvents(const QWidget* w);

// A control that checks its value when the focus leaves it, before its exit handler runs: a value it
// refuses is told to the user and raises EAbort, and the focus stays in the control.
class TExitCheck {
public:
    virtual ~TExitCheck() = default;
    virtual void CheckExit() = 0;
};

class TPopupMenu;

// A menu item: caption, shortcut and click handler. Click() runs the handler (even when disabled:
// callers that click from code decide themselves).
class TMenuItem : public QAction {
public:
    TMenuItem(QObject* parent, const std::string& name, const std::string& caption, TShortCut shortCut = scNone);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut sc);
    void Click();
    TNotifyEvent OnClick;

private:
    TShortCut shortCut_ = scNone;
};

class TPopupMenu : public QMenu {
public:
    TPopupMenu(QWidget* parent, const std::string& name);
    TMenuItem* Add(const std::string& name, const std::string& caption, TShortCut shortCut = scNone,
                   TNotifyEvent onClick = {});
    const std::vector<TMenuItem*>& Items() const { return items_; }
    TMenuItem* Find(const std::string& name) const;
    // Runs the enabled and visible item with this shortcut; false when there is none.
    bool IsShortCut(TShortCut sc);

private:
    std::vector<TMenuItem*> items_;
};

// The popup menu of a control (right click shows it; its shortcuts are looked up by the window).
void SetPopupMenu(QWidget* w, TPopupMenu* menu);
TPopupMenu* PopupMenuOf(const QWidget* w);

// A picture from the desktop's icon theme by its freedesktop name, else Qt's standard pixmap.
QIcon ThemeGlyph(const char* themeName, QStyle::StandardPixmap fallback);

// Flat tool-bar button. Click() runs OnClick also while the button is disabled (as a menu shortcut
// that clicks it does); a mouse click on a disabled button does nothing.
class TSpeedButton : public QToolButton {
public:
    TSpeedButton(QWidget* parent, const std::string& name, const std::string& caption = {},
                 const std::string& hint = {});
    void Click();
    TNotifyEvent OnClick;
};

// Panel, bevel and tool bar: plain containers with a component name.
class TPanel : public QFrame {
public:
    TPanel(QWidget* parent, const std::string& name);
};
class TBevel : public QFrame {
public:
    TBevel(QWidget* parent, const std::string& name);
};
// Lays its buttons out left to right with the given button size.
class TToolBar : public QFrame {
public:
    TToolBar(QWidget* parent, const std::string& name, int buttonWidth = 70, int buttonHeight = 26);
    // Adds a control at the end of the bar.
    void Append(QWidget* w);
    // Adds a divider (a separator 8 pixels wide).
    QWidget* AddDivider(const std::string& name);
    int ButtonWidth() const { return buttonWidth_; }
    int ButtonHeight() const { return buttonHeight_; }

private:
    int buttonWidth_, buttonHeight_;
};

// A label whose one-line text, when longer than the label, is cut with "…" and shown whole as
// its hint (the label's own hint comes back once the text fits). text() is always the whole text.
class TLabel : public QLabel {
public:
    TLabel(QWidget* parent, const std::string& name, const std::string& caption = {});
    // The text as drawn: the whole text, or its elided form when it does not fit.
    QString ShownText() const;
    bool IsElided() const { return ShownText() != text(); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QRect textRect() const;
    void syncHint();
    bool hintIsOurs_ = false;
    QString ownHint_;
};
// How a text enters an edit: a key that types what an edit holds one line of (a bidirectional control,
// a line separator), the input method's composition, a paste, a drop.
enum class TTextEntry { Typed, Composed, Paste, PasteSelection, Drop };

// One line of a text, for a one-line field: the text up to its first line or paragraph break (CR,
// LF, VT, FF, NEL, U+2028, U+2029); a tab or other control character within it becomes a blank, and
// so does a bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), which
// would show the text in another order than the one it is read in ("rtl<U+202E>abc.txt" shown as
// "rtltxt.cba"). A text that is not its own one line (a path typed into the export dialog) holds one
// of these.
QString OneLine(const QString& text);

// The platform's custom edit. Every text that enters it other than by a typed key of plain text (the
// clipboard's, through Ctrl+V, Shift+Insert or the edit's own menu; the primary selection's, by the
// middle button; a dropped text; the text an input method composes, as dead keys do; a key whose text
// is no one line of its own, as a bidirectional control typed from a keyboard layout) goes through
// InsertText, where a descendant applies its rules. A text the program sets holds its OneLine too.
class TCustomEdit : public QLineEdit {
public:
    TCustomEdit(QWidget* parent, const std::string& name);
    std::string Text() const { return S(text()); }
    void SetText(const std::string& t) { setText(OneLine(Q(t))); }
    // Pastes the clipboard's text through InsertText.
    void Paste();

protected:
    // Inserts the text at the caret in place of the selection. The plain edit holds one line: it
    // takes OneLine of the text.
    virtual void InsertText(const QString& text, TTextEntry how);
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
};

class TEdit : public TCustomEdit {
public:
    TEdit(QWidget* parent, const std::string& name);
};
// Multi-line edit: Enter inserts a line break.
class TMemo : public QPlainTextEdit {
public:
    TMemo(QWidget* parent, const std::string& name);
    std::string Text() const { return S(toPlainText()); }
    void SetText(const std::string& t) { setPlainText(Q(t)); }
};

} // namespace ui
