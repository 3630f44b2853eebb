/*
 * Answers where-is-what queries about instances (point, rectangle, ellipse, line, or the caller's
 * own box at another place) and also finds, counts, activates and deactivates them. A target is an
 * instance id, an object index or the value for all, and it decides how the candidates are
 * gathered. With the collision index on, large targets go through the R-tree; with it off, long
 * lists go through the query index, and the rest are walked. Both indexes only propose candidates
 * by box, and the instance's own test decides. Moved instances must be refiled before a search,
 * and g_Found is shared, so an instance test must not start another query.
 */
#include "world/object/Collision_Query.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "base/Console.h"
#include "base/RValue.h"
#include "world/object/BoxTree.h"
#include "code/CodeHooks.h"
#include "code/InstanceTargets.h"
#include "world/object/Collision.h"
#include "world/object/Instance.h"
#include "world/object/InstanceWalk.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"
#include "world/object/RTree.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// How a query is answered: Nothing when the target names no object, Scan for ScanThroughIndex
// (which may still use the query index), Index for a search of the R-tree.
enum class Way { Nothing, Scan, Index };

bool Live(const CInstance* i) { return i && !i->destroyed && !i->deactivated; }

// A NaN coordinate names no place: it passes every box comparison, so it
// would meet everything.
bool AnyNaN(std::initializer_list<float> values) {
    for (float v : values)
        if (std::isnan(v)) return true;
    return false;
}

// Index searches help only where the index holds more than a short walk:
// an object with fewer instances than the tree is tall is scanned.
Way ChooseWay(int32_t target) {
    // An id names one instance that a lookup finds directly, so no search could be cheaper. With
    // the index off the answer is Scan even for an unknown object, and the scan then finds no list
    // and gives null.
    if (target >= FIRST_INSTANCE_ID || !Collision_IndexOn()) return Way::Scan;
    if (target == INSTANCE_TARGET_ALL) return Way::Index;
    ObjectDef* def = Object_Data(target);
    if (!def) return Way::Nothing;
    RTree* tree = Collision_Tree();
    // With a RootLevel of 3, an object with 2 instances, descendants' included, is scanned and one
    // with 3 is searched. Without a tree the answer is Index, and the search asks for the tree
    // again after the queued instances are updated.
    if (tree && def->descendantInstances.count < tree->RootLevel()) return Way::Scan;
    return Way::Index;
}

// Visits the live instances of a target in room order (-3), object order
// (an object index) or the one instance of an id, until visit says stop.
template <typename Visit>
CInstance* Scan(int32_t target, Visit visit) {
    if (target == INSTANCE_TARGET_ALL) {
        if (!g_pCurrentRoom) return nullptr;
        // The next link is read after the visit, so visit must not unlink or free the instance it
        // is given.
        for (CInstance* i = g_pCurrentRoom->activeInstances.head; i; i = i->next)
            if (Live(i) && visit(i)) return i;
        return nullptr;
    }
    if (target >= FIRST_INSTANCE_ID) {
        CInstance* i = Instance_FindById(target);
        // Parsed as (Live(i) && visit(i)) ? i : nullptr, so an unknown id, which Live rejects as
        // null, never reaches visit.
        return Live(i) && visit(i) ? i : nullptr;
    }
    ObjectDef* def = Object_Data(target);
    if (!def) return nullptr;
    for (ObjectInstanceNode* n = def->descendantInstances.first; n; n = n->next)
        if (Live(n->instance) && visit(n->instance)) return n->instance;
    return nullptr;
}

// ---- Scans through the query index ----
//
// With the index off, a query asks the query index for the instances whose
// boxes meet its shape, keeps those the scan would visit, puts them in the
// scan's order and tests them so: the answer is the scan's own.

// Refiling one waiting instance costs about as much as testing this many in
// a scan. A query scans while refiling what waits costs more than the scans
// made since the last refiling and its own, so a run of queries refiles once.
constexpr int64_t kRefileCost = 4;
// Shorter lists are scanned.
constexpr int32_t kShortList = 8;

