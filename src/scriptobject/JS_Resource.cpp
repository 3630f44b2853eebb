/*
 * Builds the global "resource" object, which maps resource names to their indices. Each row of
 * kTables adapts one kind of resource to the same three functions, and JS_InitResourceObject walks
 * the rows and adds a property for each named entry. It has to run after the global object exists
 * and the resources are loaded, because it copies the names once and does not follow later
 * changes.
 */
#include "scriptobject/JS_Resource.h"

#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "graphics/Shader_Main.h"
#include "object/Object_Main.h"
#include "object/Path_Main.h"
#include "room/Room_Main.h"
#include "scriptobject/JS_Object.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Main.h"

namespace {

// count is the bound of the index range, which may have gaps, so exists is asked before name.
struct ResourceTable {
    int (*count)();
    bool (*exists)(int index);
    const char* (*name)(int index);
};

// Shaders are reached through their entry, so this adapts them to the table; an absent entry gives
// null and is skipped.
const char* ShaderName(int index) {
    const ShaderEntry* entry = Shader_Data(index);
    return entry ? entry->name : nullptr;
}

// The tables in the order their names are added: a later one's name wins.
const ResourceTable kTables[] = {
    {[] { return (int)Object_Count(); }, [](int i) { return Object_Exists(i); }, [](int i) { return Object_Name(i); }},
    {[] { return Sprite_Count(); }, [](int i) { return Sprite_Exists(i); }, [](int i) { return Sprite_Name(i); }},
    {[] { return (int)Sound_Count(); }, [](int i) { return Sound_Exists(i); }, [](int i) { return Sound_Name(i); }},
    {[] { return (int)Audio_Count(); }, [](int i) { return Audio_Exists(i); }, [](int i) { return Audio_NameAt(i); }},
    {[] { return (int)Background_Count(); }, [](int i) { return Background_Exists(i); },
     [](int i) { return Background_Name(i); }},
    {[] { return (int)Path_Count(); }, [](int i) { return Path_Exists(i); }, [](int i) { return Path_Name(i); }},
    {[] { return (int)Font_Count(); }, [](int i) { return Font_Exists(i); }, [](int i) { return Font_GetName(i); }},
    {[] { return TimeLine_Count(); }, [](int i) { return TimeLine_Exists(i); },
     [](int i) { return TimeLine_GetName(i); }},
    {[] { return Script_Count(); }, [](int i) { return Script_Exists(i); }, [](int i) { return Script_GetName(i); }},
    {[] { return (int)Room_Count(); }, [](int i) { return Room_Exists(i); }, [](int i) { return Room_Name(i); }},
    {[] { return Shader_Count(); }, [](int i) { return Shader_Exists(i); }, ShaderName},
};

}  // namespace

void JS_InitResourceObject() {
    if (!g_pGlobalObject) return;
    RValue value;
    JS_NewOrdinaryObject(value, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* resources = value.obj;
    for (const ResourceTable& table : kTables) {
        for (int i = 0, n = table.count(); i < n; ++i) {
            // With a count of 3 and nothing at index 1, only 0 and 2 are added, each under its
            // real index.
            const char* name = table.exists(i) ? table.name(i) : nullptr;
            // Only the index is stored, not the kind. If sprite 4 and room 2 share a name, the
            // property reads 2, since rooms are added after sprites.
            if (name) resources->AddPropertyReal(name, (double)i, RVFLAG_ENUMERABLE);
        }
    }
    g_pGlobalObject->AddPropertyObject("resource", resources, RVFLAG_ENUMERABLE);
}
