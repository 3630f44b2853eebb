// Grid operations against the plain loops they stand in for: single cells
// through the built-in routines, region and disk arithmetic and statistics,
// laying one grid onto another, sorting rows and shuffling. The peers hold
// doubles in a std::vector (cells as RValues where the grid's copy rule is
// the point). Each pair prints grid time / peer time from alternating rounds.
#include <benchmark/benchmark.h>

#include "Alternation.h"
#include "RecordingReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "base/DS_Grid.h"
#include "base/Function_DS_Routines.h"
#include "base/Random.h"
#include "base/Support_Data_Structures.h"

namespace {

constexpr int kSide = 256;
constexpr int kCells = kSide * kSide;

// A grid of the numbers 0 .. kCells - 1 in row order, in the grid table.
int32_t FilledGrid() {
    const int32_t h = CreateDsGrid(kSide, kSide);
    CDS_Grid* g = g_Ds.grids.Get(h);
    for (int i = 0; i < kCells; ++i) g->SetValue(i % kSide, i / kSide, RValue::Real(i));
    return h;
}

std::vector<double> FilledVector() {
    std::vector<double> v(kCells);
    std::iota(v.begin(), v.end(), 0.0);
    return v;
}

// Each workload below holds its grid or vector while it lives. Once() is one
// iteration's work; Counted() is what the check reads after the iterations,
// above 0 when the work ran. A workload with Prepare() sets its cells back
// before each iteration.
template <class Work>
void Prepare(Work& work) {
    if constexpr (requires { work.Prepare(); }) work.Prepare();
}

// The one workload of each kind, which the table's benchmark and the
// alternating rounds both time: cells placed alike for both.
template <class Work>
Work& Held() {
    static Work work;
    return work;
}

// One iteration, in one body that the table and the rounds both call, so
// both run the same code placed alike.
template <class Work>
[[gnu::noinline]] void Iterate(Work& work) {
    work.Once();
}

// A benchmark of the table: the iterations of one workload, each doing
// itemsPerIteration cells; Prepare() is not timed here.
template <class Work>
void RunWork(benchmark::State& state, int64_t itemsPerIteration) {
    Work& work = Held<Work>();
    for (auto _ : state) {
        if constexpr (requires { work.Prepare(); }) {
            state.PauseTiming();
            work.Prepare();
            state.ResumeTiming();
        }
        Iterate(work);
    }
    CheckWorkload(state, work.Counted());
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
}

// A grid in the grid table for as long as it lives.
struct TableGrid {
    int32_t handle = FilledGrid();
    CDS_Grid* grid = g_Ds.grids.Get(handle);
    TableGrid() = default;
    ~TableGrid() { DestroyDsGrid(handle); }
    TableGrid(const TableGrid&) = delete;
    TableGrid& operator=(const TableGrid&) = delete;
};

// ---- Single cells through ds_grid_set and ds_grid_get ----

struct GridBuiltinSetGet {
    TableGrid table;
    RValue args[4] = {RValue::Real(table.handle), RValue::Real(0), RValue::Real(0), RValue::Real(1.5)};
    RValue result;
    double sum = 0;
    void Once() {
        for (int i = 0; i < kCells; ++i) {
            args[1].val = i % kSide;
            args[2].val = i / kSide;
            F_DsGridSet(result, nullptr, nullptr, 4, args);
            F_DsGridGet(result, nullptr, nullptr, 3, args);
            sum += result.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    double Counted() const { return sum; }
};

struct VectorRValueSetGet {
    std::vector<RValue> cells = std::vector<RValue>(kCells);
    const RValue value = RValue::Real(1.5);
    RValue result;
    double sum = 0;
    void Once() {
        for (int i = 0; i < kCells; ++i) {
            const int x = i % kSide, y = i / kSide;
            benchmark::DoNotOptimize(x);
            if (x < kSide && y < kSide) cells[(size_t)y * kSide + x] = value;
            result = cells[(size_t)y * kSide + x];
            sum += result.val;
        }
        benchmark::DoNotOptimize(sum);
    }
    double Counted() const { return sum; }
};

void BM_GridBuiltinSetGet(benchmark::State& state) { RunWork<GridBuiltinSetGet>(state, kCells * 2); }
void BM_VectorRValueSetGet(benchmark::State& state) { RunWork<VectorRValueSetGet>(state, kCells * 2); }

// ---- Region arithmetic and statistics ----

struct GridAddRegion {
    TableGrid table;
    const RValue one = RValue::Real(1);
    void Once() { table.grid->RegionOp(GRID_OP_ADD, 0, 0, kSide - 1, kSide - 1, one); }
    double Counted() const { return table.grid->Cell(0, 0).val; }  // cell 0 started at 0
};

struct VectorAddRegion {
    std::vector<double> v = FilledVector();
    void Once() {
        // The grid's visiting order: columns outer, rows inner.
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) v[(size_t)y * kSide + x] += 1;
        benchmark::ClobberMemory();
    }
    double Counted() const { return v[0]; }
};

void BM_GridAddRegion(benchmark::State& state) { RunWork<GridAddRegion>(state, kCells); }
void BM_VectorAddRegion(benchmark::State& state) { RunWork<VectorAddRegion>(state, kCells); }

// A statistic over the whole grid, once per iteration.
template <void (CDS_Grid::*Query)(RValue&, int32_t, int32_t, int32_t, int32_t)>
struct WholeGridQuery {
    TableGrid table;
    RValue result;
    double sum = 0;
    void Once() {
        (table.grid->*Query)(result, 0, 0, kSide - 1, kSide - 1);
        sum += result.val;
        benchmark::DoNotOptimize(result.val);
    }
    double Counted() const { return sum; }
};

using GridGetMean = WholeGridQuery<&CDS_Grid::GetMean>;

struct VectorMean {
    const std::vector<double> v = FilledVector();
    double means = 0;
    void Once() {
        double sum = 0;
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) sum += v[(size_t)y * kSide + x];
        means += sum / kCells;
        benchmark::DoNotOptimize(sum / kCells);
    }
    double Counted() const { return means; }
};

void BM_GridGetMean(benchmark::State& state) { RunWork<GridGetMean>(state, kCells); }
void BM_VectorMean(benchmark::State& state) { RunWork<VectorMean>(state, kCells); }

using GridGetMax = WholeGridQuery<&CDS_Grid::GetMax>;

struct VectorMax {
    const std::vector<double> v = FilledVector();
    double bests = 0;
    void Once() {
        double best = v[0];
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) {
                const double c = v[(size_t)y * kSide + x];
                if (c - best > DS_DEFAULT_PRECISION) best = c;
            }
        bests += best;
        benchmark::DoNotOptimize(best);
    }
    double Counted() const { return bests; }
};

