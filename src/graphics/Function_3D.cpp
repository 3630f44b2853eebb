// The 3D built-ins: 3D mode and switches, immediate
// primitives and shapes, projections and the world transform, lights, script
// matrices and the frustum, the flushes, the matrix stack and the GPU state.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Console.h"

#include "graphics/BuiltinTables.h"
#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"
#include "base/Error.h"
#include "base/LayerHooks.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "graphics/DrawColour.h"
#include "graphics/Function_Graphic.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_3D_Model.h"
#include "graphics/Graphics_Prim3D.h"
#include "graphics/Matrix.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "graphics/Graphics_Light.h"
#include "graphics/RenderState.h"

namespace {

using Row = BuiltinRow;

// Copies the four bytes of the float unchanged, because render and sampler states are passed as
// 32-bit words. 1.0f becomes 0x3F800000, not 1. A plain cast would convert the number and lose its
// fraction.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
// The way back from FloatBits: 0x3F800000 gives 1.0f again. Use it just for states that were
// stored through FloatBits; a word holding a plain integer would come out as an unrelated number.
float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Turns the result into a new array of reals. What the slot held is released first, since kind and
// arr are then overwritten. RefDynamicArray_New is given the result itself. The callers pass a
// local array of exactly count values, and nothing keeps a pointer to it.
void SetRealArray(RValue& result, int count, const double* values) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = RefDynamicArray_New(&result);
    // Fills from the last index down to 0: for a count of 4 the writes go to 3, 2, 1 and 0.
    for (int i = count - 1; i >= 0; --i) ArraySetValue(result, RValue::Real(values[i]), i);
}

// True means the count was wrong and the error has been reported, so callers return at once. They
// set their result before calling this, which makes that earlier value the one the script gets on
// a wrong count.
bool WrongCount(int argc, int wanted, const char* message) {
    if (argc == wanted) return false;
    ShowRuntimeError(message, false);
    return true;
}

// Separate arguments, or one array argument whose first row holds them:
// fills values and returns true, or reports and returns false.
bool ValuesOrArray(int argc, RValue* args, int wanted, bool atLeast, const char* countMessage,
                   const char* arrayMessage, RValue** values) {
    // Separate arguments are tried first. The callers want 2 or 4 values, so a lone array argument
    // can never be mistaken for a complete list here.
    if (argc == wanted) {
        *values = args;
        return true;
    }
    // Any count other than the wanted one or a single argument gets the count message; a single
    // argument that does not fit gets the array message below.
    if (argc != 1) {
        ShowRuntimeError(countMessage, false);
        return false;
    }
    // The kind is tested before arr is read, because arr has meaning just for an array value. A
    // non-array, a null array and an array without rows all end as a null row, so one test covers
    // them.
    const RefDynamicArray* array = args[0].Kind() == VALUE_ARRAY ? args[0].arr : nullptr;
    const RefArrayRow* row = array && array->rowCount > 0 ? &array->rows[0] : nullptr;
    // With atLeast a longer row passes and its surplus is ignored; otherwise the length must match
    // exactly. Three items are accepted for a wanted 2 with atLeast, but five are refused for an
    // exact 4.
    if (!row || (atLeast ? row->length < wanted : row->length != wanted)) {
        ShowRuntimeError(arrayMessage, false);
        return false;
    }
    *values = row->items;
    // On success values points straight at the arguments or at the array's own items. Nothing is
    // copied, so it may be used just while the call's arguments live.
    return true;
}

// The literal is split after the escape because a hex escape takes in each hex digit that follows
// it. Joined up, the letter a of the next piece would become part of the escape.
#define FF_MESSAGE(name) name "() - wrong number of parameters (takes a single true\x0C" "alse parameter)"

// ---- Render-state setters of one argument ----

enum ValueKind : uint8_t { AS_INT, AS_BOOL, AS_FLOAT, AS_LINEAR, AS_REPEAT };

// Turns a script argument into the word a state stores. Floats keep their bit pattern, and
// integers are reinterpreted, so -1 becomes 0xFFFFFFFF. Repeat is stored inverted: true gives 0
// and false gives 1, which the IS_ZERO getter turns back. The caller must have checked that args
// holds the index.
uint32_t ReadValue(RValue* args, int index, ValueKind kind) {
    switch (kind) {
        case AS_BOOL: return ZZGetBool(args, index) ? 1 : 0;
        case AS_FLOAT: return FloatBits(ZZGetFloat(args, index));
        case AS_LINEAR: return ZZGetBool(args, index) ? 1 : 0;
        case AS_REPEAT: return ZZGetBool(args, index) ? 0 : 1;
        default: return uint32_t(ZZGetInt32(args, index));
    }
}

// One row describes a built-in that writes a single render state: which state, how its argument is
// read and what is reported on a wrong count.
struct RenderSetter {
    int state;
    ValueKind kind;
    const char* message;
};
// Rows are picked by position: F_SetRender<0> to F_SetRender<7> in the table of built-ins name
// these places. Inserting or moving a row changes what the later built-ins set, so new rows belong
// at the end.
constexpr RenderSetter RENDER_SETTERS[] = {
    {RS_ALPHABLENDENABLE, AS_INT, FF_MESSAGE("gpu_set_blendenable")},
    {RS_ZENABLE, AS_INT, FF_MESSAGE("gpu_set_ztestenable")},
    {RS_ZFUNC, AS_INT, "gpu_set_zfunc() - should be passed a single parameter"},
    {RS_ZWRITEENABLE, AS_BOOL, FF_MESSAGE("gpu_set_zwriteenable")},
    {RS_CULLMODE, AS_INT, "gpu_set_cullmode() - should be passed a single parameter"},
    {RS_ALPHATESTENABLE, AS_BOOL, FF_MESSAGE("gpu_set_alphatestenable")},
    {RS_ALPHAREF, AS_INT, "gpu_set_alphatestref() - should be passed a single parameter"},
    {RS_ALPHAFUNC, AS_INT, "gpu_set_alphatestfunc() - should be passed a single parameter"},
};

// One function is made for each row index, so that a table of plain function pointers can hold
// them without any extra data. N must be a valid index of RENDER_SETTERS.
template <int N>
void F_SetRender(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RenderSetter& s = RENDER_SETTERS[N];
    // The result is -1 on success as well as on a wrong count, so a script cannot tell the two
    // apart by it.
    SetReal(result, -1);
    if (WrongCount(argc, 1, s.message)) return;
    RenderStateManager::SetRenderState(s.state, ReadValue(args, 0, s.kind));
}

// ---- Sampler setters: all stages, or one (the _ext forms) ----

struct SamplerSetter {
    // Some settings cover two sampler states that are set together, such as the magnifying and the
    // minifying filter. Where there is just one, second is -1 and SetSamplers skips it.
    int first, second;  // second -1: one sampler state
    ValueKind kind;
    const char* message;
    const char* extMessage;
    // Asks AnisotropyAccepted to check the range before anything is written. Only the SS_MAXANISO
    // row sets it.
    bool anisotropy;  // values 1..16 only
};
// Indexed by the template argument of F_SetSamplerAll and F_SetSamplerStage, so the order is fixed
// by the table of built-ins. SAMPLER_GETTERS keeps the same order: index 1 is repeat in both,
// index 6 anisotropy.
constexpr SamplerSetter SAMPLER_SETTERS[] = {
    {SS_MAGFILTER, SS_MINFILTER, AS_LINEAR, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)", false},
    {SS_ADDRESSU, SS_ADDRESSV, AS_REPEAT, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)", false},
    {SS_MIPFILTER, -1, AS_INT, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)", false},
    {SS_MIPBIAS, -1, AS_FLOAT, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)", false},
    {SS_MINMIP, -1, AS_FLOAT, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)", false},
    {SS_MAXMIP, -1, AS_FLOAT, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)", false},
    {SS_MAXANISO, -1, AS_INT, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)", true},
    {SS_MIPENABLE, -1, AS_INT, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mode)", false},
};

// Writes one setting to one stage, with both states of a pair given the same value. The stage must
// be in range already: F_SetSamplerAll counts through the valid ones and F_SetSamplerStage tests
// its argument.
void SetSamplers(const SamplerSetter& s, int stage, uint32_t value) {
    RenderStateManager::SetSamplerState(stage, s.first, value);
    if (s.second >= 0) RenderStateManager::SetSamplerState(stage, s.second, value);
}

