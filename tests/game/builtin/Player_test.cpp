// The player, its eyes, mouth, line-of-sight overlay and health bars in the
// built-in game, run in this process: each case is arranged at the end of a
// frame in the game room and its outcome read after the next step (or at
// later frame ends), with keys pressed through the window system's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GameRun.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_Surface.h"
#include "graphics/VertexBatch.h"
#include "support/BuiltinCall.h"
#include "support/GLTestDevice.h"

namespace {

constexpr uint32_t KEY_A = 'A', KEY_D = 'D', KEY_LEFT = 37, KEY_RIGHT = 39;

CInstance* First(int32_t object) {
    std::vector<CInstance*> all = InstancesOf(object);
    return all.empty() ? nullptr : all[0];
}

std::string TextOf(const RValue& value) {
    return (value.kind & KIND_MASK) == VALUE_STRING ? ValueStringText(value) : "(not a string)";
}

double NumberOf(CInstance* instance, int32_t slot) { return kvl::Number(kvl::Slot(instance, slot)); }

void GoToRoom(int32_t room) { CallBuiltin("room_goto", {RValue::Real(room)}); }

bool IsPlaying(int32_t sound) { return CallBuiltin("audio_is_playing", {RValue::Real(sound)}).val > 0.5; }

// No creature flies into a case: the spawn points and the creatures go.
void EmptySky() {
    Instance_Destroy(nullptr, nullptr, game::oSpawnPoint, true);
    Instance_Destroy(nullptr, nullptr, game::oEdible, true);
}

// Plays visits to the game room one after another in one run. A visit
// starts when the game enters the room, which empties its sky at once; from
// the visit's second frame end on, atFrameEnd(visit, roomFrame, player) runs
// at every frame end (player is null outside the game room) until it returns
// true. Then the next visit enters the game room afresh; after the last the
// game ends. afterStep(visit) runs after the step events of a visit's steps.
struct GameRoomVisits {
    std::function<bool(int visit, int roomFrame, CInstance* player)> atFrameEnd;
    std::function<void(int visit)> afterStep;

