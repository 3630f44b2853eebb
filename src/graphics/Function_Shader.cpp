// The shader built-ins: choosing the shader, writing its uniforms, asking
// about shaders, and binding textures to sampler stages.
#include <algorithm>

#include "base/Error.h"

#include "graphics/BuiltinTables.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Function_Graphic.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/Shader_Main.h"
#include "graphics/VertexBatch.h"

namespace {

// A 4x4 matrix; matrix arrays are read and counted in units of this many values.
constexpr int MATRIX_VALUES = 16;

// Makes the last requested shader the applied one, if a request is waiting. The uniform writers
// call this first, because ValueLimit and the writes work on the applied shader, not on the
// requested one.
void ApplyPending() {
    if (Shader_Pending()) Shader_Apply();
}

// The shader named by an argument, or the "Illegal shader handle" error.
ShaderEntry* ShaderArgument(int argc, RValue* args) {
    // Callers only need to test for null: the error has been reported by then, and they leave
    // their default result in place.
    ShaderEntry* entry = Shader_Data(ArgInt32(argc, args, 0));
    if (!entry) ShowRuntimeError("Illegal shader handle", false);
    return entry;
}

// The first row of an array argument; null after the error it reports.
const RefArrayRow* ArrayArgument(int argc, RValue* args, int index) {
    if (index >= argc || args[index].Kind() != VALUE_ARRAY) {
        ShowRuntimeError("Illegal argument type", false);
        return nullptr;
    }
    // A missing or empty array gives this row of length 0 rather than null, so that null means
    // only "already reported". ReadArray then turns the zero length into its own "Illegal array
    // count" error.
    static const RefArrayRow kEmpty = {0, nullptr};
    const RefDynamicArray* array = args[index].arr;
    return array && array->rowCount > 0 && array->rows ? &array->rows[0] : &kEmpty;
}

// The largest number of values a uniform takes from an array: what its
// registers hold, with one more element for a partly filled one.
int ValueLimit(int uniform) {
    // Gives 0 when no shader is applied or the uniform index is out of range, such as the -1 of a
    // failed lookup, so ReadArray then reads no elements.
    const ShaderEntry* applied = Shader_Applied();
    if (!applied || !applied->program || uniform < 0 || size_t(uniform) >= applied->program->uniforms.size()) return 0;
    const ShaderUniform& u = applied->program->uniforms[size_t(uniform)];
    // Each register holds 4 values, and the 4 extra registers leave room for one more element as
    // large as a matrix. A uniform of 1 register takes up to (1 + 4) * 4 = 20 values; the cap of
    // 260 registers gives 1040.
    return int(std::min<uint32_t>(u.registerCount + 4, 260)) * 4;
}

// Must stay equal to the cap in ValueLimit, since the callers' stack buffers have exactly this
// size.
constexpr int MAX_ARRAY_VALUES = 260 * 4;

// Reads the array argument's elements as the writer takes them; false
// after an error. Only values the uniform can hold are read.
template <class T>
bool ReadArray(int argc, RValue* args, int multiple, T (&buffer)[MAX_ARRAY_VALUES], int* count, int* used) {
    // The argument is checked before the flush, so a value that is no array changes neither the
    // batch nor the shader.
    const RefArrayRow* row = ArrayArgument(argc, args, 1);
    if (!row) return false;
    // Vertices already batched must be drawn with the old uniform values and the old shader, so
    // the flush comes before the pending shader is applied. ValueLimit below needs the new shader
    // in place.
    GraphicsFlush();
    ApplyPending();
    // Rounds down to whole elements: with a multiple of 16, an array of 35 values counts as 32,
    // and one of 10 counts as 0 and is an error.
    int length = row->length / multiple * multiple;
    if (length <= 0) {
        ShowRuntimeError("Illegal array count", false);
        return false;
    }
    *count = length;
    *used = std::min({length, ValueLimit(ArgInt32(argc, args, 0)), MAX_ARRAY_VALUES});
    // Elements from *used onward stay unwritten in the buffer, so callers must pass on *used as
    // the size.
    for (int i = 0; i < *used; ++i) {
        RValue& item = row->items[i];
        // The element type of the buffer picks the conversion at compile time: reals for float
        // uniforms, 32-bit integers for the others.
        if constexpr (std::is_same_v<T, float>) buffer[i] = float(RValueToReal(item));
        else buffer[i] = RValueToInt32(item);
    }
    return true;
}

// Index -1 asks for no shader. An unknown index reports its error and returns before anything is
// requested, so the shader in use stays.
void F_ShaderSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int index = ArgInt32(argc, args, 0);
    if (index == -1) Shader_Request(nullptr);
    else if (ShaderEntry* entry = ShaderArgument(argc, args)) Shader_Request(entry);
    else return;
    ApplyPending();
    (void)result;
}

