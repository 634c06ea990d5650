#pragma once
// One QApplication for the Qt-dependent tests (offscreen platform).
#include <QApplication>

#include <cstdlib>

namespace rpt::test {
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "report_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}
} // namespace rpt::test
