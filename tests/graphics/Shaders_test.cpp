// The shader table over a recording device: SHDR loading, uniform lookup,
// the writers' register layouts, the built-in light uniforms, the light
// device records, the shader built-ins' errors and the GPU state map.
#include "GraphicsFixture.h"

#include <cstring>

#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"
#include "base/RunFlags.h"
#include "code/LoadedImage.h"
#include "graphics/BuiltinTables.h"
#include "graphics/Function_Graphic.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Light.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Shader_Main.h"
#include "imagewriter/ImageWriter.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace graphics_test {
namespace {

using gpu::ShaderStage;

// The vertex stage's uniforms are numbered before the pixel stage's, so kv_Matrices has index 0
// and the pixel uniforms start at 1.
const char* const kVertex = R"(
uniform float4x4 kv_Matrices[5];
float4 main(float4 p : POSITION) : POSITION { return mul(kv_Matrices[4], p); }
)";

// Pixel registers: _both c0, both c1, plain c2, pair c3..c4, single c5,
// after c6, one c7..c10, guard c11.
const char* const kUniforms = R"(
uniform float4 _both; uniform float4 both; uniform float4 plain;
uniform float4 pair[2]; uniform float4 single; uniform float4 after;
uniform float4x4 one; uniform float4 guard;
float4 main() : COLOR0 { return _both + both + plain + pair[1] + single + after + mul(one, guard); }
)";

// Each array of eight takes eight registers: directions c0 to c7, positions c8 to c15, colours c16
// to c23, then the ambient colour in c24. Light 2 is therefore read at c2 and c18. Every uniform
// is used in main, since a compiler may drop those that are not.
const char* const kLights = R"(
uniform float4 kv_Lights_Direction[8]; uniform float4 kv_Lights_PosRange[8];
uniform float4 kv_Lights_Colour[8]; uniform float4 kv_AmbientColour; uniform bool kv_LightingEnabled;
float4 main() : COLOR0 {
    return kv_Lights_Direction[2] + kv_Lights_PosRange[2] + kv_Lights_Colour[2] + kv_AmbientColour + kv_LightingEnabled;
}
)";

// Writes a small image with a SHDR chunk and loads it through Shader_Load for each test. The tests
// then apply a shader by index and read the pixel registers that the recording device received.
class ShaderTable : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Light_Reset();
        std::vector<ShaderRecord> shaders(5);
        const char* names[] = {"shUniforms", "shTransposed", "shLights", "shEmpty", "shGone"};
        for (int i = 0; i < 5; ++i) {
            shaders[size_t(i)].name = names[i];
            shaders[size_t(i)].sources[4] = kVertex;
            // Sources 4 and 5 hold the vertex and pixel text. Only shader 2 gets the light
            // uniforms.
            shaders[size_t(i)].sources[5] = i == 2 ? kLights : kUniforms;
        }
        // Type 1 makes shader 1 transpose its matrices. It shares its source with shader 0, so the
        // two differ in nothing else.
        shaders[1].type = 1;
        // Without a vertex source the shader fails to build but keeps index 3, unlike the slot
        // below that is not present.
        shaders[3].sources[4] = "";
        shaders[4].present = false;  // an empty slot takes no index
        ImageWriter w;
        WriteChunk_SHDR(w, shaders);
        image_ = w.Finish();
        // The global only points at the bytes. image_ is a member so that they outlive set-up, and
        // TearDown clears the pointer before they go.
        g_LoadedImage.data = image_.data();
        g_LoadedImage.size = image_.size();
        uint32_t offset = 0, length = 0;
        ASSERT_TRUE(w.ChunkPayload("SHDR", &offset, &length));
        // Captures the console during the load alone, since the complaint about the empty shader
        // is printed there and is checked later by a test.
        ConsoleCapture console(g_ReleaseConsole);
        ASSERT_TRUE(Shader_Load(image_.data() + offset, length, image_.data()));
        loadText_ = console.Text();
    }
    void TearDown() override {
        Shader_Free();
        g_LoadedImage.data = nullptr;
        g_LoadedImage.size = 0;
        GraphicsTest::TearDown();
    }
    // Makes a shader current in two steps, request and apply. An index of -1 is passed to leave
    // the current shader.
    void Apply(int index) {
        Shader_Request(Shader_Data(index));
        Shader_Apply();
    }
    // Looks the name up in the applied shader, so Apply() has to come first.
    int Uniform(const char* name) { return Shader_FindUniform(Shader_Applied(), name); }
    std::vector<float> Register(uint32_t reg) {
        const float* r = device_->ShaderFloats(ShaderStage::Pixel, reg);
        return {r[0], r[1], r[2], r[3]};
    }

    std::vector<uint8_t> image_;
    std::string loadText_;
};

