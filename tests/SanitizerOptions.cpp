// The sanitizers' options of the sanitizer build, built into every program of it: a process started
// with an empty environment (env -i, clearenv) ends on a report with the sanitizers' own status and
// writes its report where scripts/test --sanitize looks for it, as one that kept the environment does.
// ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still override each option (scripts/test names there the
// folder of each pass, and the error stream for the build's own runs).
//   - A report ends its process with status 86, which no program of the project ends with: a test that
//     expects a child to fail (erp-host refusing a run ends with 1 or 2) does not take a report for the
//     failure it expected.
//   - log_path: each process writes its reports to a file of ZP_SANITIZER_LOGS (the build folder's
//     sanitizer-logs/, one file a process named by program and PID) instead of its error stream, which
//     a test that passes never shows.
//   - intercept_tls_get_addr=0: the runtime's hook of __tls_get_addr (GCC 12's among others) takes a
//     thread-local block of a library loaded with dlopen (the module, Qt's plugins) that malloc placed
//     16 bytes past a page boundary for one preceded by an old C library's header, and records the
//     allocator's chunk header there as the block's bounds; the leak check at exit then scans that range
//     and dies ("Tracer caught signal 11"), by chance of where the block landed. Without the hook the
//     blocks are plain heap chunks the leak check still reaches from each thread's vector of blocks, so
//     no leak goes unseen.
//   - The only suppressions are those of ZP_SANITIZER_SUPPRESSIONS (scripts/sanitizer-suppressions/).
// The runtimes (GCC's are shared libraries) find these among the symbols the program exports.

#define ZP_REPORTED "exitcode=86:log_path=" ZP_SANITIZER_LOGS "/san:log_exe_name=1"

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "halt_on_error=1:detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0:" ZP_REPORTED;
}

extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ZP_SANITIZER_SUPPRESSIONS "/ubsan.supp:" ZP_REPORTED;
}

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "suppressions=" ZP_SANITIZER_SUPPRESSIONS "/lsan.supp:print_suppressions=0:" ZP_REPORTED;
}
