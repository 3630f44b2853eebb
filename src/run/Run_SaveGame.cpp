/*
 * Turns the running game into one stream of five blocks (globals, global variables, cameras,
 * rooms, virtual keys) and back again. Saving walks the live state straight into a buffer. Loading
 * happens in two phases: a request only fills a one-place queue, and Game_ApplyPendingLoad, called
 * by DoAStep before the step's events, reads the stream into a StagedGame, checks it, and then
 * swaps it with the live state. The writing and reading functions must keep the same order and
 * types, as no block carries a tag or a length that would let a reader find its place again.
 */
#include "run/Run_SaveGame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/GameHeader.h"
#include "code/InstanceTargets.h"
#include "code/Variable_Access.h"
#include "debug/Debugger.h"
#include "graphics/Camera.h"
#include "io/LoadSave.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Command.h"
#include "world/room/Room_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Room.h"
#include "window/VirtualKey.h"

namespace {

// The first value of each stream. It has to change whenever the layout of a block changes, since
// it is the check that keeps an older layout from being read as the present one.
constexpr int32_t SAVE_VERSION = 851;
// Starting size only: Game_Save makes its buffer a growing one, so a larger state still fits.
constexpr int32_t SAVE_BUFFER_SIZE = 131072;

// ---- The globals block ----

struct SavedGlobals {
    // The default roomIndex of -1 fits no slot of the room table, so ReadStream would refuse it
    // rather than let it be used as an index.
    int32_t gameId = 0, roomIndex = -1, request = ROOM_REQUEST_NONE, transition = 0, score = 0;
    bool showScore = false, showScoreSet = false;
    std::string captionScore;
    int32_t lives = 0;
    bool showLives = false;
    std::string captionLives;
    double health = 0;
    bool showHealth = false;
    std::string captionHealth;
    int32_t cursorSprite = -1, steps = 0;
    bool drawEnabled = true;
};

void Put(IBuffer* b, int type, double value) {
    RValue item = RValue::Real(value);
    b->Write(type, &item);
}

// A caption that was never set is written as an empty string, so the stream always has a string in
// that place.
const char* CaptionText(const RefString* caption) { return caption && caption->text ? caption->text : ""; }

void WriteGlobals(IBuffer* b) {
    // One braced list needs one element type, hence the casts of the two flags. The order is that
    // of the first eight reads in ReadGlobals.
    for (int32_t v : {SAVE_VERSION, g_GameHeader.gameId, g_CurrentRoomIndex, g_PendingRoomRequest, g_TransitionKind,
                      g_ScoreBoard.score, int32_t(g_ScoreBoard.showScore), int32_t(g_ScoreBoard.showScoreSet)})
        b->WriteInt32(v);
    b->WriteString(CaptionText(g_ScoreBoard.captionScore));
    b->WriteInt32(g_ScoreBoard.lives);
    b->WriteInt32(g_ScoreBoard.showLives);
    b->WriteString(CaptionText(g_ScoreBoard.captionLives));
    // Health is the one field written as a 64-bit real; as an integer it would lose its fraction,
    // 62.5 coming back as 62.
    Put(b, buffer_f64, g_ScoreBoard.health);
    b->WriteInt32(g_ScoreBoard.showHealth);
    b->WriteString(CaptionText(g_ScoreBoard.captionHealth));
    b->WriteInt32(g_CursorSprite);
    b->WriteInt32(g_FrameCounter);
    b->WriteInt32(g_DrawEnabled);
}

// The reader hands over an allocated string that the caller must free; the copy lets the staged
// globals clean up by themselves. A null string becomes an empty one.
std::string TakeText(BufferItemReader& r) {
    char* text = r.String();
    std::string copy = text ? text : "";
    MemFree(text);
    return copy;
}

// False for a stream of another version (nothing more is read) or one cut short.
bool ReadGlobals(BufferItemReader& r, SavedGlobals& g) {
    // A stream too short to hold even the version also ends here; ReadStream tells the two cases
    // apart by r.ok.
    if (r.S32() != SAVE_VERSION) return false;
    g.gameId = r.S32();
    g.roomIndex = r.S32();
    g.request = r.S32();
    g.transition = r.S32();
    g.score = r.S32();
    g.showScore = r.Flag();
    g.showScoreSet = r.Flag();
    g.captionScore = TakeText(r);
    g.lives = r.S32();
    g.showLives = r.Flag();
    g.captionLives = TakeText(r);
    g.health = r.Number(buffer_f64);
    g.showHealth = r.Flag();
    g.captionHealth = TakeText(r);
    g.cursorSprite = r.S32();
    g.steps = r.S32();
    g.drawEnabled = r.Flag();
    // This one check covers every field above, so the values in g mean nothing when the result is
    // false.
    return r.ok;
}

// A request the frame can carry out: none, end, restart, quit or a room.
bool RequestMakesSense(int32_t request) {
    return request == ROOM_REQUEST_NONE || request == ROOM_REQUEST_END_GAME ||
           request == ROOM_REQUEST_RESTART_GAME || request == ROOM_REQUEST_QUIT || Room_Exists(request);
}

// The saved room index is left out on purpose: Apply sets it once the loaded room table is in
// place, so that index and table change together.
void ApplyGlobals(const SavedGlobals& g) {
    g_PendingRoomRequest = g.request;
    g_TransitionKind = g.transition;
    g_ScoreBoard.score = g.score;
    g_ScoreBoard.showScore = g.showScore;
    g_ScoreBoard.showScoreSet = g.showScoreSet;
    ReplaceCaption(g_ScoreBoard.captionScore, g.captionScore.c_str());
    g_ScoreBoard.lives = g.lives;
    g_ScoreBoard.showLives = g.showLives;
    ReplaceCaption(g_ScoreBoard.captionLives, g.captionLives.c_str());
    g_ScoreBoard.health = g.health;
    g_ScoreBoard.showHealth = g.showHealth;
    ReplaceCaption(g_ScoreBoard.captionHealth, g.captionHealth.c_str());
    g_CursorSprite = g.cursorSprite;
    g_FrameCounter = g.steps;
    g_DrawEnabled = g.drawEnabled;
}

// ---- The rooms block ----

// Calls visit(id) for every instance of the rooms, active or not, until it
// answers false; false then.
template <typename Visit>
bool EveryInstanceId(const std::vector<CRoom*>& rooms, Visit visit) {
    for (const CRoom* room : rooms) {
        // An empty slot stands for a room that is neither current nor kept.
        if (!room) continue;
        for (const InstanceList* list : {&room->activeInstances, &room->inactiveInstances})
            for (const CInstance* i = list->head; i; i = i->next)
                if (!visit(i->id)) return false;
    }
    return true;
}

void WriteRooms(IBuffer* b) {
    const std::vector<CRoom*>& rooms = SavedRoomTable();
    // Block layout: slot count, instance id counter, tile id counter, then for each slot a 1
    // followed by the room's state, or a lone 0.
    b->WriteInt32(int32_t(rooms.size()));
    // A room's placed instances can carry ids above the counter: the file's
    // counter covers them, so a load never hands out an id twice.
    int32_t counter = std::max(int32_t(g_LastInstanceID), FIRST_INSTANCE_ID - 1);
    EveryInstanceId(rooms, [&](int32_t id) {
        // With the live counter at FIRST_INSTANCE_ID + 5 and a placed instance at
        // FIRST_INSTANCE_ID + 20, the file gets FIRST_INSTANCE_ID + 20. Without this,
        // InstanceIdsConsistent would refuse the game's own save.
        counter = std::max(counter, id);
        return true;
    });
    b->WriteInt32(counter);
    b->WriteInt32(int32_t(g_LastTileID));
    for (CRoom* room : rooms) {
        // Empty slots are written too, because a room's place in the table is its room index.
        b->WriteInt32(room ? 1 : 0);
        if (room) room->SaveState(b);
    }
}

// A room read aside goes without events and without touching live cameras.
void Discard(CRoom* room) {
    if (!room) return;
    room->DropState();
    delete room;
}

// ---- A whole stream read aside ----

enum class Refusal { None, OtherVersion, Damaged, FormatChanged, NoCurrentRoom, InconsistentIds };

// Holds everything read from a stream until it is known to be good. It owns its rooms, so it can't
// be copied: two copies would delete the same rooms. Leaving scope at any refusal discards
// whatever had been read so far.
struct StagedGame {
    SavedGlobals globals;
    StagedGlobalVariables variables;
    CCameraManager cameras;
    std::vector<CRoom*> rooms;
    uint32_t lastInstanceId = 0, lastTileId = 0;
    std::vector<VirtualKey> keys;