TEST_F(ShaderTable, LoadsEntriesAndMarksTheEmptyOneInvalid) {
    // Five records were written and one is not present, which leaves four. The failed shader still
    // counts, so indices before and after it keep their meaning.
    EXPECT_EQ(Shader_Count(), 4);
    EXPECT_EQ(Shader_Find("shLights"), 2);
    EXPECT_EQ(Shader_Find("shGone"), -1);
    EXPECT_FALSE(Shader_Data(0)->failed);
    EXPECT_EQ(Shader_Data(1)->type, 1);
    EXPECT_TRUE(Shader_Data(3)->failed);
    EXPECT_EQ(Shader_Data(3)->errorText, "Invalid shader");
    EXPECT_NE(loadText_.find("Invalid shader (is it marked as incompatible type for this target?) \"shEmpty\":\n"),
              std::string::npos);
}

TEST_F(ShaderTable, UnderscoredNamesAreFoundFirst) {
    Apply(0);
    const struct {
        const char* name;
        int index;
    } cases[] = {{"both", 1}, {"_both", 1}, {"plain", 3}, {"kv_Matrices", 0}, {"missing", -1}};
    // A lookup tries the name with an underscore in front before the name itself. Asking for
    // "both" thus finds _both at 1 and not both at 2, while "_both" finds no "__both" and falls
    // back to its exact name.
    for (const auto& c : cases) EXPECT_EQ(Uniform(c.name), c.index) << c.name;
    // Valid indices run from 0 to count - 1, so count itself and -1 are refused while the last one
    // is accepted.
    const int count = int(Shader_Applied()->program->uniforms.size());
    EXPECT_FALSE(Shader_SetUniformF(count, 1, 1, 0, 0, 0));
    EXPECT_FALSE(Shader_SetUniformF(-1, 1, 1, 0, 0, 0));
    EXPECT_TRUE(Shader_SetUniformF(count - 1, 1, 1, 0, 0, 0));
}

TEST_F(ShaderTable, ArrayWritesFollowTheUniformsShape) {
    Apply(0);
    const float six[6] = {1, 2, 3, 4, 5, 6};
    // Fills c6, the register right behind "single", with a marker that an overlong write to c5
    // would destroy.
    Shader_SetUniformFArray(Uniform("after"), 4, std::array<float, 4>{9, 9, 9, 9}.data());
    // The array of two takes all six floats: four go to c3 and two to c4, whose rest is filled
    // with 0.
    ASSERT_TRUE(Shader_SetUniformFArray(Uniform("pair"), 6, six));
    EXPECT_EQ(Register(3), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Register(4), (std::vector<float>{5, 6, 0, 0}));
    // A plain float4 takes only the first four of the six. Writing on would put 5 and 6 into c6
    // over the marker.
    ASSERT_TRUE(Shader_SetUniformFArray(Uniform("single"), 6, six));
    EXPECT_EQ(Register(5), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Register(6), (std::vector<float>{9, 9, 9, 9}));
    // A script array far longer than the uniform is read only that far.
    std::vector<float> many(100000, 7.0f);
    ASSERT_TRUE(Shader_SetUniformFArray(Uniform("plain"), int(many.size()), many.data()));
    EXPECT_EQ(Register(3), (std::vector<float>{1, 2, 3, 4}));
    // The count of 2 decides what is used: the two sevens are ignored and the rest of the register
    // becomes 0.
    ASSERT_TRUE(Shader_SetUniformF(Uniform("single"), 2, 0.5, 0.25, 7, 7));
    EXPECT_EQ(Register(5), (std::vector<float>{0.5f, 0.25f, 0, 0}));
}

