#pragma once
// Reads an xlsx file back for tests: the sheet names, and the cells of one sheet with their kind,
// their text or number and their number format, through unzip and pugixml; and the helpers of the
// tests that write them under another locale or with damaged texts.
#include <charconv>
#include <clocale>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tests/Shell.h"

namespace xlsxtest {

struct Cell {
    std::string Kind;      // "s" text (shared or inline), "n" number, "" none
    std::string Text;      // the text, or the number as written in the file
    std::string NumFormat; // the cell's number format code ("dd/mm/yyyy"), empty for General
    // The number as the file holds it, read whatever the process locale; NaN unless the whole text
    // is a number written with a dot (what a spreadsheet reads).
    double Number() const {
        double v = 0;
        const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
        return r.ec == std::errc() && r.ptr == Text.data() + Text.size() && !Text.empty()
                   ? v
                   : std::numeric_limits<double>::quiet_NaN();
    }
};

// The process's locale switched for a scope, as the host's Qt application switches it from LANG and
// LC_ALL; put back at the end. Ok is false when the locale is not installed.
struct ProcessLocale {
    explicit ProcessLocale(const char* name)
        : Saved(std::setlocale(LC_ALL, nullptr)), Ok(std::setlocale(LC_ALL, name) != nullptr) {}
    ~ProcessLocale() { std::setlocale(LC_ALL, Saved.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    // pt_BR for real: a comma before the decimals.
    bool CommaDecimals() const { return Ok && std::string(std::localeconv()->decimal_point) == ","; }
    std::string Saved;
    bool Ok;
};

inline std::string Unzip(const std::string& file, const std::string& member) {
    return zp_test::Shell("unzip -p '" + file + "' '" + member + "' 2>/dev/null");
}

// Whether an XML part holds only what XML 1.0 allows: well-formed UTF-8 without the control
// characters other than tab, line feed and carriage return, without U+FFFE and U+FFFF, and without the
// _xHHHH_ escapes that stand for such controls. Empty when it does, else where and what it found.
inline std::string XmlTextFault(const std::string& xml) {
    for (size_t i = 0; i < xml.size();) {
        const unsigned char b = static_cast<unsigned char>(xml[i]);
        const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > xml.size()) return "byte " + std::to_string(i) + ": no UTF-8";
        unsigned long cp = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char c = static_cast<unsigned char>(xml[i + k]);
            if ((c & 0xC0) != 0x80) return "byte " + std::to_string(i) + ": no UTF-8";
            cp = (cp << 6) | (c & 0x3F);
        }
        static const unsigned long kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return "byte " + std::to_string(i) + ": no UTF-8";
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF)
            return "byte " + std::to_string(i) + ": control character " + std::to_string(cp);
        if (xml.compare(i, 4, "_x00") == 0 && i + 7 <= xml.size() && xml[i + 6] == '_' &&
            (xml[i + 4] == '0' || xml[i + 4] == '1'))
            return "byte " + std::to_string(i) + ": escaped control " + xml.substr(i, 7);
        i += n;
    }
    return {};
}

class Workbook {
public:
    explicit Workbook(const std::string& file) : file_(file) {
        pugi::xml_document wb;
        const std::string xml = Unzip(file, "xl/workbook.xml");
        Valid = !xml.empty() && wb.load_string(xml.c_str());
        for (auto s : wb.select_nodes("//*[local-name()='sheet']"))
            SheetNames.push_back(s.node().attribute("name").value());
        pugi::xml_document ss;
        const std::string sst = Unzip(file, "xl/sharedStrings.xml");
        if (!sst.empty() && ss.load_string(sst.c_str()))
            for (auto si : ss.select_nodes("//*[local-name()='si']"))
                shared_.push_back(allText(si.node()));
        pugi::xml_document st;
        const std::string sty = Unzip(file, "xl/styles.xml");
        if (!sty.empty() && st.load_string(sty.c_str())) {
            std::map<int, std::string> fmts;
            for (auto f : st.select_nodes("//*[local-name()='numFmt']"))
                fmts[f.node().attribute("numFmtId").as_int()] = f.node().attribute("formatCode").value();
            for (auto x : st.select_nodes("//*[local-name()='cellXfs']/*[local-name()='xf']")) {
                const int id = x.node().attribute("numFmtId").as_int();
                styles_.push_back(fmts.count(id) ? fmts[id] : std::string());
            }
        }
    }

    bool Valid = false;
    std::vector<std::string> SheetNames;

    // Cells of sheet n (from 1) by reference ("A1"), and the column widths by column (from 1).
    std::map<std::string, Cell> Cells(int n = 1, std::map<int, double>* widths = nullptr) const {
        std::map<std::string, Cell> out;
        pugi::xml_document doc;
        const std::string xml = Unzip(file_, "xl/worksheets/sheet" + std::to_string(n) + ".xml");
        if (xml.empty() || !doc.load_string(xml.c_str())) return out;
        for (auto c : doc.select_nodes("//*[local-name()='c']")) {
            pugi::xml_node node = c.node();
            Cell cell;
            const std::string t = node.attribute("t").value();
            if (t == "s") {
                cell.Kind = "s";
                cell.Text = shared_.at(std::stoul(node.child_value("v")));
            } else if (t == "inlineStr" || t == "str") {
                cell.Kind = "s";
                cell.Text = allText(node);
            } else if (node.child("v")) {
                cell.Kind = "n";
                cell.Text = node.child_value("v");
            }
            const int s = node.attribute("s").as_int(0);
            if (s > 0 && s < static_cast<int>(styles_.size()))
                cell.NumFormat = styles_[static_cast<size_t>(s)];
            out[node.attribute("r").value()] = cell;
        }
        if (widths)
            for (auto col : doc.select_nodes("//*[local-name()='col']"))
                for (int i = col.node().attribute("min").as_int(); i <= col.node().attribute("max").as_int();
                     ++i)
                    (*widths)[i] = Cell{"n", col.node().attribute("width").value(), {}}.Number();
        return out;
    }

private:
    static std::string allText(pugi::xml_node n) {
        std::string s;
        for (auto t : n.select_nodes(".//*[local-name()='t']"))
            s += t.node().text().get();
        return s;
    }
    std::string file_;
    std::vector<std::string> shared_;
    std::vector<std::string> styles_;
};

} // namespace xlsxtest
