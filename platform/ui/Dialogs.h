#pragma once
// The message-box service: every warning, information, error and confirmation box of the module goes
// through it. The windows' own boxes (MessageDlg) take their titles and button captions from the
// active language of the translation dispatcher; the system box (MessageBox) takes the desktop's
// standard button texts, in the language of the Qt catalogue loaded.
// Tests install a responder (TScriptedResponder) that answers the boxes and records what was shown.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Modal results; the system box answers (IDOK, IDYES ...) have the same values.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Flags of the system box (Application.MessageBox).
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};

// What a box shows, as the responder sees it.
struct TShownMessage {
    TMsgDlgType Type = TMsgDlgType::mtCustom; // the icon (mtConfirmation: question)
    std::string Title;
    std::string Text;
    TMsgDlgButtons Buttons = mbOK;
    std::vector<int> Results;                 // one per button, in display order
    std::vector<std::string> ButtonCaptions;  // same order, as shown
    int DefaultResult = mrOk;                 // the default button's result
    bool System = false;                      // a system box (MessageBox) rather than MessageDlg
};

// Answers a box with a modal result; when none is installed, real Qt boxes are shown.
using TMessageResponder = std::function<int(const TShownMessage&)>;

class TMessageService {
public:
    static TMessageService& Instance();

    // Shows the box (through the responder when set) and returns the chosen result. Fills in the
    // button list, captions and default result from Buttons.
    int Show(TShownMessage msg);

    // Installs a responder and returns the previous one.
    TMessageResponder SetResponder(TMessageResponder r);

private:
    TMessageService() = default;
    TMessageResponder responder_;
};

// The platform's standard boxes. The title is the caption of the type ("Warning", "Error",
// "Information", "Confirm"; mtCustom: the application title) in the active language.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(const std::string& msg);
// The system box: caller's title (".:: Processo Concluído ::."), flags for buttons, icon and default;
// the buttons read as the desktop's standard buttons ("&Sim", "&Não" under Qt's Brazilian catalogue).
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

// Title and button captions the service uses, in the active language.
std::string DialogTitle(TMsgDlgType type);
std::string ButtonCaption(TMsgDlgBtn button);

// A responder for tests: answers from a script (first to last), then with each box's default
// result, and records every box shown. Installed for its lifetime; the previous responder returns.
class TScriptedResponder {
public:
    explicit TScriptedResponder(std::vector<int> answers = {});
    ~TScriptedResponder();
    TScriptedResponder(const TScriptedResponder&) = delete;
    TScriptedResponder& operator=(const TScriptedResponder&) = delete;

    void Push(int answer) { answers_.push_back(answer); }
    // Runs just before a box returns (for example, to check the state of a window while it is open).
    std::function<void(const TShownMessage&)> OnShow;

    const std::vector<TShownMessage>& Shown() const { return shown_; }
    int Count() const { return static_cast<int>(shown_.size()); }
    const TShownMessage& Last() const;
    void Clear() { shown_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<TShownMessage> shown_;
    TMessageResponder previous_;
};

} // namespace ui
