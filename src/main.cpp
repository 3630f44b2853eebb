// Program entry of the Korvane runtime.
#include "host/LeakCheck.h"
#include "run/Korvane_Main.h"

int main(int argc, char** argv) {
    const int exitCode = Korvane_Main(argc, argv);
    Host_CheckLeaksNow();
    return exitCode;
}