// Rows without the flag pass unchecked. The word is compared as a signed number, so a script's -1,
// held as 0xFFFFFFFF, is refused for being below 1. A refusal goes to the console as a message and
// is not raised as a runtime error.
bool AnisotropyAccepted(const SamplerSetter& s, uint32_t value) {
    if (!s.anisotropy || (int32_t(value) >= 1 && int32_t(value) <= 16)) return true;
    g_ReleaseConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

// The form without a stage: it reads and checks the value once, then writes it to each stage. The
// check comes before the loop, so a refused value leaves no stage changed.
template <int N>
void F_SetSamplerAll(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const SamplerSetter& s = SAMPLER_SETTERS[N];
    SetReal(result, -1);
    if (WrongCount(argc, 1, s.message)) return;
    uint32_t value = ReadValue(args, 0, s.kind);
    if (!AnisotropyAccepted(s, value)) return;
    for (int stage = 0; stage < SAMPLER_STAGE_COUNT; ++stage) SetSamplers(s, stage, value);
}

// The _ext form, which sets a single stage. It shares its row with F_SetSamplerAll but reports
// with extMessage and reads the value from the second argument.
template <int N>
void F_SetSamplerStage(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const SamplerSetter& s = SAMPLER_SETTERS[N];
    SetReal(result, -1);
    if (WrongCount(argc, 2, s.extMessage)) return;
    // The cast to unsigned lets one comparison catch both ends of the range: a stage of -1 becomes
    // 4294967295 and fails the upper limit.
    uint32_t stage = uint32_t(ZZGetInt32(args, 0));
    uint32_t value = ReadValue(args, 1, s.kind);
    // The stage is tested first. A bad stage therefore ends the call silently, without the
    // anisotropy message, even when the value is out of range too.
    if (stage >= uint32_t(SAMPLER_STAGE_COUNT) || !AnisotropyAccepted(s, value)) return;
    SetSamplers(s, int(stage), value);
}

// ---- Setters of several states ----

void F_SetFog(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Takes enable, colour, start and end, either as four arguments or as one array of exactly
    // four. The result stays -1 whatever happens.
    SetReal(result, -1);
    RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 4, false,
                       "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                       "gpu_set_fog() - invalid array (must be 4 values)", &v))
        return;
    int32_t enable = ZZGetInt32(v, 0);
    RenderStateManager::SetRenderState(RS_FOGENABLE, uint32_t(enable));
    // Turning fog off writes the enable state alone. Colour, start and end keep their earlier
    // values, and the other three arguments are not read.
    if (enable == 0) return;
    uint32_t c = uint32_t(ZZGetInt32(v, 1));
    // Exchanges the lowest and the third byte and forces the top byte to 255. The script colour
    // 0x112233 gives 0x33 shifted up by 16, 0x2200 left in place and 0x11 at the bottom, which
    // makes 0xFF332211.
    RenderStateManager::SetRenderState(RS_FOGCOLOR, 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    // Start and end are stored as float bit patterns; F_GetFog and the state map undo this with
    // BitsFloat.
    RenderStateManager::SetRenderState(RS_FOGSTART, FloatBits(ZZGetFloat(v, 2)));
    RenderStateManager::SetRenderState(RS_FOGEND, FloatBits(ZZGetFloat(v, 3)));
}

// The one place where these setters write blend factors. The alpha pair is written even when
// separate is false, with the callers passing the colour pair again. F_GetBlendMode depends on
// that: it recognises a mode just when both pairs agree.
void SetBlend(uint32_t source, uint32_t destination, uint32_t sourceAlpha, uint32_t destinationAlpha, bool separate) {
    RenderStateManager::SetRenderState(RS_SRCBLEND, source);
    RenderStateManager::SetRenderState(RS_DESTBLEND, destination);
    RenderStateManager::SetRenderState(RS_SRCBLENDALPHA, sourceAlpha);
    RenderStateManager::SetRenderState(RS_DESTBLENDALPHA, destinationAlpha);
    RenderStateManager::SetRenderState(RS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
}

// Maps a blend mode number to a pair of factors, used for colour and alpha alike. F_GetBlendMode
// holds the same table for the way back, so a change here must be made there too.
void F_SetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (WrongCount(argc, 1, "gpu_set_blendmode() - should be passed a single parameter")) return;
    static const uint32_t kFactors[4][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};
    int32_t mode = ZZGetInt32(args, 0);
    // Modes outside 1 to 3 use row 0. Mode 2 selects {5, 4}, while 7 and -1 both select {5, 6},
    // and F_GetBlendMode then reports them as 0.
    const uint32_t* f = kFactors[mode >= 1 && mode <= 3 ? mode : 0];
    SetBlend(f[0], f[1], f[0], f[1], false);
}

// Takes the source and destination factors directly. Unlike the other setters that accept an
// array, this one allows more than two items and uses the first two.
void F_SetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                       "gpu_set_blendmode_ext() - invalid array (must be 2 values)", &v))
        return;
    uint32_t source = uint32_t(ZZGetInt32(v, 0)), destination = uint32_t(ZZGetInt32(v, 1));
    // The pair is repeated for alpha with separate blending off, so a pair that is in the mode
    // table is reported by F_GetBlendMode as that mode.
    SetBlend(source, destination, source, destination, false);
}

// Sets colour and alpha factors independently, in the order source, destination, source alpha,
// destination alpha. This is the one setter here that passes true for separate; the other blend
// setters switch it off again.
void F_SetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                       "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", &v))
        return;
    SetBlend(uint32_t(ZZGetInt32(v, 0)), uint32_t(ZZGetInt32(v, 1)), uint32_t(ZZGetInt32(v, 2)),
             uint32_t(ZZGetInt32(v, 3)), true);
}

// Packs four on/off values into one mask, with value i going to bit i. For (1, 0, 1, 1) the loop
// sets bits 0, 2 and 3, so the mask is 1 + 4 + 8 = 13. Any non-zero number counts as on.
void F_SetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                       "gpu_set_colourwriteenable() - invalid array (must be 4 values)", &v))
        return;
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (ZZGetInt32(v, i) != 0) mask |= 1u << i;
    // The whole mask is replaced, so a channel cannot be changed alone; the script has to give the
    // four values together.
    RenderStateManager::SetRenderState(RS_COLORWRITEENABLE, mask);
}

// ---- Getters ----

enum GetterKind : uint8_t { IS_SET, VALUE, FLOAT_VALUE, IS_ONE, IS_ZERO };

// Turns a stored word into the number a script sees. IS_SET accepts any non-zero word, while
// IS_ONE demands exactly 1. IS_ZERO undoes the inversion of AS_REPEAT, and VALUE falls to the
// default as an unsigned number.
double Reading(uint32_t value, GetterKind kind) {
    switch (kind) {
        case IS_SET: return value != 0 ? 1 : 0;
        case FLOAT_VALUE: return BitsFloat(value);
        case IS_ONE: return value == 1 ? 1 : 0;
        case IS_ZERO: return value == 0 ? 1 : 0;
        default: return double(value);
    }
}

