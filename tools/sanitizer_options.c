// Linked into every program of the sanitizer build only; the environment's options still win.
const char* __asan_default_options(void);
const char* __ubsan_default_options(void);

const char* __asan_default_options(void) { return "log_path=" KEST_SANITIZER_LOG ":detect_leaks=1:abort_on_error=0"; }
const char* __ubsan_default_options(void) { return "log_path=" KEST_SANITIZER_LOG ":print_stacktrace=1"; }
