// The CNAB benchmark's first read of a process: the benchmark program started as a child on a return
// file reads it once, through the engine or as lines, and states its time, heap and count.
#include "tests/Shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Pads start with blanks to 400 characters, then writes sequence zero-padded into positions
// 395-400 (index 394, six wide); sequence 5 ends the line in "000005". start must be at most 400
// characters and sequence at most six digits.
std::string Line(const std::string& start, int sequence) {
    std::string l = start + std::string(400 - start.size(), ' ');
    const std::string n = std::to_string(sequence);
    l.replace(394, 6, std::string(6 - n.size(), '0') + n);
    return l;
}

using zp_test::Shell;

TEST(CnabFirstRead, ChildReadsTheFileOnceAndStatesItsFigures) {
    // The process id in the name keeps concurrent runs from writing the same file.
    const auto file = std::filesystem::temp_directory_path() / ("zp-first-read-" + std::to_string(::getpid()));
    {
        // The inner scope closes the stream, flushing the file, before the child reads it; binary
        // mode writes "\r\n" unchanged.
        std::ofstream out(file, std::ios::binary);
        std::string header = "02RETORNO01COBRANCA" + std::string(27, ' ') + "FRIGORIFICO ACAO LTDA";
        header += std::string(76 - header.size(), ' ') + "341" + std::string(15, ' ') + "150126" +
                  std::string(8, ' ') + "00001";
        out << Line(header, 1) << "\r\n";
        // Three detail records with sequences 2 to 4 sit between the header (1) and the trailer
        // (5), five lines in all.
        for (int i = 0; i < 3; ++i) {
            std::string d = "102123456780001991234  567890" + std::string(8, ' ') + "PED" + std::to_string(i);
            d += std::string(62 - d.size(), ' ') + std::to_string(10000000 + i) + std::string(12, ' ') + "109";
            d += std::string(108 - d.size(), ' ') + "02" + std::string(42, ' ') + "0000000123456" +
                 std::string(8, ' ') + "01" + std::string(117, '0');
            d += std::string(295 - d.size(), ' ') + "000000";
            out << Line(d, i + 2) << "\r\n";
        }
        out << Line("9", 5) << "\r\n";
    }
    const struct {
        const char* mode;
        long long count;
    } cases[] = {{"engine", 3}, {"lines", 5}};
    for (const auto& c : cases) {
        // The child's output is read as five whitespace-separated integers in this order:
        // nanoseconds, peak heap, heap kept, resident set in KB, count.
        std::istringstream in(Shell(std::string("'") + ZP_BENCH_CNAB + "' --zp-first-read " + c.mode + " '" +
                                    file.string() + "'"));
        long long ns = -1, peak = -1, kept = -1, rssKb = -1, count = -1;
        ASSERT_TRUE(in >> ns >> peak >> kept >> rssKb >> count) << c.mode;
        EXPECT_GT(ns, 0) << c.mode;
        EXPECT_EQ(count, c.count) << c.mode;
        EXPECT_GE(peak, kept) << c.mode;
        // With the lines mode, for example, more than 5 × 400 = 2000 bytes must still be held.
        EXPECT_GT(kept, c.count * 400) << c.mode; // what was read stays live in the child
        EXPECT_GE(rssKb, 0) << c.mode;
    }
    std::filesystem::remove(file);
}

} // namespace
