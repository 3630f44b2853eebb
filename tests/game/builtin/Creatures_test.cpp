// The creatures of the game room, the tongue that catches them, the spawn
// points that make them and the markers that follow a meal, run in this
// process the way the program runs them. Most tests quieten the room (no
// spawn point fires, no creature is left) and place what they need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "GameRun.h"
#include "base/Random.h"
#include "code/Function_Math.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "world/object/Function_Game.h"
#include "world/object/Instance.h"
#include "run/Korvane_StartUp.h"

namespace {

constexpr int32_t NO_ONE = -4;

CInstance* Create(int32_t object, double x, double y) {
    return Instance_FindById(Instance_CreateDirect((float)x, (float)y, object));
}

CInstance* First(int32_t object) {
    std::vector<CInstance*> found = InstancesOf(object);
    return found.empty() ? nullptr : found[0];
}

std::vector<CInstance*> Creatures() {
    std::vector<CInstance*> all = InstancesOf(game::oBug);
    for (CInstance* wasp : InstancesOf(game::oWasp)) all.push_back(wasp);
    return all;
}

std::string Text(CInstance* inst, int32_t slot) {
    RValue& value = kvl::Slot(inst, slot);
    const char* text = (value.kind & KIND_MASK) == VALUE_STRING ? ValueStringText(value) : nullptr;
    return text ? text : "";
}

double Number(CInstance* inst, int32_t slot) { return kvl::Number(kvl::Slot(inst, slot)); }
double Alarm(CInstance* inst) { return kvl::BuiltinNumber(inst, game::var::alarm, 0); }
void SetAlarm(CInstance* inst, double steps) { kvl::SetBuiltin(inst, game::var::alarm, kvl::Real(steps), 0); }

void Destroy(CInstance* inst) { Instance_DestroyDirect(inst, inst, 0, nullptr); }

// Turns an eye's ray onto a point (its begin step then looks along it).
void AimEye(int32_t eye, double x, double y) {
    CInstance* inst = First(eye);
    kvl::SetReal(kvl::Slot(inst, game::eyeAngle), PointDirection(inst->x, inst->y, (float)x, (float)y));
}

// No spawn point fires again and no creature is left.
void QuietenRoom() {
    for (CInstance* point : InstancesOf(game::oSpawnPoint)) SetAlarm(point, -1);
    for (CInstance* creature : Creatures()) Destroy(creature);
}

// Runs the game into its room and calls `atRoomFrame` at the end of each of
// its frames, from 0 (the first, after quietening when asked); the run ends
// after `frames` frames of the room. Long runs that look at no picture turn
// the draw events off, as the game's draw_enable_drawevent does.
void PlayGameRoom(int frames, bool quiet, const std::function<void(int)>& atRoomFrame, bool drawn = true) {
    GameRun run;
    int roomFrame = -1;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) room_goto_next();
        if (g_CurrentRoomIndex != game::gameRoom) return;
        if (++roomFrame == 0 && quiet) QuietenRoom();
        if (roomFrame == 0) g_DrawEnabled = drawn;
        atRoomFrame(roomFrame);
        if (roomFrame == frames) game_end();
    };
    EXPECT_EQ(run.Run(frames + 100), 0);
    EXPECT_EQ(roomFrame, frames);
}

// The first seed after which `draws` come out of the generator in order;
// each draw is {low, high, wanted values (none: any)}.
struct Draw {
    int32_t low, high;
    std::vector<int32_t> wanted;
};
uint32_t SeedGiving(const std::vector<Draw>& draws) {
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        RandomSetSeed(seed);
        bool all = true;
        for (const Draw& draw : draws) {
            const int32_t value = IRandomRange(draw.low, draw.high);
            all &= draw.wanted.empty() ||
                   std::find(draw.wanted.begin(), draw.wanted.end(), value) != draw.wanted.end();
        }
        if (all) return seed;
    }
    ADD_FAILURE() << "no seed gives the draws";
    return 0;
}

// ---- The tongue ----

