// mp_grid_path on a 512 x 512 grid with 30% of its cells forbidden, called
// through the registry as a game calls it, against a plain breadth-first
// search over a byte array with the same moves (diagonals beside no wall)
// that also walks its way back. Prints grid time / peer time (goal: 1.5x or
// less).
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <cstdio>
#include <random>
#include <vector>

#include "base/RValue.h"
#include "code/Code_Function.h"
#include "world/object/Function_Game.h"
#include "world/object/Motion_Grid.h"
#include "world/object/Path_Class.h"
#include "world/object/Path_Main.h"
#include "run/Builtin_Order.h"

namespace {

constexpr int kSide = 512, kCell = 8;
constexpr int kWallPercent = 30;

// Column by column, as the grid stores them; the corners are kept free.
std::vector<uint8_t> Walls(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> walls((size_t)kSide * kSide);
    for (uint8_t& w : walls) w = random() % 100 < kWallPercent;
    walls.front() = walls.back() = 0;
    return walls;
}

// The peer: moves from the first cell to the last, and the cells of the way
// back, or 0 when there is none.
class ByteBfs {
public:
    explicit ByteBfs(const std::vector<uint8_t>& walls) : m_walls(walls), m_distance(walls.size()) {
        m_queue.reserve(walls.size());
    }
    int32_t Run(std::vector<int32_t>& way) {
        std::fill(m_distance.begin(), m_distance.end(), -1);
        m_queue.clear();
        const int32_t start = 0, goal = kSide * kSide - 1;
        m_distance[start] = 0;
        m_queue.push_back(start);
        for (size_t head = 0; head < m_queue.size(); ++head) {
            const int32_t cell = m_queue[head];
            if (cell == goal) break;
            const int32_t h = cell / kSide, v = cell % kSide;
            const bool l = h > 0 && !m_walls[cell - kSide], r = h < kSide - 1 && !m_walls[cell + kSide];
            const bool u = v > 0 && !m_walls[cell - 1], d = v < kSide - 1 && !m_walls[cell + 1];
            const int32_t next = m_distance[cell] + 1;
            auto visit = [&](bool open, int32_t n) {
                if (open && !m_walls[n] && m_distance[n] < 0) {
                    m_distance[n] = next;
                    m_queue.push_back(n);
                }
            };
            visit(l, cell - kSide);
            visit(r, cell + kSide);
            visit(u, cell - 1);
            visit(d, cell + 1);
            visit(l && d, cell - kSide + 1);
            visit(l && u, cell - kSide - 1);
            visit(r && d, cell + kSide + 1);
            visit(r && u, cell + kSide - 1);
        }
        if (m_distance[goal] < 0) return 0;
        way.clear();
        for (int32_t cell = goal; cell != start;) {
            const int32_t h = cell / kSide, v = cell % kSide;
            const int32_t nearer = m_distance[cell] - 1;
            const bool l = h > 0 && !m_walls[cell - kSide], r = h < kSide - 1 && !m_walls[cell + kSide];
            const bool u = v > 0 && !m_walls[cell - 1], d = v < kSide - 1 && !m_walls[cell + 1];
            const int32_t candidates[8] = {l ? cell - kSide : -1,          r ? cell + kSide : -1,
                                           u ? cell - 1 : -1,              d ? cell + 1 : -1,
                                           l && d ? cell - kSide + 1 : -1, r && d ? cell + kSide + 1 : -1,
                                           l && u ? cell - kSide - 1 : -1, r && u ? cell + kSide - 1 : -1};
            for (int32_t n : candidates)
                if (n >= 0 && m_distance[n] == nearer) {
                    cell = n;
                    break;
                }
            way.push_back(cell);
        }
        return m_distance[goal];
    }

private:
    const std::vector<uint8_t>& m_walls;
    std::vector<int32_t> m_distance;
    std::vector<int32_t> m_queue;
};

// A seed whose grid has a way from corner to corner.
uint32_t ConnectedSeed() {
    std::vector<int32_t> way;
    for (uint32_t seed = 1;; ++seed) {
        const std::vector<uint8_t> walls = Walls(seed);
        if (ByteBfs(walls).Run(way) > 0) return seed;
    }
}

// mp_grid_path from corner to corner of the grid, called through the
// registry as a game calls it; the grid, path and registry go with it.
class GridPathCall {
public:
    explicit GridPathCall(const std::vector<uint8_t>& walls) {
        RegisterBuiltinGroup("Game..");
        Path_ClearGlobals();
        const int32_t id = MPGrid_Create(0, 0, kSide, kSide, kCell, kCell);
        CGrid* grid = MPGrid_Get(id);
        for (int32_t h = 0; h < kSide; ++h)
            for (int32_t v = 0; v < kSide; ++v)
                if (walls[(size_t)h * kSide + v]) grid->AddCell(h, v);
        path_ = Path_Add();
        Function_Find("mp_grid_path", &function_);
        const double far = kSide * kCell - kCell / 2;
        const double values[7] = {(double)id, (double)path_, 4, 4, far, far, 1};
        for (int k = 0; k < 7; ++k) {
            args_[k] = RValue::Real(values[k]);
            pointers_[k] = &args_[k];
        }
    }
    ~GridPathCall() {
        MPGrid_Free();
        Path_Free();
        Function_Free();
    }
    // One call; 1 when it found a way.
    double Run() {
        RValue result;
        Function_CallByIndex(nullptr, nullptr, result, 7, function_, pointers_);
        return result.val;
    }
    int32_t Points() const { return Path_Data(path_)->PointCount(); }

private:
    int32_t path_ = -1;
    int function_ = -1;
    RValue args_[7];
    RValue* pointers_[7];
};

void BM_MpGridPath(benchmark::State& state) {
    GridPathCall call(Walls(ConnectedSeed()));
    double found = 0;
    for (auto _ : state) found += call.Run();
    CheckWorkload(state, found * call.Points());
    state.counters["points"] = call.Points();
}

void BM_ByteArrayBfs(benchmark::State& state) {
    const std::vector<uint8_t> walls = Walls(ConnectedSeed());
    ByteBfs bfs(walls);
    std::vector<int32_t> way;
    double moves = 0;
    for (auto _ : state) moves += bfs.Run(way);
    CheckWorkload(state, moves);
    state.counters["points"] = (double)way.size() + 1;
}

BENCHMARK(BM_MpGridPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteArrayBfs)->Unit(benchmark::kMillisecond);

// The two searches in turn, in the thread's processor time, a few calls a
// round since one takes a few milliseconds; both must find the same way's
// length in points.
void PrintRatio(int rounds, int callsPerRound) {
    const std::vector<uint8_t> walls = Walls(ConnectedSeed());
    GridPathCall call(walls);
    ByteBfs bfs(walls);
    std::vector<int32_t> way;
    double found = 0, moves = 0;
    const Rounds timed = AlternateRounds(
        rounds,
        [&] {
            for (int k = 0; k < callsPerRound; ++k) found += call.Run();
        },
        [&] {
            for (int k = 0; k < callsPerRound; ++k) moves += bfs.Run(way);
        },
        RoundClock::ThreadProcessor);
    const bool ran = found == double(rounds) * callsPerRound && moves > 0 && call.Points() == (int32_t)way.size() + 1;
    if (!WorkloadRan(ran, "mp_grid_path against the byte-array BFS")) return;
    printf("\n");
    PrintRounds("mp_grid_path / byte-array BFS, per search", timed, "ms", 1e3 / callsPerRound, "<= 1.5x");
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = IsShortRun(argc, argv);
    return RunBenchmarks(argc, argv, [shortRun](RecordingReporter&) { PrintRatio(shortRun ? 1 : 21, shortRun ? 1 : 5); });
}
