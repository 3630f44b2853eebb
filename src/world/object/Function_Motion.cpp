
/*
 * Adapters that unpack script arguments and hand them to the motion planner, the paths and the
 * planning grids. Steps and planned paths each come in two forms: the plain one targets all
 * instances and takes its checkall flag from the script, while the object one takes the target
 * from that same argument position and always passes true. Grid handlers look their grid up by
 * number on each call and keep no state of their own. The table at the end binds script names to
 * handlers, picking template variants where two names share a body.
 */
#include "world/object/BuiltinTables.h"

#include "base/Builtin.h"
#include "base/DS_Grid.h"
#include "base/Error.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "code/InstanceTargets.h"
#include "world/object/Instance.h"
#include "world/object/Motion_Grid.h"
#include "world/object/Motion_Plan.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"

namespace {

constexpr const char* kNoSuchPath = "Trying to assign to a non-existing path.";

// The path of a path argument; null, with the error reported, for none.
CPath* PathOrReport(RValue* args, int index) {
    // The index is checked before the path is fetched. On null the callers return at once, so
    // after the error their result is left as it was.
    const int32_t path = ZZGetInt32(args, index);
    if (Path_Exists(path)) return Path_Data(path);
    ShowRuntimeError(kNoSuchPath, false);
    return nullptr;
}

// ---- Stepping ----

template <bool Potential>
void Step(RValue& result, CInstance* self, RValue* args, int32_t target, bool checkall) {
    // One body serves both planners; the template flag picks the planner at compile time.
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1), speed = ZZGetFloat(args, 2);
    // Without a self there is nothing to move, and the step reports 0, the same as a step that is
    // not done.
    if (!self) return SetReal(result, 0);
    const bool done = Potential ? MP_PotentialStep(self, x, y, speed, target, checkall)
                                : MP_LinearStep(self, x, y, speed, target, checkall);
    SetReal(result, done ? 1 : 0);
}

template <bool Potential>
void F_MpStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Step<Potential>(result, self, args, INSTANCE_TARGET_ALL, ZZGetBool(args, 3));
}

template <bool Potential>
void F_MpStepObject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The fourth argument is the target here, which leaves no place for a checkall flag, so true
    // is fixed.
    Step<Potential>(result, self, args, ZZGetInt32(args, 3), true);
}

void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Raises values below 1 to 1 and keeps the rest: 0.25 becomes 1, while 30 stays 30.
    auto atLeastOne = [](float value) { return value < 1 ? 1.0f : value; };
    // These settings are one shared global, not kept per instance, so a change made by one caller
    // replaces the values for the others too.
    g_PotentialSettings.maxrot = atLeastOne(ZZGetFloat(args, 0));
    g_PotentialSettings.rotstep = atLeastOne(ZZGetFloat(args, 1));
    g_PotentialSettings.ahead = atLeastOne(ZZGetFloat(args, 2));
    g_PotentialSettings.onspot = ZZGetBool(args, 3);
}

// ---- Planned paths: path, xgoal, ygoal, stepsize[, factor], target ----

void LinearPath(RValue& result, CInstance* self, RValue* args, int32_t target, bool checkall) {
    // The path is checked before self, so a bad path is reported even when there is no instance.
    CPath* path = PathOrReport(args, 0);
    if (!path) return;
    const float x = ZZGetFloat(args, 1), y = ZZGetFloat(args, 2), speed = ZZGetFloat(args, 3);
    // The && binds tighter than the conditional, so a missing self skips the planner and gives 0.
    SetReal(result, self && MP_LinearPath(self, path, x, y, speed, target, checkall) ? 1 : 0);
}

// Same order of work as LinearPath, with the extra factor at index 4. That pushes the last script
// argument, flag or target, from index 4 to index 5.
void PotentialPath(RValue& result, CInstance* self, RValue* args, int32_t target, bool checkall) {
    CPath* path = PathOrReport(args, 0);
    if (!path) return;
    const float x = ZZGetFloat(args, 1), y = ZZGetFloat(args, 2), speed = ZZGetFloat(args, 3);
    const float factor = ZZGetFloat(args, 4);
    SetReal(result, self && MP_PotentialPath(self, path, x, y, speed, factor, target, checkall) ? 1 : 0);
}

void F_MpLinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    LinearPath(result, self, args, INSTANCE_TARGET_ALL, ZZGetBool(args, 4));
}

void F_MpLinearPathObject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    LinearPath(result, self, args, ZZGetInt32(args, 4), true);
}

void F_MpPotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    PotentialPath(result, self, args, INSTANCE_TARGET_ALL, ZZGetBool(args, 5));
}

void F_MpPotentialPathObject(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    PotentialPath(result, self, args, ZZGetInt32(args, 5), true);
}

// ---- Grids ----

void F_MpGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The number returned is the handle that the other grid handlers take as their first argument.
    SetReal(result, MPGrid_Create(ZZGetInt32(args, 0), ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3),
                                  ZZGetInt32(args, 4), ZZGetInt32(args, 5)));
}

void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) { MPGrid_Destroy(ZZGetInt32(args, 0)); }

void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CGrid* grid = MPGrid_Get(ZZGetInt32(args, 0))) grid->ClearAll();
}

