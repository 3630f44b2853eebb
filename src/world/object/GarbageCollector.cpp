#include "world/object/GarbageCollector.h"

#include <vector>

#include "base/DS_Grid.h"
#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/DS_Priority.h"
#include "base/DS_Queue.h"
#include "base/DS_Stack.h"
#include "base/Support_Data_Structures.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/VM_Exception.h"
#include "world/object/Instance.h"
#include "world/object/InstanceList.h"
#include "graphics/Camera.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

void (*g_KeptInstanceWalk)(CollectorInstanceVisit visit, void* context) = nullptr;

namespace {

// The mark bytes of one collection, one per registry slot.
struct MarkPass {
    std::vector<uint8_t> marks;
    int32_t Count() const { return (int32_t)marks.size(); }
    void Mark(ZZObjectBase* object) {
        if (object) object->Mark(marks.data(), Count());
    }
};

void MarkList(MarkPass& pass, InstanceList& list) {
    for (CInstance* instance = list.head; instance;) {
        CInstance* next = instance->next;
        pass.Mark(instance);
        instance = next;
    }
}

template <typename T>
void MarkTable(MarkPass& pass, const DsTable<T>& table) {
    for (int32_t i = 0; i < table.count; ++i)
        if (T* container = table.items[i]) container->Mark(pass.marks.data(), pass.Count());
}

void MarkContainers(MarkPass& pass) {
    // Worker threads fill maps and lists for asynchronous results.
    DsMutexLock lock;
    MarkTable(pass, g_Ds.maps);
    MarkTable(pass, g_Ds.lists);
    MarkTable(pass, g_Ds.stacks);
    MarkTable(pass, g_Ds.queues);
    MarkTable(pass, g_Ds.grids);
    MarkTable(pass, g_Ds.priorities);
}

void MarkRoots(MarkPass& pass) {
    pass.Mark(g_pGlobalObject);
    if (g_pCurrentRoom) {
        MarkList(pass, g_pCurrentRoom->activeInstances);
        MarkList(pass, g_pCurrentRoom->inactiveInstances);
    }
    // A kept room still holds its instances, and they their objects.
    if (g_KeptInstanceWalk) {
        g_KeptInstanceWalk([](CInstance* instance, void* context) { static_cast<MarkPass*>(context)->Mark(instance); },
                           &pass);
    }
    pass.Mark(g_CameraManager.ScriptInstance());
    // The last thrown value stays reachable until the next throw.
    if (g_JSException.thrown.Kind() == VALUE_OBJECT) pass.Mark(g_JSException.thrown.obj);
    MarkContainers(pass);
}

// Instances belong to their room, which deletes them; releasing one here
// would leave it linked in the room's and its object's lists.
void Sweep(const MarkPass& pass) {
    for (int32_t i = 0; i < pass.Count() && i < g_ObjectRegistry.capacity; ++i) {
        ZZObjectBase* object = g_ObjectRegistry.entries[i];
        if (pass.marks[i] || !object || object->object_kind == OBJECT_KIND_INSTANCE) continue;
        FreeObjectBase(object);
    }
}

}  // namespace

bool GarbageCollect() {
    if (!VariableListMode()) return false;
    MarkPass pass;
    pass.marks.assign((size_t)g_ObjectRegistry.capacity, 0);
    ++g_MarkPass;
    MarkRoots(pass);
    Sweep(pass);
    return false;
}