// The catch comes in the first "out" step in which the tongue's y lies
// strictly inside the band from 100 above its target to 10 below; x plays
// no part. Each case is a resting tongue beside its own bug, one step long.
TEST(Tongue, CatchesByYAloneStrictlyInsideTheBand) {
    struct Case {
        double dx, dy;  // tongue minus target
        bool caught;
    };
    const Case cases[] = {{0, -100, false}, {0, -99.5, true},  {0, -50, true},   {0, 9.5, true},
                          {0, 10, false},   {0, -150, false},  {0, 40, false},   {400, -50, true},
                          {-300, 9, true},  {300, -100, false}, {-200, 10, false}};
    struct Pair {
        CInstance* tongue;
        int32_t bug;
    };
    std::vector<Pair> pairs;
    std::vector<std::string> states;
    std::vector<double> sprites;
    std::vector<bool> bugsLeft;
    PlayGameRoom(1, true, [&](int k) {
        if (k == 0) {
            double x = 150;
            for (const Case& c : cases) {
                CInstance* bug = Create(game::oBug, x, 300);
                CInstance* tongue = Create(game::oTongue, x + c.dx, 300 + c.dy);
                kvl::SetReal(kvl::Slot(tongue, game::tongueTarget), bug->id);
                kvl::SetString(kvl::Slot(tongue, game::state), "out");
                pairs.push_back({tongue, bug->id});
                x += 60;
            }
            return;
        }
        for (const Pair& pair : pairs) {
            states.push_back(Text(pair.tongue, game::state));
            sprites.push_back(Number(pair.tongue, game::bugSprite));
            bugsLeft.push_back(Instance_FindById(pair.bug) != nullptr);
        }
    });
    ASSERT_EQ(states.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(states[i], c.caught ? "play in sound" : "out") << "dx " << c.dx << " dy " << c.dy;
        EXPECT_EQ(sprites[i], c.caught ? game::sBugPlaceholder : NO_ONE) << "dx " << c.dx << " dy " << c.dy;
        EXPECT_EQ(bugsLeft[i], !c.caught) << "dx " << c.dx << " dy " << c.dy;
    }
}

// A bug that expires at its alarm while the tongue flies at it: the tongue
// turns back with nothing on its tip, comes home, and the player eats
// nothing: its meter only falls by 0.01 a step.
TEST(Tongue, TurnsBackEmptyWhenItsTargetExpiresInFlight) {
    constexpr int FRAMES = 150;
    int32_t bug = -1;
    double hungerAtStart = 0, hungerAtEnd = 0, largestChange = 0, spriteWhenIn = 0;
    bool expiredWhileOut = false, cameHome = false, ateNothing = false;
    std::vector<std::string> tongueStates;
    PlayGameRoom(FRAMES, true, [&](int k) {
        CInstance* player = First(game::oPlayer);
        if (k == 0) {
            bug = Create(game::oBug, 480, 100)->id;
            kvl::SetReal(kvl::Slot(player, game::canTongue), 0);
            kvl::SetReal(kvl::Slot(player, game::targetToEat), bug);
            kvl::SetString(kvl::Slot(player, game::state), "launch tongue");
            hungerAtStart = Number(player, game::playerHunger);
            return;
        }
        largestChange = std::max(largestChange, std::fabs(Number(player, game::playerHungerMod)));
        if (CInstance* tongue = First(game::oTongue)) {
            const std::string state = Text(tongue, game::state);
            if (tongueStates.empty() || tongueStates.back() != state) tongueStates.push_back(state);
            CInstance* target = Instance_FindById(bug);
            if (state == "out" && target) SetAlarm(target, 1);  // its life ends next step
            if (state == "out" && !target) expiredWhileOut = true;
            if (state == "in") spriteWhenIn = Number(tongue, game::bugSprite);
        } else if (!tongueStates.empty()) {
            cameHome = true;
        }
        if (cameHome && Text(player, game::state) == "idle" && Number(player, game::canTongue) == 1) ateNothing = true;
        if (k == FRAMES) hungerAtEnd = Number(player, game::playerHunger);
    });
    EXPECT_EQ(tongueStates, (std::vector<std::string>{"start", "out", "in"}));
    EXPECT_FALSE(expiredWhileOut);  // the step that found it gone turned the tongue back
    EXPECT_EQ(spriteWhenIn, NO_ONE);
    EXPECT_TRUE(cameHome);
    EXPECT_TRUE(ateNothing);  // the meal ended and the tongue may fire again
    EXPECT_EQ(largestChange, 0);
    EXPECT_NEAR(hungerAtEnd, hungerAtStart - 0.01 * FRAMES, 1e-9);
}