    StagedGame() = default;
    StagedGame(const StagedGame&) = delete;
    StagedGame& operator=(const StagedGame&) = delete;
    ~StagedGame() {
        // After a successful Apply this walks the former live table, whose slots are all null by
        // then, so the rooms now in play are not touched.
        for (CRoom* room : rooms) Discard(room);
    }
};

// Each instance id names one instance in the whole saved game, is one that
// addresses an instance (the first instance id and up), and lies below the
// id counter's next id, so no instance made later takes a loaded one's id.
// The counter's next id must not wrap past the largest id.
bool InstanceIdsConsistent(const std::vector<CRoom*>& rooms, uint32_t counter) {
    const int32_t last = int32_t(counter);
    // FIRST_INSTANCE_ID - 1 is the lowest counter allowed, that of a game with no instances yet;
    // it is also the floor WriteRooms uses.
    if (last < FIRST_INSTANCE_ID - 1 || last == INT32_MAX) return false;
    std::unordered_set<int32_t> seen;
    return EveryInstanceId(rooms, [&](int32_t id) {
        // insert answers false in second for an id already seen, which ends the walk at the first
        // duplicate, even when the two instances are in different rooms.
        return id >= FIRST_INSTANCE_ID && id <= last && seen.insert(id).second;
    });
}

bool ReadRooms(IBuffer* b, StagedGame& g) {
    BufferItemReader r{b};
    const int32_t count = r.S32();
    g.lastInstanceId = uint32_t(r.S32());
    g.lastTileId = uint32_t(r.S32());
    // The live table never holds more slots than the game has rooms.
    if (!r.ok || count < 0 || count > Room_Count()) return false;
    // The count has been checked by now, so a damaged one can't ask for a huge table. All slots
    // start as null, which keeps the table fit for the destructor if a later slot fails.
    g.rooms.assign(size_t(count), nullptr);
    for (CRoom*& slot : g.rooms) {
        const int32_t present = r.S32();
        if (!r.ok) return false;
        if (present == 0) continue;
        // The room goes into its slot before it is loaded, so a LoadState that fails halfway still
        // leaves the room owned by the staged game and discarded with it.
        slot = new CRoom;
        if (!slot->LoadState(b, false)) return false;
    }
    return true;
}

// Reads the blocks in the order Game_SaveToBuffer writes them and stops at the first one that
// fails. It changes the buffer's position, which Game_ApplyPendingLoad puts back after a refusal.
Refusal ReadStream(IBuffer* b, StagedGame& g) {
    BufferItemReader r{b};
    if (!ReadGlobals(r, g.globals)) return r.ok ? Refusal::OtherVersion : Refusal::Damaged;
    if (!RequestMakesSense(g.globals.request)) return Refusal::Damaged;
    if (!Variable_Global_ReadStaged(b, g.variables))
        return g.variables.countMismatch ? Refusal::FormatChanged : Refusal::Damaged;
    bool complete = false;
    g.cameras.Deserialise(b, &complete);
    if (!complete || !ReadRooms(b, g)) return Refusal::Damaged;
    if (!InstanceIdsConsistent(g.rooms, g.lastInstanceId)) return Refusal::InconsistentIds;
    const int32_t current = g.globals.roomIndex;
    // Apply indexes the table with this value and uses the room without a test, so range and
    // presence are both settled here.
    if (current < 0 || current >= int32_t(g.rooms.size()) || !g.rooms[size_t(current)]) return Refusal::NoCurrentRoom;
    if (!VirtualKey_ReadBlock(b, g.keys)) return Refusal::Damaged;
    return Refusal::None;
}

// Reading reports no error of its own: a damaged variable list ends no game.
Refusal ReadStreamQuietly(IBuffer* b, StagedGame& g) {
    // Both flags are global, so their values are kept and put back; an abort that was already
    // pending is neither lost nor taken for a failure of this read.
    const bool captured = g_ErrorCapture, aborted = g_ErrorAbort;
    g_ErrorCapture = true;
    g_ErrorAbort = false;
    Refusal refusal = ReadStream(b, g);
    // An error raised during a read that otherwise went through still counts as damage, while a
    // more exact refusal is kept.
    if (g_ErrorAbort && refusal == Refusal::None) refusal = Refusal::Damaged;
    g_ErrorCapture = captured;
    g_ErrorAbort = aborted;
    return refusal;
}

void ReportRefusal(Refusal refusal) {
    switch (refusal) {
        case Refusal::Damaged: Console_LoadWarning("WARNING: Game load failed, the saved game is damaged\n"); break;
        case Refusal::FormatChanged: Console_LoadWarning("Save game format has changed\n"); break;
        case Refusal::NoCurrentRoom:
            Console_LoadWarning("WARNING: Game load failed, the saved game has no current room\n");
            break;
        case Refusal::InconsistentIds:
            Console_LoadWarning("WARNING: Game load failed, the saved game's instance ids are inconsistent\n");
            break;
        // No console line belongs to this refusal; it still does not pass unsaid.
        case Refusal::OtherVersion:
            g_ErrorConsole->Output("korvane: game load failed: the stream is no saved game of this version\n");
            break;
        case Refusal::None: break;
    }
}

// The staged state replaces the live one; nothing here can fail.
void Apply(StagedGame& g) {
    ApplyGlobals(g.globals);
    Variable_Global_Commit(g.variables);
    // The former live cameras end up in the staged game and go away with it.
    g_CameraManager.SwapTables(g.cameras);

    std::vector<CRoom*>& live = SavedRoomTable();
    // Cleared before the rooms are deleted, so it never points at a deleted room while the table
    // is being emptied.
    g_pCurrentRoom = nullptr;
    for (CRoom*& room : live) {
        Discard(room);
        room = nullptr;
    }
    Object_ClearInstanceLists();
    g_InstanceMap.Clear(INSTANCE_KEEP);
    // Hands the loaded rooms to the live table and leaves the emptied one to the staged game.
    // Discarding the old rooms has to come first, as the staged game would otherwise still hold
    // them.
    live.swap(g.rooms);

    SetLastInstanceID(g.lastInstanceId);
    SetLastTileID(g.lastTileId);
    g_CurrentRoomIndex = g.globals.roomIndex;
    g_pCurrentRoom = live[size_t(g_CurrentRoomIndex)];
    // Runs only after the table, the id counters, the current index and the current room pointer
    // all describe the loaded game.
    g_pCurrentRoom->EnterLoadedState();
    SetWindowSizeForRoom();
    VirtualKey_ApplyBlock(g.keys);
}

// ---- The queue ----

struct LoadQueue {
    std::unique_ptr<IBuffer> owned;  // a file game_load read
    int32_t scriptBuffer = -1;       // a buffer of game_load_buffer
};
// At most one source waits: a file load clears the script buffer, and a script buffer is turned
// away while a file waits. A second script buffer simply replaces the first.
LoadQueue s_queue;

}  // namespace