void BM_GridGetMax(benchmark::State& state) { RunWork<GridGetMax>(state, kCells); }
void BM_VectorMax(benchmark::State& state) { RunWork<VectorMax>(state, kCells); }

// ---- Disks ----

constexpr double kRadius = kSide / 2.0 - 1;

struct GridDiskSum {
    TableGrid table;
    RValue result;
    double sums = 0;
    void Once() {
        table.grid->GetDiskSum(result, kSide / 2.0, kSide / 2.0, kRadius);
        sums += result.val;
        benchmark::DoNotOptimize(result.val);
    }
    double Counted() const { return sums; }
};

struct VectorDiskSum {
    const std::vector<double> v = FilledVector();
    double sums = 0;
    void Once() {
        const double c = kSide / 2.0;
        double sum = 0;
        for (int x = std::max(0, (int)std::floor(c - kRadius)); x <= std::min(kSide - 1, (int)std::ceil(c + kRadius)); ++x)
            for (int y = std::max(0, (int)std::floor(c - kRadius)); y <= std::min(kSide - 1, (int)std::ceil(c + kRadius)); ++y)
                if ((x - c) * (x - c) + (y - c) * (y - c) <= kRadius * kRadius) sum += v[(size_t)y * kSide + x];
        sums += sum;
        benchmark::DoNotOptimize(sum);
    }
    double Counted() const { return sums; }
};

