/*
 * Writes the profiler's measurements to a text file: frame totals and averages first, then a table
 * with one row per profiled key, costliest first. Entries are summed by key into rows, and a key
 * is turned into a readable name only as its row is printed. The name comes from a fixed list, the
 * chain of code blocks or the builtin function table, depending on the kind held in the key. Times
 * arrive in microseconds and are printed in milliseconds.
 */
#include "io/Profiler_Report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/Console.h"
#include "base/Profiler.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "host/OpenFile.h"
#include "io/Support_File.h"

namespace {

// Indexed by the id part of a runner key, so the order must match those ids: id 0 prints as
// [HandleCollision].
const char* const kSectionNames[] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

// The runner reports itself as os_type 0 (Win32) on every system.
constexpr const char* PLATFORM_NAME = "Win32";

struct MergedRow {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
};

// One row per key, the entries of that key summed wherever they sit in the
// tree; longest total first.
std::vector<MergedRow> MergedRows(const CProfiler& profiler) {
    int32_t count = 0;
    const ProfileEntry* entries = profiler.Entries(&count);
    std::vector<MergedRow> rows;
    // Starts at 1, so entry 0 never becomes a row.
    for (int32_t i = 1; i < count; ++i) {
        const ProfileEntry& e = entries[i];
        auto same = std::find_if(rows.begin(), rows.end(), [&](const MergedRow& r) { return r.key == e.key; });
        if (same == rows.end()) {
            rows.push_back({e.key, e.calls, e.total});
        } else {
            same->calls += e.calls;
            same->total += e.total;
        }
    }
    // Stable, so keys with equal totals stay in the order they were first met.
    std::stable_sort(rows.begin(), rows.end(), [](const MergedRow& a, const MergedRow& b) { return a.total > b.total; });
    return rows;
}

std::vector<const char*> CodeNamesByIndex() {
    // A negative count would turn into a huge size when cast, hence the floor of 0. Indexes that
    // no block claims stay null, which NameOf checks for.
    std::vector<const char*> names((size_t)std::max(g_TotalCodeBlocks, 0), nullptr);
    for (CCode* code = g_pFirstCode; code; code = code->next)
        if (code->index >= 0 && code->index < (int32_t)names.size()) names[(size_t)code->index] = code->name;
    return names;
}

void NameOf(uint32_t key, const std::vector<const char*>& codeNames, char* name, size_t size) {
    const uint32_t kind = ProfileKindOf(key), id = ProfileIdOf(key);
    if (kind == PROFILE_KIND_RUNNER && id < sizeof kSectionNames / sizeof *kSectionNames) {
        snprintf(name, size, "[%s]", kSectionNames[id]);
    } else if (kind == PROFILE_KIND_CODE && id < codeNames.size() && codeNames[id]) {
        snprintf(name, size, "%s", codeNames[id]);
    } else if (kind == PROFILE_KIND_BUILTIN && (int32_t)id < g_Functions.count) {
        snprintf(name, size, "%s", g_Functions.entries[id].name);
    } else {
        snprintf(name, size, "<?>");
    }
}

}  // namespace

void Profiler_WriteReport(const CProfiler& profiler) {
    const char* path = profiler.DumpPath();
    if (!path) return;
    // The save area of a game's first run does not exist yet.
    MakeFileDirectories(path);
    FILE* file = OpenFileUTF8(path, "w");
    g_ReleaseConsole->Output("Dumping profile data to %s\n", path);
    if (!file) {
        g_ReleaseConsole->Output("...FAILED to open file\n");
        return;
    }
    auto line = [&](const char* format, auto... args) {
        char text[1024];
        int n = snprintf(text, 1022, format, args...);
        // snprintf returns the length the whole text would have had, or a negative number on
        // error, so it is clamped before serving as an index. A 1500-character line is cut to
        // 1021, the line feed replaces the terminator at text[1021], and 1022 bytes are written.
        n = std::clamp(n, 0, 1021);
        text[n++] = '\n';
        fwrite(text, 1, (size_t)n, file);
    };
    const float frames = (float)profiler.Frames();
    const float totalFrameMs = (float)((double)profiler.TotalFrameTime() / 1000.0);
    const float totalStepMs = (float)((double)profiler.TotalStepTime() / 1000.0);
    line("%s (%s)\n", profiler.GamePath(), PLATFORM_NAME);
    line("%-30s %d", "Frame Count:", profiler.Frames());
    line("%-30s %d", "Frame total ms:", (int)totalFrameMs);
    line("%-30s %.2f", "Average frame time(ms):", (double)(totalFrameMs / frames));
    line("%-30s %.2f", "Average step time(ms):", (double)(totalStepMs / frames));
    line("%s", "");
    line("%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    const std::vector<const char*> codeNames = CodeNamesByIndex();
    for (const MergedRow& row : MergedRows(profiler)) {
        char name[256];
        NameOf(row.key, codeNames, name, sizeof name);
        const float t = (float)row.total, n = (float)row.calls;
        // A total of 30000 over 60 calls and 20 frames prints 1.500 ms per frame, 0.500 ms per
        // call and 3.000 calls per frame.
        line("%-50s %-12.3f %-12.3f %.3f", name, (double)(t / frames * 0.001f), (double)(t / n * 0.001f),
             (double)(n / frames));
    }
    fclose(file);
}
