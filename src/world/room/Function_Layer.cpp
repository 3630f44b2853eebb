
/*
 * Carries out the script routines for room layers and for the instance, background and sprite
 * elements on them. A typical call puts a default in the result, checks the count, takes the room
 * from Room(), finds the layer or element its first argument names and then reads or writes it.
 * Changes to the lists themselves go through the Layer_ functions. The room is the layer system's
 * target room, so layer_set_target_room decides where later calls work. The helpers in layer_args
 * can be shared through their header, while the bodies stay private and reach the registry through
 * LayerBuiltinRows.
 */
#include "world/room/BuiltinTables.h"

#include <cstdio>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/Object_Main.h"
#include "world/room/Function_LayerArgs.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "sprite/Function_Texture.h"

// ---- Shared conventions ----

namespace layer_args {

// Asked for anew by each routine and not kept between calls, so a change of target room takes
// effect with the next call. It can be null, which layer_get_all and ReportedElement test for.
CRoom* Room() { return Layer_GetTargetRoom(); }

namespace {

// The format must hold exactly one %s, which the name fills. The three checks below differ only in
// the wording they pass; a text over 159 characters is cut by snprintf.
bool ReportCount(int argc, int expected, const char* format, const char* name) {
    if (argc == expected) return true;
    char message[160];
    std::snprintf(message, sizeof message, format, name);
    ShowError(message, false);
    return false;
}

}  // namespace

bool CountIs(int argc, int expected, const char* name) {
    return ReportCount(argc, expected, "%s() - wrong number of arguments", name);
}

bool CountIsQuoted(int argc, int expected, const char* name) {
    return ReportCount(argc, expected, "\"%s\"() - wrong number of arguments", name);
}

// Here the caller brings the whole message. It goes in as the argument of "%s" and not as the
// format, so a percent sign in it would be printed as it stands.
bool CountOr(int argc, int expected, const char* message) { return ReportCount(argc, expected, "%s", message); }

// A string is taken as a layer name and everything else as an id, so the string "5" looks for a
// layer called 5 and not for id 5. The caller must have checked the count first, because
// args[index] is read without a test. Null means no such layer.
CLayer* LayerArg(CRoom* room, RValue* args, int index) {
    if (args[index].Kind() == VALUE_STRING) return Layer_FindByName(room, ZZGetString(args, index));
    return Layer_FindById(room, ZZGetInt32(args, index));
}

// Kind 0 lets an element of any type through; otherwise the type has to match, so a sprite's id
// given to a background routine counts as not found. The callers' static_casts to the element
// classes rest on this check.
CLayerElement* ElementArg(CRoom* room, RValue* args, int index, int32_t kind, CLayer** layer) {
    CLayerElement* element = Layer_FindElement(room, ZZGetInt32(args, index), layer);
    return element && (kind == 0 || element->type == kind) ? element : nullptr;
}

// Missing layers and elements mostly end up here as a console line, while wrong counts go to
// ShowError. No line break is added, so the text has to bring its own. It returns nothing, which
// lets a void routine report and leave in one return statement.
void NotFound(const char* text) { g_ReleaseConsole->Output("%s", text); }

// The last argument is true only when the element goes into the running room, as opposed to
// another room chosen with layer_set_target_room. The create routines pass the returned number to
// the script as the new element's id.
int32_t AddNewElement(CRoom* room, CLayer* layer, CLayerElement* element) {
    return Layer_AddElement(room, layer, element, room == g_pCurrentRoom);
}

// Shared by the background and sprite destroy routines. The result is -1 in every case, so it
// tells the script nothing about whether an element was removed.
void DestroyElement(RValue& result, int argc, RValue* args, const char* name) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, name)) return;
    Layer_RemoveElement(Room(), ZZGetInt32(args, 0), true, false);
}

}  // namespace layer_args

using namespace layer_args;

namespace {

// The result -1 and the count checked: false on a mismatch.
bool Begin(RValue& result, int argc, int expected, const char* name) {
    SetReal(result, -1);
    return CountIs(argc, expected, name);
}

// The same; then the layer of the first argument, or null.
CLayer* LayerOf(RValue& result, int argc, RValue* args, int expected, const char* name) {
    // Null stands for a wrong count or for an unknown layer, and only the count is reported. With
    // either, the result is already -1, so the caller can just do nothing.
    return Begin(result, argc, expected, name) ? LayerArg(Room(), args, 0) : nullptr;
}

// A one-row array of the ids the list gives.
void SetIdArray(RValue& result, const std::vector<double>& ids) {
    // The ids travel as doubles, which hold any 32-bit whole number exactly.
    CreateRealArray(result, (int)ids.size(), ids.data());
}

// ---- Finding layers ----

void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Looks by name only: unlike the routines that use LayerArg, it doesn't try a number as an id.
    // It thus turns a name into an id for later calls.
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_id")) return;
    if (CLayer* layer = Layer_FindByName(Room(), ZZGetString(args, 0))) SetReal(result, layer->id);
}

// The answer is an array on every path, even after a wrong count. With layers 1, 2 and 3 at depths
// 100, 200 and 100, asking for 100 gives [1, 3] and asking for 50 gives [-1]. Dynamic layers are
// included, unlike in layer_get_all.
void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::vector<double> ids;
    CRoom* room = Room();
    if (CountOr(argc, 1, "layer_get_id_at_depth() - takes a single argument") && room) {
        const int32_t depth = ZZGetInt32(args, 0);
        for (CLayer* layer = room->layers.first; layer; layer = layer->next)
            if (layer->depth == depth) ids.push_back(layer->id);
    }
    // Keeps the array from being empty, so a script can read its first entry without asking for
    // the length.
    if (ids.empty()) ids.push_back(-1);
    SetIdArray(result, ids);
}

