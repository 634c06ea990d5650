/*
 * Translates one Oracle SQL text into SQLite statements. The lexer's tokens become a tree of nodes
 * in which every parenthesised group holds its own content. The lexicon is checked, and the first
 * node then chooses the path: an anonymous PL/SQL block, SET ROLE, COMMIT or ROLLBACK, a query, or
 * another statement. One Ctx goes through the whole recursive translation and carries the catalog,
 * the source text, the parameters numbered by first appearance, the nesting depth and the FROM
 * scope used to learn the kinds of compared columns. expr turns a range into classified items that
 * fold joins with Oracle's rules for "||" and date arithmetic, and simpleSelect turns "(+)" marks
 * into LEFT JOINs. TranslationCache keeps results by SQL text and leaves out any result marked not
 * cacheable.
 */
#include "platform/db/OracleDialect.h"

#include "platform/db/SqlLexer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace db::oracle {

using sql::Tok;

namespace {

// Each translation error is thrown as EDatabaseError with an Oracle-style message. Because the
// function is noreturn, a branch that ends in fail() needs no return value; plainStatement relies
// on this at its last line.
[[noreturn]] void fail(const std::string& what) { throw EDatabaseError(what); }

// Deepest nesting of parentheses, sub-queries and CASE expressions translated; deeper text is
// refused before it can exhaust the stack. Each level is a few recursive frames of the translator,
// several kilobytes each in an instrumented build, so the limit stays well below what an 8 MB stack
// holds; SQLite's own parser gives up at about a hundred nested levels, so nothing it could run is
// refused here.
constexpr int kMaxDepth = 250;
// Shared by buildTree, for the depth of the token tree, and by Nest, for the depth of the
// translator's recursion, so both report the same limit in the same words.
[[noreturn]] void tooDeep() {
    fail("SQL nested deeper than " + std::to_string(kMaxDepth) + " levels (parentheses, sub-queries, CASE)");
}

// Holds one significant token, or a parenthesised group whose kids are the tokens between '(' and
// ')'. Space and Comment tokens never become nodes. pos and len point into the original SQL so
// that Ctx::source can recover the text as written.
struct Node {
    Tok kind = Tok::End;
    std::string text;     // token text (names without quotes, strings undoubled)
    std::string up;       // upper case of text for names
    bool group = false;   // a parenthesised group; kids hold its content
    std::vector<Node> kids;
    size_t pos = 0, len = 0; // source slice (for a group: '(' to ')')
};

using Nodes = std::vector<Node>;

// A group never matches, even though its kind is Op and its text is "(". Quoted identifiers never
// match isKw, because their kind is QuotedIdent and their up is empty.
bool isOp(const Node& n, const char* op) { return !n.group && n.kind == Tok::Op && n.text == op; }
bool isKw(const Node& n, const char* kw) { return !n.group && n.kind == Tok::Ident && n.up == kw; }

// i is a cursor shared across the recursion. Inside a group the call returns at the ')' and leaves
// i on it, so the caller can measure the group and step past it. At the top level a ')' is an
// error. Example: "a (b, c)" gives [a, group{b , c}].
Nodes buildTree(const std::vector<sql::Token>& toks, size_t& i, bool inGroup, int depth = 0) {
    if (depth > kMaxDepth) tooDeep();
    Nodes out;
    while (i < toks.size()) {
        const auto& t = toks[i];
        if (t.kind == Tok::Space || t.kind == Tok::Comment) {
            ++i;
            continue;
        }
        if (t.kind == Tok::Op && t.text == "(") {
            Node g;
            g.group = true;
            g.kind = Tok::Op;
            g.text = "(";
            g.pos = t.pos;
            ++i;
            g.kids = buildTree(toks, i, true, depth + 1);
            // The tokens ran out inside a group, so the ')' was never found.
            if (i >= toks.size()) fail("ORA-00907: missing right parenthesis");
            // The group spans from '(' through ')'. For example, '(' at 4 and ')' at 9 give len 6.
            g.len = toks[i].pos + 1 - g.pos;
            ++i; // ')'
            out.push_back(std::move(g));
            continue;
        }
        if (t.kind == Tok::Op && t.text == ")") {
            if (!inGroup) fail("ORA-00933: SQL command not properly ended (unbalanced parenthesis)");
            return out;
        }
        Node n;
        n.kind = t.kind;
        n.text = t.text;
        // Only unquoted names get an upper-case form, so quoted identifiers keep their case for
        // every comparison.
        if (t.kind == Tok::Ident) n.up = sql::UpperAscii(t.text);
        n.pos = t.pos;
        n.len = t.len;
        out.push_back(std::move(n));
        ++i;
    }
    return out;
}

// Words that are never taken as a column, a table, an alias or a routine name. plainColumn,
// selectItem's alias detection, fromRef and expr all consult this set, so a word added here stops
// being usable as a name anywhere.
const std::set<std::string>& reserved() {
    static const std::set<std::string> k = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER",
        "FULL", "CROSS", "NATURAL", "GROUP", "BY", "ORDER", "HAVING", "UNION", "ALL", "MINUS", "INTERSECT",
        "EXCEPT", "DISTINCT", "UNIQUE", "BETWEEN", "LIKE", "IN", "IS", "WHEN", "THEN", "ELSE", "END", "ASC",
        "DESC", "INTO", "VALUES", "SET", "UPDATE", "DELETE", "INSERT", "EXISTS", "ESCAPE", "NULLS", "CASE",
        "PRIOR", "CONNECT", "START", "WITH", "FOR", "USING", "ANY", "SOME", "BEGIN", "DECLARE", "CREATE",
        "DROP", "ALTER", "TABLE", "INDEX", "VIEW"};
    return k;
}

bool isReserved(const Node& n) { return !n.group && n.kind == Tok::Ident && reserved().count(n.up); }

// Oracle functions replaced by the driver's functions of Oracle semantics.
const std::map<std::string, std::string>& oracleFunctions() {
    // Keyed by the upper-case name. expr consults this map only for a one-part name followed by a
    // group, and only after catalog routines, DECODE, NVL and NVL2 have been tried.
    static const std::map<std::string, std::string> f = {
        {"TRIM", "ora_trim"},       {"LTRIM", "ora_ltrim"},     {"RTRIM", "ora_rtrim"},
        {"SUBSTR", "ora_substr"},   {"TO_CHAR", "ora_to_char"}, {"TO_NUMBER", "ora_to_number"},
        {"TO_DATE", "ora_to_date"}, {"TRUNC", "ora_trunc"},     {"UPPER", "ora_upper"},
        {"LOWER", "ora_lower"},     {"LENGTH", "ora_length"},   {"INSTR", "ora_instr"},
        {"LPAD", "ora_lpad"},       {"RPAD", "ora_rpad"},       {"REPLACE", "ora_replace"},
        {"CONCAT", "ora_concat"},   {"INITCAP", "ora_initcap"}, {"MOD", "ora_mod"},
        {"ADD_MONTHS", "ora_add_months"}, {"LAST_DAY", "ora_last_day"},
    };
    return f;
}

// Oracle names SQLite runs as they are.
const std::set<std::string>& passFunctions() {
    // For these names the argument group is translated as one expression rather than split into
    // arguments, so "COUNT(*)" and "COUNT(DISTINCT x)" keep their inner form.
    static const std::set<std::string> f = {"COUNT", "SUM", "MIN", "MAX", "AVG", "ABS", "ROUND", "COALESCE",
                                            "NULLIF", "SIGN", "EXISTS", "IN"};
    return f;
}

// One Ctx exists per Translate call. kinds and probed fill up only while a WHERE is translated.
// cacheable turns false as soon as the catalog cannot tell a compared column's type.
struct Ctx {
    const Catalog& cat;
    const std::string& src;
    std::vector<std::string> params;
    int depth = 0;
    // The translated FROM of the SELECT whose WHERE is being translated (empty elsewhere): the scope
    // in which a compared column's declared type is asked for.
    std::string scope{};
    std::vector<std::string> outer{};         // the scopes of the enclosing WHEREs, outermost first
    std::map<std::string, ColumnKind> kinds{};  // parameter (upper case) -> kind of the column compared with
    // Keyed by the column text, a newline and the scope, so the same column is probed once per
    // scope.
    std::map<std::string, ColumnKind> probed{}; // column and scope -> the column's kind
    bool cacheable = true;

