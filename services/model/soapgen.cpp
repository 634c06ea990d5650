// soapgen: turns contract schemas (.soap, see schema-form.soap) into the C++ of one contract unit.
//
//   soapgen --unit <Unit> --out <dir> [--parts <n>] <schema>...
//
// writes <dir>/<Unit>.h and <dir>/<Unit>.cpp (only when their text changes), and with --parts the
// class definitions in <dir>/<Unit>_1.cpp ... <Unit>_<n>.cpp. Every error names the file and line
// and stops the build.
#include "platform/rtl/Unicode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Where {
    std::string file;
    int line = 0;
};

[[noreturn]] void Fail(const Where& w, const std::string& message) {
    std::cerr << w.file << ":" << w.line << ": error: " << message << "\n";
    std::exit(1);
}

// ---- schema ---------------------------------------------------------------------------------------

enum class Kind {
    String,
    Integer,
    Int64,
    Short,
    UnsignedByte,
    Double,
    Boolean,
    Enumeration,
    DateTime,
    Decimal,
    Object,
    ObjectArray,
    ValueArray,
    AnyType,
    Bytes,
    XmlDocument,
    Scalar
};

struct Builtin {
    Kind kind;
    const char* xml;
    const char* cpp;
    const char* enumName;
};

const std::map<std::string, Builtin>& Builtins() {
    static const std::map<std::string, Builtin> m = {
        {"string", {Kind::String, "string", "std::string", "String"}},
        {"int", {Kind::Integer, "int", "int32_t", "Integer"}},
        {"Integer", {Kind::Integer, "int", "int32_t", "Integer"}},
        {"long", {Kind::Int64, "long", "int64_t", "Int64"}},
        {"Int64", {Kind::Int64, "long", "int64_t", "Int64"}},
        {"short", {Kind::Short, "short", "int16_t", "Short"}},
        {"unsignedByte", {Kind::UnsignedByte, "unsignedByte", "uint8_t", "UnsignedByte"}},
        {"double", {Kind::Double, "double", "double", "Double"}},
        {"Double", {Kind::Double, "double", "double", "Double"}},
        {"boolean", {Kind::Boolean, "boolean", "bool", "Boolean"}},
        {"Boolean", {Kind::Boolean, "boolean", "bool", "Boolean"}},
        {"dateTime", {Kind::DateTime, "dateTime", "::soap::TXSDateTime", "DateTime"}},
        {"decimal", {Kind::Decimal, "decimal", "::soap::TXSDecimal", "Decimal"}},
        {"anyType", {Kind::AnyType, "anyType", "::rtl::Variant", "AnyType"}},
        {"base64Binary", {Kind::Bytes, "base64Binary", "::rtl::TBytes", "Bytes"}},
        {"xml", {Kind::XmlDocument, "", "std::shared_ptr<::pugi::xml_document>", "XmlDocument"}},
    };
    return m;
}

struct Root {
    std::string key, setting, def;
};
struct Namespace {
    std::string id, root, path;
};

enum class DeclKind { Enum, Array, Scalar, Type };

struct Member {
    std::string name, type, item;
    bool noItem = false; // an array member that registers no item name
    unsigned bits = 0;
    Where where;
};

struct Decl {
    DeclKind kind;
    std::string xml, ns, id;
    std::vector<std::string> values; // enum
    std::string item;                // array item / scalar kind
    std::string base;                // type
    std::vector<Member> members;     // type
    Where where;
};

enum class Direction { In, Out, InOut };

struct Param {
    std::string name, type, ns, item;
    Direction direction = Direction::In; // parameters only
    bool element = false;                // results only: the element class of the type, not its holder
    bool registered = false;
    unsigned bits = 0;
    Where where;
};

struct Op {
    std::string name, ret;
    bool registered = false;
    unsigned bits = 0;
    std::vector<Param> params;
    bool hasResult = false;
    Param result;
    Where where;
};

struct Port {
    std::string name, ns, encoding, action, guid;
    bool hasAction = false, document = false;
    std::vector<Op> ops;
    Where where;
};

struct UnitLine {
    std::string kind, name, ref;
    Where where;
};
struct Unit {
    std::string name;
    std::vector<UnitLine> lines;
    Where where;
};

struct Schema {
    std::map<std::string, Root> roots;
    std::map<std::string, Namespace> namespaces;
    std::vector<Decl> decls;
    std::map<std::string, size_t> declById;
    std::multimap<std::string, size_t> declByXml;
    std::map<std::string, Port> ports;
    std::map<std::string, Unit> units;
    std::vector<std::string> files;
};

std::vector<std::string> Tokens(const std::string& line, const Where& w) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string t;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    t += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    t += line[i++];
                }
            }
            if (!closed) Fail(w, "unterminated text");
            out.push_back("\x01" + t); // marks a quoted token
        } else {
            size_t s = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                ++i;
            out.push_back(line.substr(s, i - s));
        }
    }
    return out;
}

bool Quoted(const std::string& t) {
    return !t.empty() && t[0] == '\x01';
}
std::string Text(const std::string& t) {
    return Quoted(t) ? t.substr(1) : t;
}

unsigned Bits(const std::string& t, const Where& w) {
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos)
        Fail(w, "option bits expected: " + t);
    unsigned long v = std::stoul(t);
    if (v > 511) Fail(w, "option bits out of range: " + t);
    return static_cast<unsigned>(v);
}

