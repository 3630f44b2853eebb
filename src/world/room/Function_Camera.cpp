/*
 * Gives game scripts their camera and view routines: a table at the end ties each script name to a
 * body that checks its arguments and then reads or writes one camera or one view. The camera
 * routines that take a camera id mostly start in CameraOf, which puts -1 in the result, so a
 * setter answers -1 even when it worked. Setters largely store a field and leave the effect to
 * CCamera::Update, which rebuilds or follows later. View routines keep no state here and pass the
 * call on to the room's view variables. InitCameraFunctions must run before scripts can reach
 * these names through the registry.
 */
#include "world/room/Function_Camera.h"

#include <cstdio>

#include "base/Builtin.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "sprite/Function_Texture.h"
#include "graphics/Camera.h"
#include "world/room/Variable_BuiltIn_Room.h"

namespace {

// Reports a call with the wrong number of arguments; the game goes on.
bool CountIs(int argc, int expected, const char* name) {
    // A mismatch is reported and answered with false; the caller must then return without touching
    // args, since the argument it wants may not be there.
    if (argc == expected) return true;
    char message[96];
    std::snprintf(message, sizeof message, "%s() - wrong number of arguments", name);
    ShowError(message, false);
    return false;
}

// The common start of a camera routine: the result -1, the count checked,
// the camera of the first argument looked up (null when none).
CCamera* CameraOf(RValue& result, int argc, RValue* args, int expected, const char* name) {
    // The result is written before the checks, so a caller that gets null can return at once with
    // -1 already in place. The count comes before the lookup because args[0] may only be read once
    // it is known to exist. Null therefore means a wrong count, which was reported, or an id
    // without a camera, which passes silently.
    SetReal(result, -1);
    if (!CountIs(argc, expected, name)) return nullptr;
    return g_CameraManager.GetCamera(ZZGetInt32(args, 0));
}

// ---- Creation and the active and default cameras ----

void F_CameraCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 0) {
        ShowError("camera_create() - doesn't take any arguments", false);
        return;
    }
    SetReal(result, g_CameraManager.CreateCamera()->GetID());
}

// Takes x, y, width and height, then optionally angle, target, the two speeds and the two borders,
// all by position. Arguments can be left out from the end only: a call that sets borderX has to
// give nine. With six arguments the angle and target are set while the speeds stay at -1 and the
// borders at 0. An eleventh argument or later is ignored.
void F_CameraCreateView(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc < 4) {
        ShowError("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    CCamera* camera = g_CameraManager.CreateCamera();
    SetReal(result, camera->GetID());
    camera->viewX = ZZGetFloat(args, 0);
    camera->viewY = ZZGetFloat(args, 1);
    camera->viewWidth = ZZGetFloat(args, 2);
    camera->viewHeight = ZZGetFloat(args, 3);
    camera->angle = argc > 4 ? ZZGetFloat(args, 4) : 0.0f;
    // A negative target makes CCamera::Update follow nothing and only rebuild when the camera is
    // dirty.
    camera->target = argc > 5 ? ZZGetInt32(args, 5) : -1;
    // FollowAxis limits the movement only for speeds of 0 or more. The default -1 thus lets the
    // view reach its goal in one update, while 0 would hold it still.
    camera->speedX = argc > 6 ? ZZGetFloat(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? ZZGetFloat(args, 7) : -1.0f;
    // With border 0 the view moves only once the followed instance passes an edge: a view at 100
    // that is 640 wide stays where it is for instance columns 100 to 740, apart from the clamp to
    // the room.
    camera->borderX = argc > 8 ? ZZGetFloat(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? ZZGetFloat(args, 9) : 0.0f;
    // Rebuilds at once instead of setting dirty, so the new camera doesn't have to wait for its
    // first update.
    camera->RebuildFromRectangle();
}

// CameraOf serves only as the check of count and existence here; DestroyCamera takes an id, so the
// first argument is read a second time. The result is -1 whether or not a camera went.
void F_CameraDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CameraOf(result, argc, args, 1, "camera_destroy")) g_CameraManager.DestroyCamera(ZZGetInt32(args, 0));
}

void F_CameraApply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CCamera* camera = CameraOf(result, argc, args, 1, "camera_apply")) camera->Apply();
}

// The argument count is not looked at, so extra arguments do no harm. Without an active camera the
// answer is -1.
void F_CameraGetActive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    SetReal(result, camera ? camera->GetID() : -1);
}

