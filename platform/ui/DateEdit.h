#pragma once
// Date edit with masked input "dd/mm/yyyy" (no time part). Empty text means no date (NullDate).
// Only the digits 0 to 9 fill its places, however the text comes in (keys, pastes, drops, composed
// text); a pasted text of several lines gives its first.
// A click into an empty field puts the caret on the first digit; leaving the field with an
// incomplete or impossible date is refused with a warning, and the focus stays.
#include "platform/rtl/DateTime.h"
#include "platform/ui/Controls.h"

#include <string>

namespace ui {

// The date of an empty date edit.
constexpr rtl::TDateTime NullDate = -700000.0;

class TcxDateEdit : public TCustomEdit, public TExitCheck {
public:
    TcxDateEdit(QWidget* parent, const std::string& name);

    // The text as shown, "" when no digit was typed.
    std::string Text() const;
    void SetText(const std::string& t);
    // The date typed; NullDate when empty or not a valid date.
    rtl::TDateTime Date() const;
    // NullDate empties the edit.
    void SetDate(rtl::TDateTime d);
    bool IsEmpty() const { return Text().empty(); }

    // Empty or a whole, existing date: nothing. Otherwise the warning box and EAbort.
    void CheckExit() override;

protected:
    // A pasted, dropped or composed text: its first line, without the numbers that are no digit 0
    // to 9 (as the mask drops a letter).
    void InsertText(const QString& text, TTextEntry how) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

} // namespace ui
