// The collision index's bookkeeping (the tree, the active and moved lists
// and the hooks that keep them) and the collision event pass.
#include "object/Collision.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "code/EventState.h"
#include "code/Option.h"
#include "debug/Profiler.h"
#include "object/Event.h"
#include "object/Instance.h"
#include "object/Object_Lists.h"
#include "object/Object_Main.h"
#include "object/RTree.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"
#include "sprite/Sprite_Main.h"

// An intrusive circular list of instances through one of their collision
// links; the head is a link of no instance.
struct CollisionList {
    CollisionList() {
        // An empty list is the head linked to itself, so linking and unlinking need no null checks
        // at either end. The head points into its own object, so a list has to stay at one
        // address.
        head.instance = nullptr;
        head.next = head.previous = &head;
        head.owner = this;
    }
    bool Empty() const { return head.next == &head; }
    CollisionLink* First() { return head.next; }

    // The link knows its own list through owner, so the caller need not. A null owner means the
    // link is in no list, which makes a second call harmless.
    static void Unlink(CollisionLink& link) {
        if (!link.owner) return;
        link.previous->next = link.next;
        link.next->previous = link.previous;
        link.next = link.previous = &link;
        link.owner = nullptr;
    }
    // Taking the link out of its present list first keeps an instance from being listed twice.
    // Marking it again only brings it to the front.
    void PushFront(CollisionLink& link) {
        Unlink(link);
        link.next = head.next;
        link.previous = &head;
        head.next->previous = &link;
        head.next = &link;
        link.owner = this;
    }
    void Clear() {
        while (!Empty()) Unlink(*First());
    }

    CollisionLink head;
};

namespace {

constexpr int32_t kNodesPerBlock = 1024;
// Indexes into an instance's collision_links. Two separate links let one instance stand in the
// active and the moved list at the same time.
constexpr int kActiveLink = 0;
constexpr int kMovedLink = 1;

struct CollisionPairEntry {
    CInstance* searched;
    CInstance* found;
};

CollisionList g_ActiveList;
CollisionList g_MovedList;
std::unique_ptr<RTree> g_Tree;
// Found pairs of one index pass; keeps its capacity from pass to pass.
std::vector<CollisionPairEntry> g_PairBuffer;
// Number of the current search phase. An instance whose collision_stamp equals it has already been
// searched for in this phase.
int32_t g_CollisionPass = 0;
uint32_t g_TreesMade = 0;

std::unique_ptr<RTree> NewTree() {
    ++g_TreesMade;
    return std::make_unique<RTree>(kNodesPerBlock);
}

bool Live(const CInstance* instance) { return !instance->destroyed && !instance->deactivated; }

bool TakesPart(const CInstance* instance) {
    return instance->object && (instance->object->flags & OBJECT_TAKES_PART_IN_COLLISIONS);
}

// Boxes may come with their sides swapped, while the tree is given ordered corners: left 40 and
// right 10 become min 10 and max 40.
void NormalisedRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t min[2], int32_t max[2]) {
    min[0] = std::min(left, right);
    max[0] = std::max(left, right);
    min[1] = std::min(top, bottom);
    max[1] = std::max(top, bottom);
}

void BoxRect(const CInstance* instance, int32_t min[2], int32_t max[2]) {
    NormalisedRect(instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom, min, max);
}

RTree& Tree() {
    if (!g_Tree) g_Tree = NewTree();
    return *g_Tree;
}

// Expects that the instance has no entry in the tree. The box used here is the one a later removal
// must give again, since Remove is handed a rectangle along with the instance.
void File(CInstance* instance) {
    int32_t min[2], max[2];
    BoxRect(instance, min, max);
    Tree().Insert(min, max, instance);
    instance->collision_filed = 1;
}

}  // namespace

bool Collision_IndexOn() { return g_OptionFastCollisions; }

RTree* Collision_Tree() { return g_Tree.get(); }

uint32_t Collision_TreesMade() { return g_TreesMade; }

void Collision_MarkActive(CInstance* instance) {
    if (!Collision_IndexOn()) return;
    g_ActiveList.PushFront(instance->collision_links[kActiveLink]);
}

void Collision_MarkMoved(CInstance* instance) {
    if (!Collision_IndexOn()) return;
    g_MovedList.PushFront(instance->collision_links[kMovedLink]);
    Collision_MarkActive(instance);
}

void Collision_AddInstance(CInstance* instance) {
    if (!Collision_IndexOn()) return;
    // Makes the tree even when this instance takes no part in collisions; without a tree the index
    // pass returns at once.
    Tree();
    instance->Compute_BoundingBox(true);
    Collision_MarkActive(instance);
}

