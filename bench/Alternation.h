// Ours and a peer timed in alternating rounds within one run, so both meet
// the same load from the other programs on a shared machine: the min and
// median of the per-round ratios say what ours costs against the peer.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "RecordingReporter.h"

// The min and median of a series.
struct Spread {
    double min = 0;
    double median = 0;
};
inline Spread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2};
}

// Seconds each side took per round, and their ratio (ours / peer).
struct Rounds {
    std::vector<double> ours, peer, ratio;
    Spread Ratio() const { return SpreadOf(ratio); }
    Spread Ours() const { return SpreadOf(ours); }
    Spread Peer() const { return SpreadOf(peer); }
};

// What a round's seconds count: wall time (drawing, waits on a peer) or the
// calling thread's processor time (work on this thread alone, the fairer
// figure on a machine other programs share).
enum class RoundClock { Wall, ThreadProcessor };

inline double RoundClockSeconds(RoundClock clock) {
    if (clock == RoundClock::ThreadProcessor) {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What runs untimed after each side when nothing has to.
struct NoUntimedWork {
    void operator()() const {}
};

// Times ours() and peer() rounds times each, the one going first changing
// every round so that neither always follows the other. untimed() runs
// after each side outside the timing: for freeing what the side made, when
// the freeing is not what is measured.
template <class Ours, class Peer, class Untimed = NoUntimedWork>
Rounds AlternateRounds(int rounds, Ours ours, Peer peer, RoundClock clock = RoundClock::Wall,
                       Untimed untimed = {}) {
    auto time = [clock, &untimed](auto& work) {
        const double start = RoundClockSeconds(clock);
        work();
        const double seconds = RoundClockSeconds(clock) - start;
        untimed();
        return seconds;
    };
    Rounds out;
    for (int round = 0; round < rounds; ++round) {
        double a = 0, b = 0;
        if (round % 2 == 0) {
            a = time(ours);
            b = time(peer);
        } else {
            b = time(peer);
            a = time(ours);
        }
        out.ours.push_back(a);
        out.peer.push_back(b);
        out.ratio.push_back(b > 0 ? a / b : 0);
    }
    return out;
}

// AlternateRounds for workloads that return what they counted (a sum, a
// count of runs): `leastCounted` gets the least count of any round of
// either side, so the caller fails when a workload did not run.
template <class Ours, class Peer>
Rounds AlternateCountedRounds(int rounds, Ours ours, Peer peer, RoundClock clock, double& leastCounted) {
    bool first = true;
    auto keep = [&](double counted) {
        leastCounted = first ? counted : std::min(leastCounted, counted);
        first = false;
    };
    leastCounted = 0;
    return AlternateRounds(
        rounds, [&] { keep(ours()); }, [&] { keep(peer()); }, clock);
}

// One line: the ratio's min and median over the rounds, against the goal.
inline void PrintRounds(const char* what, const Rounds& rounds, const char* unit, double scale, const char* goal) {
    const Spread ours = rounds.Ours(), peer = rounds.Peer(), ratio = rounds.Ratio();
    printf("%s: ours %.3f %s (min %.3f), peer %.3f %s (min %.3f); ratio min %.3fx, median %.3fx over %zu rounds "
           "(goal %s)\n",
           what, ours.median * scale, unit, ours.min * scale, peer.median * scale, unit, peer.min * scale, ratio.min,
           ratio.median, rounds.ratio.size(), goal);
}

// A short run (any --benchmark_min_time, as the test tree gives) does only
// a little of each workload.
inline bool IsShortRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) return true;
    return false;
}

// Two workloads of the kind BM_Operations runs, in alternating rounds of
// `operations` each, timed on the thread's processor; prints their line per
// operation in `unit` (`unitsPerSecond` of them a second), or fails when one
// counted nothing.
template <class Ours, class Peer>
void PrintAlternatedOperations(const char* what, int rounds, int64_t operations, const char* goal,
                               const char* unit = "ns", double unitsPerSecond = 1e9) {
    Ours ours;
    Peer peer;
    double counted = 0;
    const Rounds timed = AlternateCountedRounds(
        rounds, [&] { return ours(operations); }, [&] { return peer(operations); }, RoundClock::ThreadProcessor,
        counted);
    if (WorkloadRan(counted > 0, what)) PrintRounds(what, timed, unit, unitsPerSecond / (double)operations, goal);
}