// Lengths of the scans made in place of a refiling, added up until refiling pays.
int64_t g_ScannedSinceRefile = 0;

// Decides between scanning and refiling, and keeps the running total. With 50 instances waiting
// the cost is 200: a first query over a list of 100 scans, as 200 > 0 + 100, and leaves the total
// at 100; a second finds 200 > 100 + 100 false, resets the total and uses the index. With none
// waiting, a list of 8 or more uses the index at once.
bool IndexPays(int32_t length) {
    // Short lists leave the total alone, so many small queries do not bring a refiling closer.
    if (length < kShortList) return false;
    if ((int64_t)Collision_QueryIndexWaiting() * kRefileCost > g_ScannedSinceRefile + length) {
        g_ScannedSinceRefile += length;
        return false;
    }
    g_ScannedSinceRefile = 0;
    return true;
}

// The list a scan of a target walks: the room's (def null) or an object's.
struct ScanList {
    // One of room and def is set by ListOf; the filter and the sort test room first to tell which
    // list they serve.
    CRoom* room = nullptr;
    ObjectDef* def = nullptr;
    int32_t length = 0;
};

// False when the scan would visit nothing.
bool ListOf(int32_t target, ScanList* list) {
    if (target == INSTANCE_TARGET_ALL) {
        list->room = g_pCurrentRoom;
        list->length = list->room ? list->room->activeInstances.count : 0;
        return list->room != nullptr;
    }
    list->def = Object_Data(target);
    list->length = list->def ? list->def->descendantInstances.count : 0;
    return list->def != nullptr;
}

// Kept from query to query for its capacity.
std::vector<CInstance*> g_Found;

// Gathers the instances of the list among those search gives; false when
// the object lists cannot tell where one stands.
template <typename Search>
bool GatherInList(const ScanList& list, bool liveOnly, Search search) {
    // The instances lie anywhere in memory: start fetching what the filter
    // and the tests read of each while the search goes on.
    g_Found.clear();
    // The prefetches are hints and do not change the result. The callback only stores the pointer,
    // so filtering starts when the search is over and the fetches have had time to run.
    search([](CInstance* i) {
        __builtin_prefetch(&i->destroyed);
        __builtin_prefetch(&i->sort_depth);
        __builtin_prefetch(&i->bbox_left);
        __builtin_prefetch(&i->listed_order);
        g_Found.push_back(i);
    });
    bool known = true;
    // True means drop the instance. An Unknown place also drops it, but clears known, which tells
    // the caller that the gathered set may be short and must not be used as the answer.
    auto outside = [&](CInstance* i) {
        if (liveOnly && !Live(i)) return true;
        // A room's list is recognised by the list the instance is linked into, so this branch
        // never leaves known false.
        if (list.room) return i->linked_list != &list.room->activeInstances;
        switch (Object_ListPlace(i, list.def)) {
            case ObjectListPlace::Present: return false;
            case ObjectListPlace::Absent: return true;
            case ObjectListPlace::Unknown: break;
        }
        known = false;
        return true;
    };
    g_Found.erase(std::remove_if(g_Found.begin(), g_Found.end(), outside), g_Found.end());
    return known;
}

// The index gives candidates in its own order, while a query returns the first accepted instance.
// Without the sort the answer could differ from the scan's when several instances meet the shape.
void SortInScanOrder(const ScanList& list) {
    if (g_Found.size() < 2) return;
    if (list.room) std::sort(g_Found.begin(), g_Found.end(), InstanceList::DepthOrderBefore);
    else
        std::sort(g_Found.begin(), g_Found.end(),
                  [](const CInstance* a, const CInstance* b) { return a->listed_order < b->listed_order; });
}