    // Names are compared in upper case and numbered from 1 in order of first use. Example: ":a,
    // :b, :A" gives ?1, ?2, ?1, and params becomes ["A", "B"].
    int param(const std::string& name) {
        std::string u = sql::UpperAscii(name);
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i] == u) return static_cast<int>(i) + 1;
        params.push_back(u);
        return static_cast<int>(params.size());
    }
    // Returns the source from the start of node b to the end of node e-1, with comments and
    // spacing as written. selectItem uses it to name unaliased expressions.
    std::string source(const Nodes& ns, size_t b, size_t e) const {
        if (b >= e) return "";
        size_t from = ns[b].pos, to = ns[e - 1].pos + ns[e - 1].len;
        return src.substr(from, to - from);
    }
};

// Embedded double quotes are doubled, so a"b becomes "a""b". quoteString does the same for single
// quotes: O'Brien becomes 'O''Brien'.
std::string quoteIdent(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

std::string quoteString(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

// Item of an expression after rewriting, classified for the "||" fold.
enum class IK { Operand, AddOp, MulOp, Unary, Other };
// expr sets the kind. Operand is a value; AddOp is a binary "+", "-" or "||"; MulOp is "*" or "/";
// Unary is a leading sign; Other covers keywords, comparisons and commas, which fold passes
// through unchanged.
struct Item {
    IK kind;
    std::string text;
};

// These are declared ahead because expressions contain sub-queries and select lists contain
// expressions, so the two recurse into each other.
std::string expr(const Nodes& ns, size_t b, size_t e, Ctx& cx);
std::string selectStmt(const Nodes& ns, size_t b, size_t e, Ctx& cx, std::vector<TFieldType>* hints);

// Comma-separated parts of a range at its top level.
std::vector<std::pair<size_t, size_t>> splitCommas(const Nodes& ns, size_t b, size_t e) {
    // Splits only at top-level commas, since nested commas sit inside group kids. An empty range
    // gives no parts. A trailing comma gives a final empty part, which callers reject: "(a,)"
    // gives (0,1) and (2,2).
    std::vector<std::pair<size_t, size_t>> parts;
    size_t s = b;
    for (size_t i = b; i < e; ++i)
        if (isOp(ns[i], ",")) {
            parts.emplace_back(s, i);
            s = i + 1;
        }
    if (s < e || !parts.empty()) parts.emplace_back(s, e);
    return parts;
}

// Each argument is translated on its own. An empty argument, as in f(a,,b), fails with ORA-00936.
// An empty group gives no arguments.
std::vector<std::string> args(const Node& group, Ctx& cx) {
    std::vector<std::string> a;
    for (auto [s, e] : splitCommas(group.kids, 0, group.kids.size())) {
        if (s == e) fail("ORA-00936: missing expression");
        a.push_back(expr(group.kids, s, e, cx));
    }
    return a;
}

std::string joinArgs(const std::vector<std::string>& a) {
    std::string r;
    for (size_t i = 0; i < a.size(); ++i) r += (i ? ", " : "") + a[i];
    return r;
}

// Tells a sub-query apart from a parenthesised expression by the first node of a group's content.
bool startsSelect(const Nodes& ns) { return !ns.empty() && (isKw(ns[0], "SELECT") || isKw(ns[0], "WITH")); }

// The "(+)" mark is a group whose only kid is "+". The search looks only into groups and recurses
// through nested ones.
bool containsOuterMark(const Nodes& ns, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
        const Node& n = ns[i];
        if (n.group) {
            if (n.kids.size() == 1 && isOp(n.kids[0], "+")) return true;
            if (containsOuterMark(n.kids, 0, n.kids.size())) return true;
        }
    }
    return false;
}

// Reads a dotted chain at i: name(.name)* or name.*; returns the end index.
size_t chainEnd(const Nodes& ns, size_t i, size_t e) {
    // Advances two nodes for each ".name" and returns one past the chain. It stops after a ".*".
    // Example: "a . b . *" at i gives i+5. A "." not followed by a name is left outside the chain.
    size_t j = i + 1;
    while (j + 1 < e && isOp(ns[j], ".") &&
           (ns[j + 1].kind == Tok::Ident || ns[j + 1].kind == Tok::QuotedIdent || isOp(ns[j + 1], "*")) &&
           !ns[j + 1].group) {
        j += 2;
        if (isOp(ns[j - 1], "*")) break;
    }
    return j;
}

// Uses the even positions of the chain: plain names in upper case, quoted names as written, so
// "s.tab" becomes "S.TAB". Catalog lookups use this form.
std::string chainName(const Nodes& ns, size_t b, size_t e) {
    std::string r;
    for (size_t i = b; i < e; i += 2) {
        if (i > b) r += ".";
        r += ns[i].kind == Tok::Ident ? ns[i].up : ns[i].text;
    }
    return r;
}

// Builds the output form: plain names keep their written case and quoted names are quoted again.
std::string chainText(const Nodes& ns, size_t b, size_t e) {
    std::string r;
    for (size_t i = b; i < e; i += 2) {
        if (i > b) r += ".";
        if (ns[i].kind == Tok::QuotedIdent) r += quoteIdent(ns[i].text);
        else r += ns[i].text;
    }
    return r;
}

// DECODE(x, s1, r1, ..., [default]) becomes CASE WHEN (x) IS (s1) THEN r1 ... ELSE default END. IS
// lets a NULL search value match a NULL x. Example: (x, 1, 'a', 'b') gives one WHEN for i=1 and,
// since i=3 < 4, ELSE 'b'. Three arguments give no ELSE.
std::string decode(const Node& g, Ctx& cx) {
    auto a = args(g, cx);
    if (a.size() < 3) fail("ORA-00938: not enough arguments for function DECODE");
    std::string r = "CASE";
    size_t i = 1;
    for (; i + 1 < a.size(); i += 2) r += " WHEN (" + a[0] + ") IS (" + a[i] + ") THEN " + a[i + 1];
    if (i < a.size()) r += " ELSE " + a[i];
    return r + " END";
}

// Walks the items; anything that cannot start a term is appended unchanged. A run of terms joined
// by AddOps is written flat unless it holds "||" or a date term, in which case it folds left to
// right into calls. Example: a || b + 1 has terms [a, b, 1] and ops [||, +], giving (ora_concat(a,
// b) + 1).
std::string fold(const std::vector<Item>& items) {
    // Terms: Unary* Operand (MulOp Unary* Operand)*, joined by AddOps; a chain with "||" folds
    // left to right (Oracle gives "||", "+" and "-" one precedence).
    std::string out;
    size_t i = 0, n = items.size();
    auto append = [&](const std::string& s) {
        // Separates pieces with one space and adds none around empty text.
        if (!out.empty() && !s.empty()) out += ' ';
        out += s;
    };
    while (i < n) {
        if (items[i].kind != IK::Operand && items[i].kind != IK::Unary) {
            append(items[i].text);
            ++i;
            continue;
        }
        // parse a run of terms
        std::vector<std::string> terms;
        std::vector<std::string> ops;
        size_t j = i;
        // Reads Unary* Operand (MulOp Unary* Operand)* starting at k. A MulOp is taken only when
        // an operand or a sign follows it. The call returns false when no operand ends the term,
        // and terms is then left unchanged.
        auto readTerm = [&](size_t& k) -> bool {
            std::string t;
            // need is true while an operand is still expected, at the start and after each MulOp.
            bool need = true;
            while (k < n) {
                if (need) {
                    if (items[k].kind == IK::Unary) {
                        // Signs stay apart: "- -1" must never become the comment "--1".
                        if (!t.empty() && t.back() != ' ') t += ' ';
                        t += items[k].text;
                        ++k;
                        continue;
                    }
                    if (items[k].kind != IK::Operand) return false;
                    t += items[k].text;
                    ++k;
                    need = false;
                } else if (items[k].kind == IK::MulOp && k + 1 < n &&
                           (items[k + 1].kind == IK::Operand || items[k + 1].kind == IK::Unary)) {
                    t += " " + items[k].text + " ";
                    ++k;
                    need = true;
                } else {
                    break;
                }
            }
            // Only signs were read, or nothing at all, so this is not a term.
            if (need) return false;
            terms.push_back(t);
            return true;
        };
        size_t k = j;
        // The run does not form a term, for example a sign before a keyword, so the first item
        // goes out unchanged and scanning continues after it.
        if (!readTerm(k)) {
            append(items[i].text);
            ++i;
            continue;
        }
        // An AddOp needs something after it. If the term after the operator fails, k goes back to
        // the operator, which the outer loop then writes out unchanged.
        while (k + 1 < n && items[k].kind == IK::AddOp) {
            size_t save = k;
            std::string op = items[k].text;
            ++k;
            size_t before = terms.size();
            if (!readTerm(k)) {
                k = save;
                terms.resize(before);
                break;
            }
            ops.push_back(op);
        }
        // Terms known to be dates (SYSDATE and the date functions) make "+"/"-" date arithmetic.
        auto isDate = [](const std::string& t) {
            for (const char* p : {"zdb_sysdate()", "ora_to_date(", "ora_trunc(zdb_sysdate()", "ora_add_months(",
                                  "ora_last_day(", "ora_date_add("})
                if (t.compare(0, std::char_traits<char>::length(p), p) == 0 && t.find(" * ") == std::string::npos &&
                    t.find(" / ") == std::string::npos)
                    return true;
            return false;
        };
        bool special = std::find(ops.begin(), ops.end(), "||") != ops.end();
        for (const auto& t : terms) special = special || isDate(t);
        // Without "||" or dates the run keeps its own operators, flat, and SQLite applies its own
        // precedence.
        if (!special) {
            std::string s = terms[0];
            for (size_t t = 0; t < ops.size(); ++t) s += " " + ops[t] + " " + terms[t + 1];
            append(s);
        } else {
            // sDate tracks whether the accumulated left side is a date. Example: SYSDATE + 1 -
            // SYSDATE gives ora_date_add(zdb_sysdate(), 1) with sDate true, then
            // ora_date_sub(that, zdb_sysdate()) with sDate false.
            std::string s = terms[0];
            bool sDate = isDate(s);
            for (size_t t = 0; t < ops.size(); ++t) {
                const std::string& r = terms[t + 1];
                bool rDate = isDate(r);
                if (ops[t] == "||") {
                    s = "ora_concat(" + s + ", " + r + ")";
                    sDate = false;
                } else if (sDate && ops[t] == "+") {
                    s = "ora_date_add(" + s + ", " + r + ")";
                } else if (rDate && ops[t] == "+") {
                    s = "ora_date_add(" + r + ", " + s + ")";
                    sDate = true;
                } else if (sDate && ops[t] == "-") {
                    s = "ora_date_sub(" + s + ", " + r + ")";
                    sDate = !rDate; // date - date is a number of days
                } else {
                    // The parentheses keep the left-to-right order when the result is combined
                    // again by a later operator.
                    s = "(" + s + " " + ops[t] + " " + r + ")";
                    sDate = false;
                }
            }
            append(s);
        }
        // Resumes after the last term consumed, whether it was accepted or handed back.
        i = k;
    }
    return out;
}

// Counts one level of nesting for the time it lives.
struct Nest {
    // The increment is undone before throwing, because a destructor does not run for a constructor
    // that throws.
    explicit Nest(Ctx& c) : cx(c) {
        if (++cx.depth > kMaxDepth) {
            --cx.depth;
            tooDeep();
        }
    }
    ~Nest() { --cx.depth; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Ctx& cx;
};

// Sets the scope of the column types for the time it lives; the scope it replaces stays reachable
// for the columns of a correlated sub-query.
struct Scope {
    // Swaps in the new scope and pushes the previous one onto outer, unless it was empty. The
    // destructor pops and restores it. simpleSelect opens an empty Scope first, so outer only ever
    // holds the FROM text of WHERE clauses that enclose the current one.
    Scope(Ctx& c, std::string scope) : cx(c), saved(std::exchange(c.scope, std::move(scope))) {
        if (!saved.empty()) cx.outer.push_back(saved);
    }
    ~Scope() {
        if (!saved.empty()) cx.outer.pop_back();
        cx.scope = std::move(saved);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Ctx& cx;
    std::string saved;
};

// The text of a column chain ns[i, ce): a redirected table's columns are read from its replacement.
std::string columnText(const Nodes& ns, size_t i, size_t ce, const Ctx& cx) {
    // A redirect is looked up only for chains of two or more parts, using their first two parts;
    // the remaining parts are appended. Example: S.T.C, with S.T redirected to R, gives R.C. A
    // lone DUAL becomes a one-row inline select.
    std::string repl;
    if (ce - i >= 3 && cx.cat.FindTableRedirect(chainName(ns, i, i + 3), repl))
        return repl + (ce - i > 3 ? "." + chainText(ns, i + 4, ce) : "");
    if (ce - i == 1 && ns[i].up == "DUAL") return "(SELECT 'X' AS \"DUMMY\")";
    return chainText(ns, i, ce);
}

// A plain column at i: a name or a qualified name, neither a call, a routine nor a pseudo-column;
// ce gets its end.
bool plainColumn(const Nodes& ns, size_t i, size_t e, const Ctx& cx, size_t& ce) {
    // Rejects groups, reserved words, pseudo-columns, star chains, chains followed by an argument
    // group, and unquoted chains that name a catalog routine. A quoted first name is never looked
    // up as a routine.
    const Node& n = ns[i];
    if (n.group) return false;
    if (n.kind == Tok::Ident) {
        if (isReserved(n)) return false;
        for (const char* k : {"SYSDATE", "USER", "NULL", "ROWNUM", "LEVEL", "DUAL", "PRIOR"})
            if (n.up == k) return false;
    } else if (n.kind != Tok::QuotedIdent) {
        return false;
    }
    ce = chainEnd(ns, i, e);
    if (isOp(ns[ce - 1], "*") || (ce < e && ns[ce].group)) return false;
    std::string routine;
    return n.kind != Tok::Ident || !cx.cat.FindRoutine(chainName(ns, i, ce), routine);
}

// The kind of a column in the scope, or else in the nearest enclosing one that has it.
ColumnKind columnKind(const std::string& column, Ctx& cx) {
    // Asks the catalog with "SELECT col FROM scope", trying the current scope and then each outer
    // scope from innermost to outermost. If none answers, the type stays unknown, the kind becomes
    // Other and the translation is marked not cacheable. Date and time types become Date, and the
    // listed integer and decimal types become Number.
    const std::string key = column + "\n" + cx.scope;
    if (auto it = cx.probed.find(key); it != cx.probed.end()) return it->second;
    TFieldType t = TFieldType::ftUnknown;
    bool told = cx.cat.ColumnTypeOf("SELECT " + column + " FROM " + cx.scope, t);
    for (auto o = cx.outer.rbegin(); !told && o != cx.outer.rend(); ++o)
        told = cx.cat.ColumnTypeOf("SELECT " + column + " FROM " + *o, t);
    if (!told) cx.cacheable = false;
    ColumnKind k = ColumnKind::Other;
    switch (t) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: k = ColumnKind::Date; break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: k = ColumnKind::Number; break;
    default: break;
    }
    return cx.probed[key] = k;
}

// The conditions of a WHERE range that set a plain column (also in parentheses) against a parameter: "col op :p",
// ":p op col", "col [NOT] BETWEEN :a AND :b", "col [NOT] IN (:a, ...)" mark the parameters with the
// column's kind; "col [NOT] LIKE :p" (or a literal) on a DATE or NUMBER column gives the column's
// index, to be written by the session's formats.
std::map<size_t, ColumnKind> sessionConversions(const Nodes& ns, size_t b, size_t e, Ctx& cx) {
    // Works only while a WHERE scope is set. A condition is matched only where one starts and only
    // when it ends at a reserved word or the end of the range, so "x + c = :p" and "c = :p + 1"
    // mark nothing.
    std::map<size_t, ColumnKind> likeColumns;
    if (cx.scope.empty()) return likeColumns;
    // A condition starts at the range start or right after AND, OR, NOT, WHEN, THEN or ELSE.
    auto starts = [&](size_t i) {
        if (i == b) return true;
        for (const char* k : {"AND", "OR", "NOT", "WHEN", "THEN", "ELSE"})
            if (isKw(ns[i - 1], k)) return true;
        return false;
    };
    auto ends = [&](size_t k) { return k >= e || isReserved(ns[k]); };
    auto comparison = [&](size_t k) {
        if (k >= e || ns[k].group || ns[k].kind != Tok::Op) return false;
        for (const char* op : {"=", "<>", "!=", "^=", "<", "<=", ">", ">="})
            if (ns[k].text == op) return true;
        return false;
    };
    // Checks an arbitrary node list, so it serves for the elements of an IN list as well as for
    // ns.
    auto param = [&](const Nodes& in, size_t k, size_t end) {
        return k < end && !in[k].group && in[k].kind == Tok::Param;
    };
    // emplace keeps the first kind recorded for a name. A parameter used against a DATE column and
    // later against a NUMBER column stays Date. Other is never recorded.
    auto mark = [&](const Node& p, ColumnKind kind) {
        if (kind != ColumnKind::Other) cx.kinds.emplace(sql::UpperAscii(p.text), kind);
    };
    // A plain column at k, also in parentheses ("(a.d)", at any depth): its text, and its end in ce.
    auto column = [&](size_t k, size_t& ce, std::string& text) {
        if (!ns[k].group) {
            if (!plainColumn(ns, k, e, cx, ce)) return false;
            text = columnText(ns, k, ce, cx);
            return true;
        }
        const Nodes* in = &ns[k].kids;
        while (in->size() == 1 && (*in)[0].group)
            in = &(*in)[0].kids;
        size_t end = 0;
        if (in->empty() || !plainColumn(*in, 0, in->size(), cx, end) || end != in->size()) return false;
        text = columnText(*in, 0, end, cx);
        ce = k + 1;
        return true;
    };
    for (size_t i = b; i < e; ++i) {
        if (!starts(i)) continue;
        size_t ce = 0;
        std::string text;
        // Handles the reversed form ":p op col", where the parameter comes first.
        if (param(ns, i, e) && comparison(i + 1) && i + 2 < e && column(i + 2, ce, text) && ends(ce)) {
            mark(ns[i], columnKind(text, cx));
            continue;
        }
        if (!column(i, ce, text)) continue;
        auto kind = [&] { return columnKind(text, cx); };
        // A NOT is skipped for LIKE, BETWEEN and IN. The plain comparison below demands k == ce,
        // so "col NOT = :p" marks nothing.
        size_t k = ce < e && isKw(ns[ce], "NOT") ? ce + 1 : ce;
        if (k >= e) continue;
        if (k == ce && comparison(k) && param(ns, k + 1, e) && ends(k + 2)) {
            mark(ns[k + 1], kind());
        } else if (isKw(ns[k], "LIKE") && k + 1 < e && (param(ns, k + 1, e) || (!ns[k + 1].group && ns[k + 1].kind == Tok::String)) &&
                   ends(k + 2)) {
            // Only a DATE or NUMBER column is recorded, keyed by the node index where the column
            // starts, for expr to wrap.
            if (const ColumnKind c = kind(); c != ColumnKind::Other) likeColumns[i] = c;
        } else if (isKw(ns[k], "BETWEEN") && k + 3 < e && isKw(ns[k + 2], "AND") && ends(k + 4) &&
                   (param(ns, k + 1, e) || param(ns, k + 3, e))) {
            const ColumnKind c = kind();
            if (param(ns, k + 1, e)) mark(ns[k + 1], c);
            if (param(ns, k + 3, e)) mark(ns[k + 3], c);
        } else if (isKw(ns[k], "IN") && k + 1 < e && ns[k + 1].group && !startsSelect(ns[k + 1].kids) && ends(k + 2)) {
            const Nodes& list = ns[k + 1].kids;
            for (auto [s, t] : splitCommas(list, 0, list.size()))
                if (t == s + 1 && param(list, s, t)) mark(list[s], kind());
        }
    }
    return likeColumns;
}

// Translates the range node by node into Items and folds them. The LIKE columns are found once for
// this range; nested groups find their own when expr recurses into them.
std::string expr(const Nodes& ns, size_t b, size_t e, Ctx& cx) {
    Nest nest(cx);
    std::vector<Item> items;
    // LIKE compares a DATE or NUMBER column written as text by the session's formats.
    const std::map<size_t, ColumnKind> likeColumns = sessionConversions(ns, b, e, cx);
    // Wraps the text of the column that starts at node i when it is a LIKE column. For example, a
    // DATE column d becomes zdb_nls_text(d, 'D').
    auto column = [&](size_t i, std::string text) {
        auto it = likeColumns.find(i);
        if (it == likeColumns.end()) return text;
        return "zdb_nls_text(" + text + (it->second == ColumnKind::Date ? ", 'D')" : ", 'N')");
    };
    // Decides whether "+" or "-" is binary or a sign, and whether "*" multiplies or stands for all
    // columns.
    auto prevOperand = [&] { return !items.empty() && items.back().kind == IK::Operand; };
    for (size_t i = b; i < e; ++i) {
        const Node& n = ns[i];
        if (n.group) {
            // A "(+)" is accepted only in WHERE conjuncts, which simpleSelect strips before
            // calling expr; anywhere else it arrives here and fails.
            if (n.kids.size() == 1 && isOp(n.kids[0], "+"))
                fail("ORA-01705: an outer join cannot be specified on this expression (+)");
            if (startsSelect(n.kids)) items.push_back({IK::Operand, "(" + selectStmt(n.kids, 0, n.kids.size(), cx, nullptr) + ")"});
            else items.push_back({IK::Operand, column(i, "(" + expr(n.kids, 0, n.kids.size(), cx) + ")")});
            continue;
        }
        switch (n.kind) {
        case Tok::String:
            // An empty string literal becomes NULL, matching Oracle's treatment of ''.
            items.push_back({IK::Operand, n.text.empty() ? "NULL" : quoteString(n.text)});
            break;
        case Tok::Number: items.push_back({IK::Operand, n.text}); break;
        case Tok::Param: items.push_back({IK::Operand, "?" + std::to_string(cx.param(n.text))}); break;
        case Tok::QuotedIdent: {
            size_t ce = chainEnd(ns, i, e);
            items.push_back({IK::Operand, column(i, chainText(ns, i, ce))});
            // Skips the rest of the chain; the loop's ++i then moves past it.
            i = ce - 1;
            break;
        }
        case Tok::Op: {
            const std::string& t = n.text;
            // The item kind depends on what precedes the operator. "*" with no operand before it,
            // as in COUNT(*) or SELECT *, is itself an operand.
            if (t == "+" || t == "-") items.push_back({prevOperand() ? IK::AddOp : IK::Unary, t});
            else if (t == "||") items.push_back({IK::AddOp, t});
            else if (t == "*") items.push_back({prevOperand() ? IK::MulOp : IK::Operand, t});
            else if (t == "/") items.push_back({IK::MulOp, t});
            else if (t == "!=" || t == "^=") items.push_back({IK::Other, "<>"});
            else if (t == ";") fail("ORA-00911: invalid character");
            else if (t == ":=" || t == "=>" || t == "::") fail("ORA-00911: invalid character (" + t + ")");
            else items.push_back({IK::Other, t});
            break;
        }
        case Tok::Ident: {
            if (n.up == "CASE") {
                // CASE ... END as one operand
                int depth = 0;
                size_t j = i;
                for (; j < e; ++j) {
                    if (isKw(ns[j], "CASE")) ++depth;
                    else if (isKw(ns[j], "END") && --depth == 0) break;
                }
                if (j >= e) fail("ORA-00905: missing keyword (CASE without END)");
                items.push_back({IK::Operand, "CASE " + expr(ns, i + 1, j, cx) + " END"});
                i = j;
                break;
            }
            if (n.up == "NULL") {
                items.push_back({IK::Operand, "NULL"});
                break;
            }
            if (n.up == "ROWNUM" || n.up == "LEVEL") fail("Oracle construct not supported: " + n.up);
            if (n.up == "CONNECT" || n.up == "PRIOR") fail("Oracle construct not supported: CONNECT BY");
            // Reserved words pass as Other items. MINUS becomes EXCEPT and UNIQUE becomes
            // DISTINCT.
            if (isReserved(n)) {
                items.push_back({IK::Other, n.up == "MINUS" ? "EXCEPT" : n.up == "UNIQUE" ? "DISTINCT" : n.text});
                break;
            }
            size_t ce = chainEnd(ns, i, e);
            std::string dotted = chainName(ns, i, ce);
            bool call = ce < e && ns[ce].group;
            std::string sqlName;
            // A name right after INTO, UPDATE, FROM, JOIN or TABLE is a table. It is redirected by
            // its whole dotted name, unlike columnText, which looks at a two-part prefix.
            bool tablePos = !items.empty() && items.back().kind == IK::Other &&
                            (sql::IEquals(items.back().text, "INTO") || sql::IEquals(items.back().text, "UPDATE") ||
                             sql::IEquals(items.back().text, "FROM") || sql::IEquals(items.back().text, "JOIN") ||
                             sql::IEquals(items.back().text, "TABLE"));
            if (tablePos) {
                std::string repl;
                std::string text = cx.cat.FindTableRedirect(dotted, repl) ? repl : chainText(ns, i, ce);
                // In table position DUAL keeps DUAL as its alias, so "DUAL.x" still resolves.
                if (ce - i == 1 && n.up == "DUAL") text = "(SELECT 'X' AS \"DUMMY\") DUAL";
                items.push_back({IK::Operand, text});
            } else if (ce - i == 1 && !call && n.up == "SYSDATE") {
                items.push_back({IK::Operand, "zdb_sysdate()"});
            } else if (ce - i == 1 && !call && n.up == "USER") {
                items.push_back({IK::Operand, "zdb_user()"});
            } else if (cx.cat.FindRoutine(dotted, sqlName)) {
                std::string a = call ? joinArgs(args(ns[ce], cx)) : "";
                items.push_back({IK::Operand, sqlName + "(" + a + ")"});
                // Steps past the argument group as well.
                if (call) ++ce;
            } else if (call && ce - i == 1) {
                const Node& g = ns[ce];
                if (n.up == "DECODE") {
                    items.push_back({IK::Operand, decode(g, cx)});
                } else if (n.up == "NVL") {
                    auto a = args(g, cx);
                    if (a.size() != 2) fail("ORA-00909: invalid number of arguments (NVL)");
                    items.push_back({IK::Operand, "coalesce(" + a[0] + ", " + a[1] + ")"});
                } else if (n.up == "NVL2") {
                    auto a = args(g, cx);
                    if (a.size() != 3) fail("ORA-00909: invalid number of arguments (NVL2)");
                    items.push_back({IK::Operand, "CASE WHEN (" + a[0] + ") IS NOT NULL THEN " + a[1] + " ELSE " + a[2] + " END"});
                } else if (auto it = oracleFunctions().find(n.up); it != oracleFunctions().end()) {
                    // Arguments are split only at commas, so Oracle forms such as TRIM(LEADING 'x'
                    // FROM s) are refused rather than mistranslated.
                    for (const auto& k : g.kids)
                        if (isKw(k, "FROM") || isKw(k, "LEADING") || isKw(k, "TRAILING") || isKw(k, "BOTH"))
                            fail("Oracle construct not supported: " + n.up + "(... " + k.up + " ...)");
                    items.push_back({IK::Operand, it->second + "(" + joinArgs(args(g, cx)) + ")"});
                } else if (passFunctions().count(n.up)) {
                    // The name keeps its written case and the whole group is translated as one
                    // expression.
                    items.push_back({IK::Operand, n.text + "(" + expr(g.kids, 0, g.kids.size(), cx) + ")"});
                } else {
                    fail("ORA-00904: \"" + n.up + "\": invalid identifier");
                }
                ++ce;
            } else if (call) {
                // Only a catalog routine may be called with a dotted name.
                fail("ORA-00904: \"" + dotted + "\": invalid identifier");
            } else {
                items.push_back({IK::Operand, column(i, columnText(ns, i, ce, cx))});
            }
            // Moves past the chain and any argument group; the loop's ++i lands on the next node.
            i = ce - 1;
            break;
        }
        default: break;
        }
    }
    return fold(items);
}

// --- SELECT ---------------------------------------------------------------------------------

size_t findKw(const Nodes& ns, size_t b, size_t e, const char* kw) {
    // Searches only the top level of ns[b, e) and returns e when the keyword is absent. Keywords
    // inside sub-queries are in kids and are never seen.
    for (size_t i = b; i < e; ++i)
        if (isKw(ns[i], kw)) return i;
    return e;
}

// Tells whether a node can close an operand, so that a following name is an alias. For example, "a
// b", "f(x) b" and "CASE ... END b" all alias b. END counts even though it is reserved.
bool endsOperand(const Node& n) {
    if (n.group) return true;
    if (n.kind == Tok::Ident) return !isReserved(n) || n.up == "END";
    return n.kind == Tok::QuotedIdent || n.kind == Tok::Number || n.kind == Tok::String || n.kind == Tok::Param ||
           isOp(n, "*");
}

// hint is ftDateTime for items recognised as dates, which Translate passes on in columnHints.
struct SelectItem {
    std::string text;
    TFieldType hint = TFieldType::ftUnknown;
};

// Finds an alias as "AS name" or as a name after an operand, but not after ".". Without one, a
// plain chain is named by its last part in upper case. Anything else is named by its source
// upper-cased outside quotes with whitespace removed. Example: "count(*)" becomes "COUNT(*)" and
// "a + 1" becomes "A+1".
SelectItem selectItem(const Nodes& ns, size_t b, size_t e, Ctx& cx) {
    if (b == e) fail("ORA-00936: missing expression");
    std::string alias;
    size_t xe = e;
    const Node& last = ns[e - 1];
    if (e - b >= 2) {
        const Node& prev = ns[e - 2];
        bool prevDot = isOp(prev, ".");
        if (!prevDot && (last.kind == Tok::QuotedIdent || (last.kind == Tok::Ident && !isReserved(last))) && !last.group) {
            if (isKw(prev, "AS")) {
                alias = last.kind == Tok::Ident ? last.up : last.text;
                xe = e - 2;
            } else if (endsOperand(prev)) {
                alias = last.kind == Tok::Ident ? last.up : last.text;
                xe = e - 1;
            }
        }
    }
    if (xe == b) fail("ORA-00936: missing expression");
    SelectItem it;
    it.text = expr(ns, b, xe, cx);
    // date hints: SYSDATE [+- n], TRUNC(SYSDATE), TO_DATE(...)
    const Node& f = ns[b];
    // SYSDATE alone, or SYSDATE followed by "+" or "-" and one node.
    if (isKw(f, "SYSDATE") && (xe - b == 1 || (xe - b == 3 && (isOp(ns[b + 1], "+") || isOp(ns[b + 1], "-")))))
        it.hint = TFieldType::ftDateTime;
    if (xe - b == 2 && ns[b + 1].group && (isKw(f, "TO_DATE") || isKw(f, "LAST_DAY") || isKw(f, "ADD_MONTHS") ||
                                          (isKw(f, "TRUNC") && !ns[b + 1].kids.empty() && isKw(ns[b + 1].kids[0], "SYSDATE"))))
        it.hint = TFieldType::ftDateTime;
    if (alias.empty()) {
        // Star items get no alias.
        bool star = isOp(ns[xe - 1], "*");
        if (star) return it;
        size_t ce = f.group ? b : chainEnd(ns, b, xe);
        std::string routine;
        bool plainChain = !f.group && (f.kind == Tok::Ident || f.kind == Tok::QuotedIdent) && ce == xe &&
                          !isReserved(f) && !cx.cat.FindRoutine(chainName(ns, b, ce), routine) &&
                          !(ce - b == 1 && (f.up == "SYSDATE" || f.up == "USER"));
        if (plainChain) {
            const Node& l = ns[ce - 1];
            alias = l.kind == Tok::Ident ? l.up : l.text;
        } else {
            std::string s = cx.source(ns, b, xe);
            std::string compact;
            bool inQuote = false;
            for (char c : s) {
                // Each quote toggles the state, so a doubled quote toggles twice and the literal
                // continues.
                if (c == '\'') inQuote = !inQuote;
                if (!inQuote && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
                compact += inQuote ? c : static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            }
            alias = compact;
        }
    }
    it.text += " AS " + quoteIdent(alias);
    return it;
}

// Reserved words are never taken as table names.
bool isTableName(const Node& n) {
    return !n.group && ((n.kind == Tok::Ident && !isReserved(n)) || n.kind == Tok::QuotedIdent);
}

// The items of an ANSI FROM clause (the first one and the one after each JOIN) are names or
// sub-queries.
void checkJoinItems(const Nodes& ns, size_t b, size_t e) {
    // Checks the first item and each item after JOIN; ON conditions and join keywords are not
    // checked here. An empty range or a trailing JOIN fails.
    for (size_t i = b; i < e; ++i) {
        if (i != b && !isKw(ns[i - 1], "JOIN")) continue;
        const Node& n = ns[i];
        if (n.group ? !startsSelect(n.kids) : !isTableName(n))
            fail("ORA-00903: invalid table name (a FROM item is a name or a sub-query)");
    }
    if (b >= e || isKw(ns[e - 1], "JOIN")) fail("ORA-00903: invalid table name");
}

// The qualifier is what "(+)" marks and column prefixes are matched against. An unaliased
// sub-query has an empty qualifier.
struct FromRef {
    std::string text;      // rewritten table reference with its alias
    std::string qualifier; // alias, or the table's last name part (upper)
};

// Accepts one name or sub-query and at most one alias node. Example: "emp e" gives text "emp e"
// and qualifier E. For "DUAL d" the built-in " DUAL" alias is cut off before d is appended.
FromRef fromRef(const Nodes& ns, size_t b, size_t e, Ctx& cx) {
    if (b == e) fail("ORA-00903: invalid table name");
    FromRef r;
    size_t te;
    std::string table;
    if (ns[b].group) {
        const Node& g = ns[b];
        if (!startsSelect(g.kids)) fail("ORA-00903: invalid table name (a FROM item is a name or a sub-query)");
        table = "(" + selectStmt(g.kids, 0, g.kids.size(), cx, nullptr) + ")";
        te = b + 1;
    } else {
        if (!isTableName(ns[b])) fail("ORA-00903: invalid table name (a FROM item is a name or a sub-query)");
        te = chainEnd(ns, b, e);
        std::string repl;
        std::string dotted = chainName(ns, b, te);
        if (te - b == 1 && ns[b].up == "DUAL") table = "(SELECT 'X' AS \"DUMMY\") DUAL";
        else if (cx.cat.FindTableRedirect(dotted, repl)) table = repl;
        else table = chainText(ns, b, te);
        const Node& l = ns[te - 1];
        r.qualifier = l.kind == Tok::Ident ? l.up : l.text;
    }
    if (te < e) {
        if (te + 1 != e || ns[te].group || (ns[te].kind != Tok::Ident && ns[te].kind != Tok::QuotedIdent) || isReserved(ns[te]))
            fail("ORA-00933: SQL command not properly ended");
        const Node& a = ns[te];
        r.qualifier = a.kind == Tok::Ident ? a.up : a.text;
        if (table.ends_with(" DUAL")) table.resize(table.size() - 5);
        table += " " + (a.kind == Tok::Ident ? a.text : quoteIdent(a.text));
    }
    r.text = table;
    return r;
}

// Qualifiers of the column chains in a range (first part of chains of two parts or more).
void qualifiers(const Nodes& ns, size_t b, size_t e, std::set<std::string>& out) {
    for (size_t i = b; i < e; ++i) {
        const Node& n = ns[i];
        if (n.group) {
            qualifiers(n.kids, 0, n.kids.size(), out);
            continue;
        }
        if (n.kind == Tok::Ident || n.kind == Tok::QuotedIdent) {
            size_t ce = chainEnd(ns, i, e);
            if (ce - i >= 3) out.insert(n.kind == Tok::Ident ? n.up : n.text);
            i = ce - 1;
        }
    }
}

// Removes the (+) marks of a conjunct; returns the qualifiers they were attached to.
Nodes stripOuter(const Nodes& ns, std::set<std::string>& marked) {
    // Walks back over ".name" pairs in out to reach the chain's first node. Example: [d, ., id]
    // then "(+)" gives j = 3 and k = 2, and since out[1] is ".", k becomes 0, so D is marked. A
    // single-part chain leaves k+1 == j and fails.
    Nodes out;
    for (size_t i = 0; i < ns.size(); ++i) {
        const Node& n = ns[i];
        if (n.group && n.kids.size() == 1 && isOp(n.kids[0], "+")) {
            // the chain before it
            size_t j = out.size();
            if (j == 0) fail("ORA-00936: missing expression before (+)");
            size_t k = j - 1;
            while (k >= 2 && isOp(out[k - 1], ".")) k -= 2;
            if (k + 1 == j) fail("ORA-01705: an outer join cannot be specified on an unqualified column");
            const Node& q = out[k];
            marked.insert(q.kind == Tok::Ident ? q.up : q.text);
            continue;
        }
        if (n.group) {
            Node g = n;
            g.kids = stripOuter(n.kids, marked);
            out.push_back(std::move(g));
        } else {
            out.push_back(n);
        }
    }
    return out;
}

// Also reports IN, so a "(+)" conjunct with either keyword is refused.
bool hasOr(const Nodes& ns) {
    for (const auto& n : ns) {
        if (isKw(n, "OR") || isKw(n, "IN")) return true;
        if (n.group && hasOr(n.kids)) return true;
    }
    return false;
}

// Finds FROM, WHERE and the rest (GROUP, HAVING, ORDER, FOR) by top-level keywords, translates the
// select list, then FROM and WHERE, and finally the rest through expr.
std::string simpleSelect(const Nodes& ns, size_t b, size_t e, Ctx& cx, std::vector<TFieldType>* hints) {
    if (b >= e || !isKw(ns[b], "SELECT")) fail("ORA-00928: missing SELECT keyword");
    // Column types are asked for in this SELECT's WHERE only, in the scope of its FROM.
    Scope outside(cx, {});
    size_t from = findKw(ns, b, e, "FROM");
    for (const char* bad : {"CONNECT", "START"})
        if (findKw(ns, b, e, bad) < e) fail(std::string("Oracle construct not supported: ") + bad + " BY");
    size_t where = findKw(ns, from, e, "WHERE");
    size_t rest = e;
    // The rest is searched from WHERE, or from FROM when there is no WHERE. When FROM is absent
    // both equal e and the search is empty.
    for (const char* kw : {"GROUP", "HAVING", "ORDER", "FOR"}) rest = std::min(rest, findKw(ns, where < e ? where : from, e, kw));
    // With GROUP but no WHERE, where becomes rest, so the FROM clause ends at rest.
    if (where > rest) where = rest;

    std::string out = "SELECT";
    size_t ib = b + 1;
    if (ib < from && (isKw(ns[ib], "DISTINCT") || isKw(ns[ib], "UNIQUE"))) {
        out += " DISTINCT";
        ++ib;
    } else if (ib < from && isKw(ns[ib], "ALL")) {
        ++ib;
    }
    std::string list;
    for (auto [s, t] : splitCommas(ns, ib, from)) {
        SelectItem it = selectItem(ns, s, t, cx);
        list += (list.empty() ? " " : ", ") + it.text;
        if (hints) hints->push_back(it.hint);
    }
    if (list.empty()) fail("ORA-00936: missing expression");
    out += list;
    // Without FROM only the select list is written.
    if (from == e) return out;
    size_t fromEnd = std::min(where, rest);

    // FROM: ANSI joins go through as written; a comma list may carry (+) outer joins in WHERE.
    bool ansi = false;
    for (size_t i = from + 1; i < fromEnd; ++i)
        if (isKw(ns[i], "JOIN")) ansi = true;
    if (ansi) {
        checkJoinItems(ns, from + 1, fromEnd);
        const std::string f = expr(ns, from + 1, fromEnd, cx);
        out += " FROM " + f;
        // The Scope opens after FROM is translated so only the WHERE probes column types. ON
        // conditions are translated as part of the ANSI FROM text.
        Scope scope(cx, f);
        if (where < rest) out += " WHERE " + expr(ns, where + 1, rest, cx);
    } else {
        std::vector<FromRef> refs;
        for (auto [s, t] : splitCommas(ns, from + 1, fromEnd)) refs.push_back(fromRef(ns, s, t, cx));
        // WHERE conjuncts at the top level (the AND of BETWEEN belongs to it).
        std::vector<Nodes> conj;
        if (where < rest) {
            Nodes cur;
            bool between = false;
            for (size_t i = where + 1; i < rest; ++i) {
                if (isKw(ns[i], "BETWEEN")) between = true;
                if (isKw(ns[i], "AND")) {
                    if (between) between = false;
                    else {
                        conj.push_back(std::move(cur));
                        cur.clear();
                        continue;
                    }
                }
                cur.push_back(ns[i]);
            }
            conj.push_back(std::move(cur));
        }
        bool outer = false;
        for (const auto& c : conj)
            if (containsOuterMark(c, 0, c.size())) outer = true;
        // Without "(+)" the WHERE is translated whole, and the conjuncts are not used.
        if (!outer) {
            std::string f;
            for (const auto& r : refs) f += (f.empty() ? "" : ", ") + r.text;
            out += " FROM " + f;
            Scope scope(cx, f);
            if (where < rest) out += " WHERE " + expr(ns, where + 1, rest, cx);
        } else {
            // Maps each qualifier to its FROM position; a repeated qualifier keeps the later
            // position.
            std::map<std::string, size_t> byQual;
            for (size_t i = 0; i < refs.size(); ++i)
                if (!refs[i].qualifier.empty()) byQual[refs[i].qualifier] = i;
            std::vector<std::vector<Nodes>> on(refs.size());
            std::vector<std::set<size_t>> deps(refs.size());
            std::vector<bool> optional(refs.size(), false);
            std::vector<Nodes> plain;
            for (auto& c : conj) {
                if (c.empty()) fail("ORA-00936: missing expression");
                if (!containsOuterMark(c, 0, c.size())) {
                    plain.push_back(c);
                    continue;
                }
                if (hasOr(c)) fail("ORA-01719: outer join operator (+) not allowed in operand of OR or IN");
                std::set<std::string> marked;
                Nodes s = stripOuter(c, marked);
                // Each "(+)" conjunct must mark exactly one table. That table becomes optional,
                // and the other tables its condition names become its dependencies.
                if (marked.size() != 1) fail("ORA-01468: a predicate may reference only one outer-joined table");
                auto it = byQual.find(*marked.begin());
                if (it == byQual.end()) fail("ORA-00904: \"" + *marked.begin() + "\": invalid identifier");
                size_t t = it->second;
                optional[t] = true;
                std::set<std::string> qs;
                qualifiers(s, 0, s.size(), qs);
                for (const auto& q : qs) {
                    auto d = byQual.find(q);
                    if (d != byQual.end() && d->second != t) deps[t].insert(d->second);
                }
                on[t].push_back(std::move(s));
            }
            std::string f;
            std::vector<bool> placed(refs.size(), false);
            // Tables never marked are joined with plain JOIN in FROM order. Their conditions stay
            // in WHERE.
            for (size_t i = 0; i < refs.size(); ++i)
                if (!optional[i]) {
                    f += (f.empty() ? "" : " JOIN ") + refs[i].text;
                    placed[i] = true;
                }
            if (f.empty()) fail("ORA-01416: two tables cannot be outer-joined to each other");
            size_t left = std::count(optional.begin(), optional.end(), true);
            // Each pass places every optional table whose dependencies are placed, including
            // tables placed earlier in the same pass. Example: a.id = b.id(+) AND b.x = c.x(+)
            // gives a LEFT JOIN b ON (...) LEFT JOIN c ON (...). A pass with no progress fails.
            while (left > 0) {
                bool progress = false;
                for (size_t i = 0; i < refs.size(); ++i) {
                    if (placed[i]) continue;
                    bool ready = std::all_of(deps[i].begin(), deps[i].end(), [&](size_t d) { return placed[d]; });
                    if (!ready) continue;
                    std::string cond;
                    // ON conditions are translated before the Scope below opens, so they probe no
                    // column types.
                    for (const auto& c : on[i]) cond += (cond.empty() ? "" : " AND ") + ("(" + expr(c, 0, c.size(), cx) + ")");
                    f += " LEFT JOIN " + refs[i].text + " ON " + cond;
                    placed[i] = true;
                    --left;
                    progress = true;
                }
                if (!progress) fail("ORA-01416: two tables cannot be outer-joined to each other");
            }
            out += " FROM " + f;
            Scope scope(cx, f);
            if (!plain.empty()) {
                std::string w;
                for (const auto& c : plain) w += (w.empty() ? "" : " AND ") + expr(c, 0, c.size(), cx);
                out += " WHERE " + w;
            }
        }
    }
    if (rest < e) {
        // Only FOR UPDATE can start the rest with FOR. GROUP BY, HAVING and ORDER BY go through
        // expr.
        if (isKw(ns[rest], "FOR")) fail("Oracle construct not supported: FOR UPDATE");
        out += " " + expr(ns, rest, e, cx);
    }
    return out;
}

// A WITH list of "name AS (query)" is translated and then the main query follows recursively.
// Otherwise the range is split at top-level UNION, MINUS, INTERSECT and EXCEPT. Each part is a
// parenthesised query or a simple SELECT, and only the first part supplies hints.
std::string selectStmt(const Nodes& ns, size_t b, size_t e, Ctx& cx, std::vector<TFieldType>* hints) {
    Nest nest(cx);
    std::string out;
    if (b < e && isKw(ns[b], "WITH")) {
        out = "WITH";
        size_t i = b + 1;
        for (;;) {
            // Each named query needs a name, AS and a group, so a column list after the name is
            // refused.
            if (i + 2 >= e || !isKw(ns[i + 1], "AS") || !ns[i + 2].group)
                fail("ORA-32031: illegal reference of a query name in WITH clause");
            out += std::string(out == "WITH" ? " " : ", ") + chainText(ns, i, i + 1) + " AS (" +
                   selectStmt(ns[i + 2].kids, 0, ns[i + 2].kids.size(), cx, nullptr) + ")";
            i += 3;
            if (i < e && isOp(ns[i], ",")) {
                ++i;
                continue;
            }
            break;
        }
        return out + " " + selectStmt(ns, i, e, cx, hints);
    }
    // compound parts
    size_t s = b;
    bool first = true;
    // The loop runs to i == e so that the last part is written.
    for (size_t i = b; i <= e; ++i) {
        bool op = i < e && (isKw(ns[i], "UNION") || isKw(ns[i], "MINUS") || isKw(ns[i], "INTERSECT") || isKw(ns[i], "EXCEPT"));
        if (!op && i < e) continue;
        std::string part;
        if (s < i && ns[s].group && i - s == 1 && startsSelect(ns[s].kids))
            part = selectStmt(ns[s].kids, 0, ns[s].kids.size(), cx, first ? hints : nullptr);
        else part = simpleSelect(ns, s, i, cx, first ? hints : nullptr);
        out += (out.empty() ? "" : " ") + part;
        first = false;
        if (i == e) break;
        std::string kw = ns[i].up == "MINUS" ? "EXCEPT" : ns[i].up;
        s = i + 1;
        if (s < e && isKw(ns[s], "ALL")) {
            kw += " ALL";
            ++s;
        }
        out += " " + kw;
        // The loop's ++i then lands on s, the start of the next part.
        i = s - 1;
    }
    return out;
}

// DDL as written, token by token: names and literals quoted again, comments left out.
std::string tokenText(const Nodes& ns, size_t b, size_t e) {
    // Nodes are joined by single spaces, so the original spacing is lost. Parameters stay ":name"
    // and are never numbered or added to params.
    std::string out;
    for (size_t i = b; i < e; ++i) {
        const Node& n = ns[i];
        if (!out.empty()) out += ' ';
        if (n.group) out += "(" + tokenText(n.kids, 0, n.kids.size()) + ")";
        else if (n.kind == Tok::QuotedIdent) out += quoteIdent(n.text);
        else if (n.kind == Tok::String) out += quoteString(n.text);
        else if (n.kind == Tok::Param) out += ":" + n.text;
        else out += n.text;
    }
    return out;
}

// DELETE always becomes "DELETE FROM". An INSERT with a top-level SELECT translates its head with
// expr and its query with selectStmt. DDL is copied token by token, and any other leading word
// fails.
std::string plainStatement(const Nodes& ns, size_t b, size_t e, Ctx& cx) {
    const Node& f = ns[b];
    if (isKw(f, "DELETE")) {
        size_t i = b + 1;
        if (i < e && isKw(ns[i], "FROM")) ++i;
        return "DELETE FROM " + expr(ns, i, e, cx);
    }
    if (isKw(f, "INSERT") || isKw(f, "UPDATE")) {
        // INSERT ... SELECT: the select part keeps its own rewrite
        size_t sel = findKw(ns, b, e, "SELECT");
        if (isKw(f, "INSERT") && sel < e) return expr(ns, b, sel, cx) + " " + selectStmt(ns, sel, e, cx, nullptr);
        return expr(ns, b, e, cx);
    }
    // DDL (the stand-in's own set-up, tests) goes through as written
    if (isKw(f, "CREATE") || isKw(f, "DROP") || isKw(f, "ALTER")) return tokenText(ns, b, e);
    fail("ORA-00900: invalid SQL statement (" + f.text + ")");
}

} // namespace

// Refuses what SQLite would read otherwise than this translator: its own quote characters "[" and
// "`" outside literals, and a ";" that would start a second statement (outside an anonymous
// block, only a final ";" is taken).
void checkLexicon(const Nodes& ns, bool top, bool block) {
    // Groups are checked with top false, so a ";" inside parentheses always fails. At the top
    // level a ";" passes as the last node, or anywhere inside a block.
    for (size_t k = 0; k < ns.size(); ++k) {
        const Node& n = ns[k];
        if (n.group) {
            checkLexicon(n.kids, false, false);
            continue;
        }
        if (n.kind != Tok::Op) continue;
        if (n.text == "[" || n.text == "`") fail("ORA-00911: invalid character (" + n.text + ")");
        if (n.text == ";" && !(top && (block || k + 1 == ns.size())))
            fail("ORA-00933: SQL command not properly ended (one statement only)");
    }
}

// A NUL is refused before tokenizing. The tree is built and checked, and the first node picks the
// statement form. The result holds the statements, the parameter names with their kinds in ?N
// order, the hints and whether the result may be cached.
Translation Translate(const std::string& oracleSql, const Catalog& catalog) {
    if (oracleSql.find('\0') != std::string::npos) fail("ORA-00911: invalid character (NUL)");
    auto toks = sql::Tokenize(oracleSql);
    size_t i = 0;
    Nodes ns = buildTree(toks, i, false);
    checkLexicon(ns, true, !ns.empty() && (isKw(ns[0], "BEGIN") || isKw(ns[0], "DECLARE")));
    // Holds a reference to oracleSql, which outlives cx because both live only for this call.
    Ctx cx{catalog, oracleSql, {}};
    Translation tr;
    if (ns.empty()) fail("ORA-00900: invalid SQL statement (empty)");
    const Node& f = ns[0];
    // A block BEGIN ... END [;] is split at ";". Each piece is NULL, which is skipped, a DML
    // statement, or a catalog routine call, which becomes "SELECT fn(args)". Empty pieces such as
    // ";;" are skipped.
    if (isKw(f, "BEGIN") || isKw(f, "DECLARE")) {
        if (isKw(f, "DECLARE")) fail("Oracle construct not supported: DECLARE");
        size_t e = ns.size();
        if (isOp(ns[e - 1], ";")) --e;
        // Fewer than two nodes means there is no END after BEGIN.
        if (e < 2 || !isKw(ns[e - 1], "END")) fail("PLS-00103: Encountered the symbol \"end-of-file\" (block without END)");
        --e; // body: ns[1, e)
        size_t s = 1;
        for (size_t k = 1; k < e; ++k) {
            if (!isOp(ns[k], ";")) continue;
            if (k > s) {
                const Node& h = ns[s];
                if (isKw(h, "NULL") && k - s == 1) {
                } else if (isKw(h, "DELETE") || isKw(h, "INSERT") || isKw(h, "UPDATE")) {
                    tr.statements.push_back(plainStatement(ns, s, k, cx));
                } else if (h.kind == Tok::Ident && !isReserved(h)) {
                    size_t ce = chainEnd(ns, s, k);
                    std::string dotted = chainName(ns, s, ce), sqlName;
                    if (!catalog.FindRoutine(dotted, sqlName))
                        fail("PLS-00201: identifier '" + dotted + "' must be declared");
                    std::string a;
                    if (ce < k && ns[ce].group) a = joinArgs(args(ns[ce++], cx));
                    if (ce != k) fail("PLS-00103: unsupported PL/SQL construct after " + dotted);
                    tr.statements.push_back("SELECT " + sqlName + "(" + a + ")");
                } else {
                    fail("PLS-00103: unsupported PL/SQL construct (" + h.text + ")");
                }
            }
            s = k + 1;
        }
        // Text left between the last ";" and END is a statement without its ";".
        if (s < e) fail("PLS-00103: Encountered the symbol \"END\" when expecting \";\"");
    } else if (isKw(f, "SET")) {
        // Accepts "SET ROLE r" (three nodes) or "SET ROLE r IDENTIFIED BY p" (six nodes). The role
        // is upper-cased unless quoted, the password is kept as written, and the password is empty
        // when absent.
        if (ns.size() < 3 || !isKw(ns[1], "ROLE")) fail("ORA-00922: missing or invalid option");
        const Node& role = ns[2];
        std::string r = role.kind == Tok::Ident ? role.up : role.text;
        std::string pwd;
        if (ns.size() == 6 && isKw(ns[3], "IDENTIFIED") && isKw(ns[4], "BY") &&
            (ns[5].kind == Tok::Ident || ns[5].kind == Tok::QuotedIdent || ns[5].kind == Tok::Number) && !ns[5].group)
            pwd = ns[5].text;
        else if (ns.size() != 3) fail("ORA-00922: missing or invalid option");
        tr.statements.push_back("SELECT zdb_set_role(" + quoteString(r) + ", " + quoteString(pwd) + ")");
    } else if (isKw(f, "COMMIT") || isKw(f, "ROLLBACK")) {
        // COMMIT or ROLLBACK may be followed only by WORK, and only the keyword itself is emitted.
        if (ns.size() > 2 || (ns.size() == 2 && !isKw(ns[1], "WORK"))) fail("ORA-00933: SQL command not properly ended");
        tr.statements.push_back(f.up);
    } else {
        size_t e = ns.size();
        if (isOp(ns[e - 1], ";")) --e;
        // A leading parenthesised query, as in "(SELECT ...) UNION ...", also counts as a query.
        if (isKw(f, "SELECT") || isKw(f, "WITH") || (f.group && startsSelect(f.kids))) {
            tr.statements.push_back(selectStmt(ns, 0, e, cx, &tr.columnHints));
            tr.isQuery = true;
        } else {
            tr.statements.push_back(plainStatement(ns, 0, e, cx));
        }
    }
    // paramNames and paramKinds run in parallel, and entry n belongs to ?n+1.
    tr.paramNames = cx.params;
    for (const auto& name : cx.params) {
        auto it = cx.kinds.find(name);
        tr.paramKinds.push_back(it == cx.kinds.end() ? ColumnKind::Other : it->second);
    }
    tr.cacheable = cx.cacheable;
    return tr;
}

// The map is keyed by the exact SQL text and guarded by m.
struct TranslationCache::Impl {
    std::mutex m;
    std::unordered_map<std::string, std::shared_ptr<const Translation>> map;
};

// The lookup holds the lock, but translation runs outside it, so two callers that miss at once
// both translate and emplace keeps the first entry. A full map is cleared whole before the insert.
// A result that is not cacheable, or an exception from Translate, leaves the map unchanged.
std::shared_ptr<const Translation> TranslationCache::Get(const std::string& sqlText, const Catalog& catalog) {
    if (!impl_) impl_ = std::make_shared<Impl>();
    {
        std::lock_guard lock(impl_->m);
        auto it = impl_->map.find(sqlText);
        if (it != impl_->map.end()) return it->second;
    }
    auto t = std::make_shared<const Translation>(Translate(sqlText, catalog));
    if (!t->cacheable) return t;
    std::lock_guard lock(impl_->m);
    if (impl_->map.size() >= capacity_) impl_->map.clear();
    impl_->map.emplace(sqlText, t);
    return t;
}

// Does nothing before the first Get has created impl_.
void TranslationCache::Clear() {
    if (!impl_) return;
    std::lock_guard lock(impl_->m);
    impl_->map.clear();
}

// Reports 0 before the first Get.
size_t TranslationCache::Size() const {
    if (!impl_) return 0;
    std::lock_guard lock(impl_->m);
    return impl_->map.size();
}

} // namespace db::oracle
