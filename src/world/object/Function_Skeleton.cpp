// The skeleton built-ins: the skeleton_* functions act on the calling
// instance's own skeleton state (none when its sprite is no skeleton
// sprite, which gives the neutral result), the draw_skeleton* and list
// functions take a sprite.

#include <string>
#include <vector>

#include "base/Console.h"
#include "base/Error.h"
#include "base/Function_DS_Args.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Support_Data_Structures.h"
#include "code/Code_Function.h"
#include "world/object/BuiltinTables.h"
#include "world/object/Instance.h"
#include "sprite/Function_Texture.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// The common gate for the skeleton_* handlers: no calling instance and an instance without
// skeleton state both come out as null, so a handler needs one test. After a non-null answer self
// is known to be valid too, which the animation setters rely on when they write image_index.
CSkeletonInstance* Own(CInstance* self) { return self ? self->GetSkeletonInstance() : nullptr; }

// A name argument: its text when it is a string, else none.
const char* Name(int argc, RValue* args, int i) {
    // The index is compared with argc before args[i] is touched. A number is not turned into text:
    // it counts as no name, just like an argument that was left out.
    if (i >= argc || args[i].Kind() != VALUE_STRING) return nullptr;
    return ZZGetString(args, i);
}

// Releases what the result held before and stores the new text. A null pointer stands for having
// no skeleton, which differs from a skeleton whose name is empty.
void SetText(RValue& result, const std::string* text) {
    FreeRValue(result);
    result = RValue::String(text ? text->c_str() : nullptr);
}

// An argument that was left out counts as false, and the argc test keeps it from being read.
bool Flag(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }

// The skeleton data of a skeleton sprite, else null.
const SkeletonSpriteData* SkeletonSprite(int32_t index) {
    // Tests in order that the sprite exists, that it is of the skeleton type and that its data is
    // present, so callers can treat null as one case: nothing to draw or list.
    const CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->type == SPRITE_TYPE_SKELETON && sprite->skeleton ? sprite->skeleton : nullptr;
}

// ---- Animations ----

void F_SkeletonAnimationSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // Without a skeleton this returns 0, while the extended form below returns -1.
    CSkeletonInstance* s = Own(self);
    if (!s) return SetReal(result, 0);
    s->SetAnimation(Name(argc, args, 0));
    // The frame position of the instance belongs to the old animation, so it goes back to the
    // start with the new one.
    self->image_index = 0;
    SetReal(result, 1);
}

void F_SkeletonAnimationSetExt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetReal(result, -1);
    // The track is read once, because it both selects where the animation goes and decides about
    // the frame reset.
    const int32_t track = ArgInt32(argc, args, 1);
    s->SetTrackAnimation(Name(argc, args, 0), track);
    // Only track 0 is tied to the frame of the instance. Setting an animation on track 1 leaves
    // image_index where it is, so the main animation does not jump.
    if (track == 0) self->image_index = 0;
    SetReal(result, 1);
}

// Shared by the two animation getters. Without a skeleton the text is null. Otherwise the name is
// kept in a local string, so it stays alive while SetText reads it.
void TrackName(RValue& result, CInstance* self, int32_t track) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetText(result, nullptr);
    const std::string name = s->GetTrackAnimationName(track);
    SetText(result, &name);
}

void F_SkeletonAnimationGet(RValue& result, CInstance* self, CInstance*, int, RValue*) { TrackName(result, self, 0); }

// The argument selects the track only when it is the single one. With any other argument count the
// function answers for track 0, like skeleton_animation_get.
void F_SkeletonAnimationGetExt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    TrackName(result, self, argc == 1 ? ArgInt32(argc, args, 0) : 0);
}

// Reads the name with ArgString rather than Name, so the rule that a non-string counts as no name
// is not applied here. The frame count getter below does the same, and both give 0 without a
// skeleton.
void F_SkeletonAnimationGetDuration(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    SetReal(result, s ? s->GetAnimationDuration(ArgString(argc, args, 0)) : 0);
}