// The first instance of the target, in the scan's order, that test accepts;
// search(add) gives add every instance that may meet the query's shape.
// skip is a caller that test passes over.
template <typename Search, typename Test>
CInstance* ScanThroughIndex(int32_t target, const CInstance* skip, Search search, Test test) {
    ScanList list;
    // With the R-tree in use the query index is not consulted: callers that come here then get a
    // plain walk, and search is never run.
    if (target >= FIRST_INSTANCE_ID || Collision_IndexOn()) return Scan(target, test);
    if (!ListOf(target, &list)) return nullptr;
    if (!IndexPays(list.length)) return Scan(target, test);
    Collision_RefreshQueryIndex(skip);
    // No test has run yet at this point, so falling back to the full scan repeats only the
    // gathering and still gives the scan's answer.
    if (!GatherInList(list, true, search)) return Scan(target, test);
    SortInScanOrder(list);
    for (CInstance* i : g_Found)
        if (test(i)) return i;
    return nullptr;
}

// Clamps instead of wrapping. Callers add their margin in 64 bits first, so INT32_MIN - 1 comes
// back as INT32_MIN rather than as a large positive edge.
int32_t SaturatedInt(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// The whole pixels a float rectangle touches and one more on every side.
BoxTreeRect AroundRect(float x1, float y1, float x2, float y2);

// The rectangle is captured by value, since the returned search runs after the argument may be
// gone.
auto SearchAround(const BoxTreeRect& rect) {
    return [rect](auto add) { Collision_QueryIndex().Search(rect, add); };
}

// Segments are clipped in single precision: the slack covers its error.
auto SearchAlong(float x1, float y1, float x2, float y2) {
    // Grows with the size of the coordinates, as float error does: a segment from (0, 0) to (1000,
    // 1000) gets 1 + 1e-5 * 2000 = 1.02 pixels.
    const double slack =
        1 + 1e-5 * ((double)std::fabs(x1) + std::fabs(y1) + std::fabs(x2) + std::fabs(y2));
    return [=](auto add) { Collision_QueryIndex().SearchSegment(x1, y1, x2, y2, slack, add); };
}

// Takes the smaller edge as the minimum whichever way round the box is stored, then adds a pixel
// on every side: 10 to 20 becomes 9 to 21. Too many candidates cost only time, since the test
// rejects them; a missing one would change the answer.
BoxTreeRect AroundBox(const CInstance* i) {
    return BoxTreeRect{SaturatedInt((int64_t)std::min(i->bbox_left, i->bbox_right) - 1),
                       SaturatedInt((int64_t)std::min(i->bbox_top, i->bbox_bottom) - 1),
                       SaturatedInt((int64_t)std::max(i->bbox_left, i->bbox_right) + 1),
                       SaturatedInt((int64_t)std::max(i->bbox_top, i->bbox_bottom) + 1)};
}

// Whether an index candidate belongs to the target.
bool Matches(const CInstance* i, int32_t target, const char* oddTargetNote) {
    // The target is tried as all, then as an id, then as an object index. A negative value that is
    // not the one for all is noted on the console and still compared as an object index.
    if (target == INSTANCE_TARGET_ALL) return true;
    if (target >= FIRST_INSTANCE_ID) return i->id == target;
    if (target < 0) g_ReleaseConsole->Output("%s\n", oddTargetNote);
    return i->object_index == target || (i->object && i->object->HasAncestor(target));
}

// Carries a query through the tree's plain callback and context pointer. The answer is the first
// accepted candidate in the order the tree gives them, which need not be the order of a scan.
template <typename Test>
struct SearchQuery {
    int32_t target;
    const char* note;
    Test test;
    CInstance* answer = nullptr;

    // Returning true lets the search go on and false ends it, so every rejection returns true. The
    // cheap checks come before the test, which may have to read masks.
    static bool Callback(CInstance* candidate, void* context) {
        auto* q = static_cast<SearchQuery*>(context);
        if (!Live(candidate) || candidate->object_kind != OBJECT_KIND_INSTANCE) return true;
        if (!Matches(candidate, q->target, q->note)) return true;
        if (!q->test(candidate)) return true;
        q->answer = candidate;
        return false;
    }
};

constexpr const char* kNote = "not sure if this should happen";
constexpr const char* kInstanceNote = "wnot sure if this should happen";

// The update comes first because the tree would otherwise be searched with the boxes that queued
// instances had before they moved. Null means either no tree or no accepted instance.
template <typename Test>
CInstance* SearchRect(int32_t target, const int32_t min[2], const int32_t max[2], Test test,
                      const char* note = kNote) {
    Collision_UpdateMoved();
    RTree* tree = Collision_Tree();
    if (!tree) return nullptr;
    SearchQuery<Test> query{target, note, test};
    tree->Search(min, max, SearchQuery<Test>::Callback, &query);
    return query.answer;
}

// The whole pixels a float rectangle touches: floor on both sides matches
// the instance tests' half-open boxes exactly.
int32_t FloorToInt(float v) {
    // Floor keeps negative coordinates in their own pixel: -0.5 gives -1, where a cast would give
    // 0. The limits are compared in double, which holds INT32_MAX exactly, and values beyond them
    // are clamped because casting them is undefined. The negated comparison also sends NaN to
    // INT32_MIN.
    const double f = std::floor((double)v);
    if (!(f > (double)INT32_MIN)) return INT32_MIN;
    if (f >= (double)INT32_MAX) return INT32_MAX;
    return (int32_t)f;
}

// Corners may come in either order. An x range of 7.9 to 3.2 floors to 3 and 7 and widens to 2 and
// 8.
BoxTreeRect AroundRect(float x1, float y1, float x2, float y2) {
    return BoxTreeRect{SaturatedInt((int64_t)FloorToInt(std::min(x1, x2)) - 1),
                       SaturatedInt((int64_t)FloorToInt(std::min(y1, y2)) - 1),
                       SaturatedInt((int64_t)FloorToInt(std::max(x1, x2)) + 1),
                       SaturatedInt((int64_t)FloorToInt(std::max(y1, y2)) + 1)};
}

// The exact box without the margin of AroundBox. It reads the stored edges as they are, so a dirty
// box must be computed before the call.
void BoxRect(const CInstance* i, int32_t min[2], int32_t max[2]) {
    min[0] = std::min(i->bbox_left, i->bbox_right);
    max[0] = std::max(i->bbox_left, i->bbox_right);
    min[1] = std::min(i->bbox_top, i->bbox_bottom);
    max[1] = std::max(i->bbox_top, i->bbox_bottom);
}

// The caller's box where it stands now, for a search around it.
auto SearchAroundBoxOf(CInstance* caller) {
    // The box is computed when the search runs, not when the lambda is made, so a query that ends
    // up scanning does not compute it here.
    return [caller](auto add) {
        if (caller->bbox_dirty) caller->Compute_BoundingBox(false);
        Collision_QueryIndex().Search(AroundBox(caller), add);
    };
}

// Whether an instance of the room's list (live or not) blocks the caller.
template <typename Blocks>
bool AnyInRoomBlocks(CInstance* caller, Blocks blocks) {
    ScanList list;
    if (!ListOf(INSTANCE_TARGET_ALL, &list)) return false;
    // Only a yes or no is wanted, so neither path needs the scan order and the gathered instances
    // are not sorted.
    if (!IndexPays(list.length)) {
        for (CInstance* i = list.room->activeInstances.head; i; i = i->next)
            if (blocks(i)) return true;
        return false;
    }
    // The caller is skipped because it stands at the place asked about only for the moment; filing
    // it there would leave a box that is wrong once it moves back.
    Collision_RefreshQueryIndex(caller);
    GatherInList(list, false, SearchAroundBoxOf(caller));
    return std::any_of(g_Found.begin(), g_Found.end(), blocks);
}

// Runs a query with the caller moved to (x, y), then moves it back.
template <typename Query>
auto AtPlace(CInstance* caller, float x, float y, Query query) {
    // The query must finish inside this function: anything it put off until later would see the
    // caller back at its old place.
    const float savedX = caller->x, savedY = caller->y;
    caller->SetPosition(x, y);
    auto answer = query();
    caller->SetPosition(savedX, savedY);
    return answer;
}

}  // namespace

