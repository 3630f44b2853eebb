// Command 2: the game's structure in one packet of its own, from which the
// debugger learns the code units (with their bytecode and the references
// under which the other replies name them), objects, scripts, names, room
// creation code and timelines.
#include <cstring>

#include "base/Console.h"
#include "base/IBuffer.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Code_Variable.h"
#include "code/Event_Class.h"
#include "code/LoadedImage.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "code/VMBuffer.h"
#include "code/Variable_BuiltIn.h"
#include "debug/DebugLink.h"
#include "debug/Debug_VMState.h"
#include "debug/Debug_Values.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// Section tags: four letters read from the most significant byte.
constexpr uint32_t Tag(const char (&letters)[5]) {
    return uint32_t(uint8_t(letters[0])) << 24 | uint32_t(uint8_t(letters[1])) << 16 |
           uint32_t(uint8_t(letters[2])) << 8 | uint32_t(uint8_t(letters[3]));
}
constexpr uint32_t kStructureVersion = 4;
constexpr uint32_t kOperatingSystem = 0;  // os_type here
constexpr uint32_t kNoCode = 0xFFFFFFFFu;

const char* NameOrNull(const char* name) { return name ? name : "<null>"; }

// The unit's own instruction words: from its start in a block it may share.
void WriteBlock(IBuffer* reply, const CCode* code) {
    const VMBuffer* block = code ? code->code : nullptr;
    const int32_t start = block && block->words ? code->startOffset : 0;
    const int32_t size = block && block->words && block->size > start ? block->size - start : 0;
    reply->WriteUInt32((uint32_t)size);
    if (size > 0) reply->WriteRaw(reinterpret_cast<const uint8_t*>(block->words) + start, 1, size);
    static const uint8_t kFill[3] = {};
    if (size % 4 != 0) reply->WriteRaw(kFill, 1, 4 - size % 4);
}

void WriteCode(IBuffer* reply) {
    uint32_t count = 0;
    for (const CCode* code = g_pFirstCode; code; code = code->next) ++count;
    reply->WriteUInt32(count);
    for (const CCode* code = g_pFirstCode; code; code = code->next) {
        reply->WriteUInt32((uint32_t)code->index);
        Debug_WriteString(reply, NameOrNull(code->name));
        WriteBlock(reply, code);
    }
}

// {code index; code reference} of a unit; a handler without one (compiled
// code, or none) goes as index -1 and reference 0.
void WriteUnit(IBuffer* reply, const CCode* code) {
    reply->WriteUInt32(code ? (uint32_t)code->index : kNoCode);
    reply->WriteInt64((int64_t)Debug_CodeReference(code));
}

void WriteObjectDefinitions(IBuffer* reply) {
    DebugCountPatch objects(reply);
    for (int32_t index = 0; index < Object_Count(); ++index) {
        const ObjectDef* object = Object_Data(index);
        if (!object) continue;
        objects.Count();
        reply->WriteUInt32((uint32_t)index);
        reply->WriteUInt32(object->flags);
        reply->WriteUInt32((uint32_t)object->sprite);
        reply->WriteUInt32((uint32_t)object->mask);
        reply->WriteUInt32((uint32_t)object->depth);
        reply->WriteUInt32((uint32_t)object->parent);
        Debug_WriteString(reply, NameOrNull(object->name));
        for (const ObjectEventTable& table : object->events) {
            DebugCountPatch handlers(reply);
            for (int32_t subtype = 0; subtype < table.count; ++subtype) {
                const CEvent* event = table.events ? table.events[subtype] : nullptr;
                if (!event) continue;
                handlers.Count();
                reply->WriteUInt32((uint32_t)subtype);
                WriteUnit(reply, event->code);
                Debug_WriteString(reply, NameOrNull(event->code ? event->code->name : nullptr));
            }
            handlers.Finish();
        }
    }
    objects.Finish();
}

void WriteScripts(IBuffer* reply) {
    reply->WriteUInt32((uint32_t)Script_Count());
    for (int32_t index = 0; index < Script_Count(); ++index) {
        const CScript* script = Script_Data(index);
        const CCode* code = script ? script->GetCode() : nullptr;
        if (code && code->index >= 0 && code->code) {
            WriteUnit(reply, code);
        } else {
            reply->WriteUInt32(kNoCode);
        }
        Debug_WriteString(reply, NameOrNull(script ? script->name : nullptr));
    }
}

// {s32 id; name} for every named slot of a table.
void WriteNamedSlots(IBuffer* reply, const NameTable& table, int32_t idBase) {
    DebugCountPatch names(reply);
    for (int32_t slot = 0; slot < table.length; ++slot) {
        if (!table.items[slot]) continue;
        reply->WriteInt32(idBase + slot);
        Debug_WriteString(reply, table.items[slot]);
        names.Count();
    }
    names.Finish();
}

// The built-in variables that have a name, in table order.
void WriteBuiltinVariableNames(IBuffer* reply) {
    DebugCountPatch names(reply);
    for (int32_t index = 0; index < g_BuiltinVariableCount; ++index) {
        if (!g_BuiltinVariables[index].name) continue;
        Debug_WriteString(reply, g_BuiltinVariables[index].name);
        names.Count();
    }
    names.Finish();
}

