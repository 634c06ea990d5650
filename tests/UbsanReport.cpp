// UBSan's reports, told where the address sanitizer writes its own (its log_path, a file of a process
// where scripts/test --sanitize names a folder). GCC's UBSan runtime is a library of its own beside the
// address sanitizer's, and the report path it is given is set in the address sanitizer's runtime,
// whose function of that name comes first: its own reports stay on the error stream, which a test that
// runs a child seldom shows. The runtime calls this hook on each report; the summary goes through the
// address sanitizer's runtime, to its report path.
#include <sanitizer/common_interface_defs.h>

#include <cstdio>

extern "C" void __ubsan_get_current_report_data(const char** kind, const char** message, const char** file,
                                                unsigned* line, unsigned* column, char** address);

extern "C" __attribute__((visibility("default"), used)) void __ubsan_on_report() {
    const char *kind = "", *message = "", *file = "";
    unsigned line = 0, column = 0;
    char* address = nullptr;
    __ubsan_get_current_report_data(&kind, &message, &file, &line, &column, &address);
    char summary[2048];
    std::snprintf(summary, sizeof summary, "SUMMARY: UndefinedBehaviorSanitizer: %s %s:%u:%u: %s", kind,
                  file ? file : "", line, column, message ? message : "");
    __sanitizer_report_error_summary(summary);
}
