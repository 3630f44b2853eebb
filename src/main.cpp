// Program entry of the Korvane runtime.
#include <cstdio>

int main(int argc, char** argv) {
    fprintf(stderr, "korvane: no game to run (no embedded game and no data.win or -game file)\n");
    return 1;
}
