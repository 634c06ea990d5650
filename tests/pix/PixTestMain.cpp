// Main of the PIX tests. A Qt application is created first, as the host creates one, so the process
// locale comes from the environment (LANG, LC_ALL) exactly as in the ERP. The run under pt_BR sets
// ZP_LOCALE_EXIGIDO=pt_BR: when that locale is not installed (the decimal separator is not a comma) the
// run is skipped with exit code 77 rather than passing without proving anything.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* exigido = std::getenv("ZP_LOCALE_EXIGIDO")) {
        const char* atual = std::setlocale(LC_NUMERIC, nullptr);
        if (!atual || std::strncmp(atual, exigido, std::strlen(exigido)) != 0 ||
            std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::printf("locale %s is not installed (LC_NUMERIC is %s): run skipped\n", exigido, atual ? atual : "?");
            return 77;
        }
    }
    return RUN_ALL_TESTS();
}