void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    CRoom* room = Room();
    if (!CountOr(argc, 0, "layer_get_all() - doesn't take any arguments") || !room) return;
    std::vector<double> ids;
    // Dynamic layers are left out, so the list can be shorter than the number of layers in the
    // room.
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        if (!layer->dynamic) ids.push_back(layer->id);
    SetIdArray(result, ids);
}

void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountOr(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_get_all_elements() - can't find specified layer\n");
    // Elements of all types go in, in the order of the layer's list; layer_get_element_type tells
    // them apart afterwards.
    std::vector<double> ids;
    for (CLayerElement* e = layer->elements.first; e; e = e->next) ids.push_back(e->id);
    SetIdArray(result, ids);
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountOr(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    if (CLayer* layer = LayerArg(Room(), args, 0)) {
        // The -1 set at the start is released before the string is created in its place. A layer
        // without a name gives an empty string, so -1 still means that no layer was found.
        FreeRValue(result);
        ZZCreateString(result, layer->name ? layer->name : "");
    }
}

void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Starts from 0 and not from -1, so a call with a wrong count reads as "does not exist".
    SetReal(result, 0);
    if (!CountIs(argc, 1, "layer_exists")) return;
    SetReal(result, LayerArg(Room(), args, 0) ? 1 : 0);
}

// ---- Making and removing layers ----

void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The name is optional: with one argument Layer_Create gets a null name. Arguments after the
    // second are ignored. The result stays -1 when no layer could be made.
    SetReal(result, -1);
    if (argc < 1) {
        ShowError("layer_create() - must have at least 1 argument", false);
        return;
    }
    const int32_t depth = ZZGetInt32(args, 0);
    const char* name = argc >= 2 ? ZZGetString(args, 1) : nullptr;
    if (CLayer* layer = Layer_Create(Room(), depth, name)) SetReal(result, layer->id);
}

void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 1, "layer_destroy")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_destroy() - layer not found in current room\n");
    // Layer_Destroy wants an id, so a layer that was found by its name is passed on by its id.
    Layer_Destroy(Room(), layer->id);
}

void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountOr(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = Room();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) return NotFound("layer_destroy_instances() - can't find specified layer\n");
    // Destroy events may change the layers: the elements are taken first and
    // each is looked up again before it goes.
    const int32_t layerId = layer->id;
    // Ids are collected and not pointers, because a pointer could dangle once a destroy event has
    // removed its element. If the list holds 5, 6 and 7 and the event of 5 removes 6, the lookup
    // of 6 fails and the loop goes on to 7.
    std::vector<int32_t> ids;
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
        if (e->type == eLayerElement_Instance) ids.push_back(e->id);
    for (int32_t id : ids) {
        CLayer* holder = nullptr;
        CLayerElement* element = Layer_FindElement(room, id, &holder);
        // The element must still exist, still be on the layer the call was made for, and that
        // layer must still be the one found under its id. An instance that an event moved to
        // another layer is therefore spared.
        if (element && holder && holder->id == layerId && Layer_FindById(room, layerId) == holder)
            Layer_FreeElement(room, holder, element, true);
    }
}

// ---- Depth and visibility ----

void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Sets the depth of the layer and of the instances on it together, so that both agree
    // afterwards. On success the result is still -1.
    SetReal(result, -1);
    if (!CountOr(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = Room();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) return NotFound("layer_depth() - can't find specified layer\n");
    const int32_t depth = ZZGetInt32(args, 1);
    // With the depth unchanged nothing is written, so instances whose own depth differs from the
    // layer's keep it.
    if (depth == layer->depth) return;
    // The instance pointer can be null: in a room that is not running, layer_add_instance stores
    // only the id. Such an element is passed over here.
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
        if (e->type == eLayerElement_Instance)
            if (CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance) instance->depth = (float)depth;
    Layer_SetDepth(room, layer, depth, false);
}

// An unknown layer reads as -1, which a layer at depth -1 gives too; layer_exists tells the two
// apart.
void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 1, "layer_get_depth")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_get_depth() - layer not found in current room\n");
    SetReal(result, layer->depth);
}

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 2, "layer_set_visible")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_set_visible() - could not find specified layer in current room\n");
    layer->visible = ZZGetBool(args, 1);
}

// The answer is 0 for a hidden layer, a missing layer and a wrong count alike; a missing layer
// also leaves a line on the console.
void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (!CountIs(argc, 1, "layer_get_visible")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_get_visible() - could not find specified layer in current room\n");
    SetReal(result, layer->visible ? 1 : 0);
}

// ---- Plain fields: set with (L, value), read with (L) ----

template <typename Apply>
void SetLayerField(RValue& result, int argc, RValue* args, const char* name, Apply apply) {
    // The function passed in runs only when the count is 2 and the layer exists, so it can read
    // a[1] and use the layer without tests of its own. An unknown layer is skipped silently and
    // the result is -1 either way.
    if (CLayer* layer = LayerOf(result, argc, args, 2, name)) apply(*layer, args);
}

