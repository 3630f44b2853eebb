// Grid operations against the plain loops they stand in for: single cells
// through the built-in routines, region and disk arithmetic and statistics,
// laying one grid onto another, sorting rows and shuffling. The peers hold
// doubles in a std::vector (cells as RValues where the grid's copy rule is
// the point). Each pair prints grid time / peer time.
#include <benchmark/benchmark.h>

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
    CDS_Grid* g = g_DsGrids.Get(h);
    for (int i = 0; i < kCells; ++i) g->SetValue(i % kSide, i / kSide, RValue::Real(i));
    return h;
}

std::vector<double> FilledVector() {
    std::vector<double> v(kCells);
    std::iota(v.begin(), v.end(), 0.0);
    return v;
}

// ---- Single cells through ds_grid_set and ds_grid_get ----

void BM_GridBuiltinSetGet(benchmark::State& state) {
    const int32_t h = FilledGrid();
    RValue args[4] = {RValue::Real(h), RValue::Real(0), RValue::Real(0), RValue::Real(1.5)};
    RValue result;
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) {
            args[1].val = i % kSide;
            args[2].val = i / kSide;
            F_DsGridSet(result, nullptr, nullptr, 4, args);
            F_DsGridGet(result, nullptr, nullptr, 3, args);
            sum += result.val;
        }
    }
    CheckWorkload(state, sum);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kCells * 2);
    DestroyDsGrid(h);
}

void BM_VectorRValueSetGet(benchmark::State& state) {
    std::vector<RValue> cells(kCells);
    const RValue value = RValue::Real(1.5);
    RValue result;
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) {
            const int x = i % kSide, y = i / kSide;
            benchmark::DoNotOptimize(x);
            if (x < kSide && y < kSide) cells[(size_t)y * kSide + x] = value;
            result = cells[(size_t)y * kSide + x];
            sum += result.val;
        }
    }
    CheckWorkload(state, sum);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kCells * 2);
}

// ---- Region arithmetic and statistics ----

void BM_GridAddRegion(benchmark::State& state) {
    const int32_t h = FilledGrid();
    CDS_Grid* g = g_DsGrids.Get(h);
    const RValue one = RValue::Real(1);
    for (auto _ : state) g->RegionOp(GRID_OP_ADD, 0, 0, kSide - 1, kSide - 1, one);
    CheckWorkload(state, g->Cell(0, 0).val);  // cell 0 started at 0
    state.SetItemsProcessed(state.iterations() * kCells);
    DestroyDsGrid(h);
}

void BM_VectorAddRegion(benchmark::State& state) {
    std::vector<double> v = FilledVector();
    for (auto _ : state) {
        // The grid's visiting order: columns outer, rows inner.
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) v[(size_t)y * kSide + x] += 1;
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, v[0]);
    state.SetItemsProcessed(state.iterations() * kCells);
}

// A statistic over the whole grid, once per iteration.
void RunWholeGridQuery(benchmark::State& state, void (CDS_Grid::*query)(RValue&, int32_t, int32_t, int32_t, int32_t)) {
    const int32_t h = FilledGrid();
    CDS_Grid* g = g_DsGrids.Get(h);
    RValue result;
    double sum = 0;
    for (auto _ : state) {
        (g->*query)(result, 0, 0, kSide - 1, kSide - 1);
        sum += result.val;
        benchmark::DoNotOptimize(result.val);
    }
    CheckWorkload(state, sum);
    state.SetItemsProcessed(state.iterations() * kCells);
    DestroyDsGrid(h);
}

void BM_GridGetMean(benchmark::State& state) { RunWholeGridQuery(state, &CDS_Grid::GetMean); }