// The cell operation is a template argument, so adding and clearing share this lookup and
// unpacking. A number without a grid makes the call do nothing.
template <void (CGrid::*Mark)(int32_t, int32_t)>
void F_MpGridCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The parentheses around grid->*Mark are required, because a call binds tighter than the
    // member pointer operator.
    if (CGrid* grid = MPGrid_Get(ZZGetInt32(args, 0))) (grid->*Mark)(ZZGetInt32(args, 1), ZZGetInt32(args, 2));
}

void F_MpGridGetCell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CGrid* grid = MPGrid_Get(ZZGetInt32(args, 0));
    // A missing grid answers as a forbidden cell, so a script that tests for blocked cells does
    // not take it for open ground.
    SetReal(result, grid ? grid->GetCell(ZZGetInt32(args, 1), ZZGetInt32(args, 2)) : CGrid::FORBIDDEN);
}

template <void (CGrid::*Mark)(int32_t, int32_t, int32_t, int32_t)>
void F_MpGridRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CGrid* grid = MPGrid_Get(ZZGetInt32(args, 0)))
        (grid->*Mark)(ZZGetInt32(args, 1), ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4));
}

void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    CGrid* grid = MPGrid_Get(ZZGetInt32(args, 0));
    if (!grid) return;
    const bool prec = ZZGetBool(args, 2);
    InstanceIterator it;
    // Self and other are passed along so that the target may also be given relative to the caller.
    it.Init(ZZGetInt32(args, 1), self, other);
    // The walk can still yield instances that are destroyed or deactivated; they are filtered out
    // so that they do not block cells.
    for (CInstance* instance = it.Current(); instance; it.Next(), instance = it.Current())
        if (!instance->destroyed && !instance->deactivated) grid->AddInstance(instance, prec);
}

void F_MpGridPath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The two lookups fail differently: a missing path raises an error and leaves the result
    // alone, while a missing grid quietly gives 0.
    CPath* path = PathOrReport(args, 1);
    if (!path) return;
    CGrid* grid = MPGrid_Get(ZZGetInt32(args, 0));
    const bool found = grid && grid->FindPath(path, ZZGetInt32(args, 2), ZZGetInt32(args, 3), ZZGetInt32(args, 4),
                                              ZZGetInt32(args, 5), ZZGetBool(args, 6));
    SetReal(result, found ? 1 : 0);
}

void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (const CGrid* grid = MPGrid_Get(ZZGetInt32(args, 0))) grid->Draw();
}

void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CGrid* source = MPGrid_Get(ZZGetInt32(args, 0));
    const int32_t handle = ZZGetInt32(args, 1);
    int32_t count = 0;
    CDS_Grid** grids = GetDsGrids(&count);
    // The handle is checked against the table size before it is used as an index. An entry within
    // range may still be null, which the next test catches together with a missing source.
    CDS_Grid* destination = handle >= 0 && handle < count ? grids[handle] : nullptr;
    if (!source || !destination) {
        ShowRuntimeError("Invalid source or destination grid", false);
        return;
    }
    // Both sizes must match exactly, so the copy below needs no bounds checks. A planning grid of
    // 8 columns and 6 rows needs a destination 8 wide and 6 high.
    if (destination->Width() != source->Columns() || destination->Height() != source->Rows()) {
        ShowRuntimeError("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    // Copies row by row, 48 cells for an 8 by 6 grid, each stored as a real with the same value
    // that mp_grid_get_cell reports.
    for (int32_t v = 0; v < source->Rows(); ++v)
        for (int32_t h = 0; h < source->Columns(); ++h) destination->SetValue(h, v, RValue::Real(source->GetCell(h, v)));
}

}  // namespace

// The rows are static so that the returned span stays valid. In the step rows, false selects the
// linear planner and true the potential one; swapping them would compile and silently change how
// instances move.
std::span<const BuiltinRow> MotionBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"mp_linear_step", F_MpStep<false>, 4, 0},
        {"mp_linear_path", F_MpLinearPath, 5, 1},
        {"mp_linear_step_object", F_MpStepObject<false>, 4, 0},
        {"mp_linear_path_object", F_MpLinearPathObject, 5, 1},
        {"mp_potential_settings", F_MpPotentialSettings, 4, 0},
        {"mp_potential_step", F_MpStep<true>, 4, 0},
        {"mp_potential_path", F_MpPotentialPath, 6, 1},
        {"mp_potential_step_object", F_MpStepObject<true>, 4, 0},
        {"mp_potential_path_object", F_MpPotentialPathObject, 6, 1},
        {"mp_grid_create", F_MpGridCreate, 6, 1},
        {"mp_grid_destroy", F_MpGridDestroy, 1, 1},
        {"mp_grid_clear_all", F_MpGridClearAll, 1, 1},
        {"mp_grid_clear_cell", F_MpGridCell<&CGrid::ClearCell>, 3, 1},
        {"mp_grid_clear_rectangle", F_MpGridRectangle<&CGrid::ClearRectangle>, 5, 1},
        {"mp_grid_add_cell", F_MpGridCell<&CGrid::AddCell>, 3, 1},
        {"mp_grid_get_cell", F_MpGridGetCell, 3, 1},
        {"mp_grid_add_rectangle", F_MpGridRectangle<&CGrid::AddRectangle>, 5, 1},
        {"mp_grid_add_instances", F_MpGridAddInstances, 3, 1},
        {"mp_grid_path", F_MpGridPath, 7, 1},
        {"mp_grid_draw", F_MpGridDraw, 1, 1},
        {"mp_grid_to_ds_grid", F_MpGridToDsGrid, 2, 1},
    };
    return rows;
}