bool Game_SaveToBuffer(int32_t bufferId) {
    IBuffer* b = BufferManager_Get(bufferId);
    if (!b) return false;
    WriteGlobals(b);
    Variable_Global_Serialise(b);
    g_CameraManager.Serialise(b);
    WriteRooms(b);
    VirtualKey_Save(b);
    DebuggerAddTag(DEBUGGER_TAG_GAME, "Save game");
    return true;
}

void Game_Save(const char* fileName) {
    if (!fileName) return;
    const int32_t id = BufferManager_Create(SAVE_BUFFER_SIZE, buffer_grow, 1);
    IBuffer* b = BufferManager_Get(id);
    // Only the bytes up to the write position go to the file, not the buffer's whole capacity:
    // 3000 bytes written make a file of 3000 bytes.
    if (Game_SaveToBuffer(id)) LoadSave_WriteSaveFile(fileName, b->data, b->position);
    BufferManager_Delete(id);
}

void Game_Load(const char* fileName) {
    if (!fileName) {
        Console_LoadWarning("WARNING: Game load failed, null filename passed\n");
        return;
    }
    int32_t length = 0;
    // The file is read right away, so changing or deleting it before the next step does not alter
    // the queued load.
    uint8_t* bytes = LoadSave_ReadSaveFile(fileName, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(fileName, &length);
    if (!bytes) {
        Console_LoadWarning("WARNING: Game load failed, %s not found\n", fileName);
        return;
    }
    std::unique_ptr<IBuffer> file(Buffer_Standard_FromData(bytes, length, buffer_grow, 1, true));
    if (s_queue.owned) {
        Console_LoadWarning("WARNING: Load game being ignored due to load game already queued\n");
        return;
    }
    s_queue.owned = std::move(file);
    s_queue.scriptBuffer = -1;
    DebuggerAddTag(DEBUGGER_TAG_GAME, "Load game");
}

bool Game_QueueLoad(int32_t bufferId) {
    if (s_queue.owned) {
        Console_LoadWarning("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!BufferManager_Get(bufferId)) {
        Console_LoadWarning("WARNING: No buffer available for %d\n", bufferId);
        return false;
    }
    // Only the id is stored. What the buffer holds, and where its position stands, when the load
    // is applied is what gets read.
    s_queue.scriptBuffer = bufferId;
    DebuggerAddTag(DEBUGGER_TAG_GAME, "Load game");
    return true;
}

bool Game_ApplyPendingLoad() {
    // The queue is emptied before anything is read, so a refused stream is tried once and not
    // again at every step.
    std::unique_ptr<IBuffer> owned = std::move(s_queue.owned);
    const int32_t scriptBuffer = s_queue.scriptBuffer;
    s_queue.scriptBuffer = -1;
    // A script's buffer is looked up now: it may have been deleted since.
    IBuffer* b = owned ? owned.get() : scriptBuffer >= 0 ? BufferManager_Get(scriptBuffer) : nullptr;
    if (!b) return false;
    const int32_t start = b->position;
    StagedGame staged;
    const Refusal refusal = ReadStreamQuietly(b, staged);
    if (refusal != Refusal::None) {
        ReportRefusal(refusal);
        // A script's buffer gets its position back after a refusal; after a successful load it
        // stays behind the data that was read.
        b->position = start;
        return false;
    }
    Apply(staged);
    return true;
}

void Game_ClearPendingLoad() {
    s_queue.owned.reset();
    s_queue.scriptBuffer = -1;
}