// The value given as missing covers both an unknown layer and a wrong count. GetBackground and
// GetSprite differ in this: there a wrong count gives -1 and only a missing element gives the
// default.
template <typename Read>
void GetLayerField(RValue& result, int argc, RValue* args, const char* name, double missing, Read read) {
    SetReal(result, missing);
    if (!CountIs(argc, 1, name)) return;
    if (CLayer* layer = LayerArg(Room(), args, 0)) SetReal(result, read(*layer));
}

void F_LayerX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerField(r, argc, args, "layer_x", [](CLayer& l, RValue* a) { l.x = ZZGetFloat(a, 1); });
}
void F_LayerY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerField(r, argc, args, "layer_y", [](CLayer& l, RValue* a) { l.y = ZZGetFloat(a, 1); });
}
void F_LayerGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetLayerField(r, argc, args, "layer_get_x", 0, [](const CLayer& l) { return l.x; });
}
void F_LayerGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetLayerField(r, argc, args, "layer_get_y", 0, [](const CLayer& l) { return l.y; });
}
void F_LayerHspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerField(r, argc, args, "layer_hspeed", [](CLayer& l, RValue* a) { l.hspeed = ZZGetFloat(a, 1); });
}
void F_LayerVspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerField(r, argc, args, "layer_vspeed", [](CLayer& l, RValue* a) { l.vspeed = ZZGetFloat(a, 1); });
}
void F_LayerGetHspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetLayerField(r, argc, args, "layer_get_hspeed", 0, [](const CLayer& l) { return l.hspeed; });
}
void F_LayerGetVspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetLayerField(r, argc, args, "layer_get_vspeed", 0, [](const CLayer& l) { return l.vspeed; });
}
void F_LayerScriptBegin(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerField(r, argc, args, "layer_script_begin", [](CLayer& l, RValue* a) { l.beginScript = ZZGetInt32(a, 1); });
}
void F_LayerScriptEnd(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerField(r, argc, args, "layer_script_end", [](CLayer& l, RValue* a) { l.endScript = ZZGetInt32(a, 1); });
}
void F_LayerShader(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetLayerField(r, argc, args, "layer_shader", [](CLayer& l, RValue* a) { l.shader = ZZGetInt32(a, 1); });
}
// For the scripts and the shader a missing layer reads as -1, while the positions and speeds above
// read as 0.
void F_LayerGetScriptBegin(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetLayerField(r, argc, args, "layer_get_script_begin", -1, [](const CLayer& l) { return l.beginScript; });
}
void F_LayerGetScriptEnd(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetLayerField(r, argc, args, "layer_get_script_end", -1, [](const CLayer& l) { return l.endScript; });
}
void F_LayerGetShader(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetLayerField(r, argc, args, "layer_get_shader", -1, [](const CLayer& l) { return l.shader; });
}

// ---- Instances on layers ----

constexpr int32_t FIRST_INSTANCE_ID = 100000;
// Given by layer_instance_get_instance when the id names no instance element, which keeps that
// case apart from the -1 of a wrong count.
constexpr int32_t NOONE = -4;

// Answers whether the layer holds an instance of the object or of one descended from it: when
// object 7 has 3 as an ancestor, an instance of 7 is found for either number. Elements not yet
// linked to an instance, and instances without an object, are passed over.
bool HoldsInstanceOf(const CLayer& layer, int32_t objectIndex) {
    for (const CLayerElement* e = layer.elements.first; e; e = e->next) {
        if (e->type != eLayerElement_Instance) continue;
        const CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
        if (!instance || !instance->object) continue;
        if (instance->object_index == objectIndex || instance->object->HasAncestor(objectIndex)) return true;
    }
    return false;
}

// The answer is 1 or -1, never 0. The second argument can be an object or one instance, told apart
// by its size alone.
void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_has_instance")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return NotFound("layer_has_instance() - could not find specified layer in current room\n");
    const int32_t which = ZZGetInt32(args, 1);
    // Numbers below 100000 are object indexes: 12 asks whether the layer holds an instance of
    // object 12, and 100012 asks for that single instance. Negative numbers take the object path
    // as well.
    if (which < FIRST_INSTANCE_ID) {
        if (HoldsInstanceOf(*layer, which)) SetReal(result, 1);
        return;
    }
    const CInstance* instance = Instance_FindById(which);
    if (!instance) return NotFound("layer_has_instance() - could not find specified instance\n");
    // Trusts the instance's own record of its layer and doesn't walk the element list. The
    // on_layer flag is tested first, so a layer number left in an instance that is on no layer
    // doesn't count.
    if (instance->on_layer && instance->layer == layer->id) SetReal(result, 1);
}

// Moves an instance to the layer, taking it off its present one first. In the running room this
// works on the live instance; in another room only the element with the instance's id is changed.
// The result is -1 in every case.
void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_add_instance")) return;
    CRoom* room = Room();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        ShowError("layer_add_instance() - could not find specified layer in current room", false);
        return;
    }
    const int32_t id = ZZGetInt32(args, 1);
    // Taking the only element off a dynamic layer would destroy the very
    // layer it is to go back to; it already stands first there.
    const bool aloneThere =
        layer->dynamic && layer->elements.count == 1 && Layer_GetInstanceLayerId(room, id) == layer->id;
    // Remembered before the removal below, because the layer pointer may no longer be good after
    // it.
    const int32_t layerId = layer->id;
    if (room != g_pCurrentRoom) {
        // A room that is not running keeps the id; the room's start links it.
        if (aloneThere) return;
        // The old element goes before the new one is added, so the room doesn't list the same
        // instance id twice.
        Layer_RemoveInstanceId(room, id);
        // Only the id is filled in. The element has no live instance behind it yet, which is why
        // loops over elements test the instance pointer.
        auto* element = static_cast<CLayerInstanceElement*>(Layer_NewElement(eLayerElement_Instance));
        element->instanceId = id;
        Layer_AddElement(room, layer, element, false);
        return;
    }
    CInstance* instance = Instance_FindById(id);
    if (!instance) {
        ShowError("layer_add_instance() - could not find specified instance", false);
        return;
    }
    // Stands after the lookup, so an id without an instance is still reported when it is the only
    // one on the layer.
    if (aloneThere) return;
    Layer_RemoveInstance(room, instance);
    // Removing the instance can destroy a dynamic layer, so the target is looked up again by id
    // and the old pointer is not used. If it is gone, nothing is added.
    if (CLayer* target = Layer_FindById(room, layerId)) Layer_AddInstance(room, target, instance);
}