CInstance* Collision_Point(CInstance* caller, float x, float y, int32_t target, bool precise, bool notme) {
    // With notme, a caller that targets its own id excludes the only candidate, so the answer is
    // known without a lookup.
    if (AnyNaN({x, y}) || (notme && caller && target == caller->id)) return nullptr;
    // A point is a rectangle with equal corners, so (3.2, 5.8) searches the pixels 2 to 4 by 4 to
    // 6.
    return ScanThroughIndex(target, nullptr, SearchAround(AroundRect(x, y, x, y)), [&](CInstance* i) {
        return !(notme && i == caller) && i->CollisionPoint(x, y, precise);
    });
}

CInstance* Collision_Rectangle(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                               bool notme) {
    if (AnyNaN({x1, y1, x2, y2})) return nullptr;
    auto test = [&](CInstance* i) { return !(notme && i == caller) && i->CollisionRectangle(x1, y1, x2, y2, precise); };
    switch (ChooseWay(target)) {
        case Way::Nothing: return nullptr;
        case Way::Scan: return ScanThroughIndex(target, nullptr, SearchAround(AroundRect(x1, y1, x2, y2)), test);
        case Way::Index: break;
    }
    // Whole pixels without a margin, because the tree is searched in integers: an x range of 10.5
    // to 12.2 searches 10 to 12.
    const int32_t min[2] = {FloorToInt(std::min(x1, x2)), FloorToInt(std::min(y1, y2))};
    const int32_t max[2] = {FloorToInt(std::max(x1, x2)), FloorToInt(std::max(y1, y2))};
    return SearchRect(target, min, max, test);
}