void F_ShaderReset(RValue&, CInstance*, CInstance*, int argc, RValue*) {
    if (argc != 0) {
        ShowRuntimeError("shader_set: Illegal argument count", false);
        return;
    }
    // What is batched so far belongs to the current shader and has to be drawn before that shader
    // is dropped.
    GraphicsFlush();
    Shader_Request(nullptr);
    ApplyPending();
}

void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const ShaderEntry* requested = Shader_Requested();
    // The index counts only while the shader table still gives the same entry for it; otherwise,
    // and when no shader is requested, the result is -1.
    SetReal(result, requested && Shader_Data(requested->index) == requested ? requested->index : -1);
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Stays the result when the handle is bad, so a script always gets a number.
    SetReal(result, -1);
    if (ShaderEntry* entry = ShaderArgument(argc, args)) SetReal(result, Shader_FindUniform(entry, ArgString(argc, args, 1)));
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (ShaderEntry* entry = ShaderArgument(argc, args)) SetReal(result, Shader_FindSampler(entry, ArgString(argc, args, 1)));
}

using SingleWriter = bool (*)(int, int, double, double, double, double);

// Shared path of the two setters with loose values. argc - 1 tells the writer how many of the four
// values the script really passed: a uniform followed by 0.5 and 1 gives argc 3 and a count of 2.
void SetUniformValues(SingleWriter write, int argc, RValue* args) {
    // Flush first, then apply, so earlier vertices keep the values they were batched under.
    GraphicsFlush();
    ApplyPending();
    double v[4];
    for (int k = 0; k < 4; ++k) v[k] = ArgReal(argc, args, k + 1);
    write(ArgInt32(argc, args, 0), argc - 1, v[0], v[1], v[2], v[3]);
}

void F_ShaderSetUniformI(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    SetUniformValues(Shader_SetUniformI, argc, args);
}

void F_ShaderSetUniformF(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    SetUniformValues(Shader_SetUniformF, argc, args);
}

void F_ShaderSetUniformIArray(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    int32_t values[MAX_ARRAY_VALUES];
    int count = 0, used = 0;
    if (ReadArray(argc, args, 1, values, &count, &used)) Shader_SetUniformIArray(ArgInt32(argc, args, 0), used, values);
}

void F_ShaderSetUniformFArray(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    float values[MAX_ARRAY_VALUES];
    int count = 0, used = 0;
    if (ReadArray(argc, args, 1, values, &count, &used)) Shader_SetUniformFArray(ArgInt32(argc, args, 0), used, values);
}

// Takes no matrix from the script: the current world transform is written as a single matrix.
void F_ShaderSetUniformMatrix(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    GraphicsFlush();
    ApplyPending();
    Shader_SetUniformMatrixArray(ArgInt32(argc, args, 0), 1, g_Transforms.matrices[TRANSFORM_WORLD].m);
}

