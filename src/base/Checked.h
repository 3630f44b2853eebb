// Invariant checks of the checked build (KORVANE_CHECKED, on in the
// sanitized test tree). A failed check prints where it stands and the
// condition's text, then aborts. In other builds the checks compile to
// nothing and evaluate nothing.
#pragma once
#include <cstdint>

#ifdef KORVANE_CHECKED
inline constexpr bool kCheckedBuild = true;
#else
inline constexpr bool kCheckedBuild = false;
#endif

[[noreturn]] void Checked_Fail(const char* file, int line, const char* invariant);

// Whether a change point walks a whole structure of `size` entries on its
// `call`th call: always while the structure is small, else about once in
// `size` calls, so that the walks cost a change little more than a constant.
bool Checked_WalkDue(uint64_t call, int64_t size);

#ifdef KORVANE_CHECKED
#define KORVANE_INVARIANT(condition) \
    ((condition) ? (void)0 : Checked_Fail(__FILE__, __LINE__, #condition))
// A check's call, made only in the checked build.
#define KORVANE_CHECKED_CALL(call) (call)
// A walk of a whole structure at a change point, made as Checked_WalkDue
// says (its calls counted per call site and thread).
#define KORVANE_CHECKED_WALK(size, call)                                 \
    do {                                                                 \
        static thread_local uint64_t korvaneCheckedCalls = 0;            \
        if (Checked_WalkDue(++korvaneCheckedCalls, (size))) (call);      \
    } while (0)
#else
// Unevaluated, so what only a check reads or calls still counts as used.
#define KORVANE_INVARIANT(condition) ((void)sizeof((condition) ? 1 : 0))
#define KORVANE_CHECKED_CALL(call) ((void)sizeof(((call), 0)))
#define KORVANE_CHECKED_WALK(size, call) ((void)sizeof(((call), (size), 0)))
#endif