bool ValidIdent(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::string NsRef(const std::string& t, const Where& w) {
    if (t.size() < 2 || t[0] != '@') Fail(w, "namespace expected (@id): " + t);
    return t.substr(1);
}

// Registration tail ": bits [@ns] [item=X]"
void RegTail(const std::vector<std::string>& tk, size_t i, Param& p, const Where& w) {
    if (i >= tk.size()) return;
    if (tk[i] != ":") Fail(w, "':' expected before the registration of " + p.name);
    if (i + 1 >= tk.size()) Fail(w, "option bits expected after ':'");
    p.registered = true;
    p.bits = Bits(tk[i + 1], w);
    for (size_t j = i + 2; j < tk.size(); ++j) {
        if (tk[j][0] == '@')
            p.ns = NsRef(tk[j], w);
        else if (tk[j].rfind("item=", 0) == 0)
            p.item = tk[j].substr(5);
        else
            Fail(w, "unexpected '" + Text(tk[j]) + "'");
    }
}

void Load(Schema& s, const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail({path, 0}, "cannot open the schema");
    s.files.push_back(path);
    std::string line;
    int n = 0;
    enum class Block { None, Enum, Type, Port, Unit, Leaf } block = Block::None;
    Decl* decl = nullptr;
    Port* port = nullptr;
    Unit* unit = nullptr;
    while (std::getline(in, line)) {
        ++n;
        Where w{path, n};
        auto tk = Tokens(line, w);
        if (tk.empty()) continue;
        bool indented = line[0] == ' ' || line[0] == '\t';
        if (indented) {
            switch (block) {
            case Block::Enum:
                for (const auto& t : tk)
                    decl->values.push_back(Text(t));
                break;
            case Block::Type: {
                if (tk.size() < 3) Fail(w, "member expected: <name> <kind> <bits> [item=<name>]");
                Member m{tk[0], tk[1], "", false, Bits(tk[2], w), w};
                for (size_t j = 3; j < tk.size(); ++j) {
                    if (tk[j].rfind("item=", 0) == 0 && tk[j].size() > 5)
                        m.item = tk[j].substr(5);
                    else if (tk[j] == "noitem")
                        m.noItem = true;
                    else
                        Fail(w, "unexpected '" + Text(tk[j]) + "'");
                }
                if (m.noItem && !m.item.empty()) Fail(w, "item= and noitem on one member");
                if (!ValidIdent(m.name)) Fail(w, "invalid member name " + m.name);
                decl->members.push_back(m);
                break;
            }
            case Block::Port:
                if (tk[0] == "op") {
                    if (tk.size() < 2) Fail(w, "operation name expected");
                    Op op;
                    op.name = tk[1];
                    op.where = w;
                    if (!ValidIdent(op.name)) Fail(w, "invalid operation name " + op.name);
                    if (tk.size() > 2) {
                        if (tk[2] != ":" || tk.size() < 4) Fail(w, "expected ': <bits> [return=<name>]'");
                        op.registered = true;
                        op.bits = Bits(tk[3], w);
                        for (size_t j = 4; j < tk.size(); ++j) {
                            if (tk[j].rfind("return=", 0) == 0)
                                op.ret = tk[j].substr(7);
                            else
                                Fail(w, "unexpected '" + Text(tk[j]) + "'");
                        }
                    }
                    port->ops.push_back(op);
                } else if (tk[0] == "param" || tk[0] == "result") {
                    if (port->ops.empty()) Fail(w, tk[0] + " before any op");
                    Op& op = port->ops.back();
                    Param p;
                    p.where = w;
                    size_t i;
                    if (tk[0] == "param") {
                        if (tk.size() < 3) Fail(w, "param <name> <kind> expected");
                        p.name = tk[1];
                        p.type = tk[2];
                        if (!ValidIdent(p.name)) Fail(w, "invalid parameter name " + p.name);
                        i = 3;
                        if (i < tk.size() && (tk[i] == "in" || tk[i] == "out" || tk[i] == "inout")) {
                            p.direction = tk[i] == "in"    ? Direction::In
                                          : tk[i] == "out" ? Direction::Out
                                                           : Direction::InOut;
                            ++i;
                        }
                    } else {
                        if (tk.size() < 2) Fail(w, "result <kind> expected");
                        if (op.hasResult) Fail(w, "second result of " + op.name);
                        p.type = tk[1];
                        i = 2;
                        if (i < tk.size() && tk[i] == "element") {
                            p.element = true;
                            ++i;
                        }
                    }
                    RegTail(tk, i, p, w);
                    if (tk[0] == "param") {
                        op.params.push_back(p);
                    } else {
                        if (p.registered && op.ret.empty())
                            Fail(w, "a registered result needs return=<name> on its op");
                        p.name = op.ret;
                        op.hasResult = true;
                        op.result = p;
                    }
                } else {
                    Fail(w, "op, param or result expected in a port");
                }
                break;
            case Block::Unit: {
                static const std::set<std::string> kinds = {"port", "class", "element",
                                                            "enum", "array", "scalar"};
                if (!kinds.count(tk[0])) Fail(w, "port, class, element, enum, array or scalar expected");
                size_t want = tk[0] == "port" ? 2 : 3;
                if (tk.size() != want) Fail(w, "wrong number of fields for " + tk[0]);
                UnitLine ul{tk[0], tk[1], want == 3 ? tk[2] : "", w};
                if (!ValidIdent(ul.name)) Fail(w, "invalid name " + ul.name);
                unit->lines.push_back(ul);
                break;
            }
            default:
                Fail(w, "indented line outside a block");
            }
            continue;
        }
        const std::string& kw = tk[0];
        block = Block::Leaf;
        if (kw == "root") {
            if (tk.size() != 4 || !Quoted(tk[3])) Fail(w, "root <key> <SETTING> \"<default>\" expected");
            if (s.roots.count(tk[1])) Fail(w, "root " + tk[1] + " declared twice");
            s.roots[tk[1]] = {tk[1], tk[2], Text(tk[3])};
        } else if (kw == "ns") {
            if (tk.size() < 3 || tk.size() > 4) Fail(w, "ns <id> <root> [<path>] expected");
            if (!s.roots.count(tk[2])) Fail(w, "unknown root " + tk[2]);
            if (s.namespaces.count(tk[1])) Fail(w, "namespace " + tk[1] + " declared twice");
            s.namespaces[tk[1]] = {tk[1], tk[2], tk.size() == 4 ? Text(tk[3]) : ""};
        } else if (kw == "enum" || kw == "array" || kw == "scalar" || kw == "type") {
            if (tk.size() < 3) Fail(w, kw + " <XmlName> @<ns> ... expected");
            Decl d;
            d.kind = kw == "enum"     ? DeclKind::Enum
                     : kw == "array"  ? DeclKind::Array
                     : kw == "scalar" ? DeclKind::Scalar
                                      : DeclKind::Type;
            d.xml = tk[1];
            d.ns = NsRef(tk[2], w);
            d.where = w;
            if (!s.namespaces.count(d.ns)) Fail(w, "unknown namespace " + d.ns);
            d.id = d.ns + "." + d.xml;
            if (d.kind == DeclKind::Array) {
                if (tk.size() != 5 || tk[3] != "of") Fail(w, "array <XmlName> @<ns> of <item> expected");
                d.item = tk[4];
            } else if (d.kind == DeclKind::Scalar) {
                if (tk.size() != 4) Fail(w, "scalar <XmlName> @<ns> <kind> expected");
                d.item = tk[3];
            } else if (d.kind == DeclKind::Type) {
                if (tk.size() == 5 && tk[3] == ":")
                    d.base = tk[4];
                else if (tk.size() != 3)
                    Fail(w, "type <XmlName> @<ns> [: <base>] expected");
            } else if (tk.size() != 3) {
                Fail(w, "enum <XmlName> @<ns> expected");
            }
            if (s.declById.count(d.id)) Fail(w, d.id + " declared twice");
            s.declById[d.id] = s.decls.size();
            s.declByXml.emplace(d.xml, s.decls.size());
            s.decls.push_back(d);
            decl = &s.decls.back();
            block = d.kind == DeclKind::Enum   ? Block::Enum
                    : d.kind == DeclKind::Type ? Block::Type
                                               : Block::Leaf;
        } else if (kw == "port") {
            if (tk.size() < 3) Fail(w, "port <Name> @<ns> ... expected");
            Port p;
            p.name = tk[1];
            p.ns = NsRef(tk[2], w);
            p.where = w;
            if (!s.namespaces.count(p.ns)) Fail(w, "unknown namespace " + p.ns);
            for (size_t j = 3; j < tk.size(); ++j) {
                if (tk[j] == "encoding" && j + 1 < tk.size())
                    p.encoding = Text(tk[++j]);
                else if (tk[j] == "action" && j + 1 < tk.size())
                    p.action = Text(tk[++j]), p.hasAction = true;
                else if (tk[j] == "document")
                    p.document = true;
                else if (tk[j] == "guid" && j + 1 < tk.size())
                    p.guid = tk[++j];
                else
                    Fail(w, "unexpected '" + Text(tk[j]) + "'");
            }
            if (s.ports.count(p.name)) Fail(w, "port " + p.name + " declared twice");
            s.ports[p.name] = p;
            port = &s.ports[p.name];
            block = Block::Port;
        } else if (kw == "unit") {
            if (tk.size() != 2 || !ValidIdent(tk[1])) Fail(w, "unit <Name> expected");
            if (s.units.count(tk[1])) Fail(w, "unit " + tk[1] + " declared twice");
            s.units[tk[1]] = {tk[1], {}, w};
            unit = &s.units[tk[1]];
            block = Block::Unit;
        } else {
            Fail(w, "unknown declaration '" + kw + "'");
        }
    }
}

// ---- resolution -----------------------------------------------------------------------------------

struct Gen {
    const Schema& s;
    const Unit& u;
    std::map<std::string, std::string> bound;      // decl id -> unit class/type name (holder)
    std::map<std::string, std::string> holderDecl; // holder class -> decl id
    std::map<std::string, std::string> elementOf;  // element class -> holder class
    std::set<std::string> names;
    bool usesVariant = false, usesXml = false;
    std::ostringstream h, c;

    const Decl* Find(const std::string& ref, const Where& w) const {
        if (auto it = s.declById.find(ref); it != s.declById.end()) return &s.decls[it->second];
        if (ref.find('.') == std::string::npos) {
            auto [b, e] = s.declByXml.equal_range(ref);
            if (b != e && std::next(b) == e) return &s.decls[b->second];
            if (b != e) Fail(w, "'" + ref + "' is declared in several namespaces: write <ns>." + ref);
        }
        return nullptr;
    }

    // Resolves a kind reference: builtin or declaration.
    struct Resolved {
        Kind kind;
        const Builtin* builtin = nullptr;
        const Decl* decl = nullptr;
    };
    Resolved Resolve(const std::string& ref, const Where& w) const {
        if (auto it = Builtins().find(ref); it != Builtins().end())
            return {it->second.kind, &it->second, nullptr};
        const Decl* d = Find(ref, w);
        if (!d) Fail(w, "unknown type " + ref);
        switch (d->kind) {
        case DeclKind::Enum:
            return {Kind::Enumeration, nullptr, d};
        case DeclKind::Type:
            return {Kind::Object, nullptr, d};
        case DeclKind::Scalar:
            return {Kind::Scalar, nullptr, d};
        case DeclKind::Array: {
            Resolved item = Resolve(d->item, d->where);
            return {item.kind == Kind::Object ? Kind::ObjectArray : Kind::ValueArray, nullptr, d};
        }
        }
        return {};
    }

    std::string Bound(const Decl& d, const Where& w) const {
        auto it = bound.find(d.id);
        if (it == bound.end())
            Fail(w,
                 d.id + " is used by unit " + u.name + " but has no class, enum, array or scalar line in it");
        return it->second;
    }
    std::string Q(const std::string& name) const { return "::" + u.name + "::" + name; }

    // C++ type of a value of the reference (objects: the class, without pointer).
    std::string Cpp(const Resolved& r, const Where& w) {
        if (r.builtin) {
            if (r.kind == Kind::AnyType) usesVariant = true;
            if (r.kind == Kind::Bytes) usesVariant = true;
            if (r.kind == Kind::XmlDocument) usesXml = true;
            return r.builtin->cpp;
        }
        return Q(Bound(*r.decl, w));
    }
    std::string ItemXml(const Decl& array) const {
        Resolved item = Resolve(array.item, array.where);
        return item.builtin ? item.builtin->xml : item.decl->xml;
    }
    static bool Owned(Kind k) { return k == Kind::Object || k == Kind::DateTime || k == Kind::Decimal; }
    static bool ByRef(Kind k) {
        return k == Kind::String || k == Kind::AnyType || k == Kind::Bytes || k == Kind::XmlDocument ||
               k == Kind::ObjectArray || k == Kind::ValueArray || k == Kind::Scalar;
    }
    static const char* KindName(Kind k) {
        static const char* names[] = {"String",      "Integer",     "Int64",       "Short",    "UnsignedByte",
                                      "Double",      "Boolean",     "Enumeration", "DateTime", "Decimal",
                                      "Object",      "ObjectArray", "ValueArray",  "AnyType",  "Bytes",
                                      "XmlDocument", "Scalar"};
        return names[static_cast<int>(k)];
    }
};

const std::set<std::string>& Reserved() {
    static const std::set<std::string> r = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
        "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval",
        "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
        "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace",
        "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected",
        "public", "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
        "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
        "volatile", "wchar_t", "while", "xor", "xor_eq", "NULL", "EOF", "TRUE", "FALSE", "DOMAIN", "OVERFLOW",
        "UNDERFLOW", "errno", "assert", "stdin", "stdout", "stderr", "unix", "linux", "major", "minor",
        // names of the message base
        "ClassInfo", "ClassType", "ClassName", "InheritsFrom", "SetClassType", "PortInfo"};
    return r;
}
std::string CppName(const std::string& n) {
    return Reserved().count(n) ? n + "_" : n;
}

