/*
 * Checks cameras through the registered built-ins, called by name with packed values, through the
 * camera and manager methods directly, and through the window conversions of version-2 views. All
 * of it works on the one global g_CameraManager, so the fixture empties the manager and resets the
 * default id around each test, and the ids a test expects start from 0. Tests that need a room or
 * an instance to follow load the fixture's game and start its first room before making cameras. A
 * camera holds a rectangle and the matrices built from it, and many checks turn on which of the
 * two has moved: setting a field changes the rectangle, a rebuild or an update brings the matrices
 * after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "room/RoomImageFixture.h"
#include "base/IBuffer.h"
#include "base/RValue.h"
#include "code/Code_Function.h"
#include "code/EventState.h"
#include "code/LinkRecord.h"
#include "code/Script_Main.h"
#include "graphics/Matrix.h"
#include "graphics/Transform2D.h"
#include "world/object/Instance.h"
#include "world/room/Room_Draw.h"
#include "world/room/Function_Camera.h"
#include "graphics/Camera.h"
#include "run/Run_Room.h"
#include "window/GameWindow.h"
#include "window/Window_View.h"
#include "support/ErrorTrap.h"

namespace {

// Calls a registered built-in with the given argument values.
RValue Call(const char* name, std::vector<RValue> args = {}) {
    int index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    // These point into the by-value args, which is not resized afterwards, so they stay valid
    // through the call.
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    // A start value that no test expects, so a built-in that leaves its result unset does not pass
    // for one that answered.
    RValue result = RValue::Real(12345);
    Function_CallByIndex(nullptr, nullptr, result, (int)args.size(), index, pointers.data());
    // The call uses up its arguments: a caller hands over an ArrayOf value and does not free it.
    // The result, in turn, is the caller's to free.
    for (RValue& a : args) FreeRValue(a);
    return result;
}

// For built-ins whose arguments and result are all numbers. It frees the result after reading it,
// so nothing is left for the caller to release.
double CallReal(const char* name, std::vector<double> values = {}) {
    std::vector<RValue> args;
    for (double v : values) args.push_back(RValue::Real(v));
    RValue result = Call(name, args);
    double d = RValueToReal(result);
    FreeRValue(result);
    return d;
}

// A one-row array value of the given numbers.
RValue ArrayOf(const std::vector<double>& values) {
    RValue array;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    array.arr = RefDynamicArray_New(&array);
    // The highest index is stored first, so the row has to reach its full length at once and the
    // remaining numbers land inside it. An empty list stores nothing.
    for (int i = (int)values.size() - 1; i >= 0; --i) ArraySetValue(array, RValue::Real(values[i]), i);
    return array;
}

// Reads the first row only. The kind is compared by its low 24 bits, and a value that is no array,
// or has no rows, gives an empty vector, so callers check the size before indexing. The array
// still belongs to the caller.
std::vector<double> Row(RValue& array) {
    std::vector<double> out;
    if ((array.kind & 0xffffff) != VALUE_ARRAY || !array.arr || array.arr->rowCount < 1) return out;
    const RefArrayRow& row = array.arr->rows[0];
    for (int i = 0; i < row.length; ++i) out.push_back(RValueToReal(row.items[i]));
    return out;
}

// A tolerance of 0 demands equal entries, which the checks for copied or untouched matrices use.
void ExpectMatrixNear(const float* actual, const float* expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

void ExpectIdentity(const float* m, float tolerance = 1e-4f) {
    float identity[16];
    Matrix_Identity(identity);
    ExpectMatrixNear(m, identity, tolerance);
}

// Compares by memory layout: the six matrices must lie one after another from projection on, and
// nine floats from viewX on. A field added inside either run changes what is compared, and the
// bytes must match exactly, so 0 and -0 count as different.
void ExpectSameCamera(const CCamera& a, const CCamera& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(std::memcmp(a.projection, b.projection, 6 * sizeof a.projection), 0);  // the six matrices
    EXPECT_EQ(std::memcmp(&a.viewX, &b.viewX, 9 * sizeof(float)), 0);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.beginScript, b.beginScript);
    EXPECT_EQ(a.endScript, b.endScript);
    EXPECT_EQ(a.updateScript, b.updateScript);
    EXPECT_EQ(a.is2D, b.is2D);
    EXPECT_EQ(a.dirty, b.dirty);
}

class Cameras : public RoomImage {
protected:
    void SetUp() override {
        RoomImage::SetUp();
        // The function table is emptied first, so the names the tests look up come from
        // InitCameraFunctions and not from an earlier registration.
        Function_Free();
        InitCameraFunctions();
        g_CameraManager.Clear();
        g_CameraManager.DestroyScriptInstance();
        // The default id is a global beside the manager, so it is put back to -1, meaning no
        // default, along with it.
        g_DefaultCameraId = -1;
    }
    void TearDown() override {
        // The window conversion test turns this on; left set, it would carry over into tests that
        // expect it off.
        g_IsVersion2 = false;
        g_CameraManager.Clear();
        g_DefaultCameraId = -1;
        RoomImage::TearDown();
    }
    // Takes the id as the double a built-in returns. An unknown id gives null, so a test asserts
    // on the pointer before using it.
    static CCamera* Made(double id) { return g_CameraManager.GetCamera((int32_t)id); }
    // A camera showing (x, y, w, h) turned by angle degrees.
    static CCamera* Showing(float x, float y, float w, float h, float angle = 0) {
        // Writes the fields directly, so the matrices follow only through RebuildFromRectangle at
        // the end. The manager owns the camera. Target, borders and speeds keep a new camera's
        // values, and tests of following set the ones they need.
        CCamera* camera = g_CameraManager.CreateCamera();
        camera->viewX = x;
        camera->viewY = y;
        camera->viewWidth = w;
        camera->viewHeight = h;
        camera->angle = angle;
        camera->RebuildFromRectangle();
        return camera;
    }
};

// ---- Matrices ----

TEST_F(Cameras, CreateViewBuildsTheLookAtAndOrthographicProjection) {
    CCamera* camera = Made(CallReal("camera_create_view", {0, 0, 320, 240}));
    ASSERT_NE(camera, nullptr);
    RValue proj = Call("camera_get_proj_mat", {RValue::Real(camera->GetID())});
    std::vector<double> p = Row(proj);
    FreeRValue(proj);
    ASSERT_EQ(p.size(), 16u);
    std::vector<double> expected(16, 0.0);
    // The scale entries map the view's width and height onto a span of 2, from -1 to 1: 2 / 320 =
    // 0.00625 across. The depth entries are those of an orthographic projection from 1 to 32000, 1
    // / (32000 - 1) and 1 / (1 - 32000).
    expected[0] = 2.0f / 320;
    expected[5] = 2.0f / 240;
    expected[10] = 1.0f / 31999;
    expected[14] = 1.0f / (1 - 32000.0f);
    expected[15] = 1;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ((float)p[i], (float)expected[i]) << "entry " << i;

    // Looking down +z from z = -16000 at the rectangle's centre, up along +y.
    RValue view = Call("camera_get_view_mat", {RValue::Real(camera->GetID())});
    std::vector<double> v = Row(view);
    FreeRValue(view);
    // The last row is the translation: minus the centre, 320 / 2 = 160 and 240 / 2 = 120, and
    // 16000 to bring the eye's depth to 0.
    const std::vector<double> lookAt = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -160, -120, 16000, 1};
    ASSERT_EQ(v.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(v[i], lookAt[i], 1e-4) << "entry " << i;

    const double id = camera->GetID();
    // With only a rectangle given, the camera has no target, both speeds are -1, which sets no
    // limit when following, and both borders are 0.
    EXPECT_EQ(CallReal("camera_get_view_target", {id}), -1);
    EXPECT_EQ(CallReal("camera_get_view_speed_x", {id}), -1);
    EXPECT_EQ(CallReal("camera_get_view_speed_y", {id}), -1);
    EXPECT_EQ(CallReal("camera_get_view_border_x", {id}), 0);
    EXPECT_EQ(CallReal("camera_get_view_border_y", {id}), 0);
    EXPECT_EQ(CallReal("camera_get_view_width", {id}), 320);
    EXPECT_TRUE(camera->Is2D());
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);  // neither active nor default
}

TEST_F(Cameras, EveryMatrixChangeKeepsTheProductAndTheInverses) {
    CCamera* camera = Showing(10, 20, 320, 240, 30);
    float product[16], check[16];
    // View comes first because points are row vectors multiplied from the left; the other order
    // gives a different product.
    Matrix_Multiply(product, camera->view, camera->projection);
    ExpectMatrixNear(camera->viewProjection, product, 1e-6f);
    Matrix_Multiply(check, camera->view, camera->inverseView);
    ExpectIdentity(check);
    Matrix_Multiply(check, camera->projection, camera->inverseProjection);
    ExpectIdentity(check);
    Matrix_Multiply(check, camera->viewProjection, camera->inverseViewProjection);
    ExpectIdentity(check);
    EXPECT_TRUE(camera->Is2D());  // turned about z only

    // A view tilted out of the plane is no longer 2D; a singular projection
    // leaves its inverse as a copy of itself.
    float tilted[16];
    // A turn about x mixes y with z, so the view no longer maps the room plane onto itself as a
    // turn about z does.
    Matrix_BuildRotationX(tilted, 20);
    camera->SetViewMatrix(tilted);
    EXPECT_FALSE(camera->Is2D());
    float flat[16] = {};
    flat[0] = 1;
    camera->SetProjMatrix(flat);
    ExpectMatrixNear(camera->inverseProjection, flat, 0);
}

TEST_F(Cameras, ApplyGivesBackTheRectangleAndTheTurn) {
    struct Case {
        float x, y, w, h, angle, shownAngle;
    };
    // The shown angle runs the other way round: 360 - 30 = 330 and 360 - 200 = 160. The rectangle
    // comes back as it was before the turn.
    const Case cases[] = {
        {0, 0, 320, 240, 0, 0},
        {100, 50, 640, 480, 30, 330},
        {-20, 7, 200, 100, 90, 270},
        {5, 5, 50, 80, 200, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CCamera* camera = Showing(c.x, c.y, c.w, c.h, c.angle);
        camera->Apply();
        EXPECT_NEAR(g_Transform2D.viewX, c.x, 1e-2);
        EXPECT_NEAR(g_Transform2D.viewY, c.y, 1e-2);
        EXPECT_NEAR(g_Transform2D.viewWidth, c.w, 1e-2);
        EXPECT_NEAR(g_Transform2D.viewHeight, c.h, 1e-2);
        // Adding 360 before the remainder brings a negative angle into range, so -30 and 330
        // compare alike.
        EXPECT_NEAR(std::fmod(g_Transform2D.viewAngle + 360.0f, 360.0f), c.shownAngle, 1e-2);
    }
}

TEST_F(Cameras, ApplyOfAPerspectiveCameraShowsTheWholeRoom) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    CCamera* camera = Showing(10, 20, 300, 200);
    // Half of this 300 x 200 size, added to the centre (160, 120) given to Build3DView, makes the
    // corner (310, 220) tested below.
    camera->Build3DView(160, 120);
    EXPECT_FALSE(camera->IsOrthographic());
    EXPECT_FALSE(camera->Is2D());
    camera->Apply();
    EXPECT_EQ(g_Transform2D.viewX, 0);
    EXPECT_EQ(g_Transform2D.viewY, 0);
    // 640 x 480 is the size of the room, not the camera's own 300 x 200: a perspective view has no
    // single rectangle to report.
    EXPECT_EQ(g_Transform2D.viewWidth, 640);
    EXPECT_EQ(g_Transform2D.viewHeight, 480);
    EXPECT_EQ(g_Transform2D.viewAngle, 0);
    // At the distance of the view width the frustum spans the rectangle.
    float corner[4] = {160 + 150, 120 + 100, 0, 1}, clip[4] = {};
    // Multiplies the row vector by the matrix, taking entry 4 * k + c for row k and column c.
    // Dividing by the fourth component afterwards gives positions where 1 and -1 are the edges of
    // the picture.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) clip[c] += corner[k] * camera->viewProjection[4 * k + c];
    EXPECT_NEAR(clip[0] / clip[3], 1.0f, 1e-4);
    EXPECT_NEAR(clip[1] / clip[3], -1.0f, 1e-4);  // the stored projection flips y
}

// ---- The manager ----

TEST_F(Cameras, IdsAscendAndDestroyingMovesLaterCamerasDown) {
    // The default camera takes id 0, so the three made by the built-in get 1, 2 and 3.
    Camera_CreateDefault();
    EXPECT_EQ(g_DefaultCameraId, 0);
    EXPECT_EQ(CallReal("camera_get_default"), 0);
    EXPECT_EQ(CallReal("camera_create"), 1);
    EXPECT_EQ(CallReal("camera_create"), 2);
    EXPECT_EQ(CallReal("camera_create"), 3);

    g_CameraManager.SetActiveCamera(2);
    EXPECT_EQ(CallReal("camera_get_active"), 2);
    // Destroying the active camera also leaves no camera active. The table closes the gap, going
    // from ids 0, 1, 2, 3 to 0, 1, 3, so id 3 moves to index 2 while id 1 stays at index 1. Ids
    // and indexes are different things from here on.
    EXPECT_EQ(CallReal("camera_destroy", {2}), -1);
    EXPECT_EQ(CallReal("camera_get_active"), -1);
    EXPECT_EQ(g_CameraManager.Count(), 3);
    EXPECT_EQ(g_CameraManager.FindIndex(2), -1);
    EXPECT_EQ(g_CameraManager.FindIndex(3), 2);
    EXPECT_EQ(g_CameraManager.FindIndex(1), 1);
    EXPECT_EQ(CallReal("camera_create"), 4);  // ids are never reused

    g_CameraManager.SetActiveCamera(3);
    // An unknown id leaves the active camera as it was; only -1 clears it.
    g_CameraManager.SetActiveCamera(99);
    EXPECT_EQ(CallReal("camera_get_active"), 3);
    g_CameraManager.SetActiveCamera(-1);
    EXPECT_EQ(CallReal("camera_get_active"), -1);

    // The default likewise ignores an id with no camera, and destroying the default camera resets
    // it to -1.
    CallReal("camera_set_default", {77});
    EXPECT_EQ(CallReal("camera_get_default"), 0);
    CallReal("camera_set_default", {3});
    EXPECT_EQ(CallReal("camera_get_default"), 3);
    CallReal("camera_destroy", {3});
    EXPECT_EQ(CallReal("camera_get_default"), -1);
}

TEST_F(Cameras, ACopyTakesSettingsAndMatricesButNotTheDirtyFlag) {
    CCamera* source = Showing(10, 20, 300, 200, 45);
    source->target = 100001;
    source->beginScript = 3;
    source->dirty = 1;
    CCamera* copy = g_CameraManager.CloneCamera(source->GetID());
    // Looked up again by id, so the comparison does not rest on a pointer taken before the clone
    // was added to the table.
    source = g_CameraManager.GetCamera(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetID(), 1);
    EXPECT_EQ(copy->target, 100001);
    EXPECT_EQ(copy->beginScript, 3);
    EXPECT_EQ(copy->angle, 45);
    EXPECT_FALSE(copy->IsDirty());
    ExpectMatrixNear(copy->inverseViewProjection, source->inverseViewProjection, 0);
    EXPECT_EQ(g_CameraManager.CloneCamera(42), nullptr);
}

// ---- Following ----

TEST_F(Cameras, FollowingKeepsTheBorderClampsToTheRoomAndLimitsTheSpeed) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());  // 640 x 480, the ball 100001
    CInstance* ball = Instance_FindById(kFirstBall);
    ASSERT_NE(ball, nullptr);
    struct Case {
        const char* what;
        float ballX, ballY;
        float viewX, viewW, border, speed;
        float expectedX, expectedY;
    };
    // The ball's position counts in whole pixels, 300.7 as 300. A border of 50 in a 100 wide view
    // gives 300 - 50 = 250, and no border gives 300 - 100 = 200. At 10 with border 30 the result
    // of -20 is clamped to 0. The 800 wide view ends at 640 - 800 = -160, so the right-hand limit
    // wins over the left. With speed 5 the view goes from 40 towards 500 but stops at 45.
    const Case cases[] = {
        {"border of half the width centres", 300.7f, 200.2f, 0, 100, 50, -1, 250, 100},
        {"no border puts the column on the edge", 300.7f, 200.2f, 0, 100, 0, -1, 200, 100},
        {"inside the border the view stays", 150, 200.2f, 100, 100, 20, -1, 100, 100},
        {"the left edge clamps at 0", 10, 200.2f, 50, 100, 30, -1, 0, 100},
        {"a view wider than the room ends negative", 300, 200.2f, 0, 800, 10, -1, -160, 100},
        {"speed 0 holds the view", 600, 200.2f, 40, 100, 0, 0, 40, 100},
        {"the speed limits the move", 600, 200.2f, 40, 100, 0, 5, 45, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ball->x = c.ballX;
        ball->y = c.ballY;
        CCamera* camera = Showing(c.viewX, 100, c.viewW, 100);
        camera->target = kFirstBall;
        camera->borderX = c.border;
        // Vertically nothing should move: the ball's row 200 lies on the bottom edge of a view
        // that starts at 100 and is 100 high, so expectedY is 100 in each case.
        camera->borderY = 0;
        camera->speedX = c.speed;
        camera->speedY = -1;
        camera->Update();
        EXPECT_EQ(camera->viewX, c.expectedX);
        EXPECT_EQ(camera->viewY, c.expectedY);
        // The matrices follow the rectangle.
        EXPECT_NEAR(camera->inverseView[12], c.expectedX + c.viewW / 2, 1e-3);
    }
}

TEST_F(Cameras, AnObjectTargetFollowsItsFirstLiveInstance) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    CInstance* ball = Instance_FindById(kFirstBall);
    ASSERT_NE(ball, nullptr);
    ball->x = 500;
    CCamera* camera = Showing(0, 0, 100, 100);
    camera->speedX = camera->speedY = -1;  // a new camera's speed of 0 would hold it
    // The target field takes an object index as well as an instance id. The ball at 500 with no
    // border puts the view at 500 - 100 = 400.
    camera->target = kBall;
    camera->Update();
    EXPECT_EQ(camera->viewX, 400);

    // Without a live instance the camera keeps its place.
    ball->SetDeactivated(true);
    // Moves the ball while it is deactivated, so a camera that still followed it would leave 400.
    // The target 123456 after it names nothing at all.
    ball->x = 50;
    camera->Update();
    EXPECT_EQ(camera->viewX, 400);
    camera->target = 123456;
    camera->Update();
    EXPECT_EQ(camera->viewX, 400);
    // Makes the shared room's ball active again before the fixture takes the room down.
    ball->SetDeactivated(false);
}

TEST_F(Cameras, SettersRebuildNothingUntilADirtyUpdate) {
    CCamera* camera = Made(CallReal("camera_create_view", {0, 0, 320, 240}));
    const double id = camera->GetID();
    // SetViewX changes the rectangle without marking the camera dirty. With no target either,
    // Update has no reason to rebuild, and the eye stays at the old centre, 320 / 2 = 160.
    camera->SetViewX(500);
    camera->Update();  // not dirty: nothing moves
    EXPECT_NEAR(camera->inverseView[12], 160, 1e-3);

    // The built-in does mark the camera dirty, yet the matrices wait for Update. The centre then
    // moves to 100 + 160 = 260 and 50 + 120 = 170.
    CallReal("camera_set_view_pos", {id, 100, 50});
    EXPECT_TRUE(camera->IsDirty());
    EXPECT_NEAR(camera->inverseView[12], 160, 1e-3);
    camera->Update();
    EXPECT_NEAR(camera->inverseView[12], 260, 1e-3);
    EXPECT_NEAR(camera->inverseView[13], 170, 1e-3);
    EXPECT_TRUE(camera->IsDirty());  // an update leaves the flag alone
}

// ---- Camera scripts ----

struct ScriptSighting {
    int runs = 0;
    CInstance* self = nullptr;
    int32_t eventObject = 0;
};
// Global because the script is a plain function that can carry no state of its own; the test
// resets it before its first run.
ScriptSighting g_sighting;

// Reads the event object while the script runs, since the caller puts the old value back
// afterwards.
RValue& CameraScript(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ++g_sighting.runs;
    g_sighting.self = self;
    g_sighting.eventObject = g_CurrentEvent.object;
    return result;
}

// The table stores routines of different signatures under one pointer type, so this one must be
// cast back to the script signature before it is called. Its name is the script's own, scr_camera,
// behind a prefix.
NativeEntry g_cameraScripts[] = {
    {"kvl_Script_scr_camera",
     reinterpret_cast<TNativeRoutine>(reinterpret_cast<void (*)()>(static_cast<TNativeScriptRoutine>(CameraScript)))},
};

TEST_F(Cameras, ScriptsRunOnTheScriptInstanceWithTheCameraAsEventObject) {
    // The code table has to be in place before the scripts are loaded and prepared, which is when
    // scr_camera can be tied to its routine.
    UseCodeTable(g_cameraScripts, 1);
    ImageWriter w;
    WriteChunk_SCPT(w, {{true, "scr_camera", 0}});
    Install(w);
    uint32_t length = 0;
    const uint8_t* payload = Payload("SCPT", &length);
    ASSERT_TRUE(Script_Load(payload, length));
    ASSERT_TRUE(Script_Prepare());
    g_sighting = {};

    // This camera takes id 0, so the one under test has id 1 and the event-object check cannot
    // pass on the sighting's initial 0.
    g_CameraManager.CreateCamera();
    CCamera* camera = Showing(0, 0, 100, 100);
    camera->beginScript = 0;
    camera->RunBeginScript();  // no script instance outside a room: nothing runs
    EXPECT_EQ(g_sighting.runs, 0);

    g_CameraManager.CreateScriptInstance();
    // A marker for what was there before: the script must see the camera's id instead, and 77 must
    // be back once it returns.
    g_CurrentEvent.object = 77;
    camera->RunBeginScript();
    camera->RunEndScript();  // none set
    EXPECT_EQ(g_sighting.runs, 1);
    EXPECT_EQ(g_sighting.self, g_CameraManager.ScriptInstance());
    EXPECT_EQ(g_sighting.eventObject, camera->GetID());
    EXPECT_EQ(g_CurrentEvent.object, 77);

    // An update script replaces following.
    camera->updateScript = 0;
    camera->target = kFirstBall;
    camera->Update();
    EXPECT_EQ(g_sighting.runs, 2);
    EXPECT_EQ(camera->viewX, 0);

    // The fixture's TearDown handles neither the script instance, the event object nor the script
    // table, so the test undoes its own changes.
    g_CameraManager.DestroyScriptInstance();
    g_CurrentEvent.object = 0;
    Script_FreeTable();
}

// ---- Saved state ----

TEST_F(Cameras, ASavedTableComesBackWithItsIdsAndLaterCamerasTakeFreshOnes) {
    Showing(0, 0, 320, 240);
    Showing(5, 6, 70, 80, 15)->target = 100001;
    Showing(1, 2, 3, 4);
    // Leaves ids 1 and 2 at indexes 0 and 1, so a load that confused the two would be noticed.
    g_CameraManager.DestroyCamera(0);  // ids 1 and 2 remain
    g_CameraManager.GetCamera(2)->dirty = 1;

    Buffer_Standard buffer(16, buffer_grow, 1);
    g_CameraManager.Serialise(&buffer);
    // The stream is a 4-byte count, then for each camera a 4-byte id and a fixed-size record.
    EXPECT_EQ(buffer.position, 4 + 2 * (4 + CAMERA_RECORD_BYTES));
    // A copy by value, because Clear below does away with the camera itself.
    CCamera saved = *g_CameraManager.GetCamera(1);

    // A fresh run has handed out fewer ids than the saved one had.
    g_CameraManager.Clear();
    // This camera gets id 0 and is made active. The load must replace it, not add to it, and leave
    // no camera active.
    g_CameraManager.CreateCamera();
    g_CameraManager.SetActiveCamera(0);
    buffer.Seek(0, 0);
    EXPECT_TRUE(g_CameraManager.Deserialise(&buffer));
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);
    ASSERT_EQ(g_CameraManager.Count(), 2);
    const CCamera* back = g_CameraManager.GetCamera(1);
    ASSERT_NE(back, nullptr);
    ExpectSameCamera(*back, saved);
    EXPECT_TRUE(g_CameraManager.GetCamera(2)->IsDirty());
    EXPECT_EQ(g_CameraManager.GetCamera(0), nullptr);

    // A camera made afterwards must not take an id the table already holds.
    EXPECT_EQ(g_CameraManager.CreateCamera()->GetID(), 3);
    EXPECT_EQ(g_CameraManager.FindIndex(3), 2);
}

TEST_F(Cameras, AStreamNamingOneIdTwiceKeepsTheIdsApart) {
    Showing(0, 0, 10, 10);
    Buffer_Standard record(16, buffer_grow, 1);
    // A camera writes its record without the id, which is why the loop below puts an id in front
    // of each copy.
    g_CameraManager.GetCamera(0)->Serialise(&record);
    Buffer_Standard stream(16, buffer_grow, 1);
    // The count promises three cameras, but only two records are complete. The load still reports
    // success and keeps at least those two; whether a third appears is left open.
    stream.WriteInt32(3);
    for (int i = 0; i < 2; ++i) {
        stream.WriteInt32(1);
        stream.WriteRaw(record.data, 1, CAMERA_RECORD_BYTES);
    }
    stream.WriteInt32(1);  // the third record is cut off
    stream.Seek(0, 0);
    EXPECT_TRUE(g_CameraManager.Deserialise(&stream));
    ASSERT_GE(g_CameraManager.Count(), 2);
    const int32_t first = g_CameraManager.At(0)->GetID(), second = g_CameraManager.At(1)->GetID();
    EXPECT_NE(first, second);
    EXPECT_EQ(g_CameraManager.FindIndex(first), 0);
    EXPECT_EQ(g_CameraManager.FindIndex(second), 1);
}

// ---- Built-in messages ----

TEST_F(Cameras, BuiltinsReportWrongCallsAndIgnoreUnknownIds) {
    ErrorTrap trap;
    EXPECT_EQ(CallReal("camera_create", {1}), -1);
    EXPECT_TRUE(trap.Says("camera_create() - doesn't take any arguments"));
    EXPECT_EQ(g_CameraManager.Count(), 0);

    trap.Reset();
    EXPECT_EQ(CallReal("camera_create_view", {0, 0, 10}), -1);
    EXPECT_TRUE(trap.Says("camera_create_view() - must have at least 4 arguments"));

    // A valid id, so that in the table below only the number of arguments is wrong.
    const double id = CallReal("camera_create_view", {0, 0, 320, 240});
    struct Wrong {
        const char* name;
        std::vector<double> args;
    };
    const Wrong wrong[] = {
        {"camera_get_view_x", {}},
        {"camera_set_view_pos", {id, 1}},
        {"camera_set_view_angle", {id}},
        {"camera_get_proj_mat", {id, 1}},
        {"camera_destroy", {}},
    };
    for (const Wrong& w : wrong) {
        // Cleared for each call, so that a message left by the previous built-in cannot satisfy
        // the check. These errors are reported without raising the abort flag.
        trap.Reset();
        EXPECT_EQ(CallReal(w.name, w.args), -1) << w.name;
        EXPECT_TRUE(trap.Says(std::string(w.name) + "() - wrong number of arguments")) << trap.Text();
        EXPECT_FALSE(g_ErrorAbort);
    }

    trap.Reset();
    // An unknown id is not an error: the built-ins return -1 and stay silent.
    EXPECT_EQ(CallReal("camera_get_view_x", {99}), -1);
    EXPECT_EQ(CallReal("camera_set_view_size", {99, 1, 1}), -1);
    EXPECT_FALSE(trap.Raised());

    float before[16];
    // Kept to show that a refused array of 15 entries leaves the view matrix exactly as it was.
    std::memcpy(before, Made(id)->view, sizeof before);
    Call("camera_set_view_mat", {RValue::Real(id), ArrayOf(std::vector<double>(15, 1.0))});
    EXPECT_TRUE(trap.Says("camera_set_view_mat() - must be 16 entries in array"));
    ExpectMatrixNear(Made(id)->view, before, 0);
    trap.Reset();
    Call("camera_set_proj_mat", {RValue::Real(id), RValue::Real(4)});
    EXPECT_TRUE(trap.Says("camera_set_proj_mat() - array invalid (has it been created properly?)"));

    std::vector<double> scale(16, 0.0);
    // A matrix that scales by 2 and whose inverse is plain to see: the first entry must become
    // 0.5, which shows that the built-in also renews the inverse.
    scale[0] = scale[5] = scale[10] = 2;
    scale[15] = 1;
    Call("camera_set_view_mat", {RValue::Real(id), ArrayOf(scale)});
    EXPECT_EQ(Made(id)->view[0], 2);
    EXPECT_NEAR(Made(id)->inverseView[0], 0.5, 1e-6);
}

TEST_F(Cameras, ViewBuiltinsAddressTheCurrentRoomsViews) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    g_pCurrentRoom->views[0].xport = 17;
    // Index 9 reads view 0, whose port was set just above.
    EXPECT_EQ(CallReal("view_get_xport", {9}), 17);
    // Values are rounded or reduced on the way in: 99.6 is stored as 100, and a visibility of 0.7
    // reads back as 1. Camera id 55 is stored although no such camera exists.
    CallReal("view_set_wport", {3, 99.6});
    EXPECT_EQ(g_pCurrentRoom->views[3].wport, 100);
    CallReal("view_set_camera", {2, 55});
    EXPECT_EQ(CallReal("view_get_camera", {2}), 55);
    CallReal("view_set_visible", {1, 0.7});
    EXPECT_EQ(CallReal("view_get_visible", {1}), 1);
}

// ---- Window conversions of version-2 views ----

TEST_F(Cameras, WindowPositionsGoThroughTheViewsCamera) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    // The window's globals are not part of what the fixture resets, so both are saved here and
    // restored at the end.
    const auto savedWindow = g_Window;
    const WindowSurfaceGeometry savedSurface = g_WindowSurface;
    g_Window.initialClientWidth = 640;
    g_Window.initialClientHeight = 480;
    // Starts from an empty geometry and gives the surface the client area's size, so window and
    // surface pixels match one to one.
    g_WindowSurface = WindowSurfaceGeometry{};
    g_WindowSurface.surfaceWidth = 640;
    g_WindowSurface.surfaceHeight = 480;

    g_IsVersion2 = true;
    CCamera* camera = Showing(300, 400, 400, 300);
    RoomView& view = g_pCurrentRoom->views[0];
    view.visible = 1;
    view.xport = 100;
    view.yport = 50;
    view.wport = 200;
    view.hport = 150;
    view.cameraId = camera->GetID();
    g_pCurrentRoom->viewsEnabled = 1;
    // Called after the port and camera are filled in, since it hands the view's rectangle over for
    // the window conversions.
    Room_TellViewRect(0, view);

    struct Case {
        int32_t windowX, windowY, roomX, roomY;
    };
    // The 200 x 150 port at (100, 50) shows 400 x 300 room units from (300, 400), a scale of 2. So
    // window (200, 125) is room 300 + 100 * 2 = 500 and 400 + 75 * 2 = 550. The other two cases
    // are the port's top left corner and a point on its bottom edge.
    const Case cases[] = {{200, 125, 500, 550}, {100, 50, 300, 400}, {150, 200, 400, 700}};
    for (const Case& c : cases) {
        int32_t rx = -1, ry = -1;
        Window_ViewToRoom(0, c.windowX, c.windowY, rx, ry);
        EXPECT_EQ(rx, c.roomX);
        EXPECT_EQ(ry, c.roomY);
        int32_t wx = -1, wy = -1;
        Window_RoomToWindow(0, (float)c.roomX, (float)c.roomY, wx, wy);
        EXPECT_EQ(wx, c.windowX);
        EXPECT_EQ(wy, c.windowY);
    }
    // The first point lies inside view 0's port; the second is left of and above it, which gives
    // -1 for no view.
    EXPECT_EQ(Window_ViewAtPosition(200, 125), 0);
    EXPECT_EQ(Window_ViewAtPosition(20, 20), -1);

    // A view whose camera is gone leaves the outputs alone.
    g_CameraManager.DestroyCamera(camera->GetID());
    // Distinct start values that no conversion of this view would give, so an output that was
    // written to shows.
    int32_t rx = 7, ry = 8;
    Window_ViewToRoom(0, 200, 125, rx, ry);
    EXPECT_EQ(rx, 7);
    EXPECT_EQ(ry, 8);

    view.cameraId = -1;
    Window_ClearViewRect(0);
    g_Window = savedWindow;
    g_WindowSurface = savedSurface;
}

}  // namespace