CInstance* Collision_Ellipse(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                             bool notme) {
    if (AnyNaN({x1, y1, x2, y2})) return nullptr;
    return ScanThroughIndex(target, nullptr, SearchAround(AroundRect(x1, y1, x2, y2)), [&](CInstance* i) {
        return !(notme && i == caller) && i->CollisionEllipse(x1, y1, x2, y2, precise);
    });
}

CInstance* Collision_Line(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                          bool notme) {
    if (AnyNaN({x1, y1, x2, y2})) return nullptr;
    auto test = [&](CInstance* i) { return !(notme && i == caller) && i->CollisionLine(x1, y1, x2, y2, precise); };
    switch (ChooseWay(target)) {
        case Way::Nothing: return nullptr;
        case Way::Scan: return ScanThroughIndex(target, nullptr, SearchAlong(x1, y1, x2, y2), test);
        case Way::Index: break;
    }
    // The same steps as SearchRect, written out because the tree has a separate search for lines.
    // The queued instances must be updated before the tree is used.
    Collision_UpdateMoved();
    RTree* tree = Collision_Tree();
    if (!tree) return nullptr;
    SearchQuery<decltype(test)> query{target, kNote, test};
    tree->SearchLine(x1, y1, x2, y2, SearchQuery<decltype(test)>::Callback, &query);
    return query.answer;
}

CInstance* Instance_Position(float x, float y, int32_t target) {
    if (AnyNaN({x, y})) return nullptr;
    return ScanThroughIndex(target, nullptr, SearchAround(AroundRect(x, y, x, y)),
                            [&](CInstance* i) { return i->CollisionPoint(x, y, true); });
}

CInstance* Instance_Place(CInstance* caller, float x, float y, int32_t target) {
    if (!caller || AnyNaN({x, y})) return nullptr;
    return AtPlace(caller, x, y, [&]() -> CInstance* {
        // Runs while the caller stands at (x, y), so Collision_Instance compares against its box
        // and mask there. The caller would meet itself, hence the first check.
        auto test = [&](CInstance* i) { return i != caller && Collision_Instance(i, caller, true); };
        switch (ChooseWay(target)) {
            case Way::Nothing: return nullptr;
            case Way::Scan: return ScanThroughIndex(target, caller, SearchAroundBoxOf(caller), test);
            case Way::Index: break;
        }
        Collision_UpdateMoved();
        // BoxRect reads the stored edges, so the box must match the new position before the search
        // rectangle is taken from it.
        if (caller->bbox_dirty) caller->Compute_BoundingBox(false);
        int32_t min[2], max[2];
        BoxRect(caller, min, max);
        return SearchRect(target, min, max, test, kInstanceNote);
    });
}