void BM_GridDiskSum(benchmark::State& state) { RunWork<GridDiskSum>(state, kCells); }
void BM_VectorDiskSum(benchmark::State& state) { RunWork<VectorDiskSum>(state, kCells); }

// ---- One grid onto another ----

struct GridSetGridRegion {
    TableGrid source, target;
    GridSetGridRegion() { target.grid->Cell(kSide - 1, kSide - 1) = RValue::Real(0); }
    void Once() { target.grid->GridRegionOp(GRID_OP_SET, source.grid, 0, 0, kSide - 1, kSide - 1, 0, 0); }
    double Counted() const { return target.grid->Cell(kSide - 1, kSide - 1).val; }  // the source's last cell
};

struct VectorCopyRegion {
    const std::vector<double> source = FilledVector();
    std::vector<double> target = std::vector<double>(kCells);
    void Once() {
        // Row by row: the compiler swaps a column-by-column loop into this
        // only where it sees both vectors made, as it did when the loop and
        // the vectors were in one function; written out, it runs so wherever.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) target[(size_t)y * kSide + x] = source[(size_t)y * kSide + x];
        benchmark::ClobberMemory();
    }
    double Counted() const { return target[kCells - 1]; }
};

void BM_GridSetGridRegion(benchmark::State& state) { RunWork<GridSetGridRegion>(state, kCells); }
void BM_VectorCopyRegion(benchmark::State& state) { RunWork<VectorCopyRegion>(state, kCells); }

// ---- Sort and shuffle ----

// How many cells no longer hold their first number (cell i held i).
template <class CellAt>
double MovedCells(CellAt cellAt) {
    double moved = 0;
    for (int i = 0; i < kCells; ++i) moved += cellAt(i) != i;
    return moved;
}

// Rows keyed by a scrambled column 0, so every sort has work to do.
std::vector<double> ScrambledKeys() {
    std::vector<double> keys(kSide);
    uint32_t x = 2463534242u;
    for (double& k : keys) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        k = x % 100000;
    }
    return keys;
}

// Prepare() writes the scrambled keys back into column 0.
struct GridSort {
    TableGrid table;
    const std::vector<double> keys = ScrambledKeys();
    void Prepare() {
        for (int y = 0; y < kSide; ++y) table.grid->SetValue(0, y, RValue::Real(keys[(size_t)y]));
    }
    void Once() { table.grid->Sort(0, 1); }
    double Counted() const {  // ascending after the sort
        return table.grid->Cell(0, kSide - 1).val - table.grid->Cell(0, 0).val;
    }
};

struct VectorSortRows {
    std::vector<double> cells = FilledVector(), sorted = std::vector<double>(kCells);
    const std::vector<double> keys = ScrambledKeys();
    std::vector<int> order = std::vector<int>(kSide);
    void Prepare() {
        for (int y = 0; y < kSide; ++y) cells[(size_t)y * kSide] = keys[(size_t)y];
    }
    void Once() {
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return cells[(size_t)a * kSide] < cells[(size_t)b * kSide]; });
        for (int y = 0; y < kSide; ++y)
            std::copy_n(cells.begin() + (ptrdiff_t)order[y] * kSide, kSide, sorted.begin() + (ptrdiff_t)y * kSide);
        cells.swap(sorted);
    }
    double Counted() const { return cells[(size_t)(kSide - 1) * kSide] - cells[0]; }
};

void BM_GridSort(benchmark::State& state) { RunWork<GridSort>(state, kCells); }
void BM_VectorSortRows(benchmark::State& state) { RunWork<VectorSortRows>(state, kCells); }

struct GridShuffle {
    TableGrid table;
    GridShuffle() { RandomSetSeed(1); }
    void Once() { table.grid->Shuffle(); }
    double Counted() const {
        return MovedCells([&](int i) { return table.grid->Cell(i % kSide, i / kSide).val; });
    }
};