// The instance's flag changes now; the room's lists follow after the stage,
// as for every other (de)activation.
void SetActive(CInstance* instance, bool active) {
    // Takes the wish "active" and stores its opposite, the deactivated flag. The instance is then
    // noted for the later update of the lists; without that note the room's lists would not follow
    // the flag.
    instance->SetDeactivated(!active);
    ActivationChanges_Add(instance);
}

// The instance element's instance, when it has one.
CInstance* HeldInstance(CLayerElement* e) {
    // Null for a background or sprite and for an instance element that isn't linked. The two loops
    // below skip such elements and go on; only an instance can end them.
    return e->type == eLayerElement_Instance ? static_cast<CLayerInstanceElement*>(e)->instance : nullptr;
}

// Walks backwards from the end of the list. With A and B active and C and D deactivated, D is
// activated first, then C, and B ends the loop. The result stays 0.
void F_InstanceActivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (!CountIs(argc, 1, "instance_activate_layer")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return;
    // Deactivated instances stand last: activating moves each to the front.
    for (CLayerElement* e = layer->elements.last; e;) {
        // Fetched before the activation, which moves the element to the front: its prev would then
        // lead away from the part of the list still to be visited.
        CLayerElement* before = e->prev;
        if (CInstance* instance = HeldInstance(e)) {
            // The first active instance from the back shows that the deactivated ones are done.
            // The stop also keeps the loop from meeting those it has just moved to the front.
            if (!instance->deactivated) break;
            SetActive(instance, true);
        }
        e = before;
    }
}

// The mirror of instance_activate_layer: it goes forwards from the first element and stops at the
// first deactivated instance. With A and B active and C deactivated, A and B are handled and C
// ends the loop.
void F_InstanceDeactivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (!CountIs(argc, 1, "instance_deactivate_layer")) return;
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return;
    for (CLayerElement* e = layer->elements.first; e;) {
        // Saved before the flag changes, since deactivating may put the element elsewhere in the
        // list and its next pointer would then skip active instances.
        CLayerElement* after = e->next;
        if (CInstance* instance = HeldInstance(e)) {
            // Deactivated instances stand at the end, so no active one follows. Instances that
            // this loop has itself put there end it in the same way.
            if (instance->deactivated) break;
            SetActive(instance, false);
        }
        e = after;
    }
}

// ---- Elements of any kind ----

// The element of the first argument for the element routines that report a
// missing room and a missing element.
CLayerElement* ReportedElement(RValue& result, int argc, RValue* args, int expected, const char* countMessage,
                               const char* name) {
    // Null covers a wrong count, a missing room and a missing element, each already reported, so
    // the callers just return and leave -1 in the result.
    SetReal(result, -1);
    if (!CountOr(argc, expected, countMessage)) return nullptr;
    char text[160];
    CRoom* room = Room();
    if (!room) {
        std::snprintf(text, sizeof text, "%s() - room is invalid\n", name);
        NotFound(text);
        return nullptr;
    }
    // Kind 0 accepts an element of any type. It is searched for in the whole target room, not on
    // one layer.
    CLayerElement* element = ElementArg(room, args, 0, 0);
    if (!element) {
        std::snprintf(text, sizeof text, "%s() - can't find specified element\n", name);
        NotFound(text);
    }
    return element;
}

void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CLayerElement* element = ReportedElement(result, argc, args, 1,
                                             "layer_get_element_layer() - takes a single parameter",
                                             "layer_get_element_layer");
    if (!element) return;
    // An element can be found and yet carry no layer pointer, so that is tested before the id is
    // read through it.
    if (!element->layer) return NotFound("layer_get_element_layer() - element is not on a valid layer\n");
    SetReal(result, element->layer->id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CLayerElement* element = ReportedElement(result, argc, args, 1,
                                             "layer_get_element_type() - takes a single parameter",
                                             "layer_get_element_type");
    // The number is the element's type as stored, the same eLayerElement_ value that ElementArg
    // compares with.
    if (element) SetReal(result, element->type);
}

void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CLayerElement* element = ReportedElement(result, argc, args, 2, "layer_element_move() - takes two parameters",
                                             "layer_element_move");
    if (!element) return;
    CRoom* room = Room();
    // The target layer is taken by id only. A layer name, which most routines here accept through
    // LayerArg, is not looked up.
    CLayer* target = Layer_FindById(room, ZZGetInt32(args, 1));
    if (!target) return NotFound("layer_element_move() - can't find target layer\n");
    Layer_MoveElement(room, element, target);
}

