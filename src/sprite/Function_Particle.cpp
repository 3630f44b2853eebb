// The particle built-ins ("Particle.." group) and the preset effects: each
// unpacks its arguments and calls one routine of the particle module, which
// ignores bad indices itself.
#include "base/RValue.h"

#include "sprite/BuiltinTables.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "sprite/Particle_Main.h"

namespace {

// Gives each routine below the signature that the table in ParticleBuiltinRows stores. The two
// instance parameters stay unnamed because no particle routine here uses the calling instances.
// The bodies rely on the names result, argc and args, and the macro is undefined again before the
// namespace closes.
#define PARTICLE_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// These four short readers pass argc along with args, so the position of an argument and the type
// it is read as stand together in each call below.
int32_t I(int argc, RValue* args, int i) { return ArgInt32(argc, args, i); }
// Packed colours are read as a signed integer and then reinterpreted, which keeps all 32 bits: -1
// becomes 4294967295 (0xFFFFFFFF).
uint32_t C(int argc, RValue* args, int i) { return uint32_t(ArgInt32(argc, args, i)); }
float R(int argc, RValue* args, int i) { return ArgFloat(argc, args, i); }
// The bound is tested first, so a flag the script left out counts as false and args is not read
// past its end.
bool B(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }

// A layer of the layer target room named by a string or given by its id.
int32_t LayerArgument(int argc, RValue* args, int i) {
    // The hook is a pointer that may not be set. Without it, or without the argument, the answer
    // is -1, which both callers take as "no layer" and then leave the particle module alone.
    if (i >= argc || !g_ParticleHooks.findLayer) return -1;
    // The lookup wants somewhere to write these two values; nothing here reads them afterwards.
    int32_t depth = 0;
    bool current = false;
    // Exactly one of the two keys is real in each call: a string goes in with the id -1, and
    // anything else goes in as an id with a null name.
    if (args[i].Kind() == VALUE_STRING)
        return g_ParticleHooks.findLayer(ZZGetString(args, i), -1, &depth, &current);
    return g_ParticleHooks.findLayer(nullptr, ZZGetInt32(args, i), &depth, &current);
}

// ---- Types ----
PARTICLE_BUILTIN(F_PartTypeCreate) { SetReal(result, ParticleType_Create()); }
// Like the other routines that only change something, this one leaves result exactly as the caller
// passed it in.
PARTICLE_BUILTIN(F_PartTypeDestroy) { ParticleType_Destroy(I(argc, args, 0)); }
// The truth value is handed back as the number 1 or 0, as in the other exists rows of this table.
PARTICLE_BUILTIN(F_PartTypeExists) { SetReal(result, ParticleType_Exists(I(argc, args, 0)) ? 1 : 0); }
PARTICLE_BUILTIN(F_PartTypeClear) { ParticleType_Clear(I(argc, args, 0)); }
PARTICLE_BUILTIN(F_PartTypeShape) { ParticleType_Shape(I(argc, args, 0), I(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartTypeSprite) {
    // Place 0 is the type and place 1 the sprite, both integers; the three flags follow at places
    // 2 to 4.
    ParticleType_Sprite(I(argc, args, 0), I(argc, args, 1), B(argc, args, 2), B(argc, args, 3), B(argc, args, 4));
}
PARTICLE_BUILTIN(F_PartTypeSize) {
    ParticleType_Size(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), R(argc, args, 3), R(argc, args, 4));
}
PARTICLE_BUILTIN(F_PartTypeScale) { ParticleType_Scale(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2)); }
PARTICLE_BUILTIN(F_PartTypeLife) { ParticleType_Life(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2)); }
PARTICLE_BUILTIN(F_PartTypeStep) { ParticleType_Step(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2)); }
PARTICLE_BUILTIN(F_PartTypeDeath) { ParticleType_Death(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2)); }
PARTICLE_BUILTIN(F_PartTypeSpeed) {
    ParticleType_Speed(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), R(argc, args, 3), R(argc, args, 4));
}
PARTICLE_BUILTIN(F_PartTypeDirection) {
    ParticleType_Direction(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), R(argc, args, 3), R(argc, args, 4));
}
PARTICLE_BUILTIN(F_PartTypeOrientation) {
    // Takes the same four reals as speed and direction, plus a flag at place 5, so its row in the
    // table asks for 6 arguments instead of 5.
    ParticleType_Orientation(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), R(argc, args, 3), R(argc, args, 4),
                             B(argc, args, 5));
}
PARTICLE_BUILTIN(F_PartTypeGravity) { ParticleType_Gravity(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2)); }
// The mix takes two whole colours, so they go through C and arrive unsigned.
PARTICLE_BUILTIN(F_PartTypeColorMix) { ParticleType_ColorMix(I(argc, args, 0), C(argc, args, 1), C(argc, args, 2)); }
PARTICLE_BUILTIN(F_PartTypeColorRGB) {
    ParticleType_ColorRGB(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3), I(argc, args, 4),
                          I(argc, args, 5), I(argc, args, 6));
}
PARTICLE_BUILTIN(F_PartTypeColorHSV) {
    ParticleType_ColorHSV(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3), I(argc, args, 4),
                          I(argc, args, 5), I(argc, args, 6));
}
PARTICLE_BUILTIN(F_PartTypeColor1) { ParticleType_Color1(I(argc, args, 0), C(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartTypeColor2) { ParticleType_Color2(I(argc, args, 0), C(argc, args, 1), C(argc, args, 2)); }
PARTICLE_BUILTIN(F_PartTypeColor3) {
    // Four script names lead here: color3 and colour3, and the bare color and colour. Changing the
    // argument order changes all of them.
    ParticleType_Color3(I(argc, args, 0), C(argc, args, 1), C(argc, args, 2), C(argc, args, 3));
}
PARTICLE_BUILTIN(F_PartTypeAlpha1) { ParticleType_Alpha1(I(argc, args, 0), R(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartTypeAlpha2) { ParticleType_Alpha2(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2)); }
PARTICLE_BUILTIN(F_PartTypeAlpha3) {
    // Also serves the bare part_type_alpha, which therefore needs all three alpha values after the
    // type.
    ParticleType_Alpha3(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), R(argc, args, 3));
}
PARTICLE_BUILTIN(F_PartTypeBlend) { ParticleType_Blend(I(argc, args, 0), B(argc, args, 1)); }

// ---- Systems ----
PARTICLE_BUILTIN(F_PartSystemCreate) { SetReal(result, ParticleSystem_Create(-1, true)); }
// The flag at place 1 is the one that part_system_create fixes at true, and the layer takes the
// place of its -1.
PARTICLE_BUILTIN(F_PartSystemCreateLayer) {
    // Stays the answer when the layer cannot be resolved; no system is made in that case, so the
    // script has nothing to destroy.
    int32_t system = -1;
    const int32_t layer = LayerArgument(argc, args, 0);
    // The test matters because ParticleSystem_Create also accepts -1, the value part_system_create
    // passes: without it an unknown layer name would still make a system.
    if (layer != -1) system = ParticleSystem_Create(layer, B(argc, args, 1));
    SetReal(result, system);
}
PARTICLE_BUILTIN(F_PartSystemGetLayer) { SetReal(result, ParticleSystem_GetLayer(I(argc, args, 0))); }
PARTICLE_BUILTIN(F_PartSystemLayer) {
    // The answer is -1 whether or not the layer is found, so it does not tell a script if the
    // system moved.
    SetReal(result, -1);
    // The system comes first in this call, so the layer is argument 1, not argument 0 as when
    // creating.
    const int32_t layer = LayerArgument(argc, args, 1);
    // An unresolved layer leaves the system on the layer it had.
    if (layer != -1) ParticleSystem_SetLayer(I(argc, args, 0), layer);
}
PARTICLE_BUILTIN(F_PartSystemDestroy) { ParticleSystem_Destroy(I(argc, args, 0)); }
PARTICLE_BUILTIN(F_PartSystemExists) { SetReal(result, ParticleSystem_Exists(I(argc, args, 0)) ? 1 : 0); }
PARTICLE_BUILTIN(F_PartSystemClear) { ParticleSystem_Clear(I(argc, args, 0)); }
PARTICLE_BUILTIN(F_PartSystemDrawOrder) { ParticleSystem_DrawOrder(I(argc, args, 0), B(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartSystemDepth) { ParticleSystem_Depth(I(argc, args, 0), R(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartSystemPosition) {
    ParticleSystem_Position(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2));
}
// The automatic update and the automatic draw are two separate switches. part_system_update and
// part_system_drawit are the rows through which a script asks for either step itself.
PARTICLE_BUILTIN(F_PartSystemAutomaticUpdate) { ParticleSystem_AutomaticUpdate(I(argc, args, 0), B(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartSystemAutomaticDraw) { ParticleSystem_AutomaticDraw(I(argc, args, 0), B(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartSystemUpdate) { ParticleSystem_Update(I(argc, args, 0)); }
PARTICLE_BUILTIN(F_PartSystemDrawit) { ParticleSystem_Draw(I(argc, args, 0)); }
PARTICLE_BUILTIN(F_PartParticlesCreate) {
    ParticleSystem_CreateParticles(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), I(argc, args, 3),
                                   I(argc, args, 4));
}
PARTICLE_BUILTIN(F_PartParticlesCreateColor) {
    // The colour is inserted at place 4, which moves the last integer from place 4 in the plain
    // form to place 5 here.
    ParticleSystem_CreateParticlesColor(I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), I(argc, args, 3),
                                        C(argc, args, 4), I(argc, args, 5));
}
PARTICLE_BUILTIN(F_PartParticlesClear) { ParticleSystem_ClearParticles(I(argc, args, 0)); }
PARTICLE_BUILTIN(F_PartParticlesCount) { SetReal(result, ParticleSystem_ParticleCount(I(argc, args, 0))); }

// ---- Emitters ----
PARTICLE_BUILTIN(F_PartEmitterCreate) { SetReal(result, ParticleEmitter_Create(I(argc, args, 0))); }
// An emitter is named by two numbers, the system first and then the emitter, and the other emitter
// rows keep this order. Creating and destroying all need the system alone.
PARTICLE_BUILTIN(F_PartEmitterDestroy) { ParticleEmitter_Destroy(I(argc, args, 0), I(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartEmitterDestroyAll) { ParticleEmitter_DestroyAll(I(argc, args, 0)); }
PARTICLE_BUILTIN(F_PartEmitterExists) {
    SetReal(result, ParticleEmitter_Exists(I(argc, args, 0), I(argc, args, 1)) ? 1 : 0);
}
PARTICLE_BUILTIN(F_PartEmitterClear) { ParticleEmitter_Clear(I(argc, args, 0), I(argc, args, 1)); }
PARTICLE_BUILTIN(F_PartEmitterRegion) {
    // The longest list of the group: two indices, four reals at places 2 to 5, then two integers
    // at 6 and 7.
    ParticleEmitter_Region(I(argc, args, 0), I(argc, args, 1), R(argc, args, 2), R(argc, args, 3), R(argc, args, 4),
                           R(argc, args, 5), I(argc, args, 6), I(argc, args, 7));
}
PARTICLE_BUILTIN(F_PartEmitterBurst) {
    // Burst and stream unpack the same four integers, so only the routine they call tells them
    // apart.
    ParticleEmitter_Burst(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3));
}
PARTICLE_BUILTIN(F_PartEmitterStream) {
    ParticleEmitter_Stream(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3));
}

// ---- Preset effects ----
void CreateEffect(bool below, int argc, RValue* args) {
    // The side is not a script argument: the two rows below supply it as a constant. Place 4 is a
    // colour and goes through C, while the integers at 0 and 3 stay signed.
    Effect_Create(below, I(argc, args, 0), R(argc, args, 1), R(argc, args, 2), I(argc, args, 3), C(argc, args, 4));
}
// True stands for below and false for above; swapping the two would exchange the script functions
// without any compile error.
PARTICLE_BUILTIN(F_EffectCreateBelow) { CreateEffect(true, argc, args); }
PARTICLE_BUILTIN(F_EffectCreateAbove) { CreateEffect(false, argc, args); }
PARTICLE_BUILTIN(F_EffectClear) { Effect_Clear(); }

#undef PARTICLE_BUILTIN

}  // namespace

// The returned span points into a static array, so it stays valid for the whole run and the caller
// need not copy it. The rows are the only link between a script name and its routine, because the
// routines themselves are private to this source.
std::span<const BuiltinRow> ParticleBuiltinRows() {
    // The third field is the argument count and has to cover the highest place the routine reads:
    // F_PartEmitterRegion reads up to place 7, so its row says 8. The color and colour spellings
    // are separate rows that share one routine and must keep equal counts.
    static const BuiltinRow rows[] = {
        {"part_type_create", F_PartTypeCreate, 0, 0},
        {"part_type_destroy", F_PartTypeDestroy, 1, 0},
        {"part_type_exists", F_PartTypeExists, 1, 0},
        {"part_type_clear", F_PartTypeClear, 1, 0},
        {"part_type_shape", F_PartTypeShape, 2, 0},
        {"part_type_sprite", F_PartTypeSprite, 5, 0},
        {"part_type_size", F_PartTypeSize, 5, 0},
        {"part_type_scale", F_PartTypeScale, 3, 0},
        {"part_type_life", F_PartTypeLife, 3, 0},
        {"part_type_step", F_PartTypeStep, 3, 0},
        {"part_type_death", F_PartTypeDeath, 3, 0},
        {"part_type_speed", F_PartTypeSpeed, 5, 0},
        {"part_type_direction", F_PartTypeDirection, 5, 0},
        {"part_type_orientation", F_PartTypeOrientation, 6, 0},
        {"part_type_gravity", F_PartTypeGravity, 3, 0},
        {"part_type_color_mix", F_PartTypeColorMix, 3, 0},
        {"part_type_colour_mix", F_PartTypeColorMix, 3, 0},
        {"part_type_color_rgb", F_PartTypeColorRGB, 7, 0},
        {"part_type_colour_rgb", F_PartTypeColorRGB, 7, 0},
        {"part_type_color_hsv", F_PartTypeColorHSV, 7, 0},
        {"part_type_colour_hsv", F_PartTypeColorHSV, 7, 0},
        {"part_type_color1", F_PartTypeColor1, 2, 0},
        {"part_type_colour1", F_PartTypeColor1, 2, 0},
        {"part_type_color2", F_PartTypeColor2, 3, 0},
        {"part_type_colour2", F_PartTypeColor2, 3, 0},
        {"part_type_color3", F_PartTypeColor3, 4, 0},
        {"part_type_color", F_PartTypeColor3, 4, 0},
        {"part_type_colour3", F_PartTypeColor3, 4, 0},
        {"part_type_colour", F_PartTypeColor3, 4, 0},
        {"part_type_alpha1", F_PartTypeAlpha1, 2, 0},
        {"part_type_alpha2", F_PartTypeAlpha2, 3, 0},
        {"part_type_alpha3", F_PartTypeAlpha3, 4, 0},
        {"part_type_alpha", F_PartTypeAlpha3, 4, 0},
        {"part_type_blend", F_PartTypeBlend, 2, 0},
        {"part_system_create", F_PartSystemCreate, 0, 0},
        {"part_system_create_layer", F_PartSystemCreateLayer, 2, 0},
        {"part_system_get_layer", F_PartSystemGetLayer, 1, 0},
        {"part_system_layer", F_PartSystemLayer, 2, 0},
        {"part_system_destroy", F_PartSystemDestroy, 1, 0},
        {"part_system_exists", F_PartSystemExists, 1, 0},
        {"part_system_clear", F_PartSystemClear, 1, 0},
        {"part_system_draw_order", F_PartSystemDrawOrder, 2, 0},
        {"part_system_depth", F_PartSystemDepth, 2, 0},
        {"part_system_position", F_PartSystemPosition, 3, 0},
        {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, 0},
        {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, 0},
        {"part_system_update", F_PartSystemUpdate, 1, 0},
        {"part_system_drawit", F_PartSystemDrawit, 1, 0},
        {"part_particles_create", F_PartParticlesCreate, 5, 0},
        {"part_particles_create_color", F_PartParticlesCreateColor, 6, 0},
        {"part_particles_create_colour", F_PartParticlesCreateColor, 6, 0},
        {"part_particles_clear", F_PartParticlesClear, 1, 0},
        {"part_particles_count", F_PartParticlesCount, 1, 0},
        {"part_emitter_create", F_PartEmitterCreate, 1, 0},
        {"part_emitter_destroy", F_PartEmitterDestroy, 2, 0},
        {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, 0},
        {"part_emitter_exists", F_PartEmitterExists, 2, 0},
        {"part_emitter_clear", F_PartEmitterClear, 2, 0},
        {"part_emitter_region", F_PartEmitterRegion, 8, 0},
        {"part_emitter_burst", F_PartEmitterBurst, 4, 0},
        {"part_emitter_stream", F_PartEmitterStream, 4, 0},
        {"effect_create_below", F_EffectCreateBelow, 5, 0},
        {"effect_create_above", F_EffectCreateAbove, 5, 0},
        {"effect_clear", F_EffectClear, 0, 0},
    };
    // The span takes its length from the array, so a new row needs no count to be updated.
    return rows;
}