void F_SkeletonAnimationGetFrames(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    SetReal(result, s ? s->GetAnimationFrames(ArgString(argc, args, 0)) : 0);
}

// The 0 for a missing skeleton is the same number as the first frame, so a script cannot tell the
// two apart from this result.
void F_SkeletonAnimationGetFrame(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    SetReal(result, s ? s->GetTrackFrame(ArgInt32(argc, args, 0)) : 0);
}

// Returns 0 whether or not there was a skeleton to change, so the result says nothing about
// success. Clearing a track behaves the same way.
void F_SkeletonAnimationSetFrame(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (CSkeletonInstance* s = Own(self)) s->SetTrackFrame(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1));
    SetReal(result, 0);
}

void F_SkeletonAnimationClear(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (CSkeletonInstance* s = Own(self)) s->ClearTrack(ArgInt32(argc, args, 0));
    SetReal(result, 0);
}

// Takes two animation names and a float. The 1 means that there was a skeleton to pass them to, as
// the outcome of SetMix itself is not looked at.
void F_SkeletonAnimationMix(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetReal(result, -1);
    s->SetMix(ArgString(argc, args, 0), ArgString(argc, args, 1), ArgFloat(argc, args, 2));
    SetReal(result, 1);
}

// ---- Skins and attachments ----

void F_SkeletonSkinSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetReal(result, -1);
    s->SetSkin(Name(argc, args, 0));
    SetReal(result, 1);
}

// Tells a missing skeleton (null text) from a skin name that is merely empty, in the same way as
// TrackName.
void F_SkeletonSkinGet(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetText(result, nullptr);
    const std::string name = s->GetSkinName();
    SetText(result, &name);
}

// A string names the attachment; a number is a sprite whose name names it,
// made from the sprite's first frame when nothing has that name yet.
void F_SkeletonAttachmentSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetReal(result, -1);
    const char* slot = ArgString(argc, args, 0);
    std::string name;
    // Kept apart from the string because an empty name is still a name, whereas the lack of one
    // has to reach SetAttachment as null.
    bool named = false;
    // The argument count is tested first, so a call without a second argument falls through to the
    // sprite branch instead of reading past the end.
    if (argc > 1 && args[1].Kind() == VALUE_STRING) {
        const char* text = ZZGetString(args, 1);
        named = text != nullptr;
        if (named) name = text;
    } else if (const CSprite* sprite = Sprite_Data(ArgInt32(argc, args, 1))) {
        // A sprite without a name cannot name an attachment, so it ends up like a sprite that does
        // not exist: named stays false.
        named = sprite->name != nullptr;
        if (named) name = sprite->name;
        // The attachment is made only when the lookup finds none, so repeated calls with one
        // sprite reuse it instead of building another. It uses frame 0 and the sprite's own
        // origin, with 1, 1 and 0 for the last three values, which skeleton_attachment_create lets
        // the script choose.
        if (named && !s->FindAttachment(slot, name.c_str()))
            s->CreateAttachmentFromSprite(name.c_str(), sprite, 0, (float)sprite->xorigin, (float)sprite->yorigin, 1,
                                          1, 0);
    }
    // When no name was found, because of a missing sprite, an unnamed sprite or a null text, the
    // slot is still set, with null as its attachment. The result is 1 in these cases too.
    s->SetAttachment(slot, named ? name.c_str() : nullptr, false);
    SetReal(result, 1);
}

void F_SkeletonAttachmentGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetText(result, nullptr);
    const std::string name = s->GetSlotAttachmentName(ArgString(argc, args, 0));
    SetText(result, &name);
}

