#pragma once
// Reading helpers for SQL texts in tests: the output column names of the outer SELECT, the bind
// parameters, and the lexical shape (one line, balanced, no empty text literal, no closing semicolon).
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sqltext {

struct Shape {
    bool oneLine = true;
    bool balanced = true;       // parentheses balanced and quotes closed
    bool emptyLiteral = false;  // some '' literal stands alone (an empty text)
    bool endsWithSemicolon = false;
};

inline Shape ShapeOf(std::string_view s) {
    Shape r;
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n' || c == '\r') r.oneLine = false;
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0) r.balanced = false;
        if (c == '\'') {
            std::string content;
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) {
                    r.balanced = false;
                    return r;
                }
                if (s[j] == '\'') {
                    if (j + 1 < s.size() && s[j + 1] == '\'') {
                        content += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                content += s[j];
            }
            if (content.empty()) r.emptyLiteral = true;
            i = j;
        }
    }
    if (depth != 0) r.balanced = false;
    std::size_t e = s.find_last_not_of(' ');
    r.endsWithSemicolon = e != std::string_view::npos && s[e] == ';';
    return r;
}

// Text with quoted literals blanked out, so that words inside them are not read as SQL.
inline std::string Unquoted(std::string_view s) {
    std::string out(s);
    bool in = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\'') in = !in;
        else if (in) out[i] = ' ';
    }
    return out;
}

inline std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

inline std::set<std::string> BindParams(std::string_view sql) {
    const std::string s = Unquoted(sql);
    std::set<std::string> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == ':' && i + 1 < s.size() && WordChar(s[i + 1])) {
            std::size_t j = i + 1;
            while (j < s.size() && WordChar(s[j])) ++j;
            out.insert(s.substr(i + 1, j - i - 1));
            i = j;
        }
    return out;
}

// Output names of the outermost SELECT (of its first branch when it is a union): for each item of the
// select list, its last word (the alias, or the column name itself), in upper case.
inline std::vector<std::string> OuterColumns(std::string_view sql) {
    const std::string s = Unquoted(sql);
    const std::string u = Upper(s);
    std::size_t start = u.find("SELECT");
    if (start == std::string::npos) return {};
    start += 6;
    if (u.compare(start, 9, " DISTINCT") == 0) start += 9;
    std::vector<std::string> items;
    std::string cur;
    int depth = 0;
    for (std::size_t i = start; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 && u.compare(i, 4, "FROM") == 0 && !WordChar(s[i - 1]) &&
            (i + 4 >= s.size() || !WordChar(s[i + 4]))) {
            items.push_back(cur);
            break;
        }
        if (depth == 0 && c == ',') {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    std::vector<std::string> out;
    for (const std::string& it : items) {
        std::size_t e = it.find_last_not_of(' ');
        if (e != std::string::npos && e > 0 && it[e] == '"') { // quoted alias
            const std::size_t q = it.rfind('"', e - 1);
            out.push_back(q == std::string::npos ? "" : it.substr(q + 1, e - q - 1));
            continue;
        }
        std::size_t b = e;
        while (b != std::string::npos && b > 0 && WordChar(it[b - 1])) --b;
        out.push_back(e == std::string::npos ? "" : Upper(it.substr(b, e - b + 1)));
    }
    return out;
}

// Member name as a column: its words in upper case joined by underscores (EstimativaInicio ->
// ESTIMATIVA_INICIO, CNPJUnidade -> CNPJ_UNIDADE).
inline std::string ColumnOf(const std::string& member) {
    std::string out;
    for (std::size_t i = 0; i < member.size(); ++i) {
        const char c = member[i];
        const bool up = std::isupper(static_cast<unsigned char>(c));
        if (i > 0 && up) {
            const bool prevLower = std::islower(static_cast<unsigned char>(member[i - 1]));
            const bool nextLower = i + 1 < member.size() && std::islower(static_cast<unsigned char>(member[i + 1]));
            const bool prevUpper = std::isupper(static_cast<unsigned char>(member[i - 1]));
            if (prevLower || (prevUpper && nextLower)) out += '_';
        }
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace sqltext