// The reading counterpart of RenderSetter: the state, how its word becomes a number and the
// message for unwanted arguments.
struct RenderGetter {
    int state;
    GetterKind kind;
    const char* message;
};
// Indexed by F_GetRender<0> to F_GetRender<11>. The order is not that of RENDER_SETTERS: both
// agree up to index 4, but the alpha test enable is row 5 there and row 9 here, after the four
// blend factors.
constexpr RenderGetter RENDER_GETTERS[] = {
    {RS_ALPHABLENDENABLE, IS_SET, "gpu_get_blendenable() - shouldn't take any arguments"},
    {RS_ZENABLE, IS_SET, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {RS_ZFUNC, VALUE, "gpu_get_zfunc() - shouldn't take any arguments"},
    {RS_ZWRITEENABLE, IS_SET, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {RS_CULLMODE, VALUE, "gpu_get_cullmode() - shouldn't take any arguments"},
    {RS_SRCBLEND, VALUE, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {RS_DESTBLEND, VALUE, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {RS_SRCBLENDALPHA, VALUE, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {RS_DESTBLENDALPHA, VALUE, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
    {RS_ALPHATESTENABLE, IS_SET, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {RS_ALPHAREF, VALUE, "gpu_get_alphatestref() - shouldn't take any arguments"},
    {RS_ALPHAFUNC, VALUE, "gpu_get_alphatestfunc() - shouldn't take any arguments"},
};

// Like F_SetRender, one function for each row. A call with arguments reports the error and returns
// 0, which a script cannot tell from a state that is really 0.
template <int N>
void F_GetRender(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    const RenderGetter& g = RENDER_GETTERS[N];
    SetReal(result, 0);
    if (WrongCount(argc, 0, g.message)) return;
    SetReal(result, Reading(RenderStateManager::GetRenderState(g.state), g.kind));
}

// As RenderGetter, but with two messages, since one row serves both the plain and the _ext form of
// a built-in.
struct SamplerGetter {
    int state;
    GetterKind kind;
    // The result when the arguments are wrong or the stage is out of range: 0 for the two yes/no
    // settings and -1 for the rest.
    double fallback;
    const char* message;
    const char* extMessage;
};
// Keeps the order of SAMPLER_SETTERS. Where a setter writes a pair, just the first state is read
// back: the magnifying filter stands for both filters and SS_ADDRESSU for both address directions.
constexpr SamplerGetter SAMPLER_GETTERS[] = {
    {SS_MAGFILTER, IS_ONE, 0, "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {SS_ADDRESSU, IS_ZERO, 0, "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {SS_MIPFILTER, VALUE, -1, "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {SS_MIPBIAS, FLOAT_VALUE, -1, "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {SS_MINMIP, FLOAT_VALUE, -1, "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {SS_MAXMIP, FLOAT_VALUE, -1, "gpu_get_texmaxmip() - shouldn't take any parameters",
     "gpu_get_texmaxmip_ext() - should take stage index"},
    {SS_MAXANISO, VALUE, -1, "gpu_get_texmaxaniso() - shouldn't take any parameters",
     "gpu_get_texmaxaniso_ext() - should take stage index"},
    {SS_MIPENABLE, VALUE, -1, "gpu_get_texmipenable() - shouldn't take any parameters",
     "gpu_get_texmipenable_ext() - should take stage index"},
};

// The form without a stage reports stage 0. After F_SetSamplerAll that holds for the other stages
// as well, but a stage changed since by the _ext setter has to be asked for with
// F_GetSamplerStage.
template <int N>
void F_GetSampler(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    const SamplerGetter& g = SAMPLER_GETTERS[N];
    SetReal(result, g.fallback);
    if (WrongCount(argc, 0, g.message)) return;
    SetReal(result, Reading(RenderStateManager::GetSamplerState(0, g.state), g.kind));
}

// Reads the stage given as the one argument. A wrong count is reported, whereas a stage outside
// the range returns the fallback without a message.
template <int N>
void F_GetSamplerStage(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const SamplerGetter& g = SAMPLER_GETTERS[N];
    SetReal(result, g.fallback);
    if (WrongCount(argc, 1, g.extMessage)) return;
    // As in the setter, the unsigned cast makes a negative stage fail the single upper test.
    uint32_t stage = uint32_t(ZZGetInt32(args, 0));
    if (stage >= uint32_t(SAMPLER_STAGE_COUNT)) return;
    SetReal(result, Reading(RenderStateManager::GetSamplerState(int(stage), g.state), g.kind));
}

uint32_t RS(int state) { return RenderStateManager::GetRenderState(state); }

// Returns enable, colour, start and end as one array, in the order F_SetFog takes them. Enable is
// reduced to 0 or 1. The colour is the stored state word, top byte included, and not the argument
// a script passed.
void F_GetFog(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const double values[4] = {RS(RS_FOGENABLE) ? 1.0 : 0.0, double(RS(RS_FOGCOLOR)), BitsFloat(RS(RS_FOGSTART)),
                              BitsFloat(RS(RS_FOGEND))};
    SetRealArray(result, 4, values);
}

// Finds the mode whose factors are in force. The result stays -1 when the alpha factors differ
// from the colour ones, or when the pair is in no row of the table.
void F_GetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (WrongCount(argc, 0, "gpu_get_blendmode() - shouldn't take any arguments")) return;
    uint32_t source = RS(RS_SRCBLEND), destination = RS(RS_DESTBLEND);
    if (RS(RS_SRCBLENDALPHA) != source || RS(RS_DESTBLENDALPHA) != destination) return;
    // Must match the table in F_SetBlendMode row for row, because the row number is the mode that
    // is returned.
    static const uint32_t kFactors[4][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};
    // The four rows differ from each other, so at most one matches and going on after a match does
    // no harm. With 5 and 2 in force, row 1 matches and the result is 1.
    for (int mode = 0; mode < 4; ++mode)
        if (kFactors[mode][0] == source && kFactors[mode][1] == destination) SetReal(result, mode);
}

// Returns the colour pair just as it is stored. The alpha factors are not looked at here;
// F_GetBlendModeExtSepAlpha returns them as well.
void F_GetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (WrongCount(argc, 0, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    const double values[2] = {double(RS(RS_SRCBLEND)), double(RS(RS_DESTBLEND))};
    SetRealArray(result, 2, values);
}

// The four factors in the order F_SetBlendModeExtSepAlpha accepts, so the returned array can be
// handed straight back to it.
void F_GetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (WrongCount(argc, 0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
    const double values[4] = {double(RS(RS_SRCBLEND)), double(RS(RS_DESTBLEND)), double(RS(RS_SRCBLENDALPHA)),
                              double(RS(RS_DESTBLENDALPHA))};
    SetRealArray(result, 4, values);
}

// Unpacks the mask into four numbers, bit i to item i: 13 gives 1, 0, 1, 1. The array fits the
// array form of F_SetColourWriteEnable. On a wrong count the result is 0 rather than an array.
void F_GetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, 0);
    if (WrongCount(argc, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    uint32_t mask = RS(RS_COLORWRITEENABLE);
    double values[4];
    for (int i = 0; i < 4; ++i) values[i] = (mask >> i) & 1;
    SetRealArray(result, 4, values);
}

// ---- State sets ----

struct StateKey {
    const char* name;
    int id;
    // Says that the stored word is a float's bit pattern. A wrong value here would put a bit
    // pattern into the map as a number, or write a number where bits are expected.
    bool isFloat;
};
// These keys must match in full. A map that a script kept refers to states by these names, so
// renaming one makes SetStateEntry pass over the entry.
constexpr StateKey RENDER_KEYS[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false}, {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},                  {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},          {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},             {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},            {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},          {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false}, {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false}, {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},        {"alphatestfunc", RS_ALPHAFUNC, false},
};
// These names are followed by a stage number in the map, as in magfilter0. SetStateEntry compares
// them as prefixes, so no name may be the start of another and none may end in a digit; the
// present ones keep both rules.
constexpr StateKey SAMPLER_KEYS[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"mipfilter", SS_MIPFILTER, false},
    {"addressu", SS_ADDRESSU, false},   {"addressv", SS_ADDRESSV, false},   {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISO, false},
    {"mipenable", SS_MIPENABLE, false},
};

// The map holds real numbers rather than words. 0x3F800000 is stored as 1.0 under a float key and
// as 1065353216 under any other. StateValueOf is the way back.
double KeyValue(uint32_t value, bool isFloat) { return isFloat ? double(BitsFloat(value)) : double(value); }

// Saves the states on the manager's own stack, with F_PopState as its counterpart. Neither looks
// at its arguments or touches the result. The state map of F_GetState is a separate way of saving
// that does not use this stack.
void F_PushState(RValue&, CInstance*, CInstance*, int, RValue*) { RenderStateManager::PushStates(); }
void F_PopState(RValue&, CInstance*, CInstance*, int, RValue*) { RenderStateManager::PopStates(); }

// Makes a new map on each call, with one entry for each render key and one for each pairing of
// sampler key and stage. The result is the map's id. Nothing here destroys the map, so repeated
// calls leave as many maps behind.
void F_GetState(RValue& result, CInstance*, CInstance*, int, RValue*) {
    int32_t map = DsMap_Create();
    for (const StateKey& k : RENDER_KEYS)
        DsMap_AddRealLocked(map, k.name, KeyValue(RenderStateManager::GetRenderState(k.id), k.isFloat));
    // Large enough for any key: the longest name has 9 characters, and a printed int adds at most
    // 11 before the closing zero.
    char key[64];
    for (const StateKey& k : SAMPLER_KEYS) {
        for (int stage = 0; stage < SAMPLER_STAGE_COUNT; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.name, stage);
            DsMap_AddRealLocked(map, key, KeyValue(RenderStateManager::GetSamplerState(stage, k.id), k.isFloat));
        }
    }
    SetReal(result, map);
}

// Undoes KeyValue. A float key goes from real to float and then to its bits; any other key is
// converted to an int32 and kept as a word.
uint32_t StateValueOf(RValue& value, bool isFloat) {
    return isFloat ? FloatBits(float(RValueToReal(value))) : uint32_t(RValueToInt32(value));
}

// Applies one map entry. The render keys are tried first and must match exactly, then the sampler
// keys as prefixes. A key that fits neither table is passed over without a message, so a map may
// hold entries of the script's own.
void SetStateEntry(const char* key, RValue& value) {
    for (const StateKey& k : RENDER_KEYS) {
        if (std::strcmp(key, k.name) != 0) continue;
        RenderStateManager::SetRenderState(k.id, StateValueOf(value, k.isFloat));
        return;
    }
    for (const StateKey& k : SAMPLER_KEYS) {
        // Compares just the length of the name, because the key goes on with the stage digits.
        size_t length = std::strlen(k.name);
        if (std::strncmp(key, k.name, length) != 0) continue;
        // The stage is the number after the name; no digits read as 0.
        uint32_t stage = 0;
        // Reads digits up to the first other character: magfilter12 gives 1 and then 12. The limit
        // of 1000 stops the loop before the number can overflow; the largest value it can reach is
        // 999 * 10 + 9 = 9999, which the range test then judges.
        for (const char* p = key + length; *p >= '0' && *p <= '9' && stage < 1000; ++p) stage = stage * 10 + uint32_t(*p - '0');
        if (stage >= uint32_t(SAMPLER_STAGE_COUNT)) return;
        RenderStateManager::SetSamplerState(int(stage), k.id, StateValueOf(value, k.isFloat));
        return;
    }
}

// Writes the states found in a map, usually one from F_GetState. It is not a full reset: a state
// without an entry keeps its present value.
void F_SetState(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map")) return;
    CDS_Map* map = DsMap_Get(ZZGetInt32(args, 0));
    if (!map) {
        // The id comes from the script and may name no map, so the null is reported before the map
        // is used.
        ShowRuntimeError("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    map->ForEach([](DsMapElement& e) {
        const char* key = ValueStringText(e.key);
        // An entry whose key yields no text is skipped, since the lookup compares strings.
        if (key) SetStateEntry(key, e.value);
    });
}

// ---- Lights ----

constexpr const char* LIGHT_INDEX_MESSAGE = "Light index out of range - must be between 0 and 7 (inclusive)";

// The light built-ins are shared: the d3d_light_ and draw_light_ names in the table lead to the
// same functions and so to the same lights.
void F_LightDefineAmbient(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Light_DefineAmbient(ArgInt32(argc, args, 0));
}

// Passes on the light index, three floats and a colour. The index is judged by
// Light_DefineDirection, and a false return is reported as an index out of range.
void F_LightDefineDirection(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Light_DefineDirection(ArgInt32(argc, args, 0), ArgFloat(argc, args, 1), ArgFloat(argc, args, 2),
                               ArgFloat(argc, args, 3), ArgInt32(argc, args, 4)))
        ShowRuntimeError(LIGHT_INDEX_MESSAGE, false);
}

// The same shape as the directional form with one float more, so the colour moves from argument 4
// to argument 5.
void F_LightDefinePoint(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Light_DefinePoint(ArgInt32(argc, args, 0), ArgFloat(argc, args, 1), ArgFloat(argc, args, 2),
                           ArgFloat(argc, args, 3), ArgFloat(argc, args, 4), ArgInt32(argc, args, 5)))
        ShowRuntimeError(LIGHT_INDEX_MESSAGE, false);
}

// A missing second argument counts as false: calling it with an index alone switches the light
// off. The count is tested before the argument is read, which keeps the read inside args.
void F_LightEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Light_Enable(ArgInt32(argc, args, 0), argc > 1 && ZZGetBool(args, 1))) ShowRuntimeError(LIGHT_INDEX_MESSAGE, false);
}

// As with F_LightEnable, a missing argument counts as false and turns lighting off.
void F_SetLighting(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Light_SetLighting(argc > 0 && ZZGetBool(args, 0));
}

// The cast through uint32_t keeps the number from being negative when the top byte is in use: a
// word of 0xFFFFFFFF comes back as 4294967295 and not as -1.
void F_LightGetAmbient(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, double(uint32_t(g_Light.ambientColour)));
}

// Returns one light as seven numbers: enabled, kind, four floats for its place and the packed
// colour. A wrong count or index gives 0 in place of an array.
void F_LightGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (WrongCount(argc, 1, "draw_light_get() - wrong number of arguments - should take light index")) return;
    // The unsigned cast sends a negative index into the same out-of-range report as one that is
    // too large.
    uint32_t i = uint32_t(ZZGetInt32(args, 0));
    if (i >= uint32_t(LIGHT_COUNT)) {
        ShowRuntimeError("draw_light_get() - light index out of range", false);
        return;
    }
    // A point light is described by its position and range, any other kind by its direction. Both
    // are four floats wide, so the result has the same layout for either and the script tells them
    // apart by the kind in item 1.
    const float* place = g_Light.table.kind[i] == LIGHT_POINT ? g_Light.table.positionRange[i] : g_Light.table.direction[i];
    const float* c = g_Light.table.colour[i];
    // Packs four float channels into bytes, with c[3] on top and c[0] lowest. The product is
    // truncated: 0.5 * 255 = 127.5 becomes 127. Channels of 1, 0.5, 0 and 1 give 0xFF007FFF. The
    // masks keep a channel above 1 from spilling into its neighbours.
    uint32_t colour = uint32_t(c[3] * 255) << 24 | (uint32_t(c[2] * 255) & 255) << 16 |
                      (uint32_t(c[1] * 255) & 255) << 8 | (uint32_t(c[0] * 255) & 255);
    const double values[7] = {g_Light.table.enabled[i], double(g_Light.table.kind[i]), place[0], place[1], place[2], place[3],
                              double(colour)};
    SetRealArray(result, 7, values);
}

void F_GetLighting(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, g_Light.enabled ? 1 : 0); }