namespace {

// Tells whether an instance other than the caller, or only a solid one, meets the caller placed at
// (x, y). A null caller or a NaN coordinate counts as not taken, so Place_Empty and Place_Free
// then answer true.
bool PlaceTaken(CInstance* caller, float x, float y, bool solidOnly) {
    if (!caller || AnyNaN({x, y})) return false;
    return AtPlace(caller, x, y, [&]() {
        auto blocks = [&](CInstance* i) {
            return i->id != caller->id && (!solidOnly || i->solid) && Collision_Instance(i, caller, true);
        };
        if (!Collision_IndexOn()) return AnyInRoomBlocks(caller, blocks);
        Collision_UpdateMoved();
        if (caller->bbox_dirty) caller->Compute_BoundingBox(true);
        int32_t min[2], max[2];
        BoxRect(caller, min, max);
        return SearchRect(INSTANCE_TARGET_ALL, min, max, blocks) != nullptr;
    });
}

}  // namespace

bool Place_Empty(CInstance* caller, float x, float y) { return !PlaceTaken(caller, x, y, false); }
bool Place_Free(CInstance* caller, float x, float y) { return !PlaceTaken(caller, x, y, true); }

bool Position_MeetingDirect(CInstance* caller, CInstance* other, float x, float y, int32_t target) {
    // Self and other become instance ids, which ChooseWay sends to a scan, so the caller is not
    // excluded and can meet its own point.
    if (target == -1) target = caller ? caller->id : -4;
    else if (target == -2) target = other ? other->id : -4;
    if (AnyNaN({x, y})) return false;
    switch (ChooseWay(target)) {
        case Way::Nothing: return false;
        case Way::Scan: return Instance_Position(x, y, target) != nullptr;
        case Way::Index: break;
    }
    // Rounds toward zero, so 3.7 becomes 3 and -0.5 becomes 0. The search and the test share this
    // point, and FloorToInt then has only the clamping left to do.
    const float px = std::trunc(x), py = std::trunc(y);
    const int32_t min[2] = {FloorToInt(px), FloorToInt(py)}, max[2] = {FloorToInt(px), FloorToInt(py)};
    return SearchRect(target, min, max, [&](CInstance* i) { return i->CollisionPoint(px, py, true); }) != nullptr;
}

// Compares squared distances, which order the same as real ones: an offset of (3, 4) counts as 25.
// The visit returns false to walk the whole list, and the strict comparisons keep the first of
// equally distant instances.
CInstance* Instance_Nearest(float x, float y, int32_t target, bool furthest) {
    if (target >= FIRST_INSTANCE_ID) return nullptr;
    CInstance* best = nullptr;
    // Starting at -1 lets an instance exactly at the point, at distance 0, count as the furthest
    // when nothing lies beyond it.
    float bestDistance = furthest ? -1.0f : std::numeric_limits<float>::max();
    Scan(target, [&](CInstance* i) {
        const float dx = i->x - x, dy = i->y - y, d = dx * dx + dy * dy;
        if (furthest ? d > bestDistance : d < bestDistance) {
            bestDistance = d;
            best = i;
        }
        return false;
    });
    return best;
}

int32_t Instance_NumberDirect(CInstance* caller, CInstance* other, int32_t target) {
    if (target == -1) return Live(caller) ? 1 : 0;
    if (target == -2) return Live(other) ? 1 : 0;
    if (target != INSTANCE_TARGET_ALL && target < FIRST_INSTANCE_ID && !Object_Data(target)) return 0;
    int32_t count = 0;
    Scan(target, [&](CInstance*) {
        ++count;
        return false;
    });
    // Instances in the change array are counted on top of the object's list when their
    // object_index is the target. Ids and the target for all take the scan's count alone.
    if (target >= 0 && target < FIRST_INSTANCE_ID) {
        for (int32_t k = 0; k < g_InstanceChangeCount; ++k)
            if (Live(g_InstanceChangeArray[k]) && g_InstanceChangeArray[k]->object_index == target) ++count;
    }
    return count;
}