TEST_F(ShaderTable, MatricesTransposeForTypeOneAndStopAtTheirRegisters) {
    float two[32];
    for (int i = 0; i < 32; ++i) two[i] = float(i);
    // The loop value serves both as shader index and as the transpose flag, because shader 0 is
    // not of type 1 and shader 1 is.
    for (int type1 : {0, 1}) {
        Apply(type1);
        // The guard sits in c11, right behind the matrix in c7 to c10. Two matrices are passed to
        // a uniform that holds one, and the second would overwrite it.
        Shader_SetUniformFArray(Uniform("guard"), 4, std::array<float, 4>{-1, -1, -1, -1}.data());
        ASSERT_TRUE(Shader_SetUniformMatrixArray(Uniform("one"), 2, two));
        // With element k holding the value k, row 0, column 1 reads 1 when copied straight and 4
        // when transposed.
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                EXPECT_EQ(device_->ShaderFloats(ShaderStage::Pixel, 7 + r)[c], type1 ? two[c * 4 + r] : two[r * 4 + c]);
        EXPECT_EQ(Register(11), (std::vector<float>{-1, -1, -1, -1})) << "type " << (type1 ? 1 : 2);
        // The array writer transposes a type-1 shader's matrices too.
        ASSERT_TRUE(Shader_SetUniformFArray(Uniform("one"), 16, two));
        EXPECT_EQ(device_->ShaderFloats(ShaderStage::Pixel, 7)[1], type1 ? 4.0f : 1.0f);
    }
}

TEST_F(ShaderTable, LightUniformsComeFromTheLightTable) {
    ASSERT_TRUE(Light_DefineDirection(2, 0, 0, 1, 0xFFFFFF));
    // A point light with a range of 0 is the edge case here: its constant attenuation must be 1
    // and its linear one 0.
    ASSERT_TRUE(Light_DefinePoint(3, 1, 2, 3, 0, 0x0000FF));
    // Lights are numbered 0 to 7, so both neighbours of that range are refused.
    EXPECT_FALSE(Light_Enable(8, true));
    EXPECT_FALSE(Light_Enable(-1, true));
    Light_SetLighting(true);
    Apply(2);
    // Stored towards the light, sent as defined.
    EXPECT_EQ(Register(2), (std::vector<float>{0, 0, -1, 1}));
    const gpu::Light& sent = device_->LightAt(2);
    EXPECT_EQ(sent.type, gpu::LightType::Directional);
    EXPECT_EQ(std::vector<float>(sent.direction, sent.direction + 3), (std::vector<float>{0, 0, 1}));
    const gpu::Light& point = device_->LightAt(3);
    EXPECT_EQ(point.attenuation0, 1.0f);
    EXPECT_EQ(point.attenuation1, 0.0f);
    // Light 2 is not enabled: black; the ambient colour starts as -1.
    EXPECT_EQ(Register(18), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Register(24), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(device_->ShaderBool(ShaderStage::Pixel, 0), 1);
    // The change comes after the light values were uploaded. Leaving shader 2 and applying it
    // again sends them anew, and c18 turns from black to white.
    Light_Enable(2, true);
    Apply(-1);
    Apply(2);
    EXPECT_EQ(Register(18), (std::vector<float>{1, 1, 1, 1}));
    Light_Reset();
}

TEST_F(ShaderTable, LightsGoBackToTheDeviceAfterAReset) {
    Light_DefineAmbient(0x204060);
    ASSERT_TRUE(Light_DefinePoint(5, 1, 2, 3, 40, 0x0000FF));
    ASSERT_TRUE(Light_Enable(5, true));
    // Cleared after the definitions, so that only what the reset itself sends is counted.
    device_->ClearLog();
    ASSERT_TRUE(GR_D3D_ResetDevice());
    // One light was defined and enabled, so one of each call is expected; the lights that were not
    // defined are not sent.
    ASSERT_EQ(CallsNamed("SetLight").size(), 1u);
    EXPECT_EQ(CallsNamed("SetLight")[0].args, (std::vector<uint64_t>{5, uint64_t(gpu::LightType::Point)}));
    EXPECT_EQ(CallsNamed("LightEnable").size(), 1u);
    EXPECT_EQ(CallsNamed("SetMaterial").size(), 1u);
    EXPECT_EQ(device_->LightAt(5).range, 40.0f);
    Light_Reset();
}

// ---- The built-ins ----

void RegisterShaderAndGpuRows() {
    RegisterBuiltins(ShaderBuiltinRows());
    RegisterTables({Graphics3DBuiltinRows, Graphics3DModelBuiltinRows});
    Graphics3D_PrepareForGame();
}

TEST_F(ShaderTable, BuiltinsReportIllegalHandlesAndArrayErrors) {
    // Empties the function table before the rows are registered. The same call at the end keeps
    // them from reaching later tests.
    Function_Free();
    RegisterShaderAndGpuRows();
    ErrorTrap trap;
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"shader_set", {R(4)}, "Illegal shader handle"},
        {"shader_get_uniform", {R(-2), S("x")}, "Illegal shader handle"},
        {"shader_is_compiled", {R(4)}, "Illegal shader handle"},
        {"shader_set_uniform_f_array", {R(0), R(1)}, "Illegal argument type"},
        {"shader_reset", {R(1)}, "shader_set: Illegal argument count"},
    };
    // Handle 4 is one past the last shader. The wrong argument count to shader_reset is reported
    // under the name shader_set, and the trap is reset for each case so that an earlier message
    // cannot satisfy a later check.
    for (const auto& c : cases) {
        trap.Reset();
        CallBuiltin(c.name, c.args);
        EXPECT_TRUE(trap.Says(c.message)) << c.name << ": " << trap.Text();
    }
    // Shader 3 failed to build but its handle is valid, so the answer is 0 with no error, unlike
    // handle 4 above.
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {R(3)}).val, 0);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {R(0)}).val, 1);
    CallBuiltin("shader_set", {R(0)});
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, 0);
    // Values past the fourth are not read.
    CallBuiltin("shader_set_uniform_f", {R(Uniform("single")), R(1), R(2), R(3), R(4), R(5)});
    EXPECT_EQ(Register(5), (std::vector<float>{1, 2, 3, 4}));
    // With no values given the uniform is still written, as four zeros.
    CallBuiltin("shader_set_uniform_f", {R(Uniform("single"))});
    EXPECT_EQ(Register(5), (std::vector<float>{0, 0, 0, 0}));
    RValue fifteen;
    fifteen.kind = VALUE_ARRAY;
    fifteen.arr = RefDynamicArray_New(&fifteen);
    // A matrix takes 16 values, so an array of 15 cannot be split into whole ones and is refused.
    for (int i = 14; i >= 0; --i) ArraySetValue(fifteen, R(i), i);
    trap.Reset();
    CallBuiltin("shader_set_uniform_matrix_array", {R(Uniform("one")), fifteen});
    EXPECT_TRUE(trap.Says("Illegal array count"));
    CallBuiltin("shader_reset", {});
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, -1);
    Function_Free();
}

