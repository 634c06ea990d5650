// The numeric edit's key and paste logic, without a window, on any sequence of keys, carets,
// selections and clipboard texts.
// Input: byte 0 chooses the decimals (0-4) and the separator (comma or point); then steps of three
// bytes (key, caret, selection length); a Ctrl+V step takes the clipboard text from the bytes up
// to the next 0xFF.
// Properties, from an empty edit and after every step: the text is one the edit reads back as
// shown: an optional minus in front only, digits, at most one separator (none with 0 decimals) and
// at most the decimals behind it; so nothing ever stands in front of the minus; the caret and
// selection lie within the text.
#include "forms/NumEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Keys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void broken(const char* what, const forms::TNumEditState& s, char key) {
    std::fprintf(stderr, "property broken: %s\ntext \"%s\" caret %d selection %d after key %d\n", what,
                 s.Text.c_str(), s.SelStart, s.SelLength, static_cast<int>(static_cast<unsigned char>(key)));
    std::abort();
}

void check(const forms::TNumEditLogic& l, const forms::TNumEditState& s, char key) {
    const char sep = forms::TNumEditLogic::Separator();
    const std::string& t = s.Text;
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && t[i] == sep) {
        if (l.Decimals == 0) broken("separator with 0 decimals", s, key);
        const size_t at = i++;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (static_cast<int>(i - at - 1) > l.Decimals) broken("more decimals than allowed", s, key);
    }
    if (i != t.size()) broken(t.find('-', 1) != std::string::npos ? "text in front of the minus" : "text not readable", s, key);
    if (s.SelStart < 0 || s.SelLength < 0 || s.SelStart + s.SelLength > static_cast<int>(t.size()))
        broken("caret or selection outside the text", s, key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    forms::TNumEditLogic l;
    l.Decimals = data[0] % 5;
    rtl::FormatSettings().DecimalSeparator = (data[0] / 5) % 2 ? '.' : ',';
    static const char keys[] = {'0', '1', '5', '9', ',', '.', '-', 'a', ' ', ui::KEY_BACKSPACE, ui::KEY_CTRL_C,
                                ui::KEY_CTRL_V, ui::KEY_CTRL_X, '+', 'e', '\0'};
    forms::TNumEditState s;
    size_t i = 1;
    while (i + 3 <= size) {
        const uint8_t k = data[i];
        const char key = k < 0x80 ? keys[k % sizeof keys] : static_cast<char>(k - 0x80); // any byte too
        const int len = static_cast<int>(s.Text.size());
        s.SelStart = len ? data[i + 1] % (len + 1) : 0;
        s.SelLength = (len - s.SelStart) ? data[i + 2] % (len - s.SelStart + 1) : 0;
        i += 3;
        std::string clip;
        if (key == ui::KEY_CTRL_V) {
            while (i < size && data[i] != 0xFF) clip += static_cast<char>(data[i++]);
            ++i;
        }
        const auto r = l.KeyPress(s, key, clip);
        s = r.State;
        check(l, s, key);
        if (r.ToClipboard && r.Copied.empty()) broken("empty text to the clipboard", s, key);
        (void)l.TextToValue(s.Text);
    }
    return 0;
}