void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_instance_get_instance")) return;
    CLayerElement* element = ElementArg(Room(), args, 0, eLayerElement_Instance);
    // Gives the stored id and not one read from a live instance, so it also works for elements in
    // a room that isn't running.
    SetReal(result, element ? static_cast<CLayerInstanceElement*>(element)->instanceId : NOONE);
}

// ---- The layer system's settings ----

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Stored as given, without a check that such a room exists. The result is left alone.
    g_LayerState.targetRoom = ArgInt32(argc, args, 0);
}

void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (CountIs(argc, 0, "layer_get_target_room")) SetReal(result, g_LayerState.targetRoom);
}

void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int argc, RValue*) {
    // Puts -1 back in place of a chosen room. A call with arguments is reported and changes
    // nothing.
    if (CountIs(argc, 0, "layer_reset_target_room")) g_LayerState.targetRoom = -1;
}

void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!CountOr(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    // Both values are stored each time, also when forcing is switched off. The depth argument is
    // therefore required even then, and it replaces the depth kept before.
    g_LayerState.forcedDepthOn = ZZGetBool(args, 0);
    g_LayerState.forcedDepth = ZZGetInt32(args, 1);
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (CountIs(argc, 0, "layer_is_draw_depth_forced")) SetReal(result, g_LayerState.forcedDepthOn ? 1 : 0);
}

void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    // Returns the stored depth whether or not forcing is on; layer_is_draw_depth_forced has to be
    // asked for that.
    if (CountIs(argc, 0, "layer_get_forced_depth")) SetReal(result, g_LayerState.forcedDepth);
}

// ---- Background elements ----

// A background element's record, when the element is one and has it.
LayerBackgroundRecord* BackgroundArg(RValue* args) {
    // The cast is valid because ElementArg let only background elements through. The callers get
    // null for an unknown id, for another kind of element and for an element without a record.
    CLayerElement* element = ElementArg(Room(), args, 0, eLayerElement_Background);
    return element ? static_cast<CLayerBackgroundElement*>(element)->record : nullptr;
}

// Common path of the background setters: the function passed in gets a record that exists and an
// args array with two entries. A missing element is skipped without a message and the result is -1
// in every case.
template <typename Apply>
void SetBackground(RValue& result, int argc, RValue* args, const char* name, Apply apply) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, name)) return;
    if (LayerBackgroundRecord* r = BackgroundArg(args)) apply(*r, args);
}

// Three outcomes: -1 for a wrong count, the default given as missing when there is no such
// background, otherwise the field as a double. The defaults differ from getter to getter, for
// example 1 for a scale and -1 for a sprite.
template <typename Read>
void GetBackground(RValue& result, int argc, RValue* args, const char* name, double missing, Read read) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, name)) return;
    const LayerBackgroundRecord* r = BackgroundArg(args);
    SetReal(result, r ? (double)read(*r) : missing);
}

// The first element of the layer with the name, when it is of that kind.
void IdByName(RValue& result, CLayer* layer, const char* name, int32_t kind) {
    // Only the first element with the name is considered. If it is of another kind the search
    // doesn't go on, and the result keeps the -1 the caller's LayerOf put there.
    const CLayerElement* element = Layer_FindElementByName(layer, name);
    if (element && element->type == kind) SetReal(result, element->id);
}

// Whether the first element of the layer with the id is of that kind.
void ExistsInLayer(RValue& result, int argc, RValue* args, const char* name, int32_t kind) {
    SetReal(result, 0);
    if (!CountIs(argc, 2, name)) return;
    // The search stays on the given layer, so an element that exists on another one answers 0. The
    // other element routines look through the whole room.
    CLayer* layer = LayerArg(Room(), args, 0);
    if (!layer) return;
    const CLayerElement* element = Layer_FindElementInLayer(layer, ZZGetInt32(args, 1));
    if (element && element->type == kind) SetReal(result, 1);
}

// Takes no element name: the background is looked for under the layer's own name. On a layer
// called "Sky" it finds the element called "Sky" if that is a background.
void F_LayerBackgroundGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayer* layer = LayerOf(result, argc, args, 1, "layer_background_get_id"))
        IdByName(result, layer, layer->name, eLayerElement_Background);
}

void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ExistsInLayer(result, argc, args, "layer_background_exists", eLayerElement_Background);
}

void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 2, "layer_background_create")) return;
    CRoom* room = Room();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) return NotFound("layer_background_create() - could not find specified layer in current room");
    // The new element already comes with a record, which is overwritten here as a whole. The
    // values go in by position, so a change to the order of the record's fields has to be repeated
    // here. The third one is the script's second argument; 0xFFFFFFFF is cast to a signed number
    // and is stored as -1.
    auto* element = static_cast<CLayerBackgroundElement*>(Layer_NewElement(eLayerElement_Background));
    *element->record = LayerBackgroundRecord{true, false, ZZGetInt32(args, 1), false, false, 1, 1, false,
                                             (int32_t)0xFFFFFFFF, 1, 0, 1, 0};
    // The element enters the layer only after its record is filled, so it isn't added half set up.
    SetReal(result, AddNewElement(room, layer, element));
}

void F_LayerBackgroundDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DestroyElement(result, argc, args, "layer_background_destroy");
}