TEST_F(ShaderTable, StagesTakeTexturesOnlyFromHandlesHandedOut) {
    Function_Free();
    RegisterShaderAndGpuRows();
    std::vector<uint32_t> texels(100 * 50, 0xFFFFFFFFu);
    const int32_t id = GR_Texture_Create(100, 50, texels.data(), uint32_t(texels.size() * 4));
    const GR_DeviceTexture* texture = GR_Texture_Get(id);
    ASSERT_NE(texture, nullptr);
    // The expected value uses the width kept in the texture record and not the 100 asked for, so
    // it holds even if the two differ.
    EXPECT_EQ(CallBuiltin("texture_get_texel_width", {R(id)}).val, 1.0 / texture->width);
    EXPECT_EQ(CallBuiltin("texture_get_texel_height", {R(id)}).val, 1.0 / texture->height);
    const double unknown = 123456789;  // no entry handed out has this address
    // A handle that leads to no texture gives a texel size of 1 instead of an error.
    for (double handle : {-1.0, unknown}) EXPECT_EQ(CallBuiltin("texture_get_texel_width", {R(handle)}).val, 1);
    device_->ClearLog();
    CallBuiltin("texture_set_stage", {R(1), R(id)});
    CallBuiltin("texture_set_stage", {R(1), R(-1)});
    CallBuiltin("texture_set_stage", {R(9), R(id)});
    CallBuiltin("texture_set_stage", {R(2), R(unknown)});
    const auto calls = CallsNamed("SetTexture");
    // Of the four calls only the two for stage 1 get through. A handle of -1 clears the stage,
    // sent as texture 0, whereas stage 9 and the unknown handle are ignored and clear nothing.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], 1u);
    EXPECT_NE(calls[0].args[1], 0u);
    EXPECT_EQ(calls[1].args, (std::vector<uint64_t>{1, 0}));
    GR_Texture_Free(id);
    Function_Free();
}