// ---- 3D mode and render switches ----

void F_D3DStart(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, GR_Set3DMode(true) ? 1 : 0); }
// The counterpart of F_D3DStart: both go through GR_Set3DMode and return 1 or 0 for what it
// answers, so a script can see whether the switch was accepted.
void F_D3DEnd(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, GR_Set3DMode(false) ? 1 : 0); }
void F_SetPerspective(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_SetPerspective(ZZGetBool(args, 0)); }
void F_SetHidden(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_SetHidden(ZZGetBool(args, 0)); }
// This switch and its neighbours read their arguments without looking at argc, so they need a
// caller that supplies as many as the table of built-ins lists.
void F_SetDepth(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_SetDepth(ZZGetFloat(args, 0)); }
void F_SetShading(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_SetShading(ZZGetBool(args, 0)); }
// The fog setter for version-1 games. It goes through GR_SetFog, while F_SetFog writes the render
// states itself.
void F_D3DSetFog(RValue&, CInstance*, CInstance*, int, RValue* args) {
    bool on = ZZGetBool(args, 0);
    // The colour is read as a real and rounded to 64 bits before it is cut to 32. A colour with
    // its top bit set, such as 4294967295, thus arrives as 0xFFFFFFFF.
    uint32_t colour = uint32_t(int64_t(std::llround(ZZGetReal(args, 1))));
    // Start and end are passed as 16-bit integers: whole numbers from -32768 to 32767 arrive
    // unchanged.
    GR_SetFog(on, colour, int16_t(ZZGetInt32(args, 2)), int16_t(ZZGetInt32(args, 3)));
}
void F_SetCulling(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_SetCulling(ZZGetBool(args, 0)); }
void F_SetZWrite(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_SetZWrite(ZZGetBool(args, 0)); }
// Writes the same state as gpu_set_blendenable, again as the plain integer. It serves two names in
// the table, both for version-1 games.
void F_EnableAlphaBlend(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RenderStateManager::SetRenderState(RS_ALPHABLENDENABLE, uint32_t(ZZGetInt32(args, 0)));
}

// ---- immediate primitives and shapes ----

