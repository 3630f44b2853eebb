// Path built-ins: scripts query, edit and draw the game's paths.
#include "world/object/Function_Path.h"

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "world/object/BuiltinTables.h"
#include "world/object/Path_Class.h"
#include "world/object/Path_Main.h"
#include "sprite/Function_ResourceRows.h"

namespace {

// ---- Paths ----

CPath* PathArg(RValue* args) { return Path_Data(ZZGetInt32(args, 0)); }

// Hands the raw index to Path_Exists instead of going through PathArg, because a missing path is
// an ordinary answer here and not an error.
void F_PathExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultBool(result, Path_Exists(ZZGetInt32(args, 0)));
}
// Serves both path_name and path_get_name. The index is not checked first, so the text for a
// missing path is whatever Path_Name gives.
void F_PathName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ResourceResultText(result, Path_Name(ZZGetInt32(args, 0)));
}

// A query of one path, -1 when there is none.
template <typename Query>
void PathQuery(RValue& result, RValue* args, Query query) {
    // The lookup happens once, and the query runs only on a non-null path, so the lambdas passed
    // in may use their reference without a check. Arguments after the index are read inside the
    // lambda, which means they are not converted at all when the path is missing.
    const CPath* path = PathArg(args);
    // The cast lets integer queries such as PointCount and float queries such as GetX share one
    // result type. A coordinate or speed can be -1 on a real path too, so a script that must tell
    // the cases apart has to ask path_exists.
    SetReal(result, path ? double(query(*path)) : -1.0);
}

void F_PathGetLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return p.Length(); });
}
void F_PathGetTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [args](const CPath& p) { return p.TimedLength() * ZZGetFloat(args, 1); });
}
void F_PathGetKind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return p.Kind(); });
}
// Does not use PathQuery, because the answer is a boolean: a missing path reads as not closed
// (false) rather than -1.
void F_PathGetClosed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CPath* path = PathArg(args);
    ResourceResultBool(result, path && path->Closed());
}
void F_PathGetPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return p.Precision(); });
}
void F_PathGetNumber(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [](const CPath& p) { return p.PointCount(); });
}
// Argument 1 is a point index and goes to GetPoint unchanged. Any range handling belongs there, as
// it does for the y and speed getters that follow.
void F_PathGetPointX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [args](const CPath& p) { return p.GetPoint(ZZGetInt32(args, 1)).x; });
}
void F_PathGetPointY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [args](const CPath& p) { return p.GetPoint(ZZGetInt32(args, 1)).y; });
}
void F_PathGetPointSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [args](const CPath& p) { return p.GetPoint(ZZGetInt32(args, 1)).speed; });
}
// Argument 1 is read as a float, not as a point index, so a value such as 0.5 keeps its fraction.
// The matching y and speed getters read it the same way.
void F_PathGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [args](const CPath& p) { return p.GetX(ZZGetFloat(args, 1)); });
}
void F_PathGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [args](const CPath& p) { return p.GetY(ZZGetFloat(args, 1)); });
}
void F_PathGetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathQuery(result, args, [args](const CPath& p) { return p.GetSpeed(ZZGetFloat(args, 1)); });
}

// An edit of one path; nothing when there is none.
template <typename Edit>
void PathEdit(RValue* args, Edit edit) {
    // A missing path is skipped silently and the script result is left untouched, in contrast to
    // duplicate, assign, append and delete, which report an error.
    if (CPath* path = PathArg(args)) edit(*path);
}

void F_PathSetKind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A kind other than 0 and 1 (a negative one too) becomes 0.
    PathEdit(args, [args](CPath& p) { p.SetKind(ZZGetInt32(args, 1)); });
}
void F_PathSetClosed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) { p.SetClosed(ZZGetBool(args, 1)); });
}
void F_PathSetPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) { p.SetPrecision(ZZGetInt32(args, 1)); });
}
// The value from Path_Add becomes the script's result. The other edits take a path index that the
// script already holds.
void F_PathAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, Path_Add());
}

// Copies a path into a new one and returns what Path_Duplicate gives, after making sure that the
// source exists.
void F_PathDuplicate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    if (!Path_Exists(index)) {
        // ShowRuntimeError can come back to this point, so the result is set to 0 and the function
        // left explicitly. Without the return, Path_Duplicate would run on an index that has no
        // path.
        ShowRuntimeError("Trying to duplicate non-existing path.", false);
        SetReal(result, 0);
        return;
    }
    SetReal(result, Path_Duplicate(index));
}

// Neither index is checked here: Path_Assign reports failure through its return value, and one
// message covers whatever went wrong. On success the result is not written.
void F_PathAssign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!Path_Assign(ZZGetInt32(args, 0), ZZGetInt32(args, 1))) ShowRuntimeError("Error assigning a path.", false);
}

// Both paths are looked up before either is tested. The target is tested first, so when both are
// missing only the message about the target appears. Giving the same index twice is possible and
// reaches Append with the source equal to the path itself.
void F_PathAppend(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPath* path = PathArg(args);
    const CPath* source = Path_Data(ZZGetInt32(args, 1));
    if (!path) ShowRuntimeError("Appending to non-existing path.", false);
    else if (!source) ShowRuntimeError("Appending a non-existing path.", false);
    else path->Append(source);
}