    void Play(int visits, int frameLimit = 2000) {
        GameRun run;
        int visit = 0, roomFrame = 0;
        run.atFrameEnd = [&](int frame) {
            if (frame == 1) room_goto_next();
            if (roomFrame == 0 && g_CurrentRoomIndex != game::gameRoom) return;
            if (++roomFrame == 1) {
                EmptySky();
                return;
            }
            CInstance* player = g_CurrentRoomIndex == game::gameRoom ? First(game::oPlayer) : nullptr;
            if (!atFrameEnd(visit, roomFrame, player)) return;
            roomFrame = 0;
            if (++visit == visits) {
                game_end();
            } else {
                GoToRoom(game::gameRoom);
            }
        };
        run.afterStep = [&]() {
            if (roomFrame > 0 && afterStep) afterStep(visit);
        };
        EXPECT_EQ(run.Run(frameLimit), 0);
        EXPECT_EQ(visit, visits) << "visits played";
    }
};

// ---- The hunger meter ----

// The meter decides the round at its bounds (within the math epsilon) and
// falls by 0.01 in every step, bounds or not.
TEST(PlayerHunger, TheMeterEndsTheRoundAtItsBoundsAndAlwaysFalls) {
    struct Case {
        double start;
        const char* round;  // oGameControl's state after the step
        int32_t roomAfter;
    };
    const Case cases[] = {
        {50, "playing", game::gameRoom},   {0.01, "playing", game::gameRoom}, {99.99, "playing", game::gameRoom},
        {0, "lost", game::lostRoom},       {1e-11, "lost", game::lostRoom},   {-3, "lost", game::lostRoom},
        {100, "win", game::winRoom},       {100 - 1e-11, "win", game::winRoom}, {250, "win", game::winRoom},
    };
    constexpr size_t n = std::size(cases);
    std::vector<std::string> round(n);
    std::vector<double> after(n, NAN);
    std::vector<int32_t> roomAfter(n, -1);
    std::vector<bool> arranged(n, false), checked(n, false);
    GameRoomVisits visits;
    visits.atFrameEnd = [&](int k, int roomFrame, CInstance* player) {
        if (roomFrame == 2) {
            kvl::SetReal(kvl::Slot(player, game::playerHunger), cases[k].start);
            arranged[k] = true;
        }
        if (roomFrame < 3) return false;
        roomAfter[k] = g_CurrentRoomIndex;  // a room change comes at the end of the step's frame
        return true;
    };
    visits.afterStep = [&](int k) {
        if (!arranged[k] || checked[k]) return;
        checked[k] = true;
        round[k] = TextOf(kvl::Slot(First(game::oGameControl), game::state));
        after[k] = NumberOf(First(game::oPlayer), game::playerHunger);
    };
    visits.Play((int)n);
    for (size_t k = 0; k < n; ++k) {
        EXPECT_EQ(round[k], cases[k].round) << cases[k].start;
        EXPECT_NEAR(after[k], cases[k].start - 0.01, 1e-12) << cases[k].start;
        EXPECT_EQ(roomAfter[k], cases[k].roomAfter) << cases[k].start;
    }
}

// ---- The player's branches ----

// What one step of the player does by its state, with or without a mouth,
// and which effect sound it plays: only while the master control's playSFX
// is 1, and none at all otherwise.
TEST(PlayerStep, BranchesActOnTheMouthTheTongueAndTheEffectSounds) {
    struct Case {
        const char* state;
        const char* mouth;  // the state of a mouth made beforehand; null: none
        double playSFX;
        // After the step:
        const char* stateAfter;
        const char* mouthAfter;  // null: no mouth
        size_t tongues;
        size_t markers;  // oYum and oYuk
        int32_t sound;  // the effect sound that plays, or -1
    };
    const Case cases[] = {
        {"launch tongue", nullptr, 1, "launch tongue", "opening", 0, 0, -1},
        {"launch tongue", "idle", 1, "launch tongue", "idle", 0, 0, -1},  // no second mouth
        {"launch tongue", "open", 1, "idle", "open", 1, 0, game::sndSpitOut},
        {"launch tongue", "open", 0, "idle", "open", 1, 0, -1},
        {"eating", nullptr, 1, "eating", nullptr, 0, 0, -1},  // nothing to chew with: nothing changes
        {"yum", nullptr, 1, "idle", nullptr, 0, 1, game::sndMmm},
        {"yum", nullptr, 0, "idle", nullptr, 0, 1, -1},
        {"yuck", nullptr, 1, "idle", nullptr, 0, 1, game::sndUhh},
        {"yuck", nullptr, 0, "idle", nullptr, 0, 1, -1},
    };
    const int32_t effects[] = {game::sndSpitOut, game::sndMmm, game::sndUhh};
    struct Seen {
        std::string state, mouth = "(none)";
        size_t mouths = 0, tongues = 0, markers = 0;
        std::vector<int32_t> playing;
        bool arranged = false, checked = false;
    };
    constexpr size_t n = std::size(cases);
    std::vector<Seen> seen(n);
    GameRoomVisits visits;
    auto anyEffectPlays = [&]() { return std::any_of(std::begin(effects), std::end(effects), IsPlaying); };
    visits.atFrameEnd = [&](int k, int roomFrame, CInstance* player) {
        if (seen[k].arranged) return true;
        // The last case's sound is stopped first; a stopped voice ends at a
        // later frame.
        if (roomFrame == 2) CallBuiltin("audio_stop_all", {});
        if (anyEffectPlays()) return false;
        const Case& c = cases[k];
        kvl::SetReal(kvl::Slot(First(game::oMasterControl), game::playSFX), c.playSFX);
        if (c.mouth) {
            const int32_t mouth = Instance_CreateDirect(player->x, player->y, game::oMouth);
            kvl::SetString(kvl::Slot(Instance_FindById(mouth), game::state), c.mouth);
        }
        kvl::SetString(kvl::Slot(player, game::state), c.state);
        seen[k].arranged = true;
        return false;
    };
    visits.afterStep = [&](int k) {
        Seen& s = seen[k];
        if (!s.arranged || s.checked) return;
        s.checked = true;
        s.state = TextOf(kvl::Slot(First(game::oPlayer), game::state));
        s.mouths = InstancesOf(game::oMouth).size();
        if (s.mouths) s.mouth = TextOf(kvl::Slot(First(game::oMouth), game::state));
        s.tongues = InstancesOf(game::oTongue).size();
        s.markers = InstancesOf(game::oYum).size() + InstancesOf(game::oYuk).size();
        for (int32_t sound : effects)
            if (IsPlaying(sound)) s.playing.push_back(sound);
    };
    visits.Play((int)n);
    for (size_t k = 0; k < n; ++k) {
        const Case& c = cases[k];
        const Seen& s = seen[k];
        const std::string name = std::string(c.state) + " / mouth " + (c.mouth ? c.mouth : "none") +
                                 " / playSFX " + std::to_string((int)c.playSFX);
        EXPECT_EQ(s.state, c.stateAfter) << name;
        EXPECT_EQ(s.mouths, c.mouthAfter ? 1u : 0u) << name;
        EXPECT_EQ(s.mouth, c.mouthAfter ? c.mouthAfter : "(none)") << name;
        EXPECT_EQ(s.tongues, c.tongues) << name;
        EXPECT_EQ(s.markers, c.markers) << name;
        EXPECT_EQ(s.playing, c.sound < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.sound}) << name;
    }
}