void F_PrimBegin(RValue&, CInstance*, CInstance*, int, RValue* args) { Prim3D_Begin(ZZGetInt32(args, 0), -1); }
// Begins a primitive with a texture. The second argument may be a pointer or a number; F_PrimBegin
// passes -1 in its place when there is no texture.
void F_PrimBeginTexture(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Prim3D_Begin(ZZGetInt32(args, 0), ZZGetPtrOrInt(args, 1));
}
// Closes what F_PrimBegin or F_PrimBeginTexture opened. The vertex built-ins below belong between
// the two calls.
void F_PrimEnd(RValue&, CInstance*, CInstance*, int, RValue*) { Prim3D_End(); }

// Floats from args[first ..], as many as the array holds.
template <int N>
struct Floats {
    // Sized by the template argument, so each built-in states how many leading floats it takes.
    float f[N];
    // Reads N arguments in a row starting at first. It does not know how many there are: args must
    // hold at least first + N. F_MatrixTransformVertex uses a first of 1 to step over its matrix.
    Floats(RValue* args, int first = 0) {
        for (int i = 0; i < N; ++i) f[i] = ZZGetFloat(args, first + i);
    }
};

// The simplest of eight vertex forms. Their arguments keep one order: position, then normal, then
// texture coordinates, then colour and alpha, with the unused groups left out.
void F_Vertex(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<3> a(args);
    Prim3D_Vertex(a.f[0], a.f[1], a.f[2]);
}
// Colour is read as an integer and alpha as a float, so they are fetched apart from the leading
// floats. The other coloured forms do the same.
void F_VertexColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<3> a(args);
    Prim3D_VertexColour(a.f[0], a.f[1], a.f[2], ZZGetInt32(args, 3), ZZGetFloat(args, 4));
}
// Five floats: the position and then the two texture coordinates.
void F_VertexTexture(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<5> a(args);
    Prim3D_VertexTexture(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4]);
}
// The five floats of F_VertexTexture, followed by the colour at argument 5 and alpha at argument
// 6.
void F_VertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<5> a(args);
    Prim3D_VertexTextureColour(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], ZZGetInt32(args, 5), ZZGetFloat(args, 6));
}
// Six floats: the position and then the normal.
void F_VertexNormal(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<6> a(args);
    Prim3D_VertexNormal(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5]);
}
// The six floats of F_VertexNormal, with the colour at argument 6 and alpha at argument 7.
void F_VertexNormalColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<6> a(args);
    Prim3D_VertexNormalColour(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], ZZGetInt32(args, 6),
                              ZZGetFloat(args, 7));
}
// Eight floats: position, normal and texture coordinates, in that order.
void F_VertexNormalTexture(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<8> a(args);
    Prim3D_VertexNormalTexture(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7]);
}
// The longest form with ten arguments: eight floats, the colour at argument 8 and alpha at
// argument 9.
void F_VertexNormalTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<8> a(args);
    Prim3D_VertexNormalTextureColour(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7],
                                     ZZGetInt32(args, 8), ZZGetFloat(args, 9));
}

using FlatShape = void (*)(float, float, float, float, float, float, int64_t, float, float);
// One wrapper for the block, the wall and the floor, whose drawing functions share a signature.
// The function is a template argument, so each shape gets its own entry point. The first six
// arguments are floats, the seventh is the texture and the last two are floats again.
template <FlatShape Draw>
void F_FlatShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<6> a(args);
    Draw(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], ZZGetPtrOrInt(args, 6), ZZGetFloat(args, 7),
         ZZGetFloat(args, 8));
}
using RoundShape = void (*)(float, float, float, float, float, float, int64_t, float, float, bool, int32_t);
// The same idea for the cylinder and the cone, which take two arguments more: a bool at argument 9
// and an integer at argument 10.
template <RoundShape Draw>
void F_RoundShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<6> a(args);
    Draw(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], ZZGetPtrOrInt(args, 6), ZZGetFloat(args, 7),
         ZZGetFloat(args, 8), ZZGetBool(args, 9), ZZGetInt32(args, 10));
}
// The ellipsoid has the integer of the round shapes but not their bool, so the integer sits at
// argument 9. Its signature differs from RoundShape, which is why it has a wrapper of its own.
void F_DrawEllipsoid(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<6> a(args);
    Prim3D_DrawEllipsoid(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], ZZGetPtrOrInt(args, 6),
                         ZZGetFloat(args, 7), ZZGetFloat(args, 8), ZZGetInt32(args, 9));
}

// ---- projections and the world transform ----

void F_SetProjection(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The nine floats reach GR_SetLookAt in the script's order. F_MatrixBuildLookAt takes as many,
    // but returns a matrix and changes no state.
    Floats<9> a(args);
    GR_SetLookAt(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7], a.f[8]);
}
// The nine floats of F_SetProjection and four more, passed on in order.
void F_SetProjectionExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<13> a(args);
    GR_SetProjectionExt(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7], a.f[8], a.f[9], a.f[10],
                        a.f[11], a.f[12]);
}
using AreaSetter = void (*)(float, float, float, float, float);
// Serves the orthographic and the perspective projection, which both take five floats.
template <AreaSetter Set>
void F_Area(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<5> a(args);
    Set(a.f[0], a.f[1], a.f[2], a.f[3], a.f[4]);
}
// For actions without arguments or result: the identity transform and clearing the transform
// stack. The result slot is left as it came.
template <void (*Set)()>
void F_Plain(RValue&, CInstance*, CInstance*, int, RValue*) {
    Set();
}
// For translations and scalings, in both the set and the add form.
template <void (*Set)(float, float, float)>
void F_Three(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<3> a(args);
    Set(a.f[0], a.f[1], a.f[2]);
}
// For rotations about a fixed axis. The angle goes on exactly as the script gave it; no unit or
// sign is changed at this level.
template <void (*Set)(float)>
void F_Angle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Set(ZZGetFloat(args, 0));
}
// For rotations about a free axis, which take four floats.
template <void (*Set)(float, float, float, float)>
void F_Axis(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Floats<4> a(args);
    Set(a.f[0], a.f[1], a.f[2], a.f[3]);
}
// For the steps of the transform stack that can fail: the bool of the step is returned to the
// script as 1 or 0, and no error is raised.
template <bool (*Step)()>
void F_Stack(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Step() ? 1 : 0);
}
// GR_TransformVertex gets pointers and writes the transformed point over its input, so the values
// read from a afterwards are the result. F_MatrixTransformVertex does the like with a matrix the
// script supplies.
void F_TransformVertex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Floats<3> a(args);
    GR_TransformVertex(&a.f[0], &a.f[1], &a.f[2]);
    const double values[3] = {a.f[0], a.f[1], a.f[2]};
    SetRealArray(result, 3, values);
}

// ---- script matrices and the frustum ----

// The first row of an array holding at least (or, exact, just) 16 numbers.
const RefArrayRow* MatrixRow(RValue& value, bool exact) {
    // Covers each way a value can fail to hold a row, so callers just test for null. The kind
    // comes first because arr is meaningful for arrays alone.
    if (value.Kind() != VALUE_ARRAY || !value.arr || value.arr->rowCount <= 0) return nullptr;
    const RefArrayRow* row = &value.arr->rows[0];
    // With exact set, a row of 17 items is refused; without it, the row passes and the surplus is
    // ignored. Both refuse 15. The row still belongs to the script's array.
    return (exact ? row->length == 16 : row->length >= 16) ? row : nullptr;
}
// Needs a row that MatrixRow has accepted, as the 16 items are read without a check of the length.
// The numbers are narrowed to float.
void ReadMatrix(const RefArrayRow* row, float* out) {
    for (int i = 0; i < 16; ++i) out[i] = float(RValueToReal(row->items[i]));
}
// Returns a matrix as a flat array of 16 numbers. The values are copied, so a script that changes
// the array does not change the matrix it came from.
void SetMatrix(RValue& result, const float* m) {
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m[i];
    SetRealArray(result, 16, values);
}
// Reads the matrix type and checks it before it is used as an index into g_Transforms.matrices.
// The test relies on TRANSFORM_VIEW being the lowest and TRANSFORM_WORLD the highest valid value.
// False means the error has been reported.
bool MatrixType(RValue* args, int* type) {
    *type = ZZGetInt32(args, 0);
    if (*type >= TRANSFORM_VIEW && *type <= TRANSFORM_WORLD) return true;
    ShowRuntimeError("Illegal matrix type", true);
    return false;
}

