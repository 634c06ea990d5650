#pragma once
// Tokenizer for the SQL texts the module sends (Oracle syntax). Shared by the parameter parser,
// the drivers and the Oracle dialect.
#include <string>
#include <string_view>
#include <vector>

namespace db::sql {

enum class Tok {
    Ident,       // name or keyword, unquoted
    QuotedIdent, // "name"  (text holds the name without quotes, "" undoubled)
    String,      // 'text'  (text holds the value, '' undoubled)
    Number,      // 12, 1.5, .5, 1e3
    Param,       // :name or :1 (text holds the name without the colon)
    Op,          // punctuation and operators: ( ) , . ; + - * / || = <> != ^= < > <= >= (+ is one char)
    Comment,     // -- line or /* block */ (text holds it whole)
    Space,       // blanks and line breaks
    End,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    size_t pos = 0; // byte offset in the source
    size_t len = 0; // source length
};

// Splits a statement into tokens (spaces and comments included); an unterminated quote or comment
// raises EDatabaseError naming it.
std::vector<Token> Tokenize(std::string_view sql);

// Upper case of a-z only.
std::string UpperAscii(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);

} // namespace db::sql
