#include "object/Object_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/MemoryManager.h"
#include "base/RValue.h"

namespace {

// Definitions by object index; an index may hold null.
std::vector<ObjectDef*> g_Objects;

void Append(ObjectInstanceList& list, CInstance* instance) {
    auto* node = static_cast<ObjectInstanceNode*>(MEM_ALLOC(sizeof(ObjectInstanceNode)));
    node->instance = instance;
    node->next = nullptr;
    node->previous = list.last;
    if (list.last) list.last->next = node;
    else list.first = node;
    list.last = node;
    ++list.count;
}

void Remove(ObjectInstanceList& list, CInstance* instance) {
    for (ObjectInstanceNode* node = list.first; node; node = node->next) {
        if (node->instance != instance) continue;
        if (node->previous) node->previous->next = node->next;
        else list.first = node->next;
        if (node->next) node->next->previous = node->previous;
        else list.last = node->previous;
        --list.count;
        MEM_FREE(node);
        return;
    }
}

void Clear(ObjectInstanceList& list) {
    while (list.first) {
        ObjectInstanceNode* next = list.first->next;
        MEM_FREE(list.first);
        list.first = next;
    }
    list.last = nullptr;
    list.count = 0;
}

}  // namespace

ObjectDef::~ObjectDef() {
    Clear(instances);
    Clear(descendantInstances);
    MEM_FREE(name);
}

void ObjectDef::AddInstance(CInstance* instance) {
    Append(instances, instance);
    for (ObjectDef* def = this; def; def = def->parentDef) Append(def->descendantInstances, instance);
}

void ObjectDef::RemoveInstance(CInstance* instance) {
    Remove(instances, instance);
    for (ObjectDef* def = this; def; def = def->parentDef) Remove(def->descendantInstances, instance);
}

void Object_Init() { Object_Free(); }

int32_t Object_Add() {
    auto index = (int32_t)g_Objects.size();
    auto* def = new ObjectDef(index);
    char name[32];
    snprintf(name, sizeof name, "__newobject%d", index);
    def->name = DuplicateString(name);
    g_Objects.push_back(def);
    return index;
}

ObjectDef* Object_Data(int32_t index) {
    if (index < 0 || index >= (int32_t)g_Objects.size()) return nullptr;
    return g_Objects[(size_t)index];
}

void Object_Free() {
    for (ObjectDef* def : g_Objects) delete def;
    g_Objects.clear();
}

const char* Object_Name(int index) {
    ObjectDef* def = Object_Data(index);
    return def && def->name ? def->name : "<undefined>";
}

int Object_Find(const char* name) {
    if (!name) return -1;
    for (ObjectDef* def : g_Objects) {
        if (def && def->name && strcmp(def->name, name) == 0) return def->index;
    }
    return -1;
}