// ---- Eyes ----

// A and D turn the left eye, the arrows the right one, one degree a step;
// both keys of an eye together leave it still. The shown image angle lags
// the eye's angle by one step.
TEST(PlayerEyes, KeysTurnEachEyeOneDegreeAStep) {
    struct Case {
        std::vector<uint32_t> keys;
        double leftTurn, rightTurn;  // per step
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{KEY_A}, 1, 0},
        {{KEY_D}, -1, 0},
        {{KEY_A, KEY_D}, 0, 0},
        {{KEY_LEFT}, 0, 1},
        {{KEY_RIGHT}, 0, -1},
        {{KEY_LEFT, KEY_RIGHT}, 0, 0},
        {{KEY_A, KEY_RIGHT}, 1, -1},
    };
    constexpr int kFirst = 3, kSpacing = 15, kHeld = 10;
    struct Seen {
        double left0 = NAN, right0 = NAN, left = NAN, right = NAN, leftShown = NAN, rightShown = NAN;
    };
    std::vector<Seen> seen(std::size(cases));
    Keys keys;
    GameRoomVisits visit;
    visit.atFrameEnd = [&](int, int roomFrame, CInstance*) {
        const int k = (roomFrame - kFirst) / kSpacing, at = (roomFrame - kFirst) % kSpacing;
        if (roomFrame < kFirst) return false;
        if (k >= (int)std::size(cases)) return true;
        CInstance* left = First(game::oLeftEye);
        CInstance* right = First(game::oRightEye);
        if (at == 0) {
            seen[k].left0 = NumberOf(left, game::eyeAngle);
            seen[k].right0 = NumberOf(right, game::eyeAngle);
            for (uint32_t key : cases[k].keys) keys.Hold(key, true);
        }
        if (at == kHeld) {
            seen[k].left = NumberOf(left, game::eyeAngle);
            seen[k].right = NumberOf(right, game::eyeAngle);
            seen[k].leftShown = left->image_angle;
            seen[k].rightShown = right->image_angle;
            keys.ReleaseAll();
        }
        return false;
    };
    visit.Play(1);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const Seen& s = seen[k];
        EXPECT_EQ(s.left - s.left0, kHeld * c.leftTurn) << "case " << k;
        EXPECT_EQ(s.right - s.right0, kHeld * c.rightTurn) << "case " << k;
        EXPECT_EQ(s.leftShown, s.left - c.leftTurn) << "case " << k;
        EXPECT_EQ(s.rightShown, s.right - c.rightTurn) << "case " << k;
    }
}

// Each eye reports the edible its centre ray (straight up from the eye)
// crosses, and noone (-4) when the ray meets nothing; the focus follows the
// creature at once when it moves.
TEST(PlayerEyes, EachRayReportsTheEdibleItCrossesOrNoone) {
    struct Case {
        const char* name;
        bool bug;  // a bug (made once, moved afterwards) at (x, y)
        float x, y;
        bool leftSees, rightSees;
    };
    // The eyes stand at (420, 465) and (540, 465); a bug's box is 95 pixels wide.
    const Case cases[] = {
        {"no edible", false, 0, 0, false, false},
        {"on the left ray", true, 420, 200, true, false},
        {"moved onto the right ray", true, 540, 250, false, true},
        {"moved between the rays", true, 480, 200, false, false},
    };
    int32_t bug = -1;
    std::vector<std::pair<double, double>> focus;
    size_t next = 0;
    bool pending = false;
    GameRoomVisits visit;
    visit.atFrameEnd = [&](int, int, CInstance*) {
        if (next >= std::size(cases)) return true;
        if (pending) return false;
        const Case& c = cases[next];
        if (c.bug && bug < 0) bug = Instance_CreateDirect(c.x, c.y, game::oBug);
        if (c.bug) {
            kvl::SetBuiltin(Instance_FindById(bug), game::var::x, kvl::Real(c.x));
            kvl::SetBuiltin(Instance_FindById(bug), game::var::y, kvl::Real(c.y));
        }
        pending = true;
        return false;
    };
    visit.afterStep = [&](int) {
        if (!pending) return;
        pending = false;
        focus.emplace_back(NumberOf(First(game::oLeftEye), game::focusedOn),
                           NumberOf(First(game::oRightEye), game::focusedOn));
        ++next;
    };
    visit.Play(1);
    ASSERT_EQ(focus.size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        EXPECT_EQ(focus[k].first, c.leftSees ? bug : -4) << c.name;
        EXPECT_EQ(focus[k].second, c.rightSees ? bug : -4) << c.name;
    }
}