// The default is kept as an id and not as a pointer, so it can outlast its camera. Looking it up
// on each call turns an id whose camera is gone into -1.
void F_CameraGetDefault(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, g_CameraManager.GetCamera(g_DefaultCameraId) ? g_DefaultCameraId : -1);
}

// An id without a camera is ignored and the earlier default stays. The result is not written on
// any path, unlike in the other camera setters.
void F_CameraSetDefault(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t id = ZZGetInt32(args, 0);
    if (g_CameraManager.GetCamera(id)) g_DefaultCameraId = id;
}

// ---- Matrices ----

// The 16 entries of the first row of an array argument, or false with the
// problem reported.
bool ReadMatrixArgument(RValue& value, float* out, const char* name) {
    char message[128];
    // The mask compares only the low 24 bits of the kind, so bits set above them don't hide an
    // array. The arr member is read only after that test, because for another kind the value holds
    // something else.
    const RefDynamicArray* array = (value.kind & 0xffffff) == VALUE_ARRAY ? value.arr : nullptr;
    if (!array || array->rowCount < 1 || !array->rows) {
        std::snprintf(message, sizeof message, "%s() - array invalid (has it been created properly?)", name);
        ShowRuntimeError(message, false);
        return false;
    }
    const RefArrayRow& row = array->rows[0];
    // Only row 0 counts, and it must hold exactly 16 entries: a row of 17 is refused, not cut. All
    // checks stand before the first write, so out is left untouched whenever the answer is false.
    if (row.length != 16 || !row.items) {
        std::snprintf(message, sizeof message, "%s() - must be 16 entries in array", name);
        ShowRuntimeError(message, false);
        return false;
    }
    for (int i = 0; i < 16; ++i) out[i] = ZZGetFloat(row.items, i);
    return true;
}

// The array m starts without values and is used only after ReadMatrixArgument returned true. The
// order of the && also matters: without a camera, args[1] may not exist. A wrong count, an unknown
// camera or a bad array leaves the camera's matrix as it was.
void F_CameraSetViewMat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CCamera* camera = CameraOf(result, argc, args, 2, "camera_set_view_mat");
    float m[16];
    if (camera && ReadMatrixArgument(args[1], m, "camera_set_view_mat")) camera->SetViewMatrix(m);
}

void F_CameraSetProjMat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CCamera* camera = CameraOf(result, argc, args, 2, "camera_set_proj_mat");
    float m[16];
    if (camera && ReadMatrixArgument(args[1], m, "camera_set_proj_mat")) camera->SetProjMatrix(m);
}

// Widens the floats to the doubles CreateRealArray takes. The result is a row of 16 numbers, the
// shape ReadMatrixArgument accepts, so a matrix that was read can be handed straight back to a
// setter.
void MatrixResult(RValue& result, const float* m) {
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m[i];
    CreateRealArray(result, 16, values);
}

// Reads the matrix as last built. After camera_set_view_pos it still shows the old position until
// the camera is rebuilt, because that setter changes only the rectangle and the dirty flag.
void F_CameraGetViewMat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (const CCamera* camera = CameraOf(result, argc, args, 1, "camera_get_view_mat")) MatrixResult(result, camera->view);
}

void F_CameraGetProjMat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (const CCamera* camera = CameraOf(result, argc, args, 1, "camera_get_proj_mat"))
        MatrixResult(result, camera->projection);
}

// ---- Setters ----

// One whole-number field of the camera from the second argument.
template <auto Field>
void CameraIntSetter(RValue& result, int argc, RValue* args, const char* name) {
    // Field is a pointer to member fixed at compile time, so the four setters below share this
    // code. The value is stored unchecked, whether or not it names an object, instance or script.
    if (CCamera* camera = CameraOf(result, argc, args, 2, name)) camera->*Field = ZZGetInt32(args, 1);
}

// FollowedInstance reads the number later: from CAMERA_TARGET_FIRST_INSTANCE_ID up it is one
// instance, below that an object whose first live instance is followed, descendants included. A
// negative number ends the following.
void F_CameraSetViewTarget(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraIntSetter<&CCamera::target>(result, argc, args, "camera_set_view_target");
}
// A script other than -1 takes the place of following altogether: CCamera::Update runs it and
// returns before it looks at the target or the dirty flag.
void F_CameraSetUpdateScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraIntSetter<&CCamera::updateScript>(result, argc, args, "camera_set_update_script");
}
void F_CameraSetBeginScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraIntSetter<&CCamera::beginScript>(result, argc, args, "camera_set_begin_script");
}
void F_CameraSetEndScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraIntSetter<&CCamera::endScript>(result, argc, args, "camera_set_end_script");
}