// ---- Creatures ----

// One eye on a creature makes it "visible", never "focused"; both eyes on
// it focus it.
TEST(Creatures, OneEyeSeesButOnlyBothEyesFocus) {
    std::vector<std::string> leftOnly, rightOnly, both;
    int32_t a = -1, b = -1;
    PlayGameRoom(60, true, [&](int k) {
        if (k == 0) {
            a = Create(game::oBug, 250, 150)->id;
            b = Create(game::oBug, 750, 150)->id;
            AimEye(game::oLeftEye, 250, 150);
            AimEye(game::oRightEye, 750, 150);
            return;
        }
        if (k <= 30) {
            leftOnly.push_back(Text(Instance_FindById(a), game::state));
            rightOnly.push_back(Text(Instance_FindById(b), game::state));
        }
        if (k == 30) AimEye(game::oRightEye, 250, 150);
        if (k > 30) both.push_back(Text(Instance_FindById(a), game::state));
    });
    for (const auto& [name, states, expected] :
         {std::tuple{"left eye only", leftOnly, "visible"}, std::tuple{"right eye only", rightOnly, "visible"},
          std::tuple{"both eyes", both, "focused"}}) {
        ASSERT_EQ(states.size(), 30u) << name;
        for (const std::string& state : states) EXPECT_EQ(state, expected) << name;
    }
}

// Focused while the player cannot fire, a creature runs its frames up to 6
// and holds it past the 45 steps; once the player may fire again it names
// itself as the target in that very step.
TEST(Creatures, FocusHeldWhileThePlayerCannotFireHoldsFrameSixThenLaunches) {
    constexpr int RELEASE_AT = 60;
    int32_t bug = -1;
    std::vector<double> frames;
    std::vector<std::string> playerStates;
    double target = 0, mayFire = -1;
    PlayGameRoom(RELEASE_AT + 1, true, [&](int k) {
        CInstance* player = First(game::oPlayer);
        if (k == 0) {
            bug = Create(game::oBug, 480, 150)->id;
            AimEye(game::oLeftEye, 480, 150);
            AimEye(game::oRightEye, 480, 150);
            kvl::SetReal(kvl::Slot(player, game::canTongue), 0);
            return;
        }
        frames.push_back(kvl::BuiltinNumber(Instance_FindById(bug), game::var::image_index));
        playerStates.push_back(Text(player, game::state));
        if (k == RELEASE_AT) kvl::SetReal(kvl::Slot(player, game::canTongue), 1);
        if (k == RELEASE_AT + 1) {
            target = Number(player, game::targetToEat);
            mayFire = Number(player, game::canTongue);
        }
    });
    ASSERT_EQ(frames.size(), (size_t)RELEASE_AT + 1);
    EXPECT_EQ(frames[5], 2);  // the 6th focused step
    EXPECT_EQ(frames[24], 5);
    for (int step = 26; step <= RELEASE_AT; ++step) EXPECT_EQ(frames[step - 1], 6) << step;
    for (int step = 1; step <= RELEASE_AT; ++step) EXPECT_EQ(playerStates[step - 1], "idle") << step;
    EXPECT_EQ(playerStates.back(), "launch tongue");
    EXPECT_EQ(target, bug);
    EXPECT_EQ(mayFire, 0);
}