void F_LayerBackgroundVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_visible",
                  [](LayerBackgroundRecord& b, RValue* a) { b.visible = ZZGetBool(a, 1); });
}
void F_LayerBackgroundHtiled(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_htiled",
                  [](LayerBackgroundRecord& b, RValue* a) { b.htiled = ZZGetBool(a, 1); });
}
void F_LayerBackgroundVtiled(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_vtiled",
                  [](LayerBackgroundRecord& b, RValue* a) { b.vtiled = ZZGetBool(a, 1); });
}
void F_LayerBackgroundXscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_xscale",
                  [](LayerBackgroundRecord& b, RValue* a) { b.xscale = ZZGetFloat(a, 1); });
}
void F_LayerBackgroundYscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_yscale",
                  [](LayerBackgroundRecord& b, RValue* a) { b.yscale = ZZGetFloat(a, 1); });
}
void F_LayerBackgroundStretch(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_stretch",
                  [](LayerBackgroundRecord& b, RValue* a) { b.stretch = ZZGetBool(a, 1); });
}
// The colour is kept as a signed number here, while sprite elements keep theirs unsigned. The same
// white thus reads back differently from the two getters.
void F_LayerBackgroundBlend(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_blend",
                  [](LayerBackgroundRecord& b, RValue* a) { b.blend = ZZGetInt32(a, 1); });
}
void F_LayerBackgroundAlpha(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_alpha",
                  [](LayerBackgroundRecord& b, RValue* a) { b.alpha = ZZGetFloat(a, 1); });
}
void F_LayerBackgroundIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_index",
                  [](LayerBackgroundRecord& b, RValue* a) { b.imageIndex = ZZGetFloat(a, 1); });
}
void F_LayerBackgroundSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_speed",
                  [](LayerBackgroundRecord& b, RValue* a) { b.imageSpeed = ZZGetFloat(a, 1); });
}
// Registered as layer_background_sprite and layer_background_change.
void F_LayerBackgroundSprite(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetBackground(r, argc, args, "layer_background_sprite",
                  [](LayerBackgroundRecord& b, RValue* a) { b.sprite = ZZGetInt32(a, 1); });
}
// A missing background reads as visible. A script that wants to know whether it is there has to
// use layer_background_exists.
void F_LayerBackgroundGetVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_visible", 1,
                  [](const LayerBackgroundRecord& b) { return b.visible ? 1 : 0; });
}
void F_LayerBackgroundGetSprite(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_sprite", -1,
                  [](const LayerBackgroundRecord& b) { return b.sprite; });
}
void F_LayerBackgroundGetHtiled(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_htiled", 0,
                  [](const LayerBackgroundRecord& b) { return b.htiled ? 1 : 0; });
}
void F_LayerBackgroundGetVtiled(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_vtiled", 0,
                  [](const LayerBackgroundRecord& b) { return b.vtiled ? 1 : 0; });
}
// The default 1 means unscaled, so a calculation that multiplies by the answer is not changed by a
// missing element.
void F_LayerBackgroundGetXscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_xscale", 1,
                  [](const LayerBackgroundRecord& b) { return b.xscale; });
}
void F_LayerBackgroundGetYscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_yscale", 1,
                  [](const LayerBackgroundRecord& b) { return b.yscale; });
}
void F_LayerBackgroundGetStretch(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_stretch", 0,
                  [](const LayerBackgroundRecord& b) { return b.stretch ? 1 : 0; });
}
// Signed: the default white reads as -1.
void F_LayerBackgroundGetBlend(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_blend", 0,
                  [](const LayerBackgroundRecord& b) { return b.blend; });
}
void F_LayerBackgroundGetAlpha(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_alpha", 0,
                  [](const LayerBackgroundRecord& b) { return b.alpha; });
}
void F_LayerBackgroundGetIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_index", -1,
                  [](const LayerBackgroundRecord& b) { return b.imageIndex; });
}
void F_LayerBackgroundGetSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetBackground(r, argc, args, "layer_background_get_speed", 0,
                  [](const LayerBackgroundRecord& b) { return b.imageSpeed; });
}

// ---- Sprite elements ----

CLayerSpriteElement* SpriteArg(RValue* args) {
    // Casting a null pointer gives null, so a missing element or one of another kind comes through
    // as null and the callers test only once.
    return static_cast<CLayerSpriteElement*>(ElementArg(Room(), args, 0, eLayerElement_Sprite));
}

// Works as SetBackground does, but on the element itself: a sprite element holds its fields
// directly and has no separate record.
template <typename Apply>
void SetSprite(RValue& result, int argc, RValue* args, const char* name, Apply apply) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, name)) return;
    if (CLayerSpriteElement* s = SpriteArg(args)) apply(*s, args);
}

// The cast to double lets one template serve the whole-number, unsigned and float fields. A wrong
// count gives -1 and a missing sprite the default.
template <typename Read>
void GetSprite(RValue& result, int argc, RValue* args, const char* name, double missing, Read read) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, name)) return;
    const CLayerSpriteElement* s = SpriteArg(args);
    SetReal(result, s ? (double)read(*s) : missing);
}

// Unlike layer_background_get_id this takes the element's name as a second argument, so one layer
// can hold several named sprites. The first element with the name decides; if it isn't a sprite,
// the answer is -1.
void F_LayerSpriteGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayer* layer = LayerOf(result, argc, args, 2, "layer_sprite_get_id"))
        IdByName(result, layer, ZZGetString(args, 1), eLayerElement_Sprite);
}

void F_LayerSpriteExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ExistsInLayer(result, argc, args, "layer_sprite_exists", eLayerElement_Sprite);
}

