// HLSL shared by the shader tests and benchmarks: a vertex stage passing
// colour and texture coordinates on through the built-in world-view-
// projection matrix, a pixel stage sampling the base texture and one
// drawing the vertex colour.
#pragma once

inline constexpr const char* kPassThroughVertex = R"(
#define MATRIX_WORLD_VIEW_PROJECTION 4
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
uniform float4x4 kv_Matrices[5];
VSOut main(VSIn input) {
    VSOut o = (VSOut)0;
    o.pos = mul(kv_Matrices[MATRIX_WORLD_VIEW_PROJECTION], input.pos);
    o.col = input.col;
    o.uv = input.uv;
    return o;
}
)";

inline constexpr const char* kTexturedPixel = R"(
struct PSIn { float4 col : COLOR0; float2 uv : TEXCOORD0; };
sampler2D kv_BaseTexture;
float4 main(PSIn input) : COLOR0 { return tex2D(kv_BaseTexture, input.uv) * input.col; }
)";

inline constexpr const char* kColourPixel = R"(
float4 main(float4 col : COLOR0) : COLOR0 { return col; }
)";
