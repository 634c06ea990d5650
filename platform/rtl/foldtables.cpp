// rtl_foldtables FILE: writes the tables the text unit folds by (rtl::detail::FoldTablesSource), made from
// the ICU this program runs with, to FILE, which the build then compiles into the text unit. FILE is left
// as it was when the tables are the same, so that nothing is compiled again for them.
#include "platform/rtl/Unicode.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: rtl_foldtables FILE\n";
        return 2;
    }
    try {
        const std::string fonte = rtl::detail::FoldTablesSource();
        if (std::ifstream antes(argv[1], std::ios::binary); antes) {
            const std::string era((std::istreambuf_iterator<char>(antes)), std::istreambuf_iterator<char>());
            if (era == fonte) return 0;
        }
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << fonte;
        out.close();
        if (!out) {
            std::cerr << "rtl_foldtables: " << argv[1] << " could not be written\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "rtl_foldtables: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