// The arguments are layer, x, y and sprite, in that order: (3, 64, 32, 7) puts sprite 7 at 64, 32
// on layer 3. Scale, angle, blend, alpha and the animation fields keep what Layer_NewElement gave
// them.
void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Begin(result, argc, 4, "layer_sprite_create")) return;
    CRoom* room = Room();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) return NotFound("layer_sprite_create() - could not find specified layer in current room\n");
    auto* element = static_cast<CLayerSpriteElement*>(Layer_NewElement(eLayerElement_Sprite));
    element->sprite = ZZGetInt32(args, 3);
    element->x = ZZGetFloat(args, 1);
    element->y = ZZGetFloat(args, 2);
    SetReal(result, AddNewElement(room, layer, element));
}

void F_LayerSpriteDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DestroyElement(result, argc, args, "layer_sprite_destroy");
}

// Swaps only the sprite; image index, speed and scale carry over from the one before.
void F_LayerSpriteChange(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_change", [](CLayerSpriteElement& s, RValue* a) { s.sprite = ZZGetInt32(a, 1); });
}
void F_LayerSpriteIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_index",
              [](CLayerSpriteElement& s, RValue* a) { s.imageIndex = ZZGetFloat(a, 1); });
}
void F_LayerSpriteSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_speed",
              [](CLayerSpriteElement& s, RValue* a) { s.imageSpeed = ZZGetFloat(a, 1); });
}
void F_LayerSpriteXscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_xscale", [](CLayerSpriteElement& s, RValue* a) { s.xscale = ZZGetFloat(a, 1); });
}
void F_LayerSpriteYscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_yscale", [](CLayerSpriteElement& s, RValue* a) { s.yscale = ZZGetFloat(a, 1); });
}
void F_LayerSpriteAngle(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_angle", [](CLayerSpriteElement& s, RValue* a) { s.angle = ZZGetFloat(a, 1); });
}
// The number is read as signed and cast to unsigned, so a script that passes -1 stores 4294967295
// and reads that value back.
void F_LayerSpriteBlend(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_blend",
              [](CLayerSpriteElement& s, RValue* a) { s.blend = (uint32_t)ZZGetInt32(a, 1); });
}
void F_LayerSpriteAlpha(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_alpha", [](CLayerSpriteElement& s, RValue* a) { s.alpha = ZZGetFloat(a, 1); });
}
void F_LayerSpriteX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_x", [](CLayerSpriteElement& s, RValue* a) { s.x = ZZGetFloat(a, 1); });
}
void F_LayerSpriteY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    SetSprite(r, argc, args, "layer_sprite_y", [](CLayerSpriteElement& s, RValue* a) { s.y = ZZGetFloat(a, 1); });
}
void F_LayerSpriteGetSprite(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_sprite", -1, [](const CLayerSpriteElement& s) { return s.sprite; });
}
// A missing element answers -1 here, although the speed below answers 0, so an index of 0 means
// that the sprite is there.
void F_LayerSpriteGetIndex(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_index", -1, [](const CLayerSpriteElement& s) { return s.imageIndex; });
}
void F_LayerSpriteGetSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_speed", 0, [](const CLayerSpriteElement& s) { return s.imageSpeed; });
}
void F_LayerSpriteGetXscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_xscale", 1, [](const CLayerSpriteElement& s) { return s.xscale; });
}
void F_LayerSpriteGetYscale(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_yscale", 1, [](const CLayerSpriteElement& s) { return s.yscale; });
}
void F_LayerSpriteGetAngle(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_angle", 0, [](const CLayerSpriteElement& s) { return s.angle; });
}
// Unsigned: the default white reads as 4294967295.
void F_LayerSpriteGetBlend(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_blend", 0, [](const CLayerSpriteElement& s) { return s.blend; });
}
void F_LayerSpriteGetAlpha(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_alpha", 0, [](const CLayerSpriteElement& s) { return s.alpha; });
}
void F_LayerSpriteGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_x", 0, [](const CLayerSpriteElement& s) { return s.x; });
}
void F_LayerSpriteGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    GetSprite(r, argc, args, "layer_sprite_get_y", 0, [](const CLayerSpriteElement& s) { return s.y; });
}

}  // namespace