// Returns a copy of a current transform. An illegal type leaves the result slot untouched.
void F_MatrixGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int type;
    if (MatrixType(args, &type)) SetMatrix(result, g_Transforms.matrices[type].m);
}
// Replaces one current transform. Type and matrix are both checked before anything is changed, so
// a bad call has no partial effect.
void F_MatrixSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int type;
    if (!MatrixType(args, &type)) return;
    const RefArrayRow* row = MatrixRow(args[1], false);
    if (!row) {
        ShowRuntimeError("Illegal matrix", true);
        return;
    }
    float m[16];
    ReadMatrix(row, m);
    // A new world matrix also invalidates the visible area, and this happens before the matrix is
    // set. For the other types no such call is made here.
    if (type == TRANSFORM_WORLD) GR_InvalidateVisibleArea();
    GR_D3D_SetTransform(type, m);
}
// Just returns a matrix; to draw with it, a script passes it to matrix_set. The same holds for the
// other matrix_build functions.
void F_MatrixBuildIdentity(RValue& result, CInstance*, CInstance*, int, RValue*) {
    float m[16];
    Matrix_Identity(m);
    SetMatrix(result, m);
}
// One degree in radians, about 0.01745. Shared by the two builders that take angles.
constexpr float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;
// Needs exactly nine arguments: three floats for the position, three angles in degrees and three
// scale factors. It tests argc itself before reading them.
void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 9) {
        ShowRuntimeError("Illegal argument count or type", true);
        return;
    }
    Floats<9> a(args);
    float m[16];
    // The angles change sign as well as unit: 90 degrees goes in as about -1.5708. Dropping the
    // minus would turn each rotation the other way.
    Matrix_BuildTransform(m, a.f[0], a.f[1], a.f[2], -a.f[3] * DEGREES_TO_RADIANS, -a.f[4] * DEGREES_TO_RADIANS,
                          -a.f[5] * DEGREES_TO_RADIANS, a.f[6], a.f[7], a.f[8]);
    SetMatrix(result, m);
}
// The nine floats are three points or vectors in a row, handed over as pointers to items 0, 3 and
// 6 of the one array.
void F_MatrixBuildLookAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Floats<9> a(args);
    float m[16];
    Matrix_BuildLookAt(m, &a.f[0], &a.f[3], &a.f[6]);
    SetMatrix(result, m);
}
// Passes its four floats on in order. Unlike the perspective forms it makes no test for zero.
void F_MatrixBuildOrtho(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Floats<4> a(args);
    float m[16];
    Matrix_BuildOrtho(m, a.f[0], a.f[1], a.f[2], a.f[3]);
    SetMatrix(result, m);
}
// Builds from width, height and two more floats, which are passed on as given.
void F_MatrixBuildPerspective(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Floats<4> a(args);
    // Zero is refused before the build, leaving the result slot as it came. Negative sizes are let
    // through.
    if (a.f[0] == 0 || a.f[1] == 0) {
        ShowRuntimeError("matrix_build_projection_perspective() - can't have width or height of zero", true);
        return;
    }
    float m[16];
    Matrix_BuildPerspective(m, a.f[0], a.f[1], a.f[2], a.f[3]);
    SetMatrix(result, m);
}
// The form that takes a field of view and an aspect in place of width and height.
void F_MatrixBuildPerspectiveFov(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Floats<4> a(args);
    if (a.f[0] == 0 || a.f[1] == 0) {
        ShowRuntimeError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
        return;
    }
    float m[16];
    // Just the first value is an angle and is converted, so 60 degrees becomes about 1.0472. It
    // keeps its sign, unlike the angles in F_MatrixBuild.
    Matrix_BuildPerspectiveFov(m, a.f[0] * DEGREES_TO_RADIANS, a.f[1], a.f[2], a.f[3]);
    SetMatrix(result, m);
}
// Checks in three steps, each with its own message: the count, then that both arguments are
// arrays, then that each has a row of at least 16 items.
void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        ShowRuntimeError("Illegal argument count", true);
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY || args[1].Kind() != VALUE_ARRAY) {
        ShowRuntimeError("Illegal argument type", true);
        return;
    }
    const RefArrayRow* ra = MatrixRow(args[0], false);
    const RefArrayRow* rb = MatrixRow(args[1], false);
    if (!ra || !rb) {
        ShowRuntimeError("Illegal matrix", true);
        return;
    }
    // Both inputs are copied to local floats and the product goes to a third array, so a script
    // may pass the same array twice.
    float a[16], b[16], m[16];
    ReadMatrix(ra, a);
    ReadMatrix(rb, b);
    // The operands keep the script's order. With row vectors on the left, the first matrix acts on
    // a point before the second.
    Matrix_Multiply(m, a, b);
    SetMatrix(result, m);
}
// Transforms a point by a matrix the script supplies, without reading the current transforms. The
// matrix is argument 0 and the point follows in arguments 1 to 3.
void F_MatrixTransformVertex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (args[0].Kind() != VALUE_ARRAY) {
        ShowRuntimeError("Illegal argument type", true);
        return;
    }
    // Never reads past a short array.
    const RefArrayRow* row = MatrixRow(args[0], false);
    // A null covers an array without rows as well as a short first row.
    if (!row) {
        ShowRuntimeError("Illegal matrix", true);
        return;
    }
    float m[16];
    ReadMatrix(row, m);
    Floats<3> p(args, 1);
    const float x = p.f[0], y = p.f[1], z = p.f[2];
    // Treats the point as a row vector with a fourth component of 1, so m[12] to m[14] are added
    // as the translation. For an identity matrix with m[12] set to 10, the point (1, 2, 3) gives
    // (11, 2, 3). The fourth component is neither computed nor divided by, so a projection matrix
    // gives undivided coordinates.
    const double values[3] = {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                              x * m[2] + y * m[6] + z * m[10] + m[14]};
    SetRealArray(result, 3, values);
}
// Takes the frustum from the product of the current view and projection, view first. It is a
// snapshot: after either matrix changes, a script must call this again before it tests spheres.
void F_FrustumBuild(RValue& result, CInstance*, CInstance*, int, RValue*) {
    float m[16];
    Matrix_Multiply(m, g_Transforms.matrices[TRANSFORM_VIEW].m, g_Transforms.matrices[TRANSFORM_PROJECTION].m);
    Frustum_FromMatrix(m);
    SetReal(result, 0);
}
// Tests a sphere, given as centre and radius, against the frustum that F_FrustumBuild last made.
// It does not build one itself, so the build has to come first.
void F_FrustumTestSphere(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Floats<4> a(args);
    SetReal(result, Frustum_SphereInside(a.f[0], a.f[1], a.f[2], a.f[3]) ? 1 : 0);
}
void F_TextureFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
    g_BaseHooks.debuggerTag(DEBUGGER_TAG_SURFACE, "Flushed all textures");
    // Drawing still waiting in the batch may need the textures, so it is sent on before any of
    // them is flushed.
    GraphicsFlush();
    for (GR_DeviceTexture* t = GR_D3D_TextureList(); t;) {
        // The next link is read before the flush, so the walk does not depend on t or its link
        // being intact afterwards.
        GR_DeviceTexture* next = t->next;
        GR_D3D_FlushTexture(t);
        t = next;
    }
}
// Sends on the waiting batch and nothing more; F_TextureFlush does this first and then goes on to
// the textures.
void F_Flush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
    GraphicsFlush();
}

// ---- the script matrix stack ----