// The C++ enumerator of a wire value: the value itself when it is an identifier, else the value with
// its Latin letters written in ASCII (rtl::FoldText) and every other character as '_' ("Poupança" ->
// Poupanca). The wire text stays in the value table.
std::string EnumeratorName(const std::string& v) {
    if (ValidIdent(v)) return CppName(v);
    std::string out;
    for (const char ch : rtl::FoldText(v, {.Ascii = true, .Other = rtl::TTextFold::Blank}))
        out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out = "_" + out;
    return CppName(out);
}

std::string Lit(const std::string& s) {
    std::string o = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') o += '\\';
        o += ch;
    }
    return o + "\"";
}

std::string GuidLiteral(const std::string& g, const Where& w) {
    std::string t = g;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    std::string hex;
    for (char ch : t)
        if (ch != '-') hex += ch;
    if (t.size() != 36 || hex.size() != 32 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Fail(w, "malformed GUID " + g);
    std::string o = "{0x" + hex.substr(0, 8) + ", 0x" + hex.substr(8, 4) + ", 0x" + hex.substr(12, 4) + ", {";
    for (int i = 0; i < 8; ++i)
        o += std::string(i ? ", " : "") + "0x" + hex.substr(16 + 2 * i, 2);
    return o + "}}";
}

void WriteIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) Fail({path, 0}, "cannot write");
}