namespace {

// Resolves -1 and -2 to the caller and the other instance's ids.
int32_t ResolveSelfOther(CInstance* caller, CInstance* other, int32_t target, bool* none) {
    *none = false;
    // A missing self or other is reported through none as well as by -4, so callers can stop
    // before using -4 as a target.
    if (target == -1 || target == -2) {
        CInstance* i = target == -1 ? caller : other;
        if (!i) *none = true;
        return i ? i->id : -4;
    }
    return target;
}

// Visits the live instances an instance iterator over the target meets: the
// lists, then those changed into the target or activated in this step. The
// visit returns true to stop there; the instance stopped at is returned.
template <typename Visit>
CInstance* Iterate(int32_t target, Visit visit) {
    // The walker takes a plain function and a pointer, so the visit travels in this context. The
    // two have opposite signals: visit returns true to stop, while step returns true to go on.
    struct Context {
        Visit& visit;
        CInstance* found;
    } context{visit, nullptr};
    auto step = [](CInstance* i, void* c) {
        auto* context = static_cast<Context*>(c);
        if (!context->visit(i)) return true;
        context->found = i;
        return false;
    };
    Instance_Walker().forEach(target, WALK_STAGES, step, &context);
    return context.found;
}

}  // namespace

bool Instance_ExistsDirect(CInstance* caller, CInstance* other, int32_t target) {
    return Instance_Find(caller, other, target, 0) != nullptr;
}

CInstance* Instance_Find(CInstance* caller, CInstance* other, int32_t target, int32_t n) {
    bool none;
    target = ResolveSelfOther(caller, other, target, &none);
    if (none || n < 0) return nullptr;
    int32_t seen = 0;
    // Counts from zero: with n = 2 the first two visits compare 0 and 1 and go on, and the third
    // stops the walk. An n past the last instance gives null.
    return Iterate(target, [&](CInstance*) { return seen++ == n; });
}

// ---- Activation ----

namespace {

// Activation changes in this file go through here, so that the flag and the list of changes stay
// in step. The instance is added even when the flag already had that value, so callers check first
// where that matters.
void SetActive(CInstance* i, bool active) {
    i->SetDeactivated(!active);
    ActivationChanges_Add(i);
}

// The comparisons are strict, so a box that just touches the region is not outside: with right =
// 100, a bbox_left of 100 is still in and 101 is out.
bool Outside(const CInstance* i, float left, float top, float right, float bottom) {
    return left > (float)i->bbox_right || (float)i->bbox_left > right || top > (float)i->bbox_bottom ||
           (float)i->bbox_top > bottom;
}

// Undoes the region pass for the caller. It acts only on a deactivated caller, so an active one
// adds no change.
void KeepCaller(CInstance* caller) {
    if (caller && !caller->destroyed && caller->deactivated) SetActive(caller, true);
}

// The next link is read after the visit, so a visit may change an instance's flags but must leave
// its links in place until the walk is over.
template <typename Visit>
void ForEachInRoom(bool activeList, bool inactiveList, Visit visit) {
    if (!g_pCurrentRoom) return;
    if (activeList)
        for (CInstance* i = g_pCurrentRoom->activeInstances.head; i; i = i->next) visit(i);
    if (inactiveList)
        for (CInstance* i = g_pCurrentRoom->inactiveInstances.head; i; i = i->next) visit(i);
}

}  // namespace

void Instance_DeactivateAll(CInstance* caller, bool notme) {
    ForEachInRoom(true, true, [](CInstance* i) {
        if (Live(i)) SetActive(i, false);
    });
    // The caller was switched off with the rest and is switched on again here, which records a
    // second change for it.
    if (notme && caller && !caller->destroyed) SetActive(caller, true);
}

void Instance_DeactivateObject(CInstance* caller, CInstance* other, int32_t target) {
    bool none;
    target = ResolveSelfOther(caller, other, target, &none);
    if (none) return;
    // The walk is finished before the first instance is switched off, so the changes cannot affect
    // which instances it meets.
    std::vector<CInstance*> met;
    Iterate(target, [&](CInstance* i) {
        met.push_back(i);
        return false;
    });
    for (CInstance* i : met) SetActive(i, false);
}