void BM_VectorMean(benchmark::State& state) {
    const std::vector<double> v = FilledVector();
    double means = 0;
    for (auto _ : state) {
        double sum = 0;
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) sum += v[(size_t)y * kSide + x];
        means += sum / kCells;
        benchmark::DoNotOptimize(sum / kCells);
    }
    CheckWorkload(state, means);
    state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_GridGetMax(benchmark::State& state) { RunWholeGridQuery(state, &CDS_Grid::GetMax); }

void BM_VectorMax(benchmark::State& state) {
    const std::vector<double> v = FilledVector();
    double bests = 0;
    for (auto _ : state) {
        double best = v[0];
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) {
                const double c = v[(size_t)y * kSide + x];
                if (c - best > DS_DEFAULT_PRECISION) best = c;
            }
        bests += best;
        benchmark::DoNotOptimize(best);
    }
    CheckWorkload(state, bests);
    state.SetItemsProcessed(state.iterations() * kCells);
}

// ---- Disks ----

constexpr double kRadius = kSide / 2.0 - 1;

void BM_GridDiskSum(benchmark::State& state) {
    const int32_t h = FilledGrid();
    CDS_Grid* g = g_DsGrids.Get(h);
    RValue result;
    double sums = 0;
    for (auto _ : state) {
        g->GetDiskSum(result, kSide / 2.0, kSide / 2.0, kRadius);
        sums += result.val;
        benchmark::DoNotOptimize(result.val);
    }
    CheckWorkload(state, sums);
    state.SetItemsProcessed(state.iterations() * kCells);
    DestroyDsGrid(h);
}

void BM_VectorDiskSum(benchmark::State& state) {
    const std::vector<double> v = FilledVector();
    const double c = kSide / 2.0;
    double sums = 0;
    for (auto _ : state) {
        double sum = 0;
        for (int x = std::max(0, (int)std::floor(c - kRadius)); x <= std::min(kSide - 1, (int)std::ceil(c + kRadius)); ++x)
            for (int y = std::max(0, (int)std::floor(c - kRadius)); y <= std::min(kSide - 1, (int)std::ceil(c + kRadius)); ++y)
                if ((x - c) * (x - c) + (y - c) * (y - c) <= kRadius * kRadius) sum += v[(size_t)y * kSide + x];
        sums += sum;
        benchmark::DoNotOptimize(sum);
    }
    CheckWorkload(state, sums);
    state.SetItemsProcessed(state.iterations() * kCells);
}

// ---- One grid onto another ----

void BM_GridSetGridRegion(benchmark::State& state) {
    const int32_t from = FilledGrid(), to = FilledGrid();
    CDS_Grid* source = g_DsGrids.Get(from);
    CDS_Grid* target = g_DsGrids.Get(to);
    target->Cell(kSide - 1, kSide - 1) = RValue::Real(0);
    for (auto _ : state) target->GridRegionOp(GRID_OP_SET, source, 0, 0, kSide - 1, kSide - 1, 0, 0);
    CheckWorkload(state, target->Cell(kSide - 1, kSide - 1).val);  // the source's last cell
    state.SetItemsProcessed(state.iterations() * kCells);
    DestroyDsGrid(from);
    DestroyDsGrid(to);
}

void BM_VectorCopyRegion(benchmark::State& state) {
    const std::vector<double> source = FilledVector();
    std::vector<double> target(kCells);
    for (auto _ : state) {
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) target[(size_t)y * kSide + x] = source[(size_t)y * kSide + x];
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, target[kCells - 1]);
    state.SetItemsProcessed(state.iterations() * kCells);
}

// ---- Sort and shuffle ----

// How many cells no longer hold their first number (cell i held i).
template <class CellAt>
double MovedCells(CellAt cellAt) {
    double moved = 0;
    for (int i = 0; i < kCells; ++i) moved += cellAt(i) != i;
    return moved;
}

// Rows keyed by a scrambled column 0, so every sort has work to do.
void Scramble(std::vector<double>& keys) {
    uint32_t x = 2463534242u;
    for (double& k : keys) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        k = x % 100000;
    }
}

