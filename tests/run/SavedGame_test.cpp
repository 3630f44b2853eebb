// Saved games of a running three-room game: a save read back gives the same
// state, and a stream that is damaged, of another version or of another
// game is refused with the live state left exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "base/IBuffer.h"
#include "code/LoadedImage.h"
#include "world/object/Instance.h"
#include "world/object/Object_Class.h"
#include "world/object/Object_Main.h"
#include "graphics/Camera.h"
#include "world/room/Layer_Main.h"
#include "room/RoomImageFixture.h"
#include "world/room/Room_Command.h"
#include "world/room/Room_Main.h"
#include "run/Run_Room.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_SaveGame.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "window/VirtualKey.h"

namespace {

using Bytes = std::vector<uint8_t>;

CInstance* Live(int32_t id) { return Instance_FindById(id); }

// A buffer of the table holding exactly the bytes, its cursor at the start.
int32_t BufferOf(const Bytes& bytes) {
    const int32_t id = BufferManager_Create(std::max<int>(1, int(bytes.size())), buffer_fixed, 1);
    IBuffer* b = BufferManager_Get(id);
    if (!bytes.empty()) b->WriteRaw(bytes.data(), 1, int(bytes.size()));
    // An empty stream is a cursor already at the end.
    b->Seek(0, bytes.empty() ? 1 : 0);
    return id;
}

class SavedGames : public RoomImage {
protected:
    void Begin(const std::vector<RoomRecord>& rooms = ThreeRooms()) {
        LoadGame(rooms);
        ASSERT_TRUE(StartFirstRoom());
    }
    void TearDown() override {
        Game_ClearPendingLoad();
        BufferManager_Clear();
        VirtualKey_FreeTable();
        g_LoadedImage.globalVariableCount = 0;
        RoomImage::TearDown();
    }

    static Bytes Saved() {
        const int32_t id = BufferManager_Create(1024, buffer_grow, 1);
        EXPECT_TRUE(Game_SaveToBuffer(id));
        IBuffer* b = BufferManager_Get(id);
        Bytes bytes(b->data, b->data + b->position);
        BufferManager_Delete(id);
        return bytes;
    }

    // Queues the bytes as game_load_buffer does and applies them as the next step does.
    static bool Load(const Bytes& bytes) {
        const int32_t id = BufferOf(bytes);
        EXPECT_TRUE(Game_QueueLoad(id));
        const bool applied = Game_ApplyPendingLoad();
        BufferManager_Delete(id);
        return applied;
    }