void Instance_DeactivateRegion(CInstance* caller, float left, float top, float width, float height, bool inside,
                               bool notme) {
    const float right = left + width, bottom = top + height;
    ForEachInRoom(true, true, [&](CInstance* i) {
        if (!Live(i)) return;
        if (i->bbox_dirty) i->Compute_BoundingBox(true);
        // With inside true this picks boxes that touch the region, since Outside gives false; with
        // inside false it picks those wholly beyond it.
        if (Outside(i, left, top, right, bottom) != inside) SetActive(i, false);
    });
    if (notme) KeepCaller(caller);
}

namespace {

// Only the first row is read, and a null or empty array lists nothing. An entry matches as the
// instance's object, its id or an ancestor of its object.
bool Listed(RefDynamicArray* array, const CInstance* i) {
    if (!array || array->rowCount < 1 || !array->rows) return false;
    const RefArrayRow& row = array->rows[0];
    for (int32_t k = 0; k < row.length; ++k) {
        const double value = RValueToReal(row.items[k]);
        if (value == (double)i->object_index || value == (double)i->id) return true;
        const int32_t index = TruncToInt32(value);
        // Only whole numbers are tried as ancestors: 5.5 truncates to 5, differs from the entry
        // and is passed over. The object must exist before the ancestry is asked about.
        if ((double)index == value && Object_Exists(index) && i->object && i->object->HasAncestor(index)) return true;
    }
    return false;
}

}  // namespace

void Instance_DeactivateRegionSpecial(CInstance* caller, float left, float top, float width, float height, bool inside,
                                      bool notme, RefDynamicArray* keep, RefDynamicArray* deactivate) {
    const float right = left + width, bottom = top + height;
    ForEachInRoom(true, true, [&](CInstance* i) {
        if (!Live(i)) return;
        // The deactivate list is checked first and wins over both keep and the region; keep then
        // wins over the region. An instance on both lists is therefore switched off.
        if (Listed(deactivate, i)) {
            SetActive(i, false);
            return;
        }
        if (Listed(keep, i)) return;
        if (i->bbox_dirty) i->Compute_BoundingBox(true);
        if (Outside(i, left, top, right, bottom) != inside) SetActive(i, false);
    });
    if (notme) KeepCaller(caller);
}

void Instance_ActivateAll() {
    ForEachInRoom(true, true, [](CInstance* i) {
        if (i->deactivated && !i->destroyed) SetActive(i, true);
    });
}

void Instance_ActivateObject(CInstance* caller, CInstance* other, int32_t target) {
    if (target == -1 || target == -2) {
        CInstance* i = target == -1 ? caller : other;
        // Self and other are switched on without asking whether they were off, so an active one is
        // recorded as a change too; the id and object branches pass over active instances.
        if (i && !i->destroyed) SetActive(i, true);
        return;
    }
    if (target >= FIRST_INSTANCE_ID) {
        CInstance* i = Instance_FindById(target);
        if (i && !i->destroyed && i->deactivated) SetActive(i, true);
        return;
    }
    ForEachInRoom(true, true, [&](CInstance* i) {
        if (!i->deactivated || i->destroyed) return;
        if (target == INSTANCE_TARGET_ALL || i->object_index == target || (i->object && i->object->HasAncestor(target)))
            SetActive(i, true);
    });
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside) {
    const float right = left + width, bottom = top + height;
    ForEachInRoom(true, true, [&](CInstance* i) {
        if (!i->deactivated || i->destroyed) return;
        bool outside;
        // With neither sprite nor mask the instance is judged by its position instead of its box.
        // A point on the region's edge counts as inside, as a touching box does.
        if (i->sprite_index < 0 && i->mask_index < 0) {
            outside = left > i->x || i->x > right || top > i->y || i->y > bottom;
        } else {
            if (i->bbox_dirty) i->Compute_BoundingBox(true);
            outside = Outside(i, left, top, right, bottom);
        }
        // With inside true this activates what touches the region, with false what lies wholly
        // beyond it, the same reading of inside as in the deactivation calls.
        if (outside != inside) SetActive(i, true);
    });
}