// Two number fields from the second and third arguments; the camera, or
// null when the call set nothing.
template <auto First, auto Second>
CCamera* CameraPairSetter(RValue& result, int argc, RValue* args, const char* name) {
    // The camera is returned so that the position and size setters can mark it dirty after both
    // fields are stored; the speed and border setters drop it.
    CCamera* camera = CameraOf(result, argc, args, 3, name);
    if (camera) {
        camera->*First = ZZGetFloat(args, 1);
        camera->*Second = ZZGetFloat(args, 2);
    }
    return camera;
}

// The rectangle and angle setters mark the camera for a rebuild at its next
// update; speeds and borders need none.
void F_CameraSetViewPos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Without the flag a camera that follows nothing would keep its old matrices, since
    // CCamera::Update skips the rebuild when dirty is 0.
    if (CCamera* camera = CameraPairSetter<&CCamera::viewX, &CCamera::viewY>(result, argc, args, "camera_set_view_pos"))
        camera->dirty = 1;
}

void F_CameraSetViewSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CCamera* camera =
            CameraPairSetter<&CCamera::viewWidth, &CCamera::viewHeight>(result, argc, args, "camera_set_view_size"))
        camera->dirty = 1;
}

// The speeds are limits for each update: with 4, a view at 100 that should go to 120 lands on 104.
// A negative speed lifts the limit.
void F_CameraSetViewSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraPairSetter<&CCamera::speedX, &CCamera::speedY>(result, argc, args, "camera_set_view_speed");
}

// A border of half the view or more centres the instance: for a width of 640 and a border of 320
// the view goes to the instance's x minus 320, before the room clamp.
void F_CameraSetViewBorder(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraPairSetter<&CCamera::borderX, &CCamera::borderY>(result, argc, args, "camera_set_view_border");
}

// The angle goes through SetViewAngle and not straight into the field as the other numbers do, so
// it can't use the setter templates.
void F_CameraSetViewAngle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (CCamera* camera = CameraOf(result, argc, args, 2, "camera_set_view_angle")) {
        camera->SetViewAngle(ZZGetFloat(args, 1));
        camera->dirty = 1;
    }
}

// ---- Getters: one number field of the camera ----

template <auto Field>
void CameraGetter(RValue& result, int argc, RValue* args, const char* name) {
    // The result -1 for a missing camera can also be a stored value: a target of -1 is read the
    // same way for a camera that follows nothing and for an unknown id.
    if (const CCamera* camera = CameraOf(result, argc, args, 1, name)) SetReal(result, camera->*Field);
}

void F_CameraGetViewTarget(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::target>(result, argc, args, "camera_get_view_target");
}
void F_CameraGetUpdateScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::updateScript>(result, argc, args, "camera_get_update_script");
}
void F_CameraGetBeginScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::beginScript>(result, argc, args, "camera_get_begin_script");
}
void F_CameraGetEndScript(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::endScript>(result, argc, args, "camera_get_end_script");
}
// Shows a position from camera_set_view_pos at once, before the matrices have caught up. When the
// camera follows an instance, it is the position after the last update.
void F_CameraGetViewX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::viewX>(result, argc, args, "camera_get_view_x");
}
void F_CameraGetViewY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::viewY>(result, argc, args, "camera_get_view_y");
}
void F_CameraGetViewWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::viewWidth>(result, argc, args, "camera_get_view_width");
}
void F_CameraGetViewHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::viewHeight>(result, argc, args, "camera_get_view_height");
}
void F_CameraGetViewSpeedX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::speedX>(result, argc, args, "camera_get_view_speed_x");
}
void F_CameraGetViewSpeedY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::speedY>(result, argc, args, "camera_get_view_speed_y");
}
void F_CameraGetViewBorderX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::borderX>(result, argc, args, "camera_get_view_border_x");
}
void F_CameraGetViewBorderY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::borderY>(result, argc, args, "camera_get_view_border_y");
}
void F_CameraGetViewAngle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CameraGetter<&CCamera::angle>(result, argc, args, "camera_get_view_angle");
}

// ---- Views: forwarded to the view variables of the current room ----

using ViewAccessor = bool (*)(CInstance*, int32_t, RValue&);