    // The third room current; the second, persistent, kept with its ball at
    // x 55; a tile added, an alarm set, an instance deactivated, a virtual key.
    void PlayIntoTheThirdRoom() {
        Begin();
        Command_GotoRoom(1);
        CarryOutSwitch();
        Live(kSecondBall)->x = 55;
        Live(kSecondBall)->alarm[3] = 7;
        Command_GotoRoom(2);
        CarryOutSwitch();
        RoomTile tile{};
        tile.depth = 5;
        tile.width = tile.height = 8;
        tile.xscale = tile.yscale = 1;
        g_pCurrentRoom->AppendTile(tile);
        Live(kThirdBall)->alarm[0] = 12;
        Live(kThirdBall)->SetDeactivated(true);
        g_pCurrentRoom->UpdateActivation();
        g_ScoreBoard.score = 42;
        VirtualKey_CreateTable();
        VirtualKey_Table()[3] = VirtualKey{VIRTUAL_KEY_IN_USE, 3, 1, 2, 3, 4, 2, 2, 0, 0, 65, 0};
    }
};

TEST_F(SavedGames, ALoadBringsBackWhatWasSavedFieldByField) {
    PlayIntoTheThirdRoom();
    const int32_t tileId = g_pCurrentRoom->tiles[1].id;
    const Bytes saved = Saved();

    // The game moves on and changes everything the save holds.
    g_ScoreBoard.score = 0;
    Live(kKeeperId)->x = 999;
    g_pCurrentRoom->DeleteTilesAtDepth(5);
    Live(kKeeperId)->alarm[1] = 3;
    Command_GotoRoom(0);
    CarryOutSwitch();
    SetLastTileID(10000500);

    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Saved(), saved) << "saving again writes the same stream";
    EXPECT_EQ(g_CurrentRoomIndex, 2);
    EXPECT_EQ(g_pCurrentRoom, SavedRoom(2));
    EXPECT_EQ(g_ScoreBoard.score, 42);
    EXPECT_EQ(g_LastTileID, (uint32_t)tileId);
    ASSERT_EQ(g_pCurrentRoom->tileCount, 2);
    EXPECT_EQ(g_pCurrentRoom->tiles[0].id, 10000001);
    EXPECT_EQ(g_pCurrentRoom->tiles[1].id, tileId);
    ASSERT_NE(Live(kKeeperId), nullptr);
    EXPECT_EQ(Live(kKeeperId)->alarm[1], -1);
    // The deactivated ball is in the map but not in its object's list.
    ASSERT_NE(Live(kThirdBall), nullptr);
    EXPECT_TRUE(Live(kThirdBall)->deactivated);
    EXPECT_EQ(Live(kThirdBall)->alarm[0], 12);
    EXPECT_EQ(g_pCurrentRoom->inactiveInstances.count, 1);
    EXPECT_EQ(Object_Data(kBall)->instances.count, 0);
    EXPECT_EQ(Object_Data(kKeeper)->instances.count, 1);
    // The kept room's ball is back in its room, not in the map.
    EXPECT_EQ(Live(kSecondBall), nullptr);
    ASSERT_NE(SavedRoom(1), nullptr);
    const CInstance* kept = SavedRoom(1)->activeInstances.head;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->id, kSecondBall);
    EXPECT_EQ(kept->x, 55);
    EXPECT_EQ(kept->alarm[3], 7);
    EXPECT_EQ(SavedRoom(0), nullptr);
    EXPECT_EQ(VirtualKey_Table()[3].key, 65);

    // Going back to the kept room finds its ball where it was left.
    Command_GotoRoom(1);
    CarryOutSwitch();
    ASSERT_NE(Live(kSecondBall), nullptr);
    EXPECT_EQ(Live(kSecondBall)->x, 55);
}

// Newer data: the instances' layers and the views' cameras come back too.
TEST_F(SavedGames, LayersAndViewCamerasComeBackWithNewerData) {
    g_IsVersion2 = true;
    g_CameraManager.Clear();
    Begin();
    Command_GotoRoom(2);
    CarryOutSwitch();
    const int32_t camera = g_pCurrentRoom->views[0].cameraId;
    ASSERT_NE(g_CameraManager.GetCamera(camera), nullptr);
    g_CameraManager.GetCamera(camera)->viewX = 33;
    CInstance* ball = Live(kThirdBall);
    ASSERT_TRUE(ball->on_layer);
    const int32_t layer = ball->layer;
    const Bytes saved = Saved();

    g_CameraManager.GetCamera(camera)->viewX = 0;
    Command_GotoRoom(0);
    CarryOutSwitch();
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Saved(), saved);
    EXPECT_EQ(g_pCurrentRoom->views[0].cameraId, camera);
    ASSERT_NE(g_CameraManager.GetCamera(camera), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(camera)->viewX, 33);
    ball = Live(kThirdBall);
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->on_layer);
    EXPECT_EQ(ball->layer, layer);
    EXPECT_NE(Layer_FindById(g_pCurrentRoom, layer), nullptr);

    Room_DeleteSavedCopies();
    g_CameraManager.DestroyScriptInstance();
    g_CameraManager.Clear();
    g_IsVersion2 = false;
}

