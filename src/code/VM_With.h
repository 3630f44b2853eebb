// With-statements of compiled code: the instances a with-statement visits,
// fixed when it starts, and the self and other it restores when it ends.
#pragma once

#include "code/InstanceTargets.h"
#include <cstdint>

class CInstance;

// The state of one with-statement, kept in the caller's storage. list is a
// block {null, i1, ..., i(n-1)} of the instances still to visit after the
// first; cursor points just past the next one.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;
    CInstance** cursor;
};

// Targets a with-statement names.
constexpr int32_t WITH_TARGET_SELF_ALIAS = -6;

// Saves self and other and moves self to the first instance to visit (other
// becomes the outer self; -2 swaps the two). Returns the number of passes:
// 0 when nothing matches, -1 for noone, global and local; self and other are
// left alone then. The body runs once when the count is above 0, and again
// while WithIterator_Next answers true; WithIterator_End always follows.
int WithIterator_Begin(WithIterator* state, CInstance** self, CInstance** other, int32_t target);
// Moves self to the next instance; false when none is left.
bool WithIterator_Next(WithIterator* state, CInstance** self);
// Frees the list and restores self and other.
void WithIterator_End(WithIterator* state, CInstance** self, CInstance** other);
