// Throughput of the digests and CRC-32 against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include "RecordingReporter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/Hashes.h"
#include "run/LayerHooks_Install.h"

namespace {

// 1,048,576 bytes, the length of both the generated input and CopyBytes' destination; a longer
// input alone would make that copy run past its buffer.
constexpr size_t BLOCK = 1 << 20;

// Built on the first call and shared afterwards. The fixed seed gives every run the same bytes,
// and callers fetch the block before their timing starts, so generating it is not measured.
const std::vector<uint8_t>& Input() {
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(BLOCK);
        std::mt19937 gen(7);
        for (auto& x : b) x = (uint8_t)gen();
        return b;
    }();
    return bytes;
}

// Each routine gives a word of what it made, which the benchmark checks.
uint32_t HashMD5(const uint8_t* p, size_t n) {
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, p, n);
    MD5Final(&c);
    // Only four bytes of the digest are returned, so this keeps the compiler from discarding the
    // work behind the rest.
    benchmark::DoNotOptimize(c.digest);
    uint32_t word;
    memcpy(&word, c.digest, sizeof word);
    return word;
}

uint32_t HashSHA1(const uint8_t* p, size_t n) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, p, n);
    SHA1Result(&c);
    benchmark::DoNotOptimize(c.intermediateHash);
    return (uint32_t)c.intermediateHash[0];
}

uint32_t HashCRC32(const uint8_t* p, size_t n) {
    uint32_t crc = Crc32(p, (int64_t)n);
    benchmark::DoNotOptimize(crc);
    return crc;
}

// The static destination is allocated and zeroed on the first call only. n must be at least 4, for
// the word read back, and at most BLOCK.
uint32_t CopyBytes(const uint8_t* p, size_t n) {
    static std::vector<uint8_t> out(BLOCK);
    memcpy(out.data(), p, n);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler assume the copied bytes are read, so the memcpy cannot be dropped as a
    // dead store.
    benchmark::ClobberMemory();
    uint32_t word;
    memcpy(&word, out.data(), sizeof word);
    return word;
}

template <uint32_t (*Work)(const uint8_t*, size_t)>
void Run(benchmark::State& state) {
    const auto& in = Input();
    double nonZero = 0;
    // Adds 1 for each pass whose word is nonzero, so the sum cannot exceed the iteration count.
    for (auto _ : state) nonZero += Work(in.data(), in.size()) != 0;
    CheckWorkload(state, nonZero);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
}

BENCHMARK(Run<HashMD5>)->Name("MD5");
BENCHMARK(Run<HashSHA1>)->Name("SHA1");
BENCHMARK(Run<HashCRC32>)->Name("CRC32");
BENCHMARK(Run<CopyBytes>)->Name("memcpy");

// MB/s of one routine over repeated passes of the block, for the ratio line.
double MegabytesPerSecond(uint32_t (*work)(const uint8_t*, size_t)) {
    const auto& in = Input();
    const int passes = 64;
    const auto start = std::chrono::steady_clock::now();
    // The returned words are ignored here; the DoNotOptimize calls inside the routines keep the
    // passes from being removed.
    for (int i = 0; i < passes; ++i) work(in.data(), in.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 64 passes of 1 MiB in 0.032 s give 2000.
    return (double)passes * (double)in.size() / (1024.0 * 1024.0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Measured first because every row below divides by it: 500 MB/s against a copy at 10000
    // prints 0.050.
    const double copy = MegabytesPerSecond(CopyBytes);
    const struct { const char* name; uint32_t (*work)(const uint8_t*, size_t); } rows[] = {
        {"MD5", HashMD5}, {"SHA-1", HashSHA1}, {"CRC-32", HashCRC32}};
    printf("memcpy: %.0f MB/s\n", copy);
    for (const auto& r : rows) {
        const double rate = MegabytesPerSecond(r.work);
        printf("%-7s %8.0f MB/s  (%.3f of memcpy)\n", r.name, rate, rate / copy);
    }
    return BenchmarkExitCode();
}
