// Mutated bytecode run by the real program under the sanitizers. A few
// valid games have their code words damaged by a seeded generator; every
// run must end by itself (loading or not, with or without the interpreter's
// error) or, when the damage made an endless loop, on SIGTERM — never with a
// memory-error report, a signal or a hang past the stop.
//
// CI runs the first 100 seeds. KORVANE_MUTATIONS=2000 (scripts/hostile-mutations)
// runs the full set; KORVANE_MUTATION_FIRST picks the first seed.
#include <mutex>
#include <random>

#include "hostile/vm_Game.h"

namespace {

using namespace hostile_vm;

// Calls, a script with arguments, a with-statement, strings and a counted loop.
Game CallsGame() {
    Game game;
    game.create = std::string(kCallAndWith) + R"(
        push.d 0
        pop.v.d self counter
    loop:
        push.v self counter
        push.d 1
        add.d.v
        pop.v.v self counter
        push.v self counter
        push.d 20
        set.d.v lt
        bt loop
        push.v self counter
        call.i show_debug_message 1
        popz.v
    )";
    game.create += kEnd;
    game.scripts = {SumScript(), {"scrTwice", "push.v self argument0\npush.i 2\nmul.i.v\nret.v\n"}};
    return game;
}

// Steps counted in an instance variable; the third ends the game.
Game StepsGame() {
    Game game;
    game.create = Print("created") + "push.d 0\npop.v.d self steps\n";
    game.step = R"(
        push.v self steps
        push.d 1
        add.d.v
        pop.v.v self steps
        push.v self steps
        conv.v.s
        call.i show_debug_message 1
        popz.v
        push.v self steps
        push.d 3
        set.d.v ge
        bf done
        call.i game_end 0
        popz.v
    done:
    )";
    return game;
}

// Conversions, comparisons and dup over mixed kinds, and a script called
// through script_execute.
Game KindsGame() {
    Game game;
    game.create = R"(
        push.s "12.5"
        conv.s.v
        call.i real 1
        push.i 3
        conv.i.v
        mul.v.v
        dup.v 0
        add.v.v
        push.s "x"
        conv.s.v
        push.s "y"
        conv.s.v
        add.v.v
        call.i string_length 1
        add.v.v
        call.i show_debug_message 1
        popz.v
        push.d 5
        conv.d.v
        push.i 0
        conv.i.v
        call.i script_execute 2
        call.i show_debug_message 1
        popz.v
    )";
    game.create += kEnd;
    game.scripts = {{"scrEcho", "push.v self argument0\nret.v\n"}};
    return game;
}

struct Base {
    std::vector<uint8_t> image;
    std::vector<CodeRange> code;
};

std::vector<Base> Bases() {
    std::vector<Base> bases;
    for (const Game& game : {CallsGame(), StepsGame(), KindsGame()}) {
        Base base;
        std::string error;
        base.image = WriteGame(game, &error, &base.code);
        EXPECT_TRUE(error.empty()) << error;
        bases.push_back(std::move(base));
    }
    return bases;
}

// One to four damages of the code words: bit flips, wild words, opcode and
// type swaps, immediates (argument counts, dup counts, scopes) and moved words.
std::vector<uint8_t> Mutate(const Base& base, uint32_t seed) {
    std::vector<uint8_t> image = base.image;
    std::mt19937 random(seed);
    for (int n = 1 + (int)(random() % 4); n > 0; --n) {
        const CodeRange& range = base.code[random() % base.code.size()];
        if (range.bytes < 4) continue;
        const uint32_t at = range.offset + 4 * (uint32_t)(random() % (range.bytes / 4));
        uint32_t word;
        memcpy(&word, &image[at], 4);
        switch (random() % 6) {
            case 0: word ^= 1u << (random() % 32); break;
            case 1: word = (uint32_t)random(); break;
            case 2: word = (word & ~(0x1Fu << 24)) | ((uint32_t)(random() % 32) << 24); break;
            case 3: word = (word & ~(0xFFu << 16)) | ((uint32_t)(random() % 256) << 16); break;
            case 4: {
                const uint16_t values[] = {0, 1, 2, 3, 4, 15, 16, 255, 0x7FFF, 0x8000, 0xFFFF, 0xFFF9, 0xFFFB};
                word = (word & ~0xFFFFu) | values[random() % (sizeof values / sizeof values[0])];
                break;
            }
            default: {
                const uint32_t from = range.offset + 4 * (uint32_t)(random() % (range.bytes / 4));
                memcpy(&word, &image[from], 4);
                break;
            }
        }
        memcpy(&image[at], &word, 4);
    }
    return image;
}

