#pragma once
// TNumEdit: single-line numeric edit. Accepts digits, one decimal separator (the module's) and a sign,
// limits the digits after the separator, toggles the sign with the minus key, checks an optional
// range when the user leaves it, and paints its value itself while it does not have the focus
// (optionally with thousands separators).
//
// The editing rules live in TNumEditLogic, free of widgets: a key and the edit's state (text, caret,
// selection) give the new state and whether to beep. TNumEdit is its QLineEdit face.
#include "platform/ui/Controls.h"

#include <functional>
#include <string>

namespace forms {

struct TNumEditState {
    std::string Text;
    int SelStart = 0;  // caret, or start of the selection (bytes; the edit holds ASCII)
    int SelLength = 0;
    bool operator==(const TNumEditState&) const = default;
};

struct TNumEditKeyResult {
    TNumEditState State;
    bool Beep = false;
    bool ToClipboard = false; // Ctrl+C / Ctrl+X: Copied goes to the clipboard
    std::string Copied;
};

class TNumEditLogic {
public:
    int Decimals = 2;
    // The design-time display of 0: a text equal to the component name reads as 0.
    std::string ComponentName;

    // The module's decimal separator, read at each use.
    static char Separator();

    // Digits and the first separator, behind a "0"; negative when the text starts with "-".
    double TextToValue(const std::string& text) const;
    double GetValue(const std::string& text) const;

    // A value that fixed notation shows without an exponent (finite, below 1e20 in magnitude).
    static bool FitsFixed(double v);
    // Exactly Decimals digits after the separator, no thousands separator.
    std::string FixedText(double v) const;
    // The same with thousands separators.
    std::string NumberText(double v) const;
    // Both bounds 0: no check; else MinValue <= v <= MaxValue. A value beyond fixed notation fails.
    static bool InRange(double v, double minValue, double maxValue);

    // One typed character through the key steps and the edit's own handling. clipboard is the text
    // Ctrl+V pastes (normalised to the module's format first).
    TNumEditKeyResult KeyPress(const TNumEditState& state, char key, const std::string& clipboard = {}) const;

    // Pasted text in the module's format: digits, a leading sign, at most one separator (the module's,
    // or a single foreign one taken for it unless it groups the digits in thousands, "1.234"), at
    // most Decimals digits after it.
    std::string Normalize(const std::string& text) const;

private:
    bool wholeSelected(const TNumEditState& s) const;
    void filterKey(const TNumEditState& s, char& key, bool& beep) const;
    void toggleSign(TNumEditState& s, char& key) const;
    void handleDecimalSeparator(TNumEditState& s, char& key) const;
    void limitDecimals(TNumEditState& s, char& key, bool& beep) const;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public ui::TCustomEdit, public ui::TExitCheck {
public:
    TNumEdit(QWidget* parent, const std::string& name);
    ~TNumEdit() override;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    int Decimals() const { return logic_.Decimals; }
    void SetDecimals(int d);
    double MaxValue = 0;
    double MinValue = 0;
    bool ShowSeparator() const { return showSeparator_; }
    void SetShowSeparator(bool v);
    double Value() const;
    // A value beyond fixed notation is refused like a value out of range (the text stays).
    void SetValue(double v);

    // Called instead of the beep when the range check fails.
    ui::TNotifyEvent OnOutOfRange;
    ui::TNotifyEvent OnEnter, OnExit, OnChange;
    ui::TKeyEvent OnKeyDown;
    ui::TKeyPressEvent OnKeyPress;

    // Runs the range check as leaving the control does; false when it failed (focus taken back).
    bool CheckRange();
    // The window asks before the focus leaves: a value out of range is told (OnOutOfRange or the
    // beep) and the focus stays.
    void CheckExit() override;
    // The text painted while not focused.
    std::string DisplayText() const;
    const TNumEditLogic& Logic() const { return logic_; }

protected:
    // Composed text is typed, character by character through the key steps; pasted, dropped and
    // middle-button text goes through the paste clean-up.
    void InsertText(const QString& text, ui::TTextEntry how) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TNumEditState state() const;
    void apply(const TNumEditState& s);
    // One typed character: OnKeyPress, then the key steps.
    void typeChar(char c);
    void outOfRange();

    TNumEditLogic logic_;
    TAlignment alignment_ = TAlignment::taRightJustify;
    bool showSeparator_ = true;
    bool focusedByClick_ = false;
    bool clickFocus_ = false;
    // The field was entered: only then does losing the focus leave it (a focus handed back at once,
    // because the control it came from refused to be left, never arrived here).
    bool entered_ = false;
};

} // namespace forms