void BM_GridSort(benchmark::State& state) {
    const int32_t h = FilledGrid();
    CDS_Grid* g = g_DsGrids.Get(h);
    std::vector<double> keys(kSide);
    Scramble(keys);
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < kSide; ++y) g->SetValue(0, y, RValue::Real(keys[y]));
        state.ResumeTiming();
        g->Sort(0, 1);
    }
    CheckWorkload(state, g->Cell(0, kSide - 1).val - g->Cell(0, 0).val);  // ascending after the sort
    state.SetItemsProcessed(state.iterations() * kCells);
    DestroyDsGrid(h);
}

void BM_VectorSortRows(benchmark::State& state) {
    std::vector<double> cells = FilledVector(), sorted(kCells);
    std::vector<double> keys(kSide);
    Scramble(keys);
    std::vector<int> order(kSide);
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < kSide; ++y) cells[(size_t)y * kSide] = keys[y];
        state.ResumeTiming();
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return cells[(size_t)a * kSide] < cells[(size_t)b * kSide]; });
        for (int y = 0; y < kSide; ++y)
            std::copy_n(cells.begin() + (ptrdiff_t)order[y] * kSide, kSide, sorted.begin() + (ptrdiff_t)y * kSide);
        cells.swap(sorted);
    }
    CheckWorkload(state, cells[(size_t)(kSide - 1) * kSide] - cells[0]);
    state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_GridShuffle(benchmark::State& state) {
    const int32_t h = FilledGrid();
    CDS_Grid* g = g_DsGrids.Get(h);
    RandomSetSeed(1);
    for (auto _ : state) g->Shuffle();
    CheckWorkload(state, MovedCells([&](int i) { return g->Cell(i % kSide, i / kSide).val; }));
    state.SetItemsProcessed(state.iterations() * kCells * 8);
    DestroyDsGrid(h);
}

// The same number of two-cell exchanges, drawn from std::mt19937.
void BM_VectorShuffle(benchmark::State& state) {
    std::vector<double> v = FilledVector();
    std::mt19937 generator(1);
    for (auto _ : state) {
        for (int n = 8 * kCells; n > 0; --n) {
            const uint32_t x1 = generator() % kSide, x2 = generator() % kSide;
            const uint32_t y1 = generator() % kSide, y2 = generator() % kSide;
            std::swap(v[(size_t)y1 * kSide + x1], v[(size_t)y2 * kSide + x2]);
        }
        benchmark::ClobberMemory();
    }
    CheckWorkload(state, MovedCells([&](int i) { return v[(size_t)i]; }));
    state.SetItemsProcessed(state.iterations() * kCells * 8);
}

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

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, [](RecordingReporter& reporter) {
        const struct { const char* what; const char* grid; const char* peer; } pairs[] = {
            {"ds_grid_set + ds_grid_get / std::vector<RValue>", "BM_GridBuiltinSetGet", "BM_VectorRValueSetGet"},
            {"add region / vector loop", "BM_GridAddRegion", "BM_VectorAddRegion"},
            {"mean of region / vector loop", "BM_GridGetMean", "BM_VectorMean"},
            {"max of region / vector loop", "BM_GridGetMax", "BM_VectorMax"},
            {"disk sum / vector loop", "BM_GridDiskSum", "BM_VectorDiskSum"},
            {"set grid region / vector copy", "BM_GridSetGridRegion", "BM_VectorCopyRegion"},
            {"sort rows / std::stable_sort of rows", "BM_GridSort", "BM_VectorSortRows"},
            {"shuffle / mt19937 exchanges", "BM_GridShuffle", "BM_VectorShuffle"},
        };
        for (const auto& p : pairs) {
            const double grid = reporter.times[p.grid], peer = reporter.times[p.peer];
            if (grid > 0 && peer > 0) printf("%-50s %6.2fx\n", p.what, grid / peer);
        }
    });
}