TEST_F(SavedGames, TheFailureTable) {
    PlayIntoTheThirdRoom();
    const Bytes saved = Saved();
    auto withInt = [&](size_t at, int32_t value) {
        Bytes changed = saved;
        std::memcpy(changed.data() + at, &value, 4);
        return changed;
    };
    struct Case {
        const char* what;
        Bytes stream;
        const char* message;  // "" for none
    } cases[] = {
        {"another version", withInt(0, 850), ""},
        {"a current room outside the table", withInt(8, 7), "the saved game has no current room"},
        {"an empty slot as the current room", withInt(8, 0), "the saved game has no current room"},
        {"a room request naming no room", withInt(12, 3), "the saved game is damaged"},
        {"a stream cut inside the rooms", Bytes(saved.begin(), saved.begin() + saved.size() / 2),
         "the saved game is damaged"},
        {"an empty stream", Bytes{}, "the saved game is damaged"},
    };
    for (const Case& c : cases) {
        ReleaseConsoleCapture console;
        EXPECT_FALSE(Load(c.stream)) << c.what;
        EXPECT_EQ(Saved(), saved) << c.what;
        if (*c.message) EXPECT_NE(console.Text().find(c.message), std::string::npos) << c.what << console.Text();
        else EXPECT_EQ(console.Text(), "") << c.what;
    }

    // Another game's count of globals is a message, not the end of the game.
    ErrorTrap trap;
    g_LoadedImage.globalVariableCount = 3;
    {
        ReleaseConsoleCapture console;
        EXPECT_FALSE(Load(saved));
        EXPECT_NE(console.Text().find("Save game format has changed"), std::string::npos);
    }
    g_LoadedImage.globalVariableCount = 0;
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(Saved(), saved);

    // No buffer: nothing written, nothing queued.
    EXPECT_FALSE(Game_SaveToBuffer(77));
    ReleaseConsoleCapture console;
    EXPECT_FALSE(Game_QueueLoad(77));
    EXPECT_EQ(console.Text(), "WARNING: No buffer available for 77\n");
    EXPECT_FALSE(Game_ApplyPendingLoad()) << "nothing was queued";
    Game_Load(nullptr);
    EXPECT_NE(console.Text().find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
}

TEST_F(SavedGames, ABufferReadFromItsEndFailsAndFromItsStartLoads) {
    Begin();
    const Bytes before = Saved();
    const int32_t id = BufferManager_Create(1024, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveToBuffer(id));
    g_ScoreBoard.score = 7;
    ASSERT_TRUE(Game_QueueLoad(id));
    EXPECT_FALSE(Game_ApplyPendingLoad());
    EXPECT_EQ(g_ScoreBoard.score, 7);
    BufferManager_Get(id)->Seek(0, 0);
    // A second game_load_buffer replaces the first.
    const int32_t other = BufferOf(Bytes{1, 2, 3});
    ASSERT_TRUE(Game_QueueLoad(other));
    ASSERT_TRUE(Game_QueueLoad(id));
    EXPECT_TRUE(Game_ApplyPendingLoad());
    EXPECT_EQ(Saved(), before);
    // A buffer deleted before the step leaves nothing to apply.
    ASSERT_TRUE(Game_QueueLoad(id));
    BufferManager_Delete(id);
    EXPECT_FALSE(Game_ApplyPendingLoad());
}

TEST_F(SavedGames, ARoomWithAPhysicsWorldReportsTheAbortingErrorAndIsStillWritten) {
    std::vector<RoomRecord> rooms = ThreeRooms();
    rooms[0].physics = true;
    Begin(rooms);
    ErrorTrap trap;
    const Bytes saved = Saved();
    EXPECT_TRUE(trap.Says("ERROR: game_save unavailable for rooms using physics"));
    EXPECT_TRUE(g_ErrorAborting);
    trap.Reset();
    EXPECT_TRUE(Load(saved)) << "the stream is complete";
}

// Where the first four bytes holding the value start at or after from.
size_t WordAt(const Bytes& bytes, int32_t value, size_t from = 0) {
    for (size_t at = from; at + 4 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, &value, 4) == 0) return at;
    return bytes.size();
}

// No two instances of the live rooms share an id, each id addresses an
// instance, and the id counter's next id is new.
::testing::AssertionResult IdsAreSound() {
    std::set<int32_t> ids;
    for (const CRoom* room : SavedRoomTable()) {
        if (!room) continue;
        for (const InstanceList* list : {&room->activeInstances, &room->inactiveInstances})
            for (const CInstance* i = list->head; i; i = i->next) {
                if (!ids.insert(i->id).second) return ::testing::AssertionFailure() << "two instances of id " << i->id;
                if (i->id < 100000) return ::testing::AssertionFailure() << "id " << i->id;
            }
    }
    const int64_t next = int64_t(int32_t(g_LastInstanceID)) + 1;
    if (next > INT32_MAX || (!ids.empty() && next <= *ids.rbegin()))
        return ::testing::AssertionFailure() << "the next id " << next << " is taken or wraps";
    return ::testing::AssertionSuccess();
}