// The accessor writes the result itself and its bool is dropped, so nothing is reported here when
// it refuses the view index. The count is not checked either; argc goes along to ArgInt32.
void ViewGet(ViewAccessor get, CInstance* self, int argc, RValue* args, RValue& result) {
    get(self, ArgInt32(argc, args, 0), result);
}

// The value is passed on as a real for all the view variables, also for visibility, surface and
// camera ids. The script's result is not handed in, so these routines leave it as they found it.
void ViewSet(ViewAccessor set, CInstance* self, int argc, RValue* args) {
    RValue value = RValue::Real(ArgReal(argc, args, 1));
    set(self, ArgInt32(argc, args, 0), value);
}

void F_ViewGetVisible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewGet(Variable_GetViewVisible, self, argc, args, result);
}
void F_ViewSetVisible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewSet(Variable_SetViewVisible, self, argc, args);
}
void F_ViewGetXPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewGet(Variable_GetViewXPort, self, argc, args, result);
}
void F_ViewSetXPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewSet(Variable_SetViewXPort, self, argc, args);
}
void F_ViewGetYPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewGet(Variable_GetViewYPort, self, argc, args, result);
}
void F_ViewSetYPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewSet(Variable_SetViewYPort, self, argc, args);
}
void F_ViewGetWPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewGet(Variable_GetViewWPort, self, argc, args, result);
}
void F_ViewSetWPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewSet(Variable_SetViewWPort, self, argc, args);
}
void F_ViewGetHPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewGet(Variable_GetViewHPort, self, argc, args, result);
}
void F_ViewSetHPort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewSet(Variable_SetViewHPort, self, argc, args);
}
void F_ViewGetSurfaceId(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewGet(Variable_GetViewSurfaceId, self, argc, args, result);
}
void F_ViewSetSurfaceId(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewSet(Variable_SetViewSurfaceId, self, argc, args);
}
void F_ViewGetCamera(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewGet(Variable_GetViewCamera, self, argc, args, result);
}
void F_ViewSetCamera(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ViewSet(Variable_SetViewCamera, self, argc, args);
}

// The third number of a row agrees with the arguments its body reads. For camera_create_view it is
// the minimum of 4, with six optional ones after it.
constexpr BuiltinRow kRows[] = {
    {"camera_create", F_CameraCreate, 0, 1},
    {"camera_create_view", F_CameraCreateView, 4, 1},
    {"camera_destroy", F_CameraDestroy, 1, 1},
    {"camera_apply", F_CameraApply, 1, 1},
    {"camera_get_active", F_CameraGetActive, 0, 1},
    {"camera_get_default", F_CameraGetDefault, 0, 1},
    {"camera_set_default", F_CameraSetDefault, 1, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2, 1},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2, 1},
    {"camera_set_view_target", F_CameraSetViewTarget, 2, 1},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2, 1},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2, 1},
    {"camera_set_end_script", F_CameraSetEndScript, 2, 1},
    {"camera_set_view_pos", F_CameraSetViewPos, 3, 1},
    {"camera_set_view_size", F_CameraSetViewSize, 3, 1},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3, 1},
    {"camera_set_view_border", F_CameraSetViewBorder, 3, 1},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2, 1},
    {"camera_get_view_mat", F_CameraGetViewMat, 1, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1, 1},
    {"view_get_visible", F_ViewGetVisible, 1, 1},
    {"view_get_xport", F_ViewGetXPort, 1, 1},
    {"view_get_yport", F_ViewGetYPort, 1, 1},
    {"view_get_wport", F_ViewGetWPort, 1, 1},
    {"view_get_hport", F_ViewGetHPort, 1, 1},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1, 1},
    {"view_get_camera", F_ViewGetCamera, 1, 1},
    {"view_set_visible", F_ViewSetVisible, 2, 1},
    {"view_set_xport", F_ViewSetXPort, 2, 1},
    {"view_set_yport", F_ViewSetYPort, 2, 1},
    {"view_set_wport", F_ViewSetWPort, 2, 1},
    {"view_set_hport", F_ViewSetHPort, 2, 1},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2, 1},
    {"view_set_camera", F_ViewSetCamera, 2, 1},
};
// Counts the rows at compile time: 33 for cameras and 14 for views. Whoever adds or removes a row
// has to change the number too, or the build stops.
static_assert(sizeof kRows / sizeof kRows[0] == 47);

}  // namespace

// Hands the whole table over in one call; a routine above that has no row in it can't be reached
// from here.
void InitCameraFunctions() {
    RegisterBuiltins(kRows);
}