TEST_F(ShaderTable, StateMapRoundTripsAndSamplerKeysReadTheirStage) {
    Function_Free();
    // The flag is a global, saved here and put back at the end. The checks in this test are
    // EXPECTs, which do not return early, so the restoring lines are reached.
    const bool version2 = g_IsVersion2;
    g_IsVersion2 = true;
    RegisterShaderAndGpuRows();
    CallBuiltin("gpu_set_blendmode", {R(1)});
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).val, 1);
    CallBuiltin("gpu_set_blendmode_ext_sepalpha", {R(5), R(2), R(1), R(2)});
    // The alpha pair 1, 2 differs from the colour pair 5, 2, so no single blend mode describes the
    // state and the result is -1.
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode", {}).val, -1);
    const double stage2 = CallBuiltin("gpu_get_tex_mip_enable_ext", {R(2)}).val;
    // Stage 3 gets the opposite of stage 2, whatever that is, so a getter that ignored its stage
    // would be noticed.
    CallBuiltin("gpu_set_tex_mip_enable_ext", {R(3), R(stage2 == 1 ? 0 : 1)});
    EXPECT_NE(CallBuiltin("gpu_get_tex_mip_enable_ext", {R(3)}).val, stage2);
    EXPECT_EQ(CallBuiltin("gpu_get_tex_mip_enable_ext", {R(2)}).val, stage2);
    CallBuiltin("gpu_set_tex_mip_bias_ext", {R(-1), R(2)});  // stage -1: nothing
    // The snapshot is taken after the blend and mip changes but before the depth function changes.
    // Setting it back therefore undoes the 7 and keeps the alpha factor 1 and the setting of stage
    // 3.
    int32_t map = int32_t(CallBuiltin("gpu_get_state", {}).val);
    CallBuiltin("gpu_set_zfunc", {R(7)});
    CallBuiltin("gpu_set_tex_max_aniso", {R(0)});  // refused
    DsMap_AddReal(map, "mipbias9", 3);              // stage 9: skipped
    DsMap_AddReal(map, "maxanisoxyz", 4);           // no number: stage 0
    CallBuiltin("gpu_set_state", {R(map)});
    EXPECT_EQ(CallBuiltin("gpu_get_zfunc", {}).val, 4);  // back to the map's value
    EXPECT_EQ(CallBuiltin("gpu_get_blendmode_srcalpha", {}).val, 1);
    EXPECT_EQ(CallBuiltin("gpu_get_tex_max_aniso_ext", {R(0)}).val, 4);
    EXPECT_NE(CallBuiltin("gpu_get_tex_mip_enable_ext", {R(3)}).val, stage2);
    ErrorTrap trap;
    CallBuiltin("gpu_set_blendenable", {R(1), R(2)});
    // The literal is split after \x0C because a hex escape takes in every hex digit that follows,
    // and the "a" of the next word is one.
    EXPECT_TRUE(trap.Says("gpu_set_blendenable() - wrong number of parameters (takes a single true\x0C" "alse parameter)"));
    trap.Reset();
    CallBuiltin("draw_light_enable", {R(8), R(1)});
    EXPECT_TRUE(trap.Says("Light index out of range - must be between 0 and 7 (inclusive)"));
    CallBuiltin("draw_light_define_point", {R(1), R(1), R(2), R(3), R(50), R(0x102030)});
    RValue light = CallBuiltin("draw_light_get", {R(1)});
    std::vector<double> got;
    for (int i = 0; i < 7; ++i) got.push_back(ArrayElementPtr(light, i)->val);
    // After the first two numbers come the position 1, 2, 3, the range 50 and the colour, returned
    // with its top byte filled to FF.
    EXPECT_EQ(got, (std::vector<double>{0, 1, 1, 2, 3, 50, double(0xFF102030u)}));
    // The ambient colour starts with all bits set. Read as unsigned, that gives 4294967295 and not
    // -1.
    EXPECT_EQ(CallBuiltin("draw_light_get_ambient", {}).val, double(0xFFFFFFFFu));
    // The map made by gpu_get_state belongs to the caller, so the test destroys it.
    DsMap_Destroy(map);
    g_IsVersion2 = version2;
    Function_Free();
    Light_Reset();
}

}  // namespace
}  // namespace graphics_test