// ---- generation -----------------------------------------------------------------------------------

int Generate(const Schema& s, const std::string& unitName, const std::string& outDir, int parts) {
    auto uit = s.units.find(unitName);
    if (uit == s.units.end())
        Fail({s.files.empty() ? "" : s.files[0], 0}, "no unit " + unitName + " in the schemas");
    Gen g{s, uit->second, {}, {}, {}, {}, false, false, {}, {}};
    const Unit& u = uit->second;
    std::vector<const Port*> ports;

    // Bind the unit's names.
    for (const auto& l : u.lines) {
        if (!g.names.insert(l.name).second) Fail(l.where, "name " + l.name + " used twice in unit " + u.name);
        if (l.kind == "port") {
            auto p = s.ports.find(l.name);
            if (p == s.ports.end()) Fail(l.where, "unknown port " + l.name);
            ports.push_back(&p->second);
            continue;
        }
        if (l.kind == "element") {
            if (!g.holderDecl.count(l.ref))
                Fail(l.where, "element " + l.name + ": " + l.ref + " is not a holder class listed before it");
            g.elementOf[l.name] = l.ref;
            continue;
        }
        const Decl* d = g.Find(l.ref, l.where);
        if (!d) Fail(l.where, "unknown declaration " + l.ref);
        DeclKind want = l.kind == "class"   ? DeclKind::Type
                        : l.kind == "enum"  ? DeclKind::Enum
                        : l.kind == "array" ? DeclKind::Array
                                            : DeclKind::Scalar;
        if (d->kind != want)
            Fail(l.where, l.ref + " is not declared as " + (l.kind == "class" ? "type" : l.kind));
        if (g.bound.count(d->id)) Fail(l.where, d->id + " bound twice in unit " + u.name);
        g.bound[d->id] = l.name;
        if (l.kind == "class") g.holderDecl[l.name] = d->id;
    }

    auto declOf = [&](const std::string& holder) -> const Decl& {
        return s.decls[s.declById.at(g.holderDecl.at(holder))];
    };

    // Check members and bases; order holders so that a base comes before what extends it.
    std::vector<std::string> holders, emitted;
    for (const auto& l : u.lines)
        if (l.kind == "class") holders.push_back(l.name);
    std::set<std::string> done;
    std::function<void(const std::string&, int)> visit = [&](const std::string& cls, int depth) {
        if (done.count(cls)) return;
        const Decl& d = declOf(cls);
        if (depth > 64) Fail(d.where, "circular base of " + d.id);
        if (!d.base.empty()) {
            const Decl* b = g.Find(d.base, d.where);
            if (!b || b->kind != DeclKind::Type) Fail(d.where, "base " + d.base + " is not a declared type");
            visit(g.Bound(*b, d.where), depth + 1);
        }
        done.insert(cls);
        emitted.push_back(cls);
    };
    for (const auto& cls : holders)
        visit(cls, 0);

    // ---------- header
    auto& h = g.h;
    std::ostringstream body; // class bodies (after forward declarations and aliases)
    std::ostringstream inl;  // inline accessor definitions of value members (after all classes)
    std::ostringstream own;  // accessor definitions of owning members (in the unit's .cpp)
    std::ostringstream cpp;  // enumeration names and member tables (file-local)
    std::map<std::string, std::string> classDefs; // constructors, destructors, owning accessors
    std::ostringstream tables, tableDefs;         // member tables (MemberTables_ may read the private flags)

    // enumerations
    std::ostringstream enums;
    for (const auto& l : u.lines) {
        if (l.kind != "enum") continue;
        const Decl& d = *g.Find(l.ref, l.where);
        if (d.values.empty()) Fail(d.where, "enumeration " + d.id + " has no values");
        if (d.values.size() > 256) Fail(d.where, "enumeration " + d.id + " has more than 256 values");
        std::set<std::string> seen, cppSeen;
        enums << "enum class " << l.name << " : uint8_t {";
        for (size_t i = 0; i < d.values.size(); ++i) {
            if (!seen.insert(d.values[i]).second) Fail(d.where, "value " + d.values[i] + " twice in " + d.id);
            std::string n = EnumeratorName(d.values[i]);
            if (cppSeen.count(n)) n += "_" + std::to_string(i);
            if (!cppSeen.insert(n).second)
                Fail(d.where, "value " + d.values[i] + " of " + d.id + " has no C++ name");
            enums << (i ? ", " : " ") << n;
        }
        enums << " };\nconst ::soap::TTypeInfo& TypeInfoOf(" << l.name << ");\n";
        cpp << "const char* const values_" << l.name << "[] = {";
        for (size_t i = 0; i < d.values.size(); ++i)
            cpp << (i ? ", " : "") << Lit(d.values[i]);
        cpp << "};\n";
    }

    // forward declarations and array / scalar aliases
    std::ostringstream fwd, aliases;
    for (const auto& l : u.lines)
        if (l.kind == "class" || l.kind == "element") fwd << "class " << l.name << ";\n";
    for (const auto& l : u.lines) {
        if (l.kind == "array") {
            const Decl& d = *g.Find(l.ref, l.where);
            auto item = g.Resolve(d.item, d.where);
            if (item.kind == Kind::DateTime || item.kind == Kind::Decimal || item.kind == Kind::ObjectArray ||
                item.kind == Kind::ValueArray || item.kind == Kind::XmlDocument)
                Fail(d.where, "arrays of " + d.item + " are not supported");
            std::string t = g.Cpp(item, d.where);
            aliases << "using " << l.name << " = ::soap::TArray<" << t
                    << (item.kind == Kind::Object ? "*" : "") << ">;\n";
        } else if (l.kind == "scalar") {
            const Decl& d = *g.Find(l.ref, l.where);
            auto item = g.Resolve(d.item, d.where);
            if (!item.builtin || g.Owned(item.kind))
                Fail(d.where, "scalar " + d.id + " must hold a built-in value kind");
            aliases << "using " << l.name << " = " << g.Cpp(item, d.where) << ";\n";
        }
    }

    // type infos declared up front
    std::ostringstream infos;
    for (const auto& l : u.lines)
        if (l.kind != "port")
            infos << "extern const ::soap::TTypeInfo " << l.name << ";\n";
        else
            infos << "extern const ::soap::TPortTypeInfo " << l.name << ";\n";

    // holder classes
    for (const auto& cls : emitted) {
        const Decl& d = declOf(cls);
        std::string parent = "::soap::TRemotable";
        if (!d.base.empty()) parent = g.Q(g.Bound(*g.Find(d.base, d.where), d.where));
        std::set<std::string> memberNames;
        bool owns = false;
        std::ostringstream pub, priv, table, dtorArrays, dtorObjects;
        for (const auto& m : d.members) {
            if (!memberNames.insert(m.name).second) Fail(m.where, "member " + m.name + " twice in " + d.id);
            auto r = g.Resolve(m.type, m.where);
            std::string t = g.Cpp(r, m.where);
            std::string n = CppName(m.name);
            if (n == cls) n += "_"; // a member named like its class would be a constructor
            bool opt = (m.bits & 1) != 0;
            std::string f = "F" + m.name;
            std::string flag = opt ? " " + f + "_Specified = true;" : "";
            std::string cq = cls + "::";
            if (g.Owned(r.kind)) {
                owns = true;
                pub << "    " << t << "* " << n << "() const;\n";
                pub << "    std::unique_ptr<" << t << "> Set" << m.name << "(std::unique_ptr<" << t
                    << "> value);\n";
                priv << "    " << t << "* " << f << " = nullptr;\n";
                own << t << "* " << cq << n << "() const { return " << f << "; }\n";
                own << "std::unique_ptr<" << t << "> " << cq << "Set" << m.name << "(std::unique_ptr<" << t
                    << "> value) { auto old = ::soap::ReplaceObject(" << f << ", std::move(value));" << flag
                    << " return old; }\n";
                dtorObjects << "    ::soap::DestroyObject(" << f << ");\n";
            } else if (r.kind == Kind::ObjectArray) {
                owns = true;
                pub << "    const " << t << "& " << n << "() const;\n";
                pub << "    " << t << " Set" << m.name << "(" << t << " value);\n";
                priv << "    " << t << " " << f << ";\n";
                own << "const " << t << "& " << cq << n << "() const { return " << f << "; }\n";
                own << t << " " << cq << "Set" << m.name << "(" << t
                    << " value) { auto old = ::soap::ReplaceArray(" << f << ", std::move(value));" << flag
                    << " return old; }\n";
                dtorArrays << "    ::soap::DestroyItems(" << f << ");\n";
            } else if (g.ByRef(r.kind)) {
                pub << "    const " << t << "& " << n << "() const;\n";
                pub << "    void Set" << m.name << "(" << t << " value);\n";
                priv << "    " << t << " " << f << "{};\n";
                inl << "inline const " << t << "& " << cq << n << "() const { return " << f << "; }\n";
                inl << "inline void " << cq << "Set" << m.name << "(" << t << " value) { " << f
                    << " = std::move(value);" << flag << " }\n";
            } else {
                pub << "    " << t << " " << n << "() const;\n";
                pub << "    void Set" << m.name << "(" << t << " value);\n";
                priv << "    " << t << " " << f << "{};\n";
                inl << "inline " << t << " " << cq << n << "() const { return " << f << "; }\n";
                inl << "inline void " << cq << "Set" << m.name << "(" << t << " value) { " << f << " = value;"
                    << flag << " }\n";
            }
            if (opt) {
                pub << "    bool " << m.name << "_Specified() const { return " << f << "_Specified; }\n";
                priv << "    bool " << f << "_Specified = false;\n";
            }
            std::string ref = "nullptr";
            if (r.decl) ref = "&typeinfo::" + g.Bound(*r.decl, m.where);
            if (r.kind == Kind::ObjectArray || r.kind == Kind::ValueArray) {
                if (!m.noItem && m.item.empty() && g.ItemXml(*r.decl).empty())
                    Fail(m.where, "array item without an XML name");
            } else if (!m.item.empty() || m.noItem) {
                Fail(m.where, std::string(m.noItem ? "noitem" : "item=") + " on a member that is not an array");
            }
            table << "    {" << Lit(m.name) << ", ::soap::TMemberKind::" << g.KindName(r.kind) << ", "
                  << m.bits << ", " << ref << ", ";
            if (opt)
                table << "{static_cast<bool ::soap::TRemotable::*>(&" << g.Q(cls) << "::" << f
                      << "_Specified)}";
            else
                table << "{}";
            table << "},\n";
        }
        body << "class " << cls << " : public " << parent
             << " {\n    friend struct MemberTables_;\n\npublic:\n    " << cls << "();\n";
        if (owns) body << "    ~" << cls << "() override;\n";
        body << "    static const ::soap::TTypeInfo& ClassInfo();\n" << pub.str();
        std::string privText = priv.str();
        if (!privText.empty()) body << "\nprivate:\n" << privText;
        body << "};\n\n";

        if (!d.members.empty()) {
            tables << "    static const ::soap::TMemberInfo members_" << cls << "[" << d.members.size()
                   << "];\n";
            tableDefs << "const ::soap::TMemberInfo MemberTables_::members_" << cls << "[" << d.members.size()
                      << "] = {\n"
                      << table.str() << "};\n";
        }
        if (owns) own << cls << "::~" << cls << "() {\n" << dtorArrays.str() << dtorObjects.str() << "}\n";
        classDefs[cls] += own.str();
        own.str("");
    }
    // element classes
    for (const auto& l : u.lines) {
        if (l.kind != "element") continue;
        body << "class " << l.name << " : public " << l.ref << " {\npublic:\n    " << l.name
             << "();\n    static const ::soap::TTypeInfo& ClassInfo();\n};\n\n";
    }

    // port types
    std::ostringstream portDecls;
    // In parameters are constants (an object stays the caller's); out and in-out parameters are
    // references through which the call hands its value back (an object as an owning pointer).
    auto paramType = [&](const Param& p) {
        auto r = g.Resolve(p.type, p.where);
        std::string t = g.Cpp(r, p.where);
        if (p.direction != Direction::In) return (g.Owned(r.kind) ? "std::unique_ptr<" + t + ">" : t) + "&";
        if (g.Owned(r.kind)) return t + "*";
        if (g.ByRef(r.kind)) return "const " + t + "&";
        return t;
    };
    // The element class that derives from the holder bound to a complex type.
    auto elementClassOf = [&](const Param& p) -> std::string {
        auto r = g.Resolve(p.type, p.where);
        if (r.kind != Kind::Object) Fail(p.where, "element: " + p.type + " is not a complex type");
        const std::string holder = g.Bound(*r.decl, p.where);
        std::string found;
        for (const auto& [element, of] : g.elementOf)
            if (of == holder) {
                if (!found.empty())
                    Fail(p.where, "element: " + holder + " has several element classes in unit " + u.name);
                found = element;
            }
        if (found.empty()) Fail(p.where, "element: " + holder + " has no element class in unit " + u.name);
        return found;
    };
    auto resultType = [&](const Op& op) -> std::string {
        if (!op.hasResult) return "void";
        auto r = g.Resolve(op.result.type, op.result.where);
        std::string t = op.result.element ? g.Q(elementClassOf(op.result)) : g.Cpp(r, op.result.where);
        if (g.Owned(r.kind)) return "std::unique_ptr<" + t + ">";
        return t;
    };
    for (const Port* p : ports) {
        portDecls << "class " << p->name << " : public ::soap::IInvokable {\npublic:\n"
                  << "    static const ::soap::TPortTypeInfo& PortInfo();\n";
        std::set<std::string> opNames;
        for (const auto& op : p->ops) {
            if (!opNames.insert(op.name).second)
                Fail(op.where, "operation " + op.name + " twice in " + p->name);
            portDecls << "    virtual " << resultType(op) << " " << CppName(op.name) << "(";
            for (size_t i = 0; i < op.params.size(); ++i)
                portDecls << (i ? ", " : "") << paramType(op.params[i]) << " " << CppName(op.params[i].name);
            portDecls << ") = 0;\n";
        }
        portDecls << "};\n\n";
    }

    // ---------- registrations: one row per registry call, run in order by soap::RegisterRows
    std::vector<std::string> nsOrder;
    std::map<std::string, int> nsIndex;
    auto nsIdx = [&](const std::string& ns) -> int {
        if (ns.empty()) return -1;
        auto it = nsIndex.find(ns);
        if (it != nsIndex.end()) return it->second;
        nsIndex[ns] = static_cast<int>(nsOrder.size());
        nsOrder.push_back(ns);
        return nsIndex[ns];
    };
    std::ostringstream regIntf, regTypes;
    auto row = [&](std::ostringstream& o, const char* kind, const std::string& port, const std::string& type,
                   int ns, const std::string& a, const std::string& b, const std::string& cc, unsigned bits) {
        o << "    {::soap::TRegKind::" << kind << ", " << (port.empty() ? "nullptr" : "&typeinfo::" + port)
          << ", " << (type.empty() ? "nullptr" : "&typeinfo::" + type) << ", " << ns << ", " << a << ", " << b
          << ", " << cc << ", " << bits << "},\n";
    };
    for (const Port* p : ports)
        row(regIntf, "Interface", p->name, "", nsIdx(p->ns), Lit(p->encoding),
            p->hasAction ? Lit(p->action) : "nullptr", "nullptr", p->document ? 1 : 0);
    auto paramReg = [&](const Port& p, const Op& op, const Param& prm) {
        auto r = g.Resolve(prm.type, prm.where);
        std::string item = prm.item;
        if (item.empty() && (r.kind == Kind::ObjectArray || r.kind == Kind::ValueArray))
            item = g.ItemXml(*r.decl);
        row(regIntf, "Param", p.name, "", nsIdx(prm.ns), Lit(op.name), Lit(prm.name), Lit(item), prm.bits);
    };
    for (const Port* p : ports)
        for (const auto& op : p->ops) {
            if (op.registered)
                row(regIntf, "Method", p->name, "", -1, Lit(op.name),
                    op.ret.empty() ? "nullptr" : Lit(op.ret), "nullptr", op.bits);
            for (const auto& prm : op.params) {
                paramType(prm); // checks the type is bound
                if (prm.registered) paramReg(*p, op, prm);
            }
            if (op.hasResult) {
                resultType(op);
                if (op.result.registered) paramReg(*p, op, op.result);
            }
        }
    for (const auto& l : u.lines) {
        if (l.kind == "port") continue;
        if (l.kind == "element") {
            const Decl& d = declOf(l.ref);
            row(regTypes, "Class", "", l.name, nsIdx(d.ns), Lit(l.name), Lit(l.name == d.xml ? "" : d.xml),
                "nullptr", 0);
            continue;
        }
        const Decl& d = *g.Find(l.ref, l.where);
        std::string ext = l.name == d.xml ? "" : d.xml;
        if (l.kind == "class") {
            row(regTypes, "Class", "", l.name, nsIdx(d.ns), Lit(l.name), Lit(ext), "nullptr", 0);
            for (const auto& m : d.members) {
                auto r = g.Resolve(m.type, m.where);
                if ((r.kind != Kind::ObjectArray && r.kind != Kind::ValueArray) || m.noItem) continue;
                std::string item = m.item.empty() ? g.ItemXml(*r.decl) : m.item;
                row(regTypes, "PropName", "", l.name, -1, Lit(m.name), Lit(item), "nullptr", 0);
            }
        } else {
            row(regTypes, "Info", "", l.name, nsIdx(d.ns), Lit(l.name), Lit(ext), "nullptr", 0);
        }
    }

    // type info definitions
    std::ostringstream tinfo;
    for (const auto& l : u.lines) {
        if (l.kind == "port") {
            const Port& p = s.ports.at(l.name);
            tinfo << "const ::soap::TPortTypeInfo typeinfo::" << l.name << "{" << Lit(l.name) << ", "
                  << Lit(u.name) << ", " << (p.guid.empty() ? "{}" : GuidLiteral(p.guid, p.where)) << "};\n";
            tinfo << "const ::soap::TPortTypeInfo& " << l.name << "::PortInfo() { return typeinfo::" << l.name
                  << "; }\n";
            continue;
        }
        std::string head =
            "const ::soap::TTypeInfo typeinfo::" + l.name + "{" + Lit(l.name) + ", " + Lit(u.name) + ", ";
        if (l.kind == "class" || l.kind == "element") {
            std::string parent = "nullptr", members = "{}";
            if (l.kind == "element") {
                parent = "&typeinfo::" + l.ref;
            } else {
                const Decl& d = declOf(l.name);
                if (!d.base.empty()) parent = "&typeinfo::" + g.Bound(*g.Find(d.base, d.where), d.where);
                if (!d.members.empty()) members = "MemberTables_::members_" + l.name;
            }
            tinfo << head << "::soap::TTypeKind::Class, " << parent << ", " << members
                  << ", {}, ::soap::TMemberKind::String, nullptr, []() { return "
                     "std::unique_ptr<::soap::TRemotable>(new "
                  << g.Q(l.name) << "); }};\n";
            classDefs[l.name] += l.name + "::" + l.name + "() { SetClassType(typeinfo::" + l.name + "); }\n" +
                                 "const ::soap::TTypeInfo& " + l.name +
                                 "::ClassInfo() { return typeinfo::" + l.name + "; }\n";
        } else if (l.kind == "enum") {
            tinfo << head << "::soap::TTypeKind::Enumeration, nullptr, {}, values_" << l.name
                  << ", ::soap::TMemberKind::String, nullptr, nullptr};\n";
            tinfo << "const ::soap::TTypeInfo& TypeInfoOf(" << l.name << ") { return typeinfo::" << l.name
                  << "; }\n";
        } else {
            const Decl& d = *g.Find(l.ref, l.where);
            auto item = g.Resolve(d.item, d.where);
            std::string itemRef = item.decl ? "&typeinfo::" + g.Bound(*item.decl, d.where) : "nullptr";
            tinfo << head << (l.kind == "array" ? "::soap::TTypeKind::Array" : "::soap::TTypeKind::Scalar")
                  << ", nullptr, {}, {}, ::soap::TMemberKind::" << g.KindName(item.kind) << ", " << itemRef
                  << ", nullptr};\n";
        }
    }

    // ---------- write
    std::string files;
    for (const auto& f : s.files)
        files += " " + f.substr(f.find_last_of('/') + 1);
    h << "#pragma once\n// Contract unit " << u.name << ", produced by soapgen from" << files
      << ". Do not edit.\n"
      << "#include \"platform/rtl/Units.h\"\n#include \"platform/soap/XSTypes.h\"\n"
      << "#include \"services/model/Message.h\"\n";
    if (g.usesVariant) h << "#include \"platform/rtl/Variant.h\"\n";
    if (g.usesXml) h << "#include <pugixml.hpp>\n";
    h << "\n#include <cstdint>\n#include <memory>\n#include <string>\n\nnamespace " << u.name << " {\n\n"
      << enums.str() << "\n"
      << fwd.str() << "struct MemberTables_;\n\n"
      << aliases.str() << "\nnamespace typeinfo {\n"
      << infos.str() << "} // namespace typeinfo\n\n"
      << body.str() << portDecls.str() << inl.str()
      << "\n// Registers the port types with their operations and parameters, then the types.\n"
      << "void RegisterInterfaces();\nvoid RegisterTypes();\n"
      << "// The unit's initialization: runs both once, behind the unit's counter. Finalization only "
         "counts.\n"
      << "void Initialization();\nvoid Finalization();\n\n} // namespace " << u.name
      << "\n\nRTL_DECLARE_UNIT(" << u.name << ");\n";

    auto& c = g.c;
    c << "// Contract unit " << u.name << ", produced by soapgen from" << files
      << ". Do not edit.\n#include \"" << u.name << ".h\"\n\nnamespace " << u.name << " {\n\nnamespace {\n";
    std::set<std::string> roots;
    for (const auto& ns : nsOrder)
        roots.insert(s.namespaces.at(ns).root);
    for (const auto& r : roots)
        c << "const ::soap::TNamespaceRoot root_" << r << "{" << Lit(s.roots.at(r).setting) << ", "
          << Lit(s.roots.at(r).def) << "};\n";
    c << cpp.str() << "} // namespace\n\nstruct MemberTables_ {\n"
      << tables.str() << "};\n"
      << tableDefs.str() << "\n"
      << tinfo.str() << "\n";
    std::string intfRows = regIntf.str(), typeRows = regTypes.str();
    if (!nsOrder.empty()) {
        c << "namespace {\nconst ::soap::TNamespaceDecl namespaces[] = {\n";
        for (const auto& ns : nsOrder) {
            const Namespace& n = s.namespaces.at(ns);
            c << "    {&root_" << n.root << ", " << Lit(n.path) << "},\n";
        }
        c << "};\n";
        if (!intfRows.empty()) c << "const ::soap::TRegRow interfaceRows[] = {\n" << intfRows << "};\n";
        if (!typeRows.empty()) c << "const ::soap::TRegRow typeRows[] = {\n" << typeRows << "};\n";
        c << "} // namespace\n\n";
    }
    c << "void RegisterInterfaces() {"
      << (intfRows.empty() ? "" : " ::soap::RegisterRows(namespaces, interfaceRows); ") << "}\n";
    c << "void RegisterTypes() {" << (typeRows.empty() ? "" : " ::soap::RegisterRows(namespaces, typeRows); ")
      << "}\n";
    c << "\nnamespace {\nint initializationCounter = 0;\n}\n\n"
      << "void Initialization() {\n    if (initializationCounter-- == 0) {\n        RegisterInterfaces();\n"
      << "        RegisterTypes();\n    }\n}\n\nvoid Finalization() { ++initializationCounter; }\n\n} // "
         "namespace "
      << u.name << "\n\nRTL_UNIT(" << u.name << ", &" << u.name << "::Initialization, &" << u.name
      << "::Finalization);\n";

    // Class definitions go to <Unit>.cpp, or, with parts, spread evenly over <Unit>_1.cpp ...
    // <Unit>_<parts>.cpp so that a large contract compiles in parallel.
    std::vector<std::ostringstream> partText(parts > 0 ? parts : 1);
    std::vector<size_t> partSize(partText.size(), 0);
    for (const auto& l : u.lines) {
        auto it = classDefs.find(l.name);
        if (it == classDefs.end()) continue;
        size_t smallest = std::min_element(partSize.begin(), partSize.end()) - partSize.begin();
        partText[smallest] << it->second;
        partSize[smallest] += it->second.size();
    }
    WriteIfChanged(outDir + "/" + u.name + ".h", h.str());
    if (parts == 0) {
        c << "\nnamespace " << u.name << " {\n\n"
          << partText[0].str() << "\n} // namespace " << u.name << "\n";
    } else {
        for (int i = 0; i < parts; ++i)
            WriteIfChanged(outDir + "/" + u.name + "_" + std::to_string(i + 1) + ".cpp",
                           "// Contract unit " + u.name + ", produced by soapgen. Do not edit.\n#include \"" +
                               u.name + ".h\"\n\nnamespace " + u.name + " {\n\n" + partText[i].str() +
                               "\n} // namespace " + u.name + "\n");
    }
    WriteIfChanged(outDir + "/" + u.name + ".cpp", c.str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string unit, out;
    int parts = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--unit" && i + 1 < argc)
            unit = argv[++i];
        else if (a == "--parts" && i + 1 < argc)
            parts = std::atoi(argv[++i]);
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else
            files.push_back(a);
    }
    if (unit.empty() || out.empty() || files.empty()) {
        std::cerr << "usage: soapgen --unit <Unit> --out <dir> [--parts <n>] <schema>...\n";
        return 2;
    }
    Schema s;
    for (const auto& f : files)
        Load(s, f);
    if (parts < 0 || parts > 64) {
        std::cerr << "soapgen: --parts must be 0 to 64\n";
        return 2;
    }
    return Generate(s, unit, out, parts);
}
