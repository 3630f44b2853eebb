// Program entry of the Korvane runtime.
#include "host/LeakCheck.h"
#include "run/Korvane_Main.h"

#if defined(__SANITIZE_ADDRESS__)
// The runtime checks for leaks itself at the end of its run
// (Host_CheckLeaksNow), so the sanitizer's check at exit is off; what
// ASAN_OPTIONS or LSAN_OPTIONS name still overrides this.
extern "C" const char* __lsan_default_options() {
    return "leak_check_at_exit=0";
}
#endif

int main(int argc, char** argv) {
    const int exitCode = Korvane_Main(argc, argv);
    Host_CheckLeaksNow();
    return exitCode;
}