// Called when the instance already holds its new box: old is the rectangle of the existing entry,
// and File then reads the new one from the instance.
void Collision_UpdateInstance(CInstance* instance, const PixelBox& old) {
    if (!Collision_IndexOn() || !Live(instance) || !TakesPart(instance)) return;
    RTree& tree = Tree();
    // An instance never filed has nothing to take out: skipping the removal
    // spares a search of the whole tree for every new instance.
    if (instance->collision_filed) {
        int32_t min[2], max[2];
        NormalisedRect(old.left, old.top, old.right, old.bottom, min, max);
        tree.Remove(min, max, instance, true);
    }
    File(instance);
}

void Collision_RemoveInstance(CInstance* instance) {
    // Uses the instance's current box to find its entry, so that box must still be the one it was
    // filed under.
    if (g_Tree && instance->collision_filed) {
        int32_t min[2], max[2];
        BoxRect(instance, min, max);
        g_Tree->Remove(min, max, instance, true);
    }
    instance->collision_filed = 0;
    CollisionList::Unlink(instance->collision_links[kMovedLink]);
    CollisionList::Unlink(instance->collision_links[kActiveLink]);
}

void Collision_UpdateMoved() {
    while (!g_MovedList.Empty()) {
        CollisionLink* link = g_MovedList.First();
        CInstance* instance = link->instance;
        if (Live(instance)) instance->Compute_BoundingBox(true);
        // Unlinking after the recompute also drops a link that the recompute queued again, so each
        // turn takes this instance off the list and the loop can end.
        CollisionList::Unlink(*link);
    }
}

void Collision_DeleteTree() { g_Tree.reset(); }

void Collision_RebuildTree() {
    g_Tree = NewTree();
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    for (CInstance* instance = room->activeInstances.head; instance; instance = instance->next) {
        // The new tree is empty, so no instance is filed in it yet. A flag left set would make the
        // next update look for an entry that is not there.
        instance->collision_filed = 0;
        if (!Live(instance) || !TakesPart(instance)) continue;
        // A dirty box is out of date, and filing it as it stands would index the wrong rectangle,
        // so it is recomputed instead.
        if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
        else File(instance);
    }
}

// ---- The pass ----

namespace {

void StepBack(CInstance* instance) {
    instance->SetPosition(instance->xprevious, instance->yprevious);
    instance->path_position = instance->path_positionprevious;
}

void StepOn(CInstance* instance) { instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed); }

// Events on both, then the solid rule: a solid pair goes back, tries its
// motion again and goes back once more when it still collides.
void ResolveCollision(CInstance* a, CInstance* b) {
    // Both go back before the events, so the handlers start from the positions before the overlap.
    if (a->solid || b->solid) {
        StepBack(a);
        StepBack(b);
    }
    PerformEventOn(a, b, EVENT_COLLISION, b->object_index);
    PerformEventOn(b, a, EVENT_COLLISION, a->object_index);
    // The solid flags are read again because the handlers may have changed them.
    if (!a->solid && !b->solid) return;
    a->FollowPath();
    b->FollowPath();
    StepOn(a);
    StepOn(b);
    // With x 100, xprevious 96, hspeed 4 and no path, an instance goes back to 96 and on to 100,
    // and returns to 96 if the two still overlap. If its handler clears hspeed, it stays at 96.
    if (Collision_Instance(a, b, true)) {
        StepBack(a);
        StepBack(b);
    }
}

// With stamp 50, an instance with create_stamp 50 takes part and one with 51 does not, which keeps
// newer instances out of the pair being handled.
bool SkippedByPass(const CInstance* instance, uint64_t stamp) {
    return !Live(instance) || instance->create_stamp > stamp;
}

// Tests each instance of the first object against each of the second, so the cost is the product
// of the two counts. When both objects are the same, two instances meet in both orders.
void HandleCollisionPairs() {
    const CollisionPairList& list = g_CollisionPairs;
    for (int32_t p = 0; p < list.count; ++p) {
        const CollisionPair& pair = list.pairs[p];
        if (!pair.active) continue;
        ObjectDef* first = Object_Data(pair.objectA);
        ObjectDef* second = Object_Data(pair.objectB);
        if (!first || !second || !first->instances.first || !first->instances.first->instance) continue;
        const uint64_t stamp = DispatchCounter++;
        for (ObjectInstanceNode* an = first->instances.first; an; an = an->next) {
            CInstance* a = an->instance;
            if (!a || SkippedByPass(a, stamp)) continue;
            for (ObjectInstanceNode* bn = second->instances.first; bn; bn = bn->next) {
                CInstance* b = bn->instance;
                // Checked for each b, because the events of an earlier collision may have
                // destroyed or deactivated it.
                if (!b || SkippedByPass(b, stamp)) continue;
                if (Collision_Instance(a, b, true)) ResolveCollision(a, b);
            }
        }
    }
}