// Builds an attachment under a name of the script's choice but assigns it to no slot here. That is
// the job of skeleton_attachment_set, which finds it by the same name.
void F_SkeletonAttachmentCreate(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    const CSprite* sprite = Sprite_Data(ArgInt32(argc, args, 1));
    const int32_t frame = ArgInt32(argc, args, 2);
    // One refusal covers three causes: no skeleton, no such sprite and a negative frame. None of
    // them prints a message.
    if (!s || !sprite || frame < 0) return SetReal(result, -1);
    s->CreateAttachmentFromSprite(ArgString(argc, args, 0), sprite, frame, ArgFloat(argc, args, 3),
                                  ArgFloat(argc, args, 4), ArgFloat(argc, args, 5), ArgFloat(argc, args, 6),
                                  ArgFloat(argc, args, 7));
    SetReal(result, 1);
}

// Only switches a flag on this instance's skeleton and draws nothing itself. Calling it without an
// argument turns the flag off.
void F_SkeletonCollisionDrawSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    if (!s) return SetReal(result, -1);
    s->drawCollision = Flag(argc, args, 0);
    SetReal(result, 1);
}

// ---- Bones ----

// Bone and map arguments: 1 when the operation found both, 0 when not.
template <typename Operation>
void BoneMap(RValue& result, CInstance* self, int argc, RValue* args, Operation operation) {
    // The script can see three outcomes: -1 without a skeleton, 0 when the operation failed and 1
    // when it worked. In the first case neither argument is read.
    CSkeletonInstance* s = Own(self);
    if (!s) return SetReal(result, -1);
    SetReal(result, operation(*s, ArgString(argc, args, 0), ArgInt32(argc, args, 1)) ? 1 : 0);
}

// The four bone handlers differ only in the member they call. The argument order, bone name and
// then map index, is fixed in BoneMap, so it has to be changed there for all four together.
void F_SkeletonBoneDataGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    BoneMap(result, self, argc, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneData(b, m); });
}

void F_SkeletonBoneDataSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    BoneMap(result, self, argc, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneData(b, m); });
}

void F_SkeletonBoneStateGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    BoneMap(result, self, argc, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.GetBoneState(b, m); });
}

void F_SkeletonBoneStateSet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    BoneMap(result, self, argc, args, [](CSkeletonInstance& s, const char* b, int32_t m) { return s.SetBoneState(b, m); });
}

// ---- Bounds ----

void F_SkeletonGetMinMax(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // These zeros are the answer when there is no skeleton or no box can be given, so the script
    // gets an array of four numbers in those cases as well.
    double values[4] = {0, 0, 0, 0};
    float box[4];
    // The box is not initialised, so it is copied only after GetMinMax has reported success. The
    // copy also widens the floats to the doubles that the array needs.
    if (CSkeletonInstance* s = Own(self); s && s->GetMinMax(&box[0], &box[1], &box[2], &box[3]))
        for (int i = 0; i < 4; ++i) values[i] = box[i];
    CreateRealArray(result, 4, values);
}

// Gives the number of bounds, 0 without a skeleton, so a script can loop over it and ask
// skeleton_get_bounds for each index.
void F_SkeletonGetNumBounds(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    CSkeletonInstance* s = Own(self);
    SetReal(result, s ? s->GetBoundsCount() : 0);
}

// Returns a flat array: the number of points, the name, then the coordinates. A shape with 4
// points fills 8 floats, so the array has 10 items and starts with 4.
void F_SkeletonGetBounds(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CSkeletonInstance* s = Own(self);
    std::string name;
    std::vector<float> points;
    if (!s || !s->GetBounds(ArgInt32(argc, args, 0), name, points)) {
        // An item with a null text is a number and one with a text is a string. The fallback
        // therefore keeps the usual start, a count of 0 and an empty name, and scripts can read
        // the first two items without testing for failure.
        const MixedArrayItem empty[2] = {{0, nullptr}, {0, ""}};
        return CreateMixedArray(result, 2, empty);
    }
    // There are two floats to a point, hence the division by 2. The item borrows the character
    // pointer of name, so that string must not change or go away before the array has been
    // created.
    std::vector<MixedArrayItem> items{{(double)(points.size() / 2), nullptr}, {0, name.c_str()}};
    for (float v : points) items.push_back({v, nullptr});
    CreateMixedArray(result, (int)items.size(), items.data());
}

