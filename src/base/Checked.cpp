/*
 * Aborts on a broken invariant and paces whole-structure walks by call count.
 */
#include "base/Checked.h"

#include <cstdio>
#include <cstdlib>

void Checked_Fail(const char* file, int line, const char* invariant) {
    fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, invariant);
    fflush(stderr);
    abort();
}

bool Checked_WalkDue(uint64_t call, int64_t size) {
    constexpr int64_t kAlwaysUpTo = 64;
    // The first test also keeps size 0 from the modulo.
    return size <= kAlwaysUpTo || call % (uint64_t)size == 0;
}