// Gives start-up the table of this file. A body above can be called from scripts only if it has a
// row here, and two names may share one, as layer_background_sprite and layer_background_change
// do. The layer_create row lists 2 arguments while its body accepts 1 as well.
std::span<const BuiltinRow> LayerBuiltinRows() {
    // Static because the span returned below only points at the rows: an ordinary local array
    // would be gone when the caller reads them.
    static const BuiltinRow rows[] = {
        {"layer_get_id", F_LayerGetId, 1, 1},
        {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, 1},
        {"layer_get_depth", F_LayerGetDepth, 1, 1},
        {"layer_create", F_LayerCreate, 2, 1},
        {"layer_destroy", F_LayerDestroy, 1, 1},
        {"layer_destroy_instances", F_LayerDestroyInstances, 1, 1},
        {"layer_add_instance", F_LayerAddInstance, 2, 1},
        {"layer_has_instance", F_LayerHasInstance, 2, 1},
        {"layer_set_visible", F_LayerSetVisible, 2, 1},
        {"layer_get_visible", F_LayerGetVisible, 1, 1},
        {"layer_exists", F_LayerExists, 1, 1},
        {"layer_x", F_LayerX, 2, 1},
        {"layer_y", F_LayerY, 2, 1},
        {"layer_get_x", F_LayerGetX, 1, 1},
        {"layer_get_y", F_LayerGetY, 1, 1},
        {"layer_hspeed", F_LayerHspeed, 2, 1},
        {"layer_vspeed", F_LayerVspeed, 2, 1},
        {"layer_get_hspeed", F_LayerGetHspeed, 1, 1},
        {"layer_get_vspeed", F_LayerGetVspeed, 1, 1},
        {"layer_script_begin", F_LayerScriptBegin, 2, 1},
        {"layer_script_end", F_LayerScriptEnd, 2, 1},
        {"layer_shader", F_LayerShader, 2, 1},
        {"layer_get_script_begin", F_LayerGetScriptBegin, 1, 1},
        {"layer_get_script_end", F_LayerGetScriptEnd, 1, 1},
        {"layer_get_shader", F_LayerGetShader, 1, 1},
        {"layer_set_target_room", F_LayerSetTargetRoom, 1, 1},
        {"layer_get_target_room", F_LayerGetTargetRoom, 0, 1},
        {"layer_reset_target_room", F_LayerResetTargetRoom, 0, 1},
        {"layer_get_all", F_LayerGetAll, 0, 1},
        {"layer_get_all_elements", F_LayerGetAllElements, 1, 1},
        {"layer_get_name", F_LayerGetName, 1, 1},
        {"layer_depth", F_LayerDepth, 2, 1},
        {"layer_get_element_layer", F_LayerGetElementLayer, 1, 1},
        {"layer_get_element_type", F_LayerGetElementType, 1, 1},
        {"layer_element_move", F_LayerElementMove, 2, 1},
        {"layer_force_draw_depth", F_LayerForceDrawDepth, 2, 1},
        {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, 1},
        {"layer_get_forced_depth", F_LayerGetForcedDepth, 0, 1},
        {"layer_background_get_id", F_LayerBackgroundGetId, 1, 1},
        {"layer_background_exists", F_LayerBackgroundExists, 2, 1},
        {"layer_background_create", F_LayerBackgroundCreate, 2, 1},
        {"layer_background_destroy", F_LayerBackgroundDestroy, 1, 1},
        {"layer_background_visible", F_LayerBackgroundVisible, 2, 1},
        {"layer_background_htiled", F_LayerBackgroundHtiled, 2, 1},
        {"layer_background_vtiled", F_LayerBackgroundVtiled, 2, 1},
        {"layer_background_xscale", F_LayerBackgroundXscale, 2, 1},
        {"layer_background_yscale", F_LayerBackgroundYscale, 2, 1},
        {"layer_background_stretch", F_LayerBackgroundStretch, 2, 1},
        {"layer_background_blend", F_LayerBackgroundBlend, 2, 1},
        {"layer_background_alpha", F_LayerBackgroundAlpha, 2, 1},
        {"layer_background_index", F_LayerBackgroundIndex, 2, 1},
        {"layer_background_speed", F_LayerBackgroundSpeed, 2, 1},
        {"layer_background_sprite", F_LayerBackgroundSprite, 2, 1},
        {"layer_background_change", F_LayerBackgroundSprite, 2, 1},
        {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1, 1},
        {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1, 1},
        {"layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1, 1},
        {"layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1, 1},
        {"layer_background_get_xscale", F_LayerBackgroundGetXscale, 1, 1},
        {"layer_background_get_yscale", F_LayerBackgroundGetYscale, 1, 1},
        {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1, 1},
        {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1, 1},
        {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1, 1},
        {"layer_background_get_index", F_LayerBackgroundGetIndex, 1, 1},
        {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1, 1},
        {"layer_sprite_get_id", F_LayerSpriteGetId, 2, 1},
        {"layer_sprite_exists", F_LayerSpriteExists, 2, 1},
        {"layer_sprite_create", F_LayerSpriteCreate, 4, 1},
        {"layer_sprite_destroy", F_LayerSpriteDestroy, 1, 1},
        {"layer_sprite_change", F_LayerSpriteChange, 2, 1},
        {"layer_sprite_index", F_LayerSpriteIndex, 2, 1},
        {"layer_sprite_speed", F_LayerSpriteSpeed, 2, 1},
        {"layer_sprite_xscale", F_LayerSpriteXscale, 2, 1},
        {"layer_sprite_yscale", F_LayerSpriteYscale, 2, 1},
        {"layer_sprite_angle", F_LayerSpriteAngle, 2, 1},
        {"layer_sprite_blend", F_LayerSpriteBlend, 2, 1},
        {"layer_sprite_alpha", F_LayerSpriteAlpha, 2, 1},
        {"layer_sprite_x", F_LayerSpriteX, 2, 1},
        {"layer_sprite_y", F_LayerSpriteY, 2, 1},
        {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1, 1},
        {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1, 1},
        {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1, 1},
        {"layer_sprite_get_xscale", F_LayerSpriteGetXscale, 1, 1},
        {"layer_sprite_get_yscale", F_LayerSpriteGetYscale, 1, 1},
        {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1, 1},
        {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1, 1},
        {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1, 1},
        {"layer_sprite_get_x", F_LayerSpriteGetX, 1, 1},
        {"layer_sprite_get_y", F_LayerSpriteGetY, 1, 1},
        {"instance_activate_layer", F_InstanceActivateLayer, 1, 1},
        {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1, 1},
        {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1, 1},
    };
    // The span takes its length from the array, so a new row needs no count to be changed, unlike
    // the camera table with its static_assert.
    return rows;
}