// ---- Drawing ----

// Sprite, animation, skin, frame or time, x, y, x scale, y scale, angle,
// colour, alpha.
struct DrawArguments {
    // Borrowed from the sprite and not owned. The handlers test it for null before they fill in
    // this struct.
    const SkeletonSpriteData* data;
    // Null when the script passed something other than a string, and the same goes for the skin.
    const char* animation;
    const char* skin;
    float x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
};

// Reads the arguments that three draw handlers have in common. Index 3 is left out on purpose,
// because draw_skeleton takes it as a whole frame while the time and instance forms take a float.
// Index 0 is left out too, since it can be a sprite or an instance id.
DrawArguments ReadDraw(int argc, RValue* args, const SkeletonSpriteData* data) {
    return DrawArguments{data,
                         Name(argc, args, 1),
                         Name(argc, args, 2),
                         ArgFloat(argc, args, 4),
                         ArgFloat(argc, args, 5),
                         ArgFloat(argc, args, 6),
                         ArgFloat(argc, args, 7),
                         ArgFloat(argc, args, 8),
                         (uint32_t)ArgInt32(argc, args, 9),
                         ArgFloat(argc, args, 10)};
}

void F_DrawSkeleton(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // Set before anything can leave the function, and not changed after drawing, so -1 is the
    // result of a successful draw as well. The other draw handlers work the same way.
    SetReal(result, -1);
    const SkeletonSpriteData* data = SkeletonSprite(ArgInt32(argc, args, 0));
    if (!data) return;
    const DrawArguments a = ReadDraw(argc, args, data);
    // Passes the calling instance along, which the time form does not do. It may be null here, as
    // nothing above tests it.
    Skeleton_DrawAnimation(*data, a.animation, a.skin, ArgInt32(argc, args, 3), a.x, a.y, a.xscale, a.yscale, a.angle,
                           a.colour, a.alpha, self);
}

void F_DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const SkeletonSpriteData* data = SkeletonSprite(ArgInt32(argc, args, 0));
    if (!data) return;
    const DrawArguments a = ReadDraw(argc, args, data);
    // Argument 3 keeps its fraction here because it is read as a float, which is the main
    // difference from F_DrawSkeleton.
    Skeleton_DrawTime(*data, a.animation, a.skin, ArgFloat(argc, args, 3), a.x, a.y, a.xscale, a.yscale, a.angle,
                      a.colour, a.alpha);
}

// Draws with the skeleton state of another instance. Argument 0 is an instance id, and the sprite
// is the one that instance is showing at the moment, so the script does not name a sprite itself.
void F_DrawSkeletonInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const int32_t id = ArgInt32(argc, args, 0);
    CInstance* instance = Instance_FindById(id);
    if (!instance) {
        g_ReleaseConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    // An instance whose sprite is no skeleton sprite is passed over silently, while a missing
    // instance or missing skeleton state is reported on the console.
    const SkeletonSpriteData* data = SkeletonSprite(instance->sprite_index);
    if (!data) return;
    const CSkeletonInstance* source = instance->GetSkeletonInstance();
    // Having a state object is not enough: it must also hold a skeleton, since its current pose is
    // the source for the drawing.
    if (!source || !source->HasSkeleton()) {
        g_ReleaseConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    const DrawArguments a = ReadDraw(argc, args, data);
    Skeleton_DrawInstance(*data, *source, a.animation, a.skin, ArgFloat(argc, args, 3), a.x, a.y, a.xscale, a.yscale,
                          a.angle, a.colour, a.alpha);
}

void F_DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const SkeletonSpriteData* data = SkeletonSprite(ArgInt32(argc, args, 0));
    if (!data) return;
    // Does not use ReadDraw, because this form has no skin argument. The frame is at index 2 and
    // the floats run from 3 to 7, each one place earlier than in the other draw functions.
    Skeleton_DrawCollision(*data, Name(argc, args, 1), ArgInt32(argc, args, 2), ArgFloat(argc, args, 3),
                           ArgFloat(argc, args, 4), ArgFloat(argc, args, 5), ArgFloat(argc, args, 6),
                           ArgFloat(argc, args, 7));
}