// Answers of CaresAbout for object pairs met during one search phase (no
// event runs then, so no answer can change), direct-mapped.
struct PairAnswerCache {
    static constexpr size_t kSize = 256;
    uint64_t keys[kSize];
    bool answers[kSize];
    // All ones, the key of two object indexes of -1, marks an empty slot. The answers need no
    // reset, since they are read only after a key matches.
    void Clear() { std::fill(std::begin(keys), std::end(keys), ~(uint64_t)0); }
};
PairAnswerCache g_PairAnswers;

// Whether either object has, or inherits, a Collision event with the other.
bool CaresAbout(const CInstance* s, const CInstance* f) {
    ObjectDef* so = s->object;
    ObjectDef* fo = f->object;
    // Both objects need the handler flag, which spares the event lookup for the rest.
    if (!so || !fo || !(so->flags & OBJECT_COLLISION_HANDLER) || !(fo->flags & OBJECT_COLLISION_HANDLER)) return false;
    // The key keeps the order: objects 3 and 7 give 3 * 2^32 + 7, while 7 and 3 give another key
    // and are looked up separately.
    const uint64_t key = (uint64_t)(uint32_t)s->object_index << 32 | (uint32_t)f->object_index;
    // The top 8 bits of the product give a slot from 0 to 255, matching kSize. Pairs that share a
    // slot replace each other, which costs a new lookup but never a wrong answer, as the whole key
    // is compared.
    const size_t slot = (size_t)((key * 0x9E3779B97F4A7C15ull) >> 56);
    if (g_PairAnswers.keys[slot] == key) return g_PairAnswers.answers[slot];
    const bool answer = so->FindInheritedEvent(EVENT_COLLISION, f->object_index) ||
                        fo->FindInheritedEvent(EVENT_COLLISION, s->object_index);
    g_PairAnswers.keys[slot] = key;
    g_PairAnswers.answers[slot] = answer;
    return answer;
}

bool Collision_PairCallback(CInstance* found, void* context) {
    auto* searched = static_cast<CInstance*>(context);
    // If A and B are both active and overlap, A's search records the pair and stamps A; B's search
    // then finds A stamped and skips it, so the pair is recorded once.
    if (found == searched || found->collision_stamp == g_CollisionPass || !CaresAbout(searched, found)) return true;
    g_PairBuffer.push_back(CollisionPairEntry{searched, found});
    return true;
}

void Collision_HandlePair(CInstance* s, CInstance* f) {
    // Tested again because events of earlier pairs in the buffer may have moved or deactivated
    // either one since the search.
    if (!Collision_Instance(s, f, true) || s->deactivated || f->deactivated) return;
    Collision_MarkActive(f);
    ResolveCollision(s, f);
}

// Precise instances with animated masks are searched every pass.
bool SearchedEveryPass(const CInstance* instance) {
    if (!instance->precise_collision) return false;
    // Such a mask can change shape while the instance stands still, so waiting for a move would
    // miss collisions. A mask_index below 0 means that the sprite itself is the mask.
    const CSprite* sprite = Sprite_Data(instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index);
    return sprite && sprite->frameCount >= 2;
}

// Works in phases: refresh the moved boxes, search for every active instance, then run the events.
// As events wait until the searches are over, they cannot change the tree or the lists during a
// search, and what they mark active is left for the next pass.
void HandleCollisionIndex() {
    g_PairBuffer.clear();
    if (!g_Tree) return;
    Collision_UpdateMoved();
    g_PairAnswers.Clear();
    // Uses the same active link as g_ActiveList. Putting an instance straight back there would
    // keep the loop below from ending.
    CollisionList keep;
    while (!g_ActiveList.Empty()) {
        CollisionLink* link = g_ActiveList.First();
        CInstance* s = link->instance;
        CollisionList::Unlink(*link);
        if (!Live(s)) continue;
        int32_t min[2], max[2];
        BoxRect(s, min, max);
        g_Tree->Search(min, max, Collision_PairCallback, s);
        // Searching A, B, C leaves keep as C, B, A; moving them back one by one to the front
        // restores A, B, C.
        if (SearchedEveryPass(s)) keep.PushFront(*link);
        s->collision_stamp = g_CollisionPass;
    }
    ++g_CollisionPass;
    // Keep-list order front to back, each pushed to the front.
    while (!keep.Empty()) g_ActiveList.PushFront(*keep.First());
    for (size_t i = 0; i < g_PairBuffer.size(); ++i) {
        CollisionPairEntry pair = g_PairBuffer[i];
        Collision_HandlePair(pair.searched, pair.found);
    }
}

}  // namespace

void HandleCollision() {
    ProfileScope section(PROFILE_HANDLE_COLLISION);
    // The marking hooks test the same option, so with it off they queue nothing and the object
    // pairs are walked instead.
    if (Collision_IndexOn()) HandleCollisionIndex();
    else HandleCollisionPairs();
}