int EnvironmentNumber(const char* name, int fallback) {
    const char* text = getenv(name);
    return text && *text ? atoi(text) : fallback;
}

// The seeds run in four slices, each a test of its own, so that ctest can
// run them side by side.
constexpr int kSlices = 4;
class MutatedBytecode : public ::testing::TestWithParam<int> {};

TEST_P(MutatedBytecode, EveryRunEndsCleanly) {
    const std::vector<Base> bases = Bases();
    const int total = EnvironmentNumber("KORVANE_MUTATIONS", 100);
    const int slice = GetParam();
    const int first = EnvironmentNumber("KORVANE_MUTATION_FIRST", 0) + total * slice / kSlices;
    const int count = total * (slice + 1) / kSlices - total * slice / kSlices;
    std::mutex lock;
    std::vector<std::string> failures;
    std::map<std::string, int> outcomes;
    auto work = [&](int lane, int lanes) {
        for (int i = first + lane; i < first + count; i += lanes) {
            Folder folder;
            const std::vector<uint8_t> image = Mutate(bases[(size_t)i % bases.size()], 74000u + (uint32_t)i);
            WriteFileBytes(folder.Game() / "game.win", image);
            // KORVANE_MUTATION_KEEP=<folder> keeps the images of failed runs there.
            const char* keep = getenv("KORVANE_MUTATION_KEEP");
            // A damage that made an endless loop is stopped by SIGTERM at 8 s,
            // and not before the program logged that it loads the game (its
            // stop handler is in place by then; a starved start of the
            // sanitized program can take more than 15 s, and its way from
            // the signal to its end as long again on a busy machine). A run
            // still going at 180 s hangs. Damaged code often ends in a fatal
            // built-in error, which exits mid-step by design: leaks at that
            // exit are not looked for.
            const RunResult run = RunGame(folder, {}, 180, 8, SIGTERM, false, "RunnerLoadGame()");
            std::lock_guard<std::mutex> guard(lock);
            ++outcomes[run.Failed() ? "failed" : run.exitCode == 128 + SIGTERM ? "looped, stopped by SIGTERM"
                                                                               : "exit " + std::to_string(run.exitCode)];
            if (!run.Failed()) continue;
            failures.push_back("seed " + std::to_string(i) + ": " + run.Describe());
            if (keep) WriteFileBytes(fs::path(keep) / ("seed" + std::to_string(i) + ".win"), image);
        }
    };
    std::vector<std::thread> lanes;
    // Two programs at a time per slice: ctest runs the slices side by side,
    // and a starved start would reach its stop signal before its handler.
    for (int lane = 0; lane < 2; ++lane) lanes.emplace_back(work, lane, 2);
    for (std::thread& t : lanes) t.join();
    std::string summary;
    for (const auto& [outcome, n] : outcomes) summary += "  " + outcome + ": " + std::to_string(n) + "\n";
    printf("%d mutated images from seed %d:\n%s", count, first, summary.c_str());
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed runs; the first:\n"
                                  << (failures.empty() ? "" : failures[0]);
}
INSTANTIATE_TEST_SUITE_P(Slices, MutatedBytecode, ::testing::Range(0, kSlices));

}  // namespace