void F_ShaderSetUniformMatrixArray(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    float values[MAX_ARRAY_VALUES];
    int count = 0, used = 0;
    if (!ReadArray(argc, args, MATRIX_VALUES, values, &count, &used)) return;
    // Rounds up, because ValueLimit may cut the last matrix short. A uniform of 3 registers allows
    // (3 + 4) * 4 = 28 values, so an array of 32 gives 2 matrices, and values 28 to 31 are zeroed
    // below instead of being sent uninitialised.
    int matrices = (used + MATRIX_VALUES - 1) / MATRIX_VALUES;
    std::fill(values + used, values + std::min(matrices * MATRIX_VALUES, MAX_ARRAY_VALUES), 0.0f);
    Shader_SetUniformMatrixArray(ArgInt32(argc, args, 0), matrices, values);
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    // An unknown handle reports its error and leaves the 0 set above, the same answer as for a
    // shader that failed.
    if (ShaderEntry* entry = ShaderArgument(argc, args)) SetReal(result, entry->failed ? 0 : 1);
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GR_ShadersSupported() ? 1 : 0);
}

// The device texture of a handle: a live texture id, or a page entry handed
// out earlier whose texture is live. *bind is false when nothing at all
// should happen.
const GR_DeviceTexture* TextureOfHandle(int64_t handle, bool* bind) {
    *bind = true;
    // Small handles are texture ids. An id without a live entry gives null with *bind still true,
    // which clears the stage in F_TextureSetStage.
    if (handle >= 0 && handle < GR_Texture_Count()) {
        const TextureEntry* entry = GR_Texture_Entry(int32_t(handle));
        return entry ? entry->texture : nullptr;
    }
    // -1 is the explicit "no texture": null is bound.
    if (handle == -1) return nullptr;
    // Other handles must be known page entries; if the page or its texture is gone, *bind turns
    // false and the stage keeps what it has.
    const TexturePageEntry* page = GR_Texture_PageEntryFromHandle(handle);
    const TextureEntry* entry = page ? GR_Texture_Entry(page->textureId) : nullptr;
    *bind = entry != nullptr;
    return entry ? entry->texture : nullptr;
}

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Batched vertices must be drawn with the texture that was bound when they were added.
    GraphicsFlush();
    bool bind = false;
    const GR_DeviceTexture* texture = TextureOfHandle(argc > 1 ? ZZGetPtrOrInt(args, 1) : -1, &bind);
    if (bind) GR_D3D_SetTexture(ArgInt32(argc, args, 0), texture);
}

// One over the texture's width or height: 256 pixels give 0.00390625. Without a texture or with a
// size of 0 the result stays 1, which also avoids a division by zero.
void TexelSize(RValue& result, int argc, RValue* args, bool width) {
    SetReal(result, 1);
    bool bind = false;
    const GR_DeviceTexture* texture = TextureOfHandle(argc > 0 ? ZZGetPtrOrInt(args, 0) : -1, &bind);
    int32_t size = texture ? (width ? texture->width : texture->height) : 0;
    if (size > 0) SetReal(result, 1.0 / double(size));
}

void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TexelSize(result, argc, args, true);
}

void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TexelSize(result, argc, args, false);
}

}  // namespace

std::span<const BuiltinRow> ShaderBuiltinRows() {
    // Name, routine, argument count (-1 where the number varies, as for the loose uniform values)
    // and a last flag. The table is static because the returned span only points into it.
    static const BuiltinRow rows[] = {
        {"shader_set", F_ShaderSet, 1, 1},
        {"shader_reset", F_ShaderReset, 0, 1},
        {"shader_current", F_ShaderCurrent, 0, 1},
        {"shader_get_uniform", F_ShaderGetUniform, 2, 1},
        {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, 1},
        {"shader_set_uniform_i", F_ShaderSetUniformI, -1, 1},
        {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, 1},
        {"shader_set_uniform_f", F_ShaderSetUniformF, -1, 1},
        {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, 1},
        {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, 1},
        {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, 1},
        {"shader_is_compiled", F_ShaderIsCompiled, 1, 1},
        {"shaders_are_supported", F_ShadersAreSupported, 0, 1},
        {"texture_set_stage", F_TextureSetStage, 2, 1},
        {"texture_get_texel_width", F_TextureGetTexelWidth, 1, 1},
        {"texture_get_texel_height", F_TextureGetTexelHeight, 1, 1},
    };
    return rows;
}