// Follows the pattern of F_PathDuplicate: a missing path gives an error and 0, otherwise the
// outcome of Path_Delete is returned as a boolean.
void F_PathDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t index = ZZGetInt32(args, 0);
    if (!Path_Exists(index)) {
        ShowRuntimeError("Trying to delete non-existing path.", false);
        SetReal(result, 0);
        return;
    }
    ResourceResultBool(result, Path_Delete(index));
}

void F_PathAddPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) { p.AddPoint(ZZGetFloat(args, 1), ZZGetFloat(args, 2), ZZGetFloat(args, 3)); });
}
// The integer index in argument 1 pushes the three floats one place further than in
// path_add_point, so they are arguments 2 to 4 and the row in the table counts 5 arguments instead
// of 4.
void F_PathInsertPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) {
        p.InsertPoint(ZZGetInt32(args, 1), ZZGetFloat(args, 2), ZZGetFloat(args, 3), ZZGetFloat(args, 4));
    });
}
// Uses the same argument layout as F_PathInsertPoint, but overwrites through ChangePoint instead
// of inserting.
void F_PathChangePoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) {
        p.ChangePoint(ZZGetInt32(args, 1), ZZGetFloat(args, 2), ZZGetFloat(args, 3), ZZGetFloat(args, 4));
    });
}
void F_PathDeletePoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) { p.DeletePoint(ZZGetInt32(args, 1)); });
}
void F_PathClearPoints(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [](CPath& p) { p.Clear(); });
}
void F_PathReverse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [](CPath& p) { p.Reverse(); });
}
void F_PathMirror(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [](CPath& p) { p.Mirror(); });
}
void F_PathFlip(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [](CPath& p) { p.Flip(); });
}
void F_PathRotate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) { p.Rotate(ZZGetFloat(args, 1)); });
}
void F_PathRescale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) { p.Rescale(ZZGetFloat(args, 1), ZZGetFloat(args, 2)); });
}
void F_PathShift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PathEdit(args, [args](CPath& p) { p.Shift(ZZGetFloat(args, 1), ZZGetFloat(args, 2)); });
}

}  // namespace

// Sits outside the unnamed namespace because the header declares it for other code. It also passes
// argc to its argument readers, where the handlers above read args directly.
void F_DrawPath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t index = ArgInt32(argc, args, 0);
    const CPath* path = Path_Exists(index) ? Path_Data(index) : nullptr;
    if (!path) return ShowRuntimeError("Trying to drawn non-existing path.", false);
    // A true fourth argument makes the given position irrelevant. For example, draw_path(p, 100,
    // 50, true) calls Draw(0, 0, true), while draw_path(p, 100, 50, false) calls Draw(100, 50,
    // false). The argc test comes first so that a call with three arguments does not read past the
    // end and takes the second form.
    if (argc > 3 && ZZGetBool(args, 3))
        path->Draw(0, 0, true);
    else
        path->Draw(ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), false);
}

// Ties script names to handlers. The third column is the argument count, and it has to stay one
// above the highest index that the handler reads, since most handlers here never look at argc.
// F_PathInsertPoint reads up to index 4, so its row says 5.
std::span<const BuiltinRow> PathBuiltinRows() {
    // The array is static because the returned span only points at it. A plain local would be gone
    // once the function returned.
    static const BuiltinRow rows[] = {
        {"draw_path", F_DrawPath, 4, 1},
        {"path_name", F_PathName, 1, 0},
        {"path_exists", F_PathExists, 1, 0},
        {"path_get_name", F_PathName, 1, 0},
        {"path_get_length", F_PathGetLength, 1, 0},
        {"path_get_time", F_PathGetTime, 2, 0},
        {"path_get_kind", F_PathGetKind, 1, 0},
        {"path_get_closed", F_PathGetClosed, 1, 0},
        {"path_get_precision", F_PathGetPrecision, 1, 0},
        {"path_get_number", F_PathGetNumber, 1, 0},
        {"path_get_point_x", F_PathGetPointX, 2, 0},
        {"path_get_point_y", F_PathGetPointY, 2, 0},
        {"path_get_point_speed", F_PathGetPointSpeed, 2, 0},
        {"path_get_x", F_PathGetX, 2, 0},
        {"path_get_y", F_PathGetY, 2, 0},
        {"path_get_speed", F_PathGetSpeed, 2, 0},
        {"path_set_kind", F_PathSetKind, 2, 1},
        {"path_set_closed", F_PathSetClosed, 2, 1},
        {"path_set_precision", F_PathSetPrecision, 2, 1},
        {"path_add", F_PathAdd, 0, 1},
        {"path_duplicate", F_PathDuplicate, 1, 1},
        {"path_assign", F_PathAssign, 2, 1},
        {"path_append", F_PathAppend, 2, 1},
        {"path_delete", F_PathDelete, 1, 1},
        {"path_add_point", F_PathAddPoint, 4, 1},
        {"path_insert_point", F_PathInsertPoint, 5, 1},
        {"path_change_point", F_PathChangePoint, 5, 1},
        {"path_delete_point", F_PathDeletePoint, 2, 1},
        {"path_clear_points", F_PathClearPoints, 1, 1},
        {"path_reverse", F_PathReverse, 1, 1},
        {"path_mirror", F_PathMirror, 1, 1},
        {"path_flip", F_PathFlip, 1, 1},
        {"path_rotate", F_PathRotate, 2, 1},
        {"path_rescale", F_PathRescale, 3, 1},
        {"path_shift", F_PathShift, 3, 1},
    };
    // The span takes its length from the array type, so adding a row needs no separate count.
    return rows;
}
