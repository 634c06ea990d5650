// What a shell command writes to its standard output, for the tests that read files back through
// outside tools (pdftotext, unzip, zbarimg...). Empty when the command cannot be started.
#pragma once

#include <cstdio>
#include <string>

namespace zp_test {

inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

} // namespace zp_test