// ---- Lists ----

void List(RValue& result, int argc, RValue* args, const char* refusal,
          void (*fill)(const skel::SkeletonData&, int32_t)) {
    // Stays -1 even when the list has been filled, so scripts have to look at the list and not at
    // the result.
    SetReal(result, -1);
    const SkeletonSpriteData* data = SkeletonSprite(ArgInt32(argc, args, 0));
    // A sprite can pass the type check and still have no loaded skeleton data, so both pointers
    // are tested. The caller supplies the message so that it can name the built-in that failed.
    if (!data || !data->skeletonData) return ShowRuntimeError(refusal, false);
    const int32_t list = ArgInt32(argc, args, 1);
    // The container must exist and be a list, because the fill functions receive only its index.
    // Testing this before the call keeps a wrong index from reaching them.
    if (!DsExists(DS_KIND_LIST, list)) return ShowRuntimeError(kDsNoSuchContainer, false);
    fill(*data->skeletonData, list);
}

// The list built-ins share the checks in List and differ only in their message and in the fill
// function passed as a pointer.
void F_SkeletonAnimationList(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    List(result, argc, args, "skeleton_animation_list: Sprite is not a Skeleton", Skeleton_ListAnimations);
}

void F_SkeletonSkinList(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    List(result, argc, args, "skeleton_skin_list: Sprite is not a Skeleton", Skeleton_ListSkins);
}

void F_SkeletonSlotData(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    List(result, argc, args, "skeleton_slot_map: Sprite is not a Skeleton", Skeleton_ListSlots);
}

}  // namespace

// Offers the skeleton handlers to scripts by name. Most of them pass argc to their argument
// readers, so a handler that gains an argument needs its count raised here and the new index read
// through the same helpers.
std::span<const BuiltinRow> SkeletonBuiltinRows() {
    // Built once and kept for the life of the program, since callers hold only a view of these
    // rows.
    static const BuiltinRow rows[] = {
        {"skeleton_animation_set", F_SkeletonAnimationSet, 1, 1},
        {"skeleton_animation_get", F_SkeletonAnimationGet, 0, 1},
        {"skeleton_animation_mix", F_SkeletonAnimationMix, 3, 1},
        {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2, 1},
        {"skeleton_animation_get_ext", F_SkeletonAnimationGetExt, 1, 1},
        {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1, 1},
        {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1, 1},
        {"skeleton_animation_clear", F_SkeletonAnimationClear, 1, 1},
        {"skeleton_skin_set", F_SkeletonSkinSet, 2, 1},
        {"skeleton_skin_get", F_SkeletonSkinGet, 2, 1},
        {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2, 1},
        {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2, 1},
        {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8, 1},
        {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1, 1},
        {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2, 1},
        {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2, 1},
        {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2, 1},
        {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2, 1},
        {"draw_skeleton", F_DrawSkeleton, 11, 1},
        {"draw_skeleton_time", F_DrawSkeletonTime, 11, 1},
        {"draw_skeleton_instance", F_DrawSkeletonInstance, 11, 1},
        {"draw_skeleton_collision", F_DrawSkeletonCollision, 9, 1},
        {"skeleton_animation_list", F_SkeletonAnimationList, 2, 1},
        {"skeleton_skin_list", F_SkeletonSkinList, 2, 1},
        {"skeleton_slot_data", F_SkeletonSlotData, 2, 1},
        {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1, 1},
        {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2, 1},
        {"skeleton_get_minmax", F_SkeletonGetMinMax, 0, 1},
        {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0, 1},
        {"skeleton_get_bounds", F_SkeletonGetBounds, 1, 1},
    };
    return rows;
}
