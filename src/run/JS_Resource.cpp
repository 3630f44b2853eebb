/*
 * Builds the script object that maps asset names to their indices. JS_InitResourceObject walks
 * kTables, adds each named asset to a new object as a number and hangs that object on the global
 * object, which must exist by then.
 */
#include "run/JS_Resource.h"

#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "graphics/Shader_Main.h"
#include "world/object/Object_Main.h"
#include "world/object/Path_Main.h"
#include "world/room/Room_Main.h"
#include "code/scriptobject/JS_Object.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Main.h"

namespace {

// Gives the loop one shape for asset kinds that keep their tables in different modules.
struct ResourceNames {
    int32_t (*count)();
    bool (*exists)(int32_t index);
    const char* (*name)(int32_t index);
};

// A shader without a name adds none.
const char* ShaderName(int32_t index) {
    const ShaderEntry* entry = Shader_Data(index);
    return entry ? entry->name : nullptr;
}

// The tables in the order their names are added: a later one's name wins.
const ResourceNames kTables[] = {
    {Object_Count, Object_Exists, Object_Name},     {Sprite_Count, Sprite_Exists, Sprite_Name},
    {Sound_Count, Sound_Exists, Sound_Name},        {Audio_Count, Audio_Exists, Audio_NameAt},
    {Background_Count, Background_Exists, Background_Name}, {Path_Count, Path_Exists, Path_Name},
    {Font_Count, Font_Exists, Font_Name},           {TimeLine_Count, TimeLine_Exists, TimeLine_Name},
    {Script_Count, Script_Exists, Script_Name},     {Room_Count, Room_Exists, Room_Name},
    {Shader_Count, Shader_Exists, ShaderName},
};

}  // namespace

void JS_InitResourceObject() {
    // Without a global object there is nowhere to attach the result, so nothing is built.
    if (!g_pGlobalObject) return;
    RValue value;
    JS_NewOrdinaryObject(value, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* resources = value.obj;
    for (const ResourceNames& table : kTables) {
        for (int32_t i = 0, n = table.count(); i < n; ++i) {
            // A gap or a nameless asset is skipped but still uses up its index. If object 4 and
            // script 2 share a name, the object pass stores 4 and the later script pass leaves 2.
            const char* name = table.exists(i) ? table.name(i) : nullptr;
            if (name) resources->AddPropertyReal(name, (double)i, RVFLAG_ENUMERABLE);
        }
    }
    g_pGlobalObject->AddPropertyObject("resource", resources, RVFLAG_ENUMERABLE);
}
