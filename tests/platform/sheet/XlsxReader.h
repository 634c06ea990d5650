#pragma once
// Reads an xlsx file back for tests: the sheet names, and the cells of one sheet with their kind,
// their text or number and their number format, through unzip and pugixml.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace xlsxtest {

struct Cell {
    std::string Kind;      // "s" text (shared or inline), "n" number, "" none
    std::string Text;      // the text, or the number as written in the file
    std::string NumFormat; // the cell's number format code ("dd/mm/yyyy"), empty for General
    // The number as the file holds it, read without the process locale: a text that is not a whole
    // number in the file's own notation (a decimal comma, say) reads as NaN.
    double Number() const {
        double d = 0;
        const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), d);
        return r.ec == std::errc() && r.ptr == Text.data() + Text.size() ? d : std::nan("");
    }
};

inline std::string Unzip(const std::string& file, const std::string& member) {
    const std::string cmd = "unzip -p '" + file + "' '" + member + "' 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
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
                    (*widths)[i] = col.node().attribute("width").as_double();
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