TEST_F(SavedGames, AStreamWithInconsistentInstanceIdsIsRefusedWhole) {
    PlayIntoTheThirdRoom();
    const Bytes saved = Saved();
    // The rooms block starts with the live-table length, the id counter and
    // the tile-id counter.
    const int32_t slots = int32_t(SavedRoomTable().size());
    const size_t block = WordAt(saved, slots);
    size_t counterAt = saved.size();
    for (size_t at = block; at < saved.size(); at = WordAt(saved, slots, at + 1)) {
        int32_t tiles = 0;
        if (at + 12 > saved.size()) break;
        std::memcpy(&tiles, saved.data() + at + 8, 4);
        if (tiles == int32_t(g_LastTileID)) {
            counterAt = at + 4;
            break;
        }
    }
    ASSERT_LT(counterAt, saved.size());
    int32_t counter = 0;
    std::memcpy(&counter, saved.data() + counterAt, 4);
    EXPECT_EQ(counter, kThirdBall) << "the file's counter covers the placed instances";
    const size_t thirdAt = WordAt(saved, kThirdBall, counterAt + 4);
    ASSERT_LT(thirdAt, saved.size());
    auto with = [&](size_t at, int32_t value) {
        Bytes changed = saved;
        std::memcpy(changed.data() + at, &value, 4);
        return changed;
    };
    struct Case {
        const char* what;
        Bytes stream;
    } refused[] = {
        {"a counter below a loaded id", with(counterAt, kThirdBall - 1)},
        {"a counter whose next id wraps", with(counterAt, 0x7FFFFFFF)},
        {"a counter of 0", with(counterAt, 0)},
        {"an instance of id 0", with(thirdAt, 0)},
        {"an instance of id -1", with(thirdAt, -1)},
        {"an instance of an object's index", with(thirdAt, 99999)},
        {"two instances of one id", with(thirdAt, kSecondBall)},
        {"an id above the counter", with(thirdAt, kThirdBall + 1)},
    };
    for (const Case& c : refused) {
        ReleaseConsoleCapture console;
        EXPECT_FALSE(Load(c.stream)) << c.what;
        EXPECT_EQ(Saved(), saved) << c.what << ": nothing of it applied";
        EXPECT_EQ(console.Text(), "WARNING: Game load failed, the saved game's instance ids are inconsistent\n")
            << c.what;
        EXPECT_TRUE(IdsAreSound()) << c.what;
    }

    // A counter far above every id is sound: the next instance gets the id after it.
    ASSERT_TRUE(Load(with(counterAt, 200000)));
    EXPECT_TRUE(IdsAreSound());
    EXPECT_EQ(Room_NextInstanceID(), 200001);
    // The largest counter whose next id does not wrap.
    ASSERT_TRUE(Load(with(counterAt, 0x7FFFFFFE)));
    EXPECT_TRUE(IdsAreSound());
}

// Cut, flipped and oversized streams: none crashes or trips the sanitizers,
// and every refused one leaves the game as it was; an accepted one never
// leaves two instances with one id.
TEST_F(SavedGames, TwoThousandMutatedStreamsNeverChangeTheGameWhenRefused) {
    PlayIntoTheThirdRoom();
    const Bytes saved = Saved();
    ASSERT_GT(saved.size(), 400u);
    std::mt19937 random(851);
    auto at = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes stream = saved;
        switch (round % 4) {
            case 0: stream.resize(at(stream.size())); break;
            case 1:
                for (int k = 0; k < 1 + round % 5; ++k) stream[at(stream.size())] ^= uint8_t(1u << (round % 8));
                break;
            case 2: {
                const int32_t huge = round % 8 == 2 ? 0x7FFFFFFF : int32_t(at(1u << 20));
                std::memcpy(stream.data() + (at(stream.size() - 4) & ~size_t(3)), &huge, 4);
                break;
            }
            default: {
                const int32_t small = int32_t(at(64)) - 8;
                std::memcpy(stream.data() + at(stream.size() - 4), &small, 4);
                break;
            }
        }
        ReleaseConsoleCapture quiet;
        if (!Load(stream)) {
            ++refused;
            ASSERT_EQ(Saved(), saved) << "round " << round;
            continue;
        }
        // An accepted stream is a game of its own; the saved one comes back whole.
        ASSERT_TRUE(IdsAreSound()) << "round " << round;
        ASSERT_TRUE(Load(saved)) << "round " << round;
        ASSERT_EQ(Saved(), saved) << "round " << round;
    }
    EXPECT_GE(refused, 500) << "every cut stream is refused";
}

}  // namespace