// Twenty seconds after creation a merely visible creature is gone; a
// focused one lives on, its alarm set again for three seconds.
TEST(Creatures, AFocusedCreatureOutlivesItsTwentySeconds) {
    constexpr int LIFE = 20 * 60;
    int32_t focused = -1, seen = -1;
    std::string seenState;
    bool seenAliveBefore = false, seenGoneAtLife = false;
    double focusedAlarmAfter = 0;
    PlayGameRoom(LIFE + 10, true, [&](int k) {
        CInstance* player = First(game::oPlayer);
        if (k == 0) {
            focused = Create(game::oBug, 480, 100)->id;
            // Inside the left eye's cone, clear of both rays.
            CInstance* left = First(game::oLeftEye);
            const double angle = PointDirection(left->x, left->y, 480, 100) + 11;
            seen = Create(game::oWasp, left->x + 450 * std::cos(angle * std::numbers::pi / 180),
                          left->y - 450 * std::sin(angle * std::numbers::pi / 180))->id;
            AimEye(game::oLeftEye, 480, 100);
            AimEye(game::oRightEye, 480, 100);
            kvl::SetReal(kvl::Slot(player, game::canTongue), 0);  // nothing is eaten
            return;
        }
        if (k == LIFE - 1) {
            CInstance* wasp = Instance_FindById(seen);
            seenAliveBefore = wasp != nullptr;
            if (wasp) seenState = Text(wasp, game::state);
        }
        if (k == LIFE) seenGoneAtLife = Instance_FindById(seen) == nullptr;
        if (k == LIFE + 10) {
            CInstance* bug = Instance_FindById(focused);
            focusedAlarmAfter = bug ? Alarm(bug) : -100;
        }
    }, false);
    EXPECT_TRUE(seenAliveBefore);
    EXPECT_EQ(seenState, "visible");
    EXPECT_TRUE(seenGoneAtLife);
    EXPECT_EQ(focusedAlarmAfter, 3 * 60 - 10);
}

// ---- Spawn points ----

// Two spawn points firing in one step, both drawing a creature: the second
// counts the first's, so the room never holds more than nine.
TEST(SpawnPoints, TwoInOneStepNeverPassNine) {
    const int alreadyLive[] = {7, 8, 9};
    // Both attempts make a creature: draws 1..5 (wasp 1, bug 5), then the
    // first point's next alarm, then the second's draw.
    const uint32_t seed = SeedGiving({{1, 5, {1, 5}}, {30, 120, {}}, {1, 5, {1, 5}}});
    std::vector<size_t> counts;
    std::vector<double> rearmed;
    size_t phase = 0;
    PlayGameRoom((int)std::size(alreadyLive), true, [&](int k) {
        std::vector<CInstance*> points = InstancesOf(game::oSpawnPoint);
        if (k > 0) {
            counts.push_back(Creatures().size());
            for (int p = 0; p < 2; ++p) rearmed.push_back(Alarm(points[p]));
            for (CInstance* creature : Creatures()) Destroy(creature);
            for (int p = 0; p < 2; ++p) SetAlarm(points[p], -1);
        }
        if (phase == std::size(alreadyLive)) return;
        for (int n = 0; n < alreadyLive[phase]; ++n) Create(game::oBug, 480, 320);
        for (int p = 0; p < 2; ++p) SetAlarm(points[p], 1);  // both fire next step
        RandomSetSeed(seed);
        ++phase;
    });
    EXPECT_EQ(counts, (std::vector<size_t>{9, 9, 9}));
    for (double alarm : rearmed) {  // every attempt re-armed its point
        EXPECT_GE(alarm, 30);
        EXPECT_LE(alarm, 120);
    }
}

// Spawn points whose first draw is 0 never fire; a draw of 1 fires next
// step and re-arms the point for 30 to 120 steps.
TEST(SpawnPoints, AFirstDrawOfZeroNeverSpawns) {
    const uint32_t zero = SeedGiving({{0, 120, {0}}}), one = SeedGiving({{0, 120, {1}}});
    CInstance *never = nullptr, *fires = nullptr;
    double neverAtCreate = -2, firesAtCreate = -2, firesAfter = -2;
    std::vector<double> neverAlarms;
    bool creatureAtNever = false;
    PlayGameRoom(200, true, [&](int k) {
        if (k == 0) {
            RandomSetSeed(zero);
            never = Create(game::oSpawnPoint, 300, 300);
            RandomSetSeed(one);
            fires = Create(game::oSpawnPoint, 700, 300);
            neverAtCreate = Alarm(never);
            firesAtCreate = Alarm(fires);
            return;
        }
        if (k == 1) firesAfter = Alarm(fires);
        neverAlarms.push_back(Alarm(never));
        for (CInstance* creature : Creatures()) creatureAtNever |= creature->x == 300 && creature->y == 300;
    });
    EXPECT_EQ(neverAtCreate, 0);
    EXPECT_EQ(firesAtCreate, 1);
    EXPECT_GE(firesAfter, 30);
    EXPECT_LE(firesAfter, 120);
    for (double alarm : neverAlarms) EXPECT_EQ(alarm, -1);
    EXPECT_FALSE(creatureAtNever);
}

