/*
 * Splits SQL text into tokens in one left-to-right pass. Each token keeps its kind, its text and
 * its byte span in the source, so callers can rebuild or rewrite a statement from pos and len.
 * Spaces and comments become tokens too. Quoted strings and identifiers hold their contents with
 * doubled quotes undone, and every other token holds its source slice.
 */
#include "platform/db/SqlLexer.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace db::sql {

namespace {

// Any byte of 0x80 or above counts as a letter, so UTF-8 characters can be part of names.
bool identStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
// '$', '#' and digits may continue a name but cannot start one.
bool identChar(unsigned char c) { return identStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string UpperAscii(std::string_view s) {
    return rtl::UpperCase(std::string(s));
}

bool IEquals(std::string_view a, std::string_view b) {
    return rtl::SameText(a, b);
}

std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    // len is measured from start to the current i, so push must run only after i has moved past
    // the token. For quoted tokens, len therefore covers the quotes even though text does not.
    auto push = [&](Tok k, size_t start, std::string text) {
        out.push_back(Token{k, std::move(text), start, i - start});
    };
    while (i < n) {
        size_t start = i;
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Every byte up to and including the space counts as blank, control characters included.
        if (c <= ' ') {
            while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
            push(Tok::Space, start, std::string(s.substr(start, i - start)));
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            // A line comment ends before its newline, so the newline opens the following Space
            // token.
            push(Tok::Comment, start, std::string(s.substr(start, i - start)));
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            if (e == std::string_view::npos) throw rtl::EDatabaseError("Unterminated comment in SQL");
            i = e + 2;
            push(Tok::Comment, start, std::string(s.substr(start, i - start)));
        } else if (c == '\'' || c == '"') {
            std::string v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (static_cast<unsigned char>(s[i]) == c) {
                    // A doubled quote stands for one quote character and the scan goes on: 'it''s'
                    // yields it's.
                    if (i + 1 < n && static_cast<unsigned char>(s[i + 1]) == c) {
                        v += static_cast<char>(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i++];
            }
            if (!closed)
                throw rtl::EDatabaseError(c == '\'' ? "Unterminated string literal in SQL"
                                                    : "Unterminated quoted identifier in SQL");
            push(c == '\'' ? Tok::String : Tok::QuotedIdent, start, std::move(v));
        } else if (digit(c) || (c == '.' && i + 1 < n && digit(static_cast<unsigned char>(s[i + 1])))) {
            while (i < n && digit(static_cast<unsigned char>(s[i]))) ++i;
            // A number may start with '.' only when a digit follows; otherwise '.' becomes an Op.
            if (i < n && s[i] == '.') {
                ++i;
                while (i < n && digit(static_cast<unsigned char>(s[i]))) ++i;
            }
            // The exponent is taken only when digits follow it. "1e+" yields Number "1", then
            // Ident "e", then Op "+".
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < n && digit(static_cast<unsigned char>(s[j]))) {
                    i = j;
                    while (i < n && digit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            push(Tok::Number, start, std::string(s.substr(start, i - start)));
        } else if (identStart(c)) {
            while (i < n && identChar(static_cast<unsigned char>(s[i]))) ++i;
            push(Tok::Ident, start, std::string(s.substr(start, i - start)));
        } else if (c == ':' && i + 1 < n && identChar(static_cast<unsigned char>(s[i + 1]))) {
            // Digits are identifier characters, so ":1" is a Param with text "1". In "::", the
            // second ':' is not an identifier character, so "::" becomes an Op.
            ++i;
            while (i < n && identChar(static_cast<unsigned char>(s[i]))) ++i;
            push(Tok::Param, start, std::string(s.substr(start + 1, i - start - 1)));
        } else {
            // The next two bytes are tried against the two-character operators; if none matches, a
            // single byte becomes the Op.
            static const char* two[] = {"||", "<>", "!=", "^=", "<=", ">=", ":=", "::", "=>"};
            std::string op(1, static_cast<char>(c));
            if (i + 1 < n) {
                std::string t = std::string(s.substr(i, 2));
                for (const char* x : two)
                    if (t == x) op = t;
            }
            // i advances by the operator's length, one or two bytes.
            i += op.size();
            push(Tok::Op, start, op);
        }
    }
    return out;
}

} // namespace db::sql
