// The profiler's clock and tree: a call tree of timed entries for the current
// frame and totals since the last report, for the remote debugger and for
// "-profiledump" (whose named report io writes, through g_BaseHooks).
// Marking sites test g_ProfilerActive before they call in, so an idle
// profiler costs one byte test per site.
#pragma once
#include <cstdint>

class IBuffer;

// Entry kinds (top 4 bits of a key; the id is the low 28 bits).
constexpr uint32_t PROFILE_KIND_BUILTIN = 0;  // built-in by registry index
constexpr uint32_t PROFILE_KIND_CODE = 1;     // code unit by index
constexpr uint32_t PROFILE_KIND_RUNNER = 6;   // a section of the runner below
constexpr uint32_t PROFILE_ID_MASK = 0x0FFFFFFF;

constexpr uint32_t ProfileKindOf(uint32_t key) { return key >> 28; }
constexpr uint32_t ProfileIdOf(uint32_t key) { return key & PROFILE_ID_MASK; }

enum ProfileSection : uint32_t {
    PROFILE_HANDLE_COLLISION = 0,
    PROFILE_COLLISION_INSTANCE = 1,
    PROFILE_COMPUTE_BOUNDING_BOX = 2,
    PROFILE_PRECISE_COLLISION = 3,
    PROFILE_HANDLE_STEP = 4,
    PROFILE_HANDLE_INSTANCE_MOVEMENT = 5,
    PROFILE_PHYSICS_WORLD_UPDATE = 6,
    PROFILE_UPDATE_ACTIVE_LISTS = 7,
    PROFILE_HANDLE_ALARM = 8,
    PROFILE_HANDLE_MOUSE = 9,
    PROFILE_HANDLE_OTHER = 10,
    PROFILE_PARTICLE_UPDATE_ALL = 11,
    PROFILE_DRAW_ROOM = 12,
    PROFILE_DRAW_THE_ROOM = 13,
    PROFILE_GRAPHICS_FLUSH = 14,
    PROFILE_SPRITE_DRAW = 15,
    PROFILE_SPRITE_DRAW_SIMPLE = 16,
    PROFILE_SOUND_TICK = 17,
    PROFILE_ROOM_SPEED_SYNC = 20,
    PROFILE_DO_A_STEP = 21,
    PROFILE_START_FRAME = 25,
    PROFILE_END_FRAME = 26,
};

struct ProfileEntry {
    uint32_t key;
    uint64_t calls;
    uint64_t total;       // microseconds
    int32_t firstChild;   // -1: none
    int32_t nextSibling;  // -1: none
    uint32_t frameTime;   // microseconds since last sent to the debugger
};

class CProfiler {
public:
    // Once, at the start of the main loop: the "-profiledump" file and period
    // (null, 0 without them), and the game file's path the dump names.
    void Init(const char* dumpFile, int32_t periodSeconds, const char* gamePath);
    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    void Begin(uint32_t kind, uint32_t id);
    void End();
    void SetPaused(bool paused);
    void SetEnabled(bool enabled);
    // The profiler block of the debugger's frame update; resets the totals.
    void WriteToBuffer(IBuffer* buffer);
    // Rewrites the dump file now (the report writer installed in g_BaseHooks).
    void Dump();
    // Shut-down: the last dump.
    void Stop();
    void Free();

    // The microsecond clock measurements use (Timing_Time unless a test
    // installs its own); null restores it.
    static void SetClock(int64_t (*clock)());

    const ProfileEntry* Entries(int32_t* count) const {
        *count = m_entryCount;
        return m_entries;
    }
    bool FeedsDebugger() const { return m_feedsDebugger != 0; }
    const char* DumpPath() const { return m_dumpPath; }
    const char* GamePath() const { return m_gamePath ? m_gamePath : ""; }
    // Frames and their summed frame and step times (microseconds) since the
    // last report.
    int32_t Frames() const { return m_frames; }
    uint64_t TotalFrameTime() const { return m_totalFrameTime; }
    uint64_t TotalStepTime() const { return m_totalStepTime; }
    // The frame words waiting for the debugger.
    const uint32_t* FrameWords(int32_t* used) const {
        *used = m_frameWordsUsed;
        return m_frameWords;
    }

private:
    struct OpenCall {
        uint32_t kind, id, entry;
        uint64_t start;
    };
    uint64_t Now() const;  // the clock less this frame's overhead
    int32_t AddEntry(uint32_t key);
    void ResetTree();
    void AppendFrameWords(uint32_t frameTime);

    uint64_t m_overhead = 0;
    OpenCall* m_calls = nullptr;
    int32_t m_callCount = 0, m_callCapacity = 0;
    int32_t m_entryCapacity = 0, m_entryCount = 0;
    ProfileEntry* m_entries = nullptr;
    uint8_t m_initialised = 0, m_enabled = 0, m_paused = 0, m_inFrame = 0, m_feedsDebugger = 0, m_dumpMode = 0;
    char* m_dumpPath = nullptr;
    char* m_gamePath = nullptr;
    uint64_t m_lastDumpTime = 0;
    int32_t m_dumpPeriod = 0;
    int32_t m_frames = 0;
    uint64_t m_frameStart = 0;
    uint64_t m_totalFrameTime = 0, m_frameIntervals = 0, m_stepStart = 0, m_totalStepTime = 0, m_lastStepTime = 0;
    int32_t m_current = 0;
    uint32_t* m_frameWords = nullptr;
    int32_t m_frameWordCapacity = 0, m_frameWordsUsed = 0;
};

extern CProfiler g_Profiler;
// Marking sites open and close entries only while this is set.
extern bool g_ProfilerActive;
// The time the previous frame spent inside the profiler (the frame loop
// leaves it out of its pacing).
extern uint64_t g_ProfilerFrameOverhead;

// Marks a runner section for the length of a scope.
class ProfileScope {
public:
    explicit ProfileScope(ProfileSection section) : m_open(g_ProfilerActive) {
        if (m_open) g_Profiler.Begin(PROFILE_KIND_RUNNER, section);
    }
    ~ProfileScope() {
        if (m_open) g_Profiler.End();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_open;
};
