// LeakSanitizer reads these when the tests run in a sanitized build:
// fontconfig keeps a configuration block for the life of the process (Qt
// never calls FcFini), which looks lost at exit. lsan.supp says the same for
// programs the tests start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