// ---- The mouth ----

// A mouth told to open advances 0.2 a frame and opens on the step its frame
// reaches 3. Told to chew, it swings its frame by 0.2 a step and counts a
// stroke at each turn; then it closes and goes. The frame is kept at single
// precision, so the 0.2 it starts chewing at reads back just above 0.2: the
// first turn comes at 2.8, fourteen steps in, and the strokes come fourteen
// steps apart.
TEST(PlayerMouth, OpensWhenItsFrameReachesThreeAndCountsChewingStrokes) {
    std::vector<double> openingFrames;
    std::vector<std::string> states;
    double openFrame = NAN;
    int openedAt = 0, chewingFrom = 0, goneAt = 0;
    std::vector<int> strokes;
    double lastCount = 0;
    GameRoomVisits visit;
    visit.atFrameEnd = [&](int, int roomFrame, CInstance* player) {
        if (roomFrame == 2) {
            const int32_t mouth = Instance_CreateDirect(player->x, player->y, game::oMouth);
            kvl::SetString(kvl::Slot(Instance_FindById(mouth), game::state), "opening");
            return false;
        }
        CInstance* mouth = First(game::oMouth);
        if (!mouth) {
            goneAt = roomFrame;
            return true;
        }
        const std::string state = TextOf(kvl::Slot(mouth, game::state));
        if (states.empty() || states.back() != state) states.push_back(state);
        if (state == "opening" && mouth->image_speed > 0) openingFrames.push_back(mouth->image_index);
        if (state == "open" && openedAt == 0) {
            openedAt = roomFrame;
            openFrame = mouth->image_index;
        }
        if (openedAt && roomFrame == openedAt + 3) {
            kvl::SetString(kvl::Slot(player, game::state), "eating");
            chewingFrom = roomFrame;
        }
        const double count = NumberOf(mouth, game::chewTimer);
        if (count != lastCount) strokes.push_back(roomFrame - chewingFrom);
        lastCount = count;
        return roomFrame > 200;
    };
    visit.Play(1);
    // Opening: 0, 0.2, ... 2.8 at the frame ends, then open at 3.
    ASSERT_EQ(openingFrames.size(), 15u);
    for (size_t k = 0; k < openingFrames.size(); ++k) EXPECT_NEAR(openingFrames[k], 0.2 * k, 1e-5) << k;
    EXPECT_EQ(openFrame, 3);
    EXPECT_EQ(strokes, (std::vector<int>{14, 28, 42}));
    EXPECT_EQ(states, (std::vector<std::string>{"opening", "open", "chewing", "closing", "closed"}));
    // The player has it close in the step after the third stroke (at 2.8);
    // nine steps of -0.2 bring it to 1, where it closes, and the next step
    // destroys it.
    EXPECT_EQ(goneAt - chewingFrom, 53);
}

// ---- The line-of-sight overlay ----

// Ids below the bound that name a live surface.
int LiveSurfaces(int32_t bound) {
    int live = 0;
    for (int32_t id = 0; id < bound; ++id) live += GR_Surface_Exists(id) ? 1 : 0;
    return live;
}