void F_MatrixStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Without an argument the push is left to MatrixStack_Push with a null matrix. With one, the
    // level is raised first and filled in below.
    if (argc == 0) {
        if (!MatrixStack_Push(nullptr)) ShowRuntimeError("matrix_stack_push() - stack is full", true);
        return;
    }
    // A full stack is reported before the argument is looked at, and then no level is taken.
    if (!MatrixStack_Raise()) {
        ShowRuntimeError("matrix_stack_push() - stack is full", true);
        return;
    }
    // A refused argument still keeps the level just taken.
    if (args[0].Kind() != VALUE_ARRAY) {
        ShowRuntimeError("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    // The stack functions demand exactly 16 items, whereas matrix_set and matrix_multiply accept
    // longer rows.
    const RefArrayRow* row = MatrixRow(args[0], true);
    if (!row) {
        ShowRuntimeError("matrix_stack_multiply() - matrix not valid", true);
        return;
    }
    float m[16];
    ReadMatrix(row, m);
    // The top has moved up already, so this is the new level and the one below it is the former
    // top.
    float* level = g_MatrixStack.levels[g_MatrixStack.top].m;
    // Combines the new matrix with the level below, new matrix first, so it acts within what was
    // pushed before. A move by 10 pushed on a move by 100 gives a level that moves by 110. The
    // product is stored ready made, so later reads need not walk the stack.
    Matrix_Multiply(level, m, g_MatrixStack.levels[g_MatrixStack.top - 1].m);
}
// Passes straight to MatrixStack_Pop and reports nothing to the script.
void F_MatrixStackPop(RValue&, CInstance*, CInstance*, int, RValue*) { MatrixStack_Pop(); }
// Count and kind share one message; the count is tested first so that args[0] is not read when it
// is absent.
void F_MatrixStackSet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1 || args[0].Kind() != VALUE_ARRAY) {
        ShowRuntimeError("matrix_stack_set() - expects matrix", false);
        return;
    }
    const RefArrayRow* row = MatrixRow(args[0], true);
    if (!row) {
        ShowRuntimeError("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    float m[16];
    ReadMatrix(row, m);
    // The matrix is handed over as it is. No product with the level below is formed here, in
    // contrast to F_MatrixStackPush.
    MatrixStack_Set(m);
}
void F_MatrixStackClear(RValue&, CInstance*, CInstance*, int, RValue*) { MatrixStack_Clear(); }
// Copies the top matrix into a new array, so editing that array leaves the stack alone; a script
// writes it back with matrix_stack_set.
void F_MatrixStackTop(RValue& result, CInstance*, CInstance*, int, RValue*) { SetMatrix(result, MatrixStack_Top()); }
void F_MatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, MatrixStack_IsEmpty() ? 1 : 0);
}

}  // namespace

// A version-2 game starts drawing in white through an identity matrix stack.
void Graphics3D_PrepareForGame() {
    // Other games keep the colour they have, which is opaque black from the start unless something
    // has changed it.
    if (!g_IsVersion2) return;
    g_DrawColour = 0xFFFFFFFFu;
    // Level 0 is the base that the first pushed matrix is multiplied by. Being the identity, it
    // leaves that matrix unchanged.
    Matrix_Identity(g_MatrixStack.levels[0].m);
}