// The image's string list: its address, then every string in order (one
// that lies outside the image goes as the empty text).
void WriteImageStrings(IBuffer* reply) {
    reply->WriteInt64((int64_t)(intptr_t)g_LoadedImage.stringOffsets);
    reply->WriteUInt32(g_LoadedImage.stringCount);
    for (uint32_t index = 0; index < g_LoadedImage.stringCount; ++index) {
        const char* text = GameImage_StringAt(index);
        Debug_WriteString(reply, text ? text : "");
    }
}

// The names of built-in functions and variables, the variables' and locals'
// names, and the game's strings.
void WriteNames(IBuffer* reply) {
    reply->WriteUInt32((uint32_t)g_Functions.count);
    for (int32_t id = 0; id < g_Functions.count; ++id) Debug_WriteString(reply, g_Functions.entries[id].name);
    WriteBuiltinVariableNames(reply);
    WriteNamedSlots(reply, g_GlobalNames, 0);
    WriteNamedSlots(reply, g_InstanceNames, DEBUG_INSTANCE_VARIABLE_BASE);
    reply->WriteUInt32((uint32_t)g_LocalsCount);
    for (int32_t unit = 0; unit < g_LocalsCount; ++unit) {
        const LocalsEntry& entry = g_LocalsTable[unit];
        Debug_WriteString(reply, NameOrNull(entry.codeName));
        reply->WriteUInt32((uint32_t)entry.count);
        for (int32_t local = 0; local < entry.count; ++local) {
            reply->WriteInt32(DEBUG_LOCAL_VARIABLE_BASE + local);
            Debug_WriteString(reply, NameOrNull(entry.names ? entry.names[local] : nullptr));
        }
    }
    WriteImageStrings(reply);
}

// The name the side file gives the k-th placed instance with creation code;
// "<null>" without the file or past its entries.
const char* PlacedInstanceName(int32_t k) {
    if (k >= g_LoadedImage.debugInstanceNameCount) return "<null>";
    return NameOrNull(g_LoadedImage.debugInstanceNames[k]);
}

// The room's placed instances that have an object and creation code, in
// record order; k counts them over all rooms.
void WritePlacedCreationCode(IBuffer* reply, const CRoom* room, int32_t& k) {
    DebugCountPatch placed(reply);
    const InstanceRecordList* records = room ? room->instanceRecords.get() : nullptr;
    for (uint32_t i = 0; records && i < records->Count(); ++i) {
        const RoomInstanceRecord* record = records->items[i];
        // Records without creation code hold a registry slot that names none.
        const CCode* code = record && record->objectIndex >= 0 ? Code_GetByIndex(record->creationCode) : nullptr;
        if (!code) continue;
        WriteUnit(reply, code->code ? code : nullptr);
        Debug_WriteString(reply, PlacedInstanceName(k++));
        reply->WriteUInt32((uint32_t)record->objectIndex);
        placed.Count();
    }
    placed.Finish();
}

void WriteCreationCode(IBuffer* reply) {
    reply->WriteUInt32((uint32_t)Room_Count());
    int32_t placed = 0;
    for (int32_t index = 0; index < Room_Count(); ++index) {
        const CRoom* room = Room_Data(index);
        Debug_WriteString(reply, NameOrNull(room ? room->name : nullptr));
        const CCode* code = room ? room->creationCode : nullptr;
        if (code && code->code)
            WriteUnit(reply, code);
        else
            reply->WriteUInt32(kNoCode);
        WritePlacedCreationCode(reply, room, placed);
    }
}

void WriteTimelines(IBuffer* reply) {
    reply->WriteUInt32((uint32_t)TimeLine_Count());
    for (int32_t index = 0; index < TimeLine_Count(); ++index) {
        Debug_WriteString(reply, TimeLine_Name(index));
        const CTimeLine* timeline = TimeLine_Data(index);
        const int32_t moments = timeline ? timeline->GetCount() : 0;
        reply->WriteUInt32((uint32_t)moments);
        for (int32_t moment = 0; moment < moments; ++moment) {
            reply->WriteUInt32((uint32_t)timeline->GetTime(moment));
            const auto* event = reinterpret_cast<const CEvent*>(timeline->GetEvent(moment));
            WriteUnit(reply, event ? event->code : nullptr);
        }
    }
}

}  // namespace

void Debug_SendGameStructure(DebugLink* link) {
    Buffer_Standard reply(1 << 16, buffer_grow, 1);
    reply.WriteUInt32(DEBUG_PACKET_MAGIC);
    reply.WriteUInt32(0);
    reply.WriteUInt32(DEBUG_CMD_GAME_STRUCTURE);
    reply.WriteUInt32(Tag("VER_"));
    reply.WriteUInt32(kStructureVersion);
    reply.WriteUInt32(kOperatingSystem);
    const struct {
        const char (&tag)[5];
        void (*write)(IBuffer*);
    } sections[] = {{"CODE", WriteCode},    {"OBJ_", WriteObjectDefinitions}, {"SCRT", WriteScripts},
                    {"FUNC", WriteNames},   {"CCOD", WriteCreationCode},      {"TMLN", WriteTimelines}};
    for (const auto& section : sections) {
        reply.WriteUInt32(Tag(section.tag));
        section.write(&reply);
    }
    const int32_t size = reply.position;
    reply.Seek(0, 4);
    reply.WriteUInt32((uint32_t)size);
    reply.Seek(0, size);
    g_ReleaseConsole->Output("Debug_SendGameStructure: packet size %d\n", size);
    link->Send(reply.data, (size_t)size);
}