// ---- A whole catch, steered by keys ----

// From the fixed seed, the eyes are steered with keys onto bugs until the
// tongue takes one, then onto wasps: a bug brings +10 and a yum marker, a
// wasp -20 and a yuck marker.
TEST(Catches, KeysSteerTheEyesToABugThenAWasp) {
    struct Meal {
        double sprite = -1, change = 0, hungerBefore = 0, hungerAfter = 0;
        size_t yums = 0, yucks = 0;
    };
    std::vector<Meal> meals;
    Keys keys;
    bool reacting = false;
    std::vector<double> caught;  // the sprite each tongue brought back
    int32_t lastTongue = -1;
    GameRun run;
    run.atFrameEnd = [&](int frame) {
        if (frame == 1) room_goto_next();
        if (g_CurrentRoomIndex != game::gameRoom) return;
        g_DrawEnabled = false;  // a long run that looks at no picture
        CInstance* player = First(game::oPlayer);
        if (!player) return;
        if (CInstance* tongue = First(game::oTongue);
            tongue && tongue->id != lastTongue && Number(tongue, game::bugSprite) != NO_ONE) {
            lastTongue = tongue->id;
            caught.push_back(Number(tongue, game::bugSprite));
        }
        // Held on a creature while the player chews, the eyes would hand it
        // the next tongue: they leave the bugs as soon as one is taken.
        const int32_t prey = caught.empty() ? game::oBug : game::oWasp;
        const std::string state = Text(player, game::state);
        if (reacting) {  // the step after "yum" or "yuck" took the change
            reacting = false;
            meals.back().hungerAfter = Number(player, game::playerHunger);
            meals.back().yums = InstancesOf(game::oYum).size();
            meals.back().yucks = InstancesOf(game::oYuk).size();
            if (meals.size() == 2) {
                keys.ReleaseAll();
                game_end();
                return;
            }
        }
        if (state == "yum" || state == "yuck") {
            reacting = true;
            meals.push_back({caught.empty() ? NO_ONE : caught.back(), Number(player, game::playerHungerMod),
                             Number(player, game::playerHunger)});
        }
        // Both eyes onto the creature of the wanted kind nearest the player.
        std::vector<CInstance*> found = InstancesOf(prey);
        if (found.empty()) {
            keys.ReleaseAll();
            return;
        }
        auto distance = [&](CInstance* c) { return std::hypot(c->x - player->x, c->y - player->y); };
        CInstance* target = *std::min_element(found.begin(), found.end(),
                                              [&](CInstance* p, CInstance* q) { return distance(p) < distance(q); });
        Steer(keys, First(game::oLeftEye), target->x, target->y, 'A', 'D');
        Steer(keys, First(game::oRightEye), target->x, target->y, 37, 39);
    };
    EXPECT_EQ(run.Run(3000), 0);
    ASSERT_EQ(meals.size(), 2u);
    struct Expected {
        double sprite, change;
        size_t yums, yucks;
    };
    const Expected expected[] = {{game::sBugPlaceholder, 10, 1, 0}, {game::sWasp, -20, 0, 1}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(meals[i].sprite, expected[i].sprite) << i;
        EXPECT_EQ(meals[i].change, expected[i].change) << i;
        EXPECT_NEAR(meals[i].hungerAfter - meals[i].hungerBefore, expected[i].change - 0.01, 1e-9) << i;
        EXPECT_EQ(meals[i].yums, expected[i].yums) << i;
        EXPECT_EQ(meals[i].yucks, expected[i].yucks) << i;
    }
}

}  // namespace