// Hands out the table that ties script names to the functions above. Several names may share a
// function, as with the color and colour spellings or gpu_set_texfilter and gpu_set_tex_filter.
// The numbers in angle brackets are row positions in the setter and getter tables and must change
// along with them.
std::span<const BuiltinRow> Graphics3DBuiltinRows() {
    // Static, so the rows are built once, at the first call, and outlive it. A local table would
    // leave the returned span pointing at memory that is gone.
    static const BuiltinRow rows[] = {
        {"d3d_start", F_D3DStart, 0, 1, BuiltinWhen::Version1},
        {"d3d_end", F_D3DEnd, 0, 1, BuiltinWhen::Version1},
        {"d3d_set_perspective", F_SetPerspective, 1, 1, BuiltinWhen::Version1},
        {"d3d_set_hidden", F_SetHidden, 1, 1, BuiltinWhen::Version1},
        {"d3d_set_depth", F_SetDepth, 1, 1, BuiltinWhen::Version1},
        {"d3d_set_shading", F_SetShading, 1, 1, BuiltinWhen::Version1},
        {"d3d_set_fog", F_D3DSetFog, 4, 1, BuiltinWhen::Version1},
        {"d3d_set_culling", F_SetCulling, 1, 1, BuiltinWhen::Version1},
        {"d3d_set_zwriteenable", F_SetZWrite, 1, 1, BuiltinWhen::Version1},
        {"d3d_primitive_begin", F_PrimBegin, 1, 1, BuiltinWhen::Version1},
        {"d3d_primitive_begin_texture", F_PrimBeginTexture, 2, 1, BuiltinWhen::Version1},
        {"d3d_primitive_end", F_PrimEnd, 0, 1, BuiltinWhen::Version1},
        {"d3d_vertex", F_Vertex, 3, 1, BuiltinWhen::Version1},
        {"d3d_vertex_color", F_VertexColour, 5, 1, BuiltinWhen::Version1},
        {"d3d_vertex_colour", F_VertexColour, 5, 1, BuiltinWhen::Version1},
        {"d3d_vertex_texture", F_VertexTexture, 5, 1, BuiltinWhen::Version1},
        {"d3d_vertex_texture_color", F_VertexTextureColour, 7, 1, BuiltinWhen::Version1},
        {"d3d_vertex_texture_colour", F_VertexTextureColour, 7, 1, BuiltinWhen::Version1},
        {"d3d_vertex_normal", F_VertexNormal, 6, 1, BuiltinWhen::Version1},
        {"d3d_vertex_normal_color", F_VertexNormalColour, 8, 1, BuiltinWhen::Version1},
        {"d3d_vertex_normal_colour", F_VertexNormalColour, 8, 1, BuiltinWhen::Version1},
        {"d3d_vertex_normal_texture", F_VertexNormalTexture, 8, 1, BuiltinWhen::Version1},
        {"d3d_vertex_normal_texture_color", F_VertexNormalTextureColour, 10, 1, BuiltinWhen::Version1},
        {"d3d_vertex_normal_texture_colour", F_VertexNormalTextureColour, 10, 1, BuiltinWhen::Version1},
        {"d3d_draw_block", F_FlatShape<Prim3D_DrawBlock>, 9, 1, BuiltinWhen::Version1},
        {"d3d_draw_cylinder", F_RoundShape<Prim3D_DrawCylinder>, 11, 1, BuiltinWhen::Version1},
        {"d3d_draw_cone", F_RoundShape<Prim3D_DrawCone>, 11, 1, BuiltinWhen::Version1},
        {"d3d_draw_ellipsoid", F_DrawEllipsoid, 10, 1, BuiltinWhen::Version1},
        {"d3d_draw_wall", F_FlatShape<Prim3D_DrawWall>, 9, 1, BuiltinWhen::Version1},
        {"d3d_draw_floor", F_FlatShape<Prim3D_DrawFloor>, 9, 1, BuiltinWhen::Version1},
        {"d3d_set_projection", F_SetProjection, 9, 1, BuiltinWhen::Version1},
        {"d3d_set_projection_ext", F_SetProjectionExt, 13, 1, BuiltinWhen::Version1},
        {"d3d_set_projection_ortho", F_Area<GR_SetProjectionOrtho>, 5, 1, BuiltinWhen::Version1},
        {"d3d_set_projection_perspective", F_Area<GR_SetProjectionPerspective>, 5, 1, BuiltinWhen::Version1},
        {"d3d_transform_set_identity", F_Plain<GR_Transform_SetIdentity>, 0, 1, BuiltinWhen::Version1},
        {"d3d_transform_set_translation", F_Three<GR_Transform_SetTranslation>, 3, 1, BuiltinWhen::Version1},
        {"d3d_transform_set_scaling", F_Three<GR_Transform_SetScaling>, 3, 1, BuiltinWhen::Version1},
        {"d3d_transform_set_rotation_x", F_Angle<GR_Transform_SetRotationX>, 1, 1, BuiltinWhen::Version1},
        {"d3d_transform_set_rotation_y", F_Angle<GR_Transform_SetRotationY>, 1, 1, BuiltinWhen::Version1},
        {"d3d_transform_set_rotation_z", F_Angle<GR_Transform_SetRotationZ>, 1, 1, BuiltinWhen::Version1},
        {"d3d_transform_set_rotation_axis", F_Axis<GR_Transform_SetRotationAxis>, 4, 1, BuiltinWhen::Version1},
        {"d3d_transform_add_translation", F_Three<GR_Transform_AddTranslation>, 3, 1, BuiltinWhen::Version1},
        {"d3d_transform_add_scaling", F_Three<GR_Transform_AddScaling>, 3, 1, BuiltinWhen::Version1},
        {"d3d_transform_add_rotation_x", F_Angle<GR_Transform_AddRotationX>, 1, 1, BuiltinWhen::Version1},
        {"d3d_transform_add_rotation_y", F_Angle<GR_Transform_AddRotationY>, 1, 1, BuiltinWhen::Version1},
        {"d3d_transform_add_rotation_z", F_Angle<GR_Transform_AddRotationZ>, 1, 1, BuiltinWhen::Version1},
        {"d3d_transform_add_rotation_axis", F_Axis<GR_Transform_AddRotationAxis>, 4, 1, BuiltinWhen::Version1},
        {"d3d_transform_stack_clear", F_Plain<GR_TransformStack_Clear>, 0, 1, BuiltinWhen::Version1},
        {"d3d_transform_stack_empty", F_Stack<GR_TransformStack_Empty>, 0, 1, BuiltinWhen::Version1},
        {"d3d_transform_stack_push", F_Stack<GR_TransformStack_Push>, 0, 1, BuiltinWhen::Version1},
        {"d3d_transform_stack_pop", F_Stack<GR_TransformStack_Pop>, 0, 1, BuiltinWhen::Version1},
        {"d3d_transform_stack_top", F_Stack<GR_TransformStack_Top>, 0, 1, BuiltinWhen::Version1},
        {"d3d_transform_stack_discard", F_Stack<GR_TransformStack_Discard>, 0, 1, BuiltinWhen::Version1},
        {"d3d_transform_vertex", F_TransformVertex, 3, 1, BuiltinWhen::Version1},
        {"d3d_light_define_ambient", F_LightDefineAmbient, 1, 1, BuiltinWhen::Version1},
        {"d3d_light_define_direction", F_LightDefineDirection, 5, 1, BuiltinWhen::Version1},
        {"d3d_light_define_point", F_LightDefinePoint, 6, 1, BuiltinWhen::Version1},
        {"d3d_light_enable", F_LightEnable, 2, 1, BuiltinWhen::Version1},
        {"d3d_set_lighting", F_SetLighting, 1, 1, BuiltinWhen::Version1},
        {"Zizzle_EnableAlphaBlend", F_EnableAlphaBlend, 1, 0, BuiltinWhen::Version1},
        {"draw_enable_alphablend", F_EnableAlphaBlend, 1, 0, BuiltinWhen::Version1},
        {"matrix_get", F_MatrixGet, 1, 1},
        {"matrix_set", F_MatrixSet, 2, 1},
        {"matrix_build_identity", F_MatrixBuildIdentity, 0, 1},
        {"matrix_build", F_MatrixBuild, 9, 1},
        {"matrix_build_lookat", F_MatrixBuildLookAt, 9, 1},
        {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4, 1},
        {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4, 1},
        {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4, 1},
        {"matrix_multiply", F_MatrixMultiply, 2, 1},
        {"matrix_transform_vertex", F_MatrixTransformVertex, 4, 1},
        {"frustum_build", F_FrustumBuild, 0, 1},
        {"frustum_test_sphere", F_FrustumTestSphere, 4, 1},
        {"draw_texture_flush", F_TextureFlush, 0, 0},
        {"draw_flush", F_Flush, 0, 0},
        {"matrix_stack_push", F_MatrixStackPush, 0, 1, BuiltinWhen::Version2},
        {"matrix_stack_pop", F_MatrixStackPop, 0, 1, BuiltinWhen::Version2},
        {"matrix_stack_set", F_MatrixStackSet, 1, 1, BuiltinWhen::Version2},
        {"matrix_stack_clear", F_MatrixStackClear, 0, 1, BuiltinWhen::Version2},
        {"matrix_stack_top", F_MatrixStackTop, 0, 1, BuiltinWhen::Version2},
        {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, 1, BuiltinWhen::Version2},
        {"gpu_set_blendenable", F_SetRender<0>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_ztestenable", F_SetRender<1>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_zfunc", F_SetRender<2>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_zwriteenable", F_SetRender<3>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_fog", F_SetFog, -1, 1, BuiltinWhen::Version2},
        {"gpu_set_cullmode", F_SetRender<4>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_blendmode", F_SetBlendMode, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_blendmode_ext", F_SetBlendModeExt, -1, 1, BuiltinWhen::Version2},
        {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, -1, 1, BuiltinWhen::Version2},
        {"gpu_set_colourwriteenable", F_SetColourWriteEnable, -1, 1, BuiltinWhen::Version2},
        {"gpu_set_colorwriteenable", F_SetColourWriteEnable, -1, 1, BuiltinWhen::Version2},
        {"gpu_set_alphatestenable", F_SetRender<5>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_alphatestref", F_SetRender<6>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_alphatestfunc", F_SetRender<7>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_filter", F_SetSamplerAll<0>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_texfilter", F_SetSamplerAll<0>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_filter_ext", F_SetSamplerStage<0>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_texfilter_ext", F_SetSamplerStage<0>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_repeat", F_SetSamplerAll<1>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_texrepeat", F_SetSamplerAll<1>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_repeat_ext", F_SetSamplerStage<1>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_texrepeat_ext", F_SetSamplerStage<1>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_mip_filter", F_SetSamplerAll<2>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_mip_filter_ext", F_SetSamplerStage<2>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_mip_bias", F_SetSamplerAll<3>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_mip_bias_ext", F_SetSamplerStage<3>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_min_mip", F_SetSamplerAll<4>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_min_mip_ext", F_SetSamplerStage<4>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_max_mip", F_SetSamplerAll<5>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_max_mip_ext", F_SetSamplerStage<5>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_max_aniso", F_SetSamplerAll<6>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_max_aniso_ext", F_SetSamplerStage<6>, 2, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_mip_enable", F_SetSamplerAll<7>, 1, 1, BuiltinWhen::Version2},
        {"gpu_set_tex_mip_enable_ext", F_SetSamplerStage<7>, 2, 1, BuiltinWhen::Version2},
        {"gpu_get_blendenable", F_GetRender<0>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_ztestenable", F_GetRender<1>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_zfunc", F_GetRender<2>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_zwriteenable", F_GetRender<3>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_fog", F_GetFog, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_cullmode", F_GetRender<4>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_blendmode", F_GetBlendMode, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_blendmode_ext", F_GetBlendModeExt, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_blendmode_src", F_GetRender<5>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_blendmode_dest", F_GetRender<6>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_blendmode_srcalpha", F_GetRender<7>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_blendmode_destalpha", F_GetRender<8>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_colourwriteenable", F_GetColourWriteEnable, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_colorwriteenable", F_GetColourWriteEnable, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_alphatestenable", F_GetRender<9>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_alphatestref", F_GetRender<10>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_alphatestfunc", F_GetRender<11>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_filter", F_GetSampler<0>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_texfilter", F_GetSampler<0>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_filter_ext", F_GetSamplerStage<0>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_texfilter_ext", F_GetSamplerStage<0>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_repeat", F_GetSampler<1>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_texrepeat", F_GetSampler<1>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_repeat_ext", F_GetSamplerStage<1>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_texrepeat_ext", F_GetSamplerStage<1>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_mip_filter", F_GetSampler<2>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_mip_filter_ext", F_GetSamplerStage<2>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_mip_bias", F_GetSampler<3>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_mip_bias_ext", F_GetSamplerStage<3>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_min_mip", F_GetSampler<4>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_min_mip_ext", F_GetSamplerStage<4>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_max_mip", F_GetSampler<5>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_max_mip_ext", F_GetSamplerStage<5>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_max_aniso", F_GetSampler<6>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_max_aniso_ext", F_GetSamplerStage<6>, 1, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_mip_enable", F_GetSampler<7>, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_tex_mip_enable_ext", F_GetSamplerStage<7>, 1, 1, BuiltinWhen::Version2},
        {"gpu_push_state", F_PushState, 0, 1, BuiltinWhen::Version2},
        {"gpu_pop_state", F_PopState, 0, 1, BuiltinWhen::Version2},
        {"gpu_get_state", F_GetState, 0, 1, BuiltinWhen::Version2},
        {"gpu_set_state", F_SetState, 1, 1, BuiltinWhen::Version2},
        {"draw_light_define_ambient", F_LightDefineAmbient, 1, 1, BuiltinWhen::Version2},
        {"draw_light_define_direction", F_LightDefineDirection, 5, 1, BuiltinWhen::Version2},
        {"draw_light_define_point", F_LightDefinePoint, 6, 1, BuiltinWhen::Version2},
        {"draw_light_enable", F_LightEnable, 2, 1, BuiltinWhen::Version2},
        {"draw_set_lighting", F_SetLighting, 1, 1, BuiltinWhen::Version2},
        {"draw_light_get_ambient", F_LightGetAmbient, 0, 1, BuiltinWhen::Version2},
        {"draw_light_get", F_LightGet, 1, 1, BuiltinWhen::Version2},
        {"draw_get_lighting", F_GetLighting, 0, 1, BuiltinWhen::Version2},
    };
    // The array turns into a span that carries its length, so a row added above is counted without
    // any other change. The rows are not copied.
    return rows;
}
