// Objects whose events run compiled routines, as the dispatch benchmarks make
// them: the routines linked by code index, one event each, freed afterwards.
#pragma once

#include <cstdint>

#include "base/MemoryManager.h"
#include "code/Code_Main.h"
#include "code/Event_Class.h"
#include "code/LinkRecord.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"

// Makes record link the routines of table (code index = place in table) and
// hands it to the loaded image.
inline void LinkCompiledCode(GameLinkRecord& record, NativeEntry* table, int32_t count) {
    record = GameLinkRecord{};
    record.codeTable = table;
    record.codeCount = count;
    g_LoadedImage.linkRecord = &record;
}

// Gives the object its one event of that type (subtype 0), running the
// routine of codeIndex.
inline void GiveCompiledEvent(ObjectDef* def, int32_t type, int32_t codeIndex) {
    ObjectEventTable& table = def->events[type];
    table.count = 1;
    table.events = static_cast<CEvent**>(MEM_ALLOC(sizeof(CEvent*)));
    table.events[0] = new CEvent();
    table.events[0]->code = new CCode(codeIndex, 0);
    // A loaded event always has a name; one without is taken for absent.
    table.events[0]->name = "compiled";
}

// Frees the objects, their lists and the link; the room goes first.
inline void FreeCompiledObjects() {
    Object_Free();
    ObjectLists_Free();
    g_LoadedImage.linkRecord = nullptr;
    FreeObjectBasePool();
}
