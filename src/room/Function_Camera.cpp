/*
 * Registers the camera and view functions that scripts call. A camera routine finds its camera by
 * id through g_CameraManager, using a shared opening that sets the result to -1 and checks the
 * argument count, and then reads or writes that camera. Changes to a view's position, size or
 * angle only mark the camera dirty, leaving the rebuild to its next update. View routines hold no
 * state of their own and pass through to the room's view variables. InitCameraFunctions enters
 * everything from one table.
 */
#include "room/Function_Camera.h"

#include <cstdio>

#include "base/Builtin.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "sprite/Function_Texture.h"
#include "graphics/Camera.h"
#include "room/Variable_BuiltIn_Room.h"

namespace {

// Reports a call with the wrong number of arguments; the game goes on.
bool CountIs(int argc, int expected, const char* name) {
    if (argc == expected) return true;
    char message[96];
    // snprintf cuts a message that is too long and always ends it, so a long function name can't
    // overrun the buffer.
    std::snprintf(message, sizeof message, "%s() - wrong number of arguments", name);
    ShowError(message, false);
    return false;
}

// The common start of a camera routine: the result -1, the count checked,
// the camera of the first argument looked up (null when none).
CCamera* CameraOf(RValue& result, int argc, RValue* args, int expected, const char* name) {
    // The result is set before the checks, so every early way out already returns -1. Setters
    // never replace it, so -1 from a setter does not mean that it failed.
    SetReal(result, -1);
    if (!CountIs(argc, expected, name)) return nullptr;
    // An id without a camera gives null with no message, unlike a wrong argument count. Callers
    // must test the pointer.
    return g_CameraManager.GetCamera(ZZGetInt32(args, 0));
}

// ---- Creation and the active and default cameras ----

BUILTIN_ROUTINE(F_CameraCreate) {
    SetReal(result, -1);
    if (argc != 0) {
        // A wrong count is reported before anything is created, so no stray camera is left behind.
        ShowError("camera_create() - doesn't take any arguments", false);
        return;
    }
    SetReal(result, g_CameraManager.CreateCamera()->GetID());
}

BUILTIN_ROUTINE(F_CameraCreateView) {
    SetReal(result, -1);
    // This routine accepts a range of counts, so it checks the minimum itself instead of using
    // CountIs.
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
    // Each optional argument is tested on its own. With 6 arguments the angle and target are read,
    // both speeds become -1 and both borders 0; with 4, the angle is 0 and the target is -1 as
    // well.
    camera->angle = argc > 4 ? ZZGetFloat(args, 4) : 0.0f;
    camera->target = argc > 5 ? ZZGetInt32(args, 5) : -1;
    camera->speedX = argc > 6 ? ZZGetFloat(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? ZZGetFloat(args, 7) : -1.0f;
    camera->borderX = argc > 8 ? ZZGetFloat(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? ZZGetFloat(args, 9) : 0.0f;
    // The new camera's matrices are built right away, so this has to come after every field is
    // set. The later setters only mark the camera dirty.
    camera->RebuildFromRectangle();
}

BUILTIN_ROUTINE(F_CameraDestroy) {
    // The lookup only confirms that the camera exists; the manager then destroys it by id. An
    // unknown id does nothing.
    if (CameraOf(result, argc, args, 1, "camera_destroy")) g_CameraManager.DestroyCamera(ZZGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_CameraApply) {
    if (CCamera* camera = CameraOf(result, argc, args, 1, "camera_apply")) camera->Apply();
}

BUILTIN_ROUTINE(F_CameraGetActive) {
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    // With no active camera the script gets -1, the same value the other routines use for "no
    // camera".
    SetReal(result, camera ? camera->GetID() : -1);
}

BUILTIN_ROUTINE(F_CameraGetDefault) {
    // The stored default id may belong to a camera destroyed since, so it is returned only while a
    // camera with that id still exists.
    SetReal(result, g_CameraManager.GetCamera(g_DefaultCameraId) ? g_DefaultCameraId : -1);
}

BUILTIN_ROUTINE(F_CameraSetDefault) {
    if (argc < 1) return;
    const int32_t id = ZZGetInt32(args, 0);
    // An id without a camera is ignored and the previous default stays in place.
    if (g_CameraManager.GetCamera(id)) g_DefaultCameraId = id;
}

// ---- Matrices ----

// The 16 entries of the first row of an array argument, or false with the
// problem reported.
bool ReadMatrixArgument(RValue& value, float* out, const char* name) {
    char message[128];
    // Only the low 24 bits of the kind name the type, so flags in the upper bits don't stop an
    // array from being recognised.
    const RefDynamicArray* array = (value.kind & 0xffffff) == VALUE_ARRAY ? value.arr : nullptr;
    if (!array || array->rowCount < 1 || !array->rows) {
        std::snprintf(message, sizeof message, "%s() - array invalid (has it been created properly?)", name);
        ShowRuntimeError(message, false);
        return false;
    }
    const RefArrayRow& row = array->rows[0];
    // The first row must hold exactly 16 entries: 15 or 17 are both refused. The out buffer is not
    // written until the checks have passed.
    if (row.length != 16 || !row.items) {
        std::snprintf(message, sizeof message, "%s() - must be 16 entries in array", name);
        ShowRuntimeError(message, false);
        return false;
    }
    // Entries are copied in array order and narrowed to float, with no transposing.
    for (int i = 0; i < 16; ++i) out[i] = ZZGetFloat(row.items, i);
    return true;
}

BUILTIN_ROUTINE(F_CameraSetViewMat) {
    CCamera* camera = CameraOf(result, argc, args, 2, "camera_set_view_mat");
    float m[16];
    // The test of camera comes first for a reason: it is non-null only when two arguments were
    // passed, so args[1] is not touched otherwise. SetViewMatrix runs only after a complete read.
    if (camera && ReadMatrixArgument(args[1], m, "camera_set_view_mat")) camera->SetViewMatrix(m);
}

BUILTIN_ROUTINE(F_CameraSetProjMat) {
    CCamera* camera = CameraOf(result, argc, args, 2, "camera_set_proj_mat");
    float m[16];
    // The same order of checks protects args[1] here.
    if (camera && ReadMatrixArgument(args[1], m, "camera_set_proj_mat")) camera->SetProjMatrix(m);
}

void MatrixResult(RValue& result, const float* m) {
    double values[16];
    // CreateRealArray takes doubles, so the floats are widened first. The new array replaces the
    // -1 left by CameraOf, which remains the result when there is no such camera.
    for (int i = 0; i < 16; ++i) values[i] = m[i];
    CreateRealArray(result, 16, values);
}

BUILTIN_ROUTINE(F_CameraGetViewMat) {
    if (const CCamera* camera = CameraOf(result, argc, args, 1, "camera_get_view_mat")) MatrixResult(result, camera->view);
}

BUILTIN_ROUTINE(F_CameraGetProjMat) {
    if (const CCamera* camera = CameraOf(result, argc, args, 1, "camera_get_proj_mat"))
        MatrixResult(result, camera->projection);
}

// ---- Setters ----

// One whole-number field of the camera from the second argument.
template <auto Field>
void CameraIntSetter(RValue& result, int argc, RValue* args, const char* name) {
    // Field is a member pointer fixed at compile time, so each setter gets its own instance and
    // writes directly. Nothing is marked dirty, so use this only for fields the matrices don't
    // need rebuilding for at once.
    if (CCamera* camera = CameraOf(result, argc, args, 2, name)) camera->*Field = ZZGetInt32(args, 1);
}

// The target is stored as given; its id is not looked up here.
BUILTIN_ROUTINE(F_CameraSetViewTarget) { CameraIntSetter<&CCamera::target>(result, argc, args, "camera_set_view_target"); }
BUILTIN_ROUTINE(F_CameraSetUpdateScript) {
    CameraIntSetter<&CCamera::updateScript>(result, argc, args, "camera_set_update_script");
}
BUILTIN_ROUTINE(F_CameraSetBeginScript) {
    CameraIntSetter<&CCamera::beginScript>(result, argc, args, "camera_set_begin_script");
}
BUILTIN_ROUTINE(F_CameraSetEndScript) {
    CameraIntSetter<&CCamera::endScript>(result, argc, args, "camera_set_end_script");
}

// Two number fields from the second and third arguments; the camera, or
// null when the call set nothing.
template <auto First, auto Second>
CCamera* CameraPairSetter(RValue& result, int argc, RValue* args, const char* name) {
    CCamera* camera = CameraOf(result, argc, args, 3, name);
    // Both fields are written or neither is, because the count of 3 was checked before the lookup.
    if (camera) {
        camera->*First = ZZGetFloat(args, 1);
        camera->*Second = ZZGetFloat(args, 2);
    }
    return camera;
}

// The rectangle and angle setters mark the camera for a rebuild at its next
// update; speeds and borders need none.
BUILTIN_ROUTINE(F_CameraSetViewPos) {
    // A null return means nothing was set, so there is no camera to mark.
    if (CCamera* camera = CameraPairSetter<&CCamera::viewX, &CCamera::viewY>(result, argc, args, "camera_set_view_pos"))
        camera->dirty = 1;
}

BUILTIN_ROUTINE(F_CameraSetViewSize) {
    if (CCamera* camera =
            CameraPairSetter<&CCamera::viewWidth, &CCamera::viewHeight>(result, argc, args, "camera_set_view_size"))
        camera->dirty = 1;
}

BUILTIN_ROUTINE(F_CameraSetViewSpeed) {
    // Speeds and borders are stored without a dirty mark, so the returned pointer is not needed.
    CameraPairSetter<&CCamera::speedX, &CCamera::speedY>(result, argc, args, "camera_set_view_speed");
}

BUILTIN_ROUTINE(F_CameraSetViewBorder) {
    CameraPairSetter<&CCamera::borderX, &CCamera::borderY>(result, argc, args, "camera_set_view_border");
}

BUILTIN_ROUTINE(F_CameraSetViewAngle) {
    if (CCamera* camera = CameraOf(result, argc, args, 2, "camera_set_view_angle")) {
        // The angle goes through the camera's own setter, not straight into the field as the
        // position and size do.
        camera->SetViewAngle(ZZGetFloat(args, 1));
        camera->dirty = 1;
    }
}

// ---- Getters: one number field of the camera ----

template <auto Field>
void CameraGetter(RValue& result, int argc, RValue* args, const char* name) {
    // Reads the field as stored, so after camera_set_view_pos the new position comes back even
    // before the rebuild. A stored -1, such as the default target or speed, looks the same as the
    // -1 for an unknown camera.
    if (const CCamera* camera = CameraOf(result, argc, args, 1, name)) SetReal(result, camera->*Field);
}

// Writes one complete routine per field. The name is passed in because it appears in the message
// for a wrong argument count.
#define CAMERA_GETTER(routine, field, name) \
    BUILTIN_ROUTINE(routine) { CameraGetter<&CCamera::field>(result, argc, args, name); }

// Whole-number and float fields share the one template; SetReal turns either into a script number.
CAMERA_GETTER(F_CameraGetViewTarget, target, "camera_get_view_target")
CAMERA_GETTER(F_CameraGetUpdateScript, updateScript, "camera_get_update_script")
CAMERA_GETTER(F_CameraGetBeginScript, beginScript, "camera_get_begin_script")
CAMERA_GETTER(F_CameraGetEndScript, endScript, "camera_get_end_script")
CAMERA_GETTER(F_CameraGetViewX, viewX, "camera_get_view_x")
CAMERA_GETTER(F_CameraGetViewY, viewY, "camera_get_view_y")
CAMERA_GETTER(F_CameraGetViewWidth, viewWidth, "camera_get_view_width")
CAMERA_GETTER(F_CameraGetViewHeight, viewHeight, "camera_get_view_height")
CAMERA_GETTER(F_CameraGetViewSpeedX, speedX, "camera_get_view_speed_x")
CAMERA_GETTER(F_CameraGetViewSpeedY, speedY, "camera_get_view_speed_y")
CAMERA_GETTER(F_CameraGetViewBorderX, borderX, "camera_get_view_border_x")
CAMERA_GETTER(F_CameraGetViewBorderY, borderY, "camera_get_view_border_y")
CAMERA_GETTER(F_CameraGetViewAngle, angle, "camera_get_view_angle")

// ---- Views: forwarded to the view variables of the current room ----

using ViewAccessor = bool (*)(CInstance*, int32_t, RValue&);

// The accessor writes the result itself, and its bool return is not used.
void ViewGet(ViewAccessor get, CInstance* self, int argc, RValue* args, RValue& result) {
    get(self, ArgInt32(argc, args, 0), result);
}

// The value is wrapped as a real whichever view variable is set, so any conversion is up to the
// accessor. No result is written, so these setters don't return the -1 of the camera setters.
void ViewSet(ViewAccessor set, CInstance* self, int argc, RValue* args) {
    RValue value = RValue::Real(ArgReal(argc, args, 1));
    set(self, ArgInt32(argc, args, 0), value);
}

// Makes a get and set pair by joining names: VIEW_ROUTINES(XPort, XPort) defines F_ViewGetXPort
// over Variable_GetViewXPort and F_ViewSetXPort over Variable_SetViewXPort.
#define VIEW_ROUTINES(suffix, accessor)                                                     \
    BUILTIN_ROUTINE(F_ViewGet##suffix) { ViewGet(Variable_GetView##accessor, self, argc, args, result); } \
    BUILTIN_ROUTINE(F_ViewSet##suffix) { ViewSet(Variable_SetView##accessor, self, argc, args); }

VIEW_ROUTINES(Visible, Visible)
VIEW_ROUTINES(XPort, XPort)
VIEW_ROUTINES(YPort, YPort)
VIEW_ROUTINES(WPort, WPort)
VIEW_ROUTINES(HPort, HPort)
VIEW_ROUTINES(SurfaceId, SurfaceId)
VIEW_ROUTINES(Camera, Camera)

struct CameraRow {
    const char* name;
    TRoutine routine;
    // The count given at registration. For camera_create_view it is the minimum of 4, although the
    // routine reads up to 10 arguments.
    int argc;
};

// A new routine becomes visible to scripts only through a row here. The count should agree with
// the one the routine checks itself.
constexpr CameraRow kRows[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, 4},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"view_get_visible", F_ViewGetVisible, 1},
    {"view_get_xport", F_ViewGetXPort, 1},
    {"view_get_yport", F_ViewGetYPort, 1},
    {"view_get_wport", F_ViewGetWPort, 1},
    {"view_get_hport", F_ViewGetHPort, 1},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1},
    {"view_get_camera", F_ViewGetCamera, 1},
    {"view_set_visible", F_ViewSetVisible, 2},
    {"view_set_xport", F_ViewSetXPort, 2},
    {"view_set_yport", F_ViewSetYPort, 2},
    {"view_set_wport", F_ViewSetWPort, 2},
    {"view_set_hport", F_ViewSetHPort, 2},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2},
    {"view_set_camera", F_ViewSetCamera, 2},
};
// Stops the build when a row is lost or added by accident; change the number together with the
// table.
static_assert(sizeof kRows / sizeof kRows[0] == 47);

}  // namespace

// Must run before scripts look these names up. The table is constant, so nothing else has to be
// set up first.
void InitCameraFunctions() {
    for (const CameraRow& row : kRows) Function_Add(row.name, row.routine, row.argc, 1);
}