// The same number of two-cell exchanges, drawn from std::mt19937.
struct VectorShuffle {
    std::vector<double> v = FilledVector();
    std::mt19937 generator{1};
    void Once() {
        for (int n = 8 * kCells; n > 0; --n) {
            const uint32_t x1 = generator() % kSide, x2 = generator() % kSide;
            const uint32_t y1 = generator() % kSide, y2 = generator() % kSide;
            std::swap(v[(size_t)y1 * kSide + x1], v[(size_t)y2 * kSide + x2]);
        }
        benchmark::ClobberMemory();
    }
    double Counted() const {
        return MovedCells([&](int i) { return v[(size_t)i]; });
    }
};

void BM_GridShuffle(benchmark::State& state) { RunWork<GridShuffle>(state, kCells * 8); }
void BM_VectorShuffle(benchmark::State& state) { RunWork<VectorShuffle>(state, kCells * 8); }

BENCHMARK(BM_GridBuiltinSetGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorRValueSetGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridAddRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorAddRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridGetMean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorMean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridGetMax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorMax)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridDiskSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorDiskSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSetGridRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorCopyRegion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorSortRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridShuffle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorShuffle)->Unit(benchmark::kMicrosecond);

// The grid's workload against the peer's in alternating rounds of
// iterationsPerRound iterations each. Within a round each iteration's
// Prepare() is timed with it, on both sides: the sorts' 256 key writes
// against the 65,536 cells a sort moves. Each side must have made all its
// iterations and counted its work (the count also holds the table's).
template <class Grid, class Peer>
void PrintAlternated(const char* what, int rounds, int iterationsPerRound) {
    Grid& grid = Held<Grid>();
    Peer& peer = Held<Peer>();
    int gridIterations = 0, peerIterations = 0;
    auto iterations = [iterationsPerRound](auto& work, int& made) {
        return [&work, &made, iterationsPerRound] {
            for (int n = 0; n < iterationsPerRound; ++n, ++made) {
                Prepare(work);
                Iterate(work);
            }
        };
    };
    const Rounds timed = AlternateRounds(rounds, iterations(grid, gridIterations), iterations(peer, peerIterations),
                                         RoundClock::ThreadProcessor);
    const int expected = rounds * iterationsPerRound;
    if (gridIterations != expected || peerIterations != expected || !(grid.Counted() > 0) || !(peer.Counted() > 0)) {
        fprintf(stderr, "alternated rounds of %s: a workload did not run\n", what);
        ++WorkloadFailures();
        return;
    }
    PrintRounds(what, timed, "us", 1e6 / iterationsPerRound, "none set");
}

// Iterations a round, so that the quicker side's round takes some
// milliseconds.
void PrintAlternatedGrids(int rounds, bool shortRun) {
    auto per = [shortRun](int iterations) { return shortRun ? 1 : iterations; };
    PrintAlternated<GridBuiltinSetGet, VectorRValueSetGet>("ds_grid_set + ds_grid_get / std::vector<RValue>", rounds,
                                                           per(40));
    PrintAlternated<GridAddRegion, VectorAddRegion>("add region / vector loop", rounds, per(30));
    PrintAlternated<GridGetMean, VectorMean>("mean of region / vector loop", rounds, per(100));
    PrintAlternated<GridGetMax, VectorMax>("max of region / vector loop", rounds, per(50));
    PrintAlternated<GridDiskSum, VectorDiskSum>("disk sum / vector loop", rounds, per(100));
    PrintAlternated<GridSetGridRegion, VectorCopyRegion>("set grid region / vector copy", rounds, per(400));
    PrintAlternated<GridSort, VectorSortRows>("sort rows / std::stable_sort of rows", rounds, per(400));
    PrintAlternated<GridShuffle, VectorShuffle>("shuffle / mt19937 exchanges", rounds, per(1));
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = IsShortRun(argc, argv);
    return RunBenchmarks(argc, argv,
                         [shortRun](RecordingReporter&) { PrintAlternatedGrids(shortRun ? 1 : 15, shortRun); });
}
