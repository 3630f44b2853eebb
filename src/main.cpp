// Program entry of the Korvane runtime.
#include "run/Korvane_Main.h"

int main(int argc, char** argv) { return Korvane_Main(argc, argv); }