// The overlay's surface goes with the overlay, whether its room ends or it
// is destroyed: each fresh visit to the game room holds as many surfaces as
// the first.
TEST(PlayerOverlay, ItsSurfaceGoesWithTheOverlay) {
    std::vector<int32_t> surfaces;  // the overlay's surface in each visit
    std::vector<int> live;          // live surfaces in each visit, and after the destruction
    std::vector<bool> gone;         // the surface of the visit before, and the destroyed one
    auto liveNow = [&]() { return LiveSurfaces(*std::max_element(surfaces.begin(), surfaces.end()) + 64); };
    GameRoomVisits visits;
    visits.atFrameEnd = [&](int visit, int roomFrame, CInstance*) {
        if (roomFrame == 2) {
            surfaces.push_back(kvl::Integer(kvl::Slot(First(game::oLoSOverlay), game::LoSOverlay)));
            live.push_back(liveNow());
            if (visit > 0) gone.push_back(!GR_Surface_Exists(surfaces[visit - 1]));
            if (visit != 1) return true;  // the room ends
            Instance_Destroy(nullptr, nullptr, game::oLoSOverlay, true);
            return false;
        }
        live.push_back(liveNow());
        gone.push_back(!GR_Surface_Exists(surfaces[visit]));
        return true;
    };
    visits.Play(3);
    ASSERT_EQ(surfaces.size(), 3u);
    EXPECT_GE(surfaces[0], 0);
    EXPECT_EQ(gone, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(live, (std::vector<int>{live[0], live[0], live[0] - 1, live[0]}));
}

// ---- The frame on the GL device ----

// The frame the device holds after the room was drawn (before it is shown).
struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Frame ReadFrame() {
    GraphicsFlush();
    Frame frame;
    frame.width = g_DeviceState.backBufferWidth;
    frame.height = g_DeviceState.backBufferHeight;
    frame.pixels = ReadGLBackBuffer(g_pD3DDevice, frame.width, frame.height);
    return frame;
}

// Colour channels of two pixels agree within the tolerance, the first
// scaled by `brightness`.
bool Matches(uint32_t pixel, uint32_t reference, double brightness, int tolerance = 2) {
    for (int shift : {16, 8, 0}) {
        const double expected = brightness * ((reference >> shift) & 0xFF);
        if (std::fabs(double((pixel >> shift) & 0xFF) - expected) > tolerance) return false;
    }
    return true;
}

// The game room drawn on the GL device with the left eye looking up-left
// (135 degrees) and the right one up-right (45), once with the overlay and
// once without: outside both cones the room shows at 20% brightness (black
// at alpha 0.8 over it), inside them as it is, and the eyes, toggles and
// bars, drawn after the overlay, are not darkened.
TEST(PlayerOverlayFrame, DarkensAllButTheConesUnderTheEyesTogglesAndBars) {
    struct Sample {
        const char* where;
        int x, y;
        double brightness;
    };
    const Sample samples[] = {
        {"sky between the cones", 480, 150, 0.2},  {"sky at the top", 480, 40, 0.2},
        {"left of the left cone", 60, 330, 0.2},   {"right of the right cone", 900, 330, 0.2},
        {"sky above the left cone", 250, 20, 0.2}, {"left cone", 279, 324, 1},
        {"far in the left cone", 137, 182, 1},     {"left cone's far corner", 20, 20, 1},
        {"right cone", 681, 324, 1},               {"far in the right cone", 823, 182, 1},
        {"left eye", 440, 485, 1},                 {"right eye", 520, 485, 1},
        {"music toggle", 53, 509, 1},              {"sound toggle", 104, 509, 1},
        {"full-screen toggle", 155, 509, 1},       {"hunger bar", 660, 508, 1},
    };
    Frame covered, bare;
    GameRoomVisits visit;
    visit.atFrameEnd = [&](int, int roomFrame, CInstance*) {
        if (roomFrame == 2) {
            kvl::SetReal(kvl::Slot(First(game::oLeftEye), game::eyeAngle), 135);
            kvl::SetReal(kvl::Slot(First(game::oRightEye), game::eyeAngle), 45);
        }
        if (roomFrame == 3) {
            covered = ReadFrame();
            First(game::oLoSOverlay)->visible = 0;
        }
        if (roomFrame < 4) return false;
        bare = ReadFrame();
        return true;
    };
    visit.Play(1);
    ASSERT_EQ(covered.width, 960);
    ASSERT_EQ(covered.height, 540);
    ASSERT_EQ(bare.pixels.size(), covered.pixels.size());
    for (const Sample& s : samples) {
        const uint32_t pixel = covered.At(s.x, s.y), reference = bare.At(s.x, s.y);
        EXPECT_TRUE(Matches(pixel, reference, s.brightness))
            << s.where << " (" << s.x << ", " << s.y << "): " << std::hex << pixel << " against " << reference;
    }
}

}  // namespace
