/*
 * Holds the parts of the GPU layer that need no graphics API: storage sizes of pixel formats,
 * vertex counts and quad expansion, an opacity summary of an image, default pipeline states, and
 * the text of a recorded call. The functions keep no state, so their results depend only on the
 * arguments. FormatPitch and FormatRows belong together: their product is the size of a tightly
 * packed image, for block-compressed formats too.
 */
#include "host/gpu/Device.h"

#include <algorithm>
#include <cstring>

namespace gpu {

bool IsCompressedFormat(Format format) {
    switch (format) {
        case Format::DXT1: case Format::DXT2: case Format::DXT3: case Format::DXT4: case Format::DXT5:
            return true;
        default:
            return false;
    }
}

bool IsDepthFormat(Format format) {
    return format == Format::D16 || format == Format::D24S8 || format == Format::D32;
}

// Counts bytes per pixel, but per block of 4 by 4 pixels for the DXT formats. Formats not listed
// take 4, so a new format of another size needs its own case.
uint32_t FormatBytes(Format format) {
    switch (format) {
        case Format::A4R4G4B4: case Format::R16F: case Format::D16: return 2;
        case Format::DXT1: return 8;
        case Format::DXT2: case Format::DXT3: case Format::DXT4: case Format::DXT5: return 16;
        case Format::Unknown: return 0;
        default: return 4;
    }
}

uint32_t FormatPitch(Format format, uint32_t width) {
    // Partial blocks count as whole ones: DXT1 at width 10 has 3 blocks, so 24 bytes a row; height
    // 10 likewise gives 3 rows, 72 bytes in all.
    if (IsCompressedFormat(format)) return ((width + 3) / 4) * FormatBytes(format);
    return width * FormatBytes(format);
}

uint32_t FormatRows(Format format, uint32_t height) {
    return IsCompressedFormat(format) ? (height + 3) / 4 : height;
}

// Lists use separate vertices, while strips and fans share them: 5 triangles take 15 vertices as a
// list but 7 as a strip or fan.
uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t count) {
    switch (type) {
        case PrimitiveType::PointList: return count;
        case PrimitiveType::LineList: return count * 2;
        case PrimitiveType::LineStrip: return count + 1;
        case PrimitiveType::TriangleList: return count * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan: return count + 2;
    }
    return 0;
}

// Writes one vertex for each entry of kQuadTriangleCorners per quad, so triangles must have room
// for that many times quadCount times stride bytes. The two memory areas must not overlap.
void ExpandQuadList(const void* quads, uint32_t quadCount, uint32_t stride, void* triangles) {
    const auto* from = static_cast<const uint8_t*>(quads);
    auto* to = static_cast<uint8_t*>(triangles);
    for (uint32_t q = 0; q < quadCount; ++q, from += 4 * stride)
        for (uint8_t corner : kQuadTriangleCorners) {
            std::memcpy(to, from + corner * stride, stride);
            to += stride;
        }
}

namespace {

// Classifies a rectangle of 32-bit pixels by the alpha in their top byte; right and bottom are
// exclusive.
uint8_t AreaOpacity(const uint8_t* pixels, uint32_t pitch, uint32_t left, uint32_t top, uint32_t right,
                    uint32_t bottom) {
    // The extremes start reversed so that the first pixel sets both.
    uint32_t low = 255, high = 0, any = 0;
    for (uint32_t y = top; y < bottom; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * pitch);
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t pixel = row[x], alpha = pixel >> 24;
            low = alpha < low ? alpha : low;
            high = alpha > high ? alpha : high;
            any |= pixel;
        }
        // Some alpha above 0 and some below 255 already settle the answer, so later rows are
        // skipped. A single alpha of 128 meets both conditions.
        if (high != 0 && low != 255) return kOpacityMixed;
    }
    // With all alpha at 0, colour bits tell the two cases apart: 0x00FF0000 makes the area clear,
    // while only pixels of value 0 make it empty.
    if (high == 0) return any ? kOpacityClear : kOpacityEmpty;
    return low == 255 ? kOpacitySolid : kOpacityMixed;
}

}  // namespace

void SummariseOpacity(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, uint32_t cell,
                      std::vector<uint8_t>& cells) {
    cells.clear();
    if (!pixels || width == 0 || height == 0 || cell == 0) return;
    // Rounds up so that the edges are covered: width 100 with cells of 32 gives 4 across, the last
    // one 4 pixels wide.
    const uint32_t across = (width + cell - 1) / cell, down = (height + cell - 1) / cell;
    cells.resize(size_t(across) * down);
    for (uint32_t cy = 0; cy < down; ++cy)
        for (uint32_t cx = 0; cx < across; ++cx) {
            const uint32_t left = cx * cell, top = cy * cell;
            // Each area reaches one pixel into its neighbours, cut at the image edge: with cells
            // of 32, the second covers columns 31 to 64. A cell is therefore solid only if the
            // bordering pixels are solid too. Results are stored row by row.
            cells[size_t(cy) * across + cx] =
                AreaOpacity(pixels, pitch, left ? left - 1 : 0, top ? top - 1 : 0,
                            std::min(left + cell + 1, width), std::min(top + cell + 1, height));
        }
}

namespace {

// Copies the bit pattern instead of converting the number, since render states are held as 32-bit
// integers: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

}  // namespace

uint32_t DefaultRenderState(RenderState state) {
    switch (state) {
        case RenderState::ZEnable: return 1;
        case RenderState::FillMode: return uint32_t(FillMode::Solid);
        case RenderState::ShadeMode: return uint32_t(ShadeMode::Gouraud);
        case RenderState::ZWriteEnable: return 1;
        case RenderState::SrcBlend: return uint32_t(Blend::One);
        case RenderState::DestBlend: return uint32_t(Blend::Zero);
        case RenderState::CullMode: return uint32_t(Cull::CounterClockwise);
        case RenderState::ZFunc: return uint32_t(Compare::LessEqual);
        case RenderState::AlphaFunc: return uint32_t(Compare::Always);
        case RenderState::FogEnd: return FloatBits(1.0f);
        case RenderState::FogDensity: return FloatBits(1.0f);
        case RenderState::Lighting: return 1;
        case RenderState::ColorVertex: return 1;
        case RenderState::DiffuseMaterialSource: return uint32_t(MaterialSource::Color1);
        case RenderState::ColorWriteEnable: return 15;
        case RenderState::StencilFail:
        case RenderState::StencilZFail:
        case RenderState::StencilPass: return uint32_t(StencilOp::Keep);
        case RenderState::StencilFunc: return uint32_t(Compare::Always);
        case RenderState::StencilMask:
        case RenderState::StencilWriteMask:
        case RenderState::TextureFactor: return 0xFFFFFFFFu;
        case RenderState::BlendOp:
        case RenderState::BlendOpAlpha: return uint32_t(BlendOp::Add);
        case RenderState::SrcBlendAlpha: return uint32_t(Blend::One);
        case RenderState::DestBlendAlpha: return uint32_t(Blend::Zero);
        // States not listed start at 0, so one that needs another default must be given a case
        // above.
        default: return 0;
    }
}

uint32_t DefaultSamplerState(SamplerState state) {
    switch (state) {
        case SamplerState::AddressU:
        case SamplerState::AddressV:
        case SamplerState::AddressW: return uint32_t(TextureAddress::Wrap);
        case SamplerState::MagFilter:
        case SamplerState::MinFilter: return uint32_t(TextureFilter::Point);
        case SamplerState::MaxAnisotropy: return 1;
        default: return 0;
    }
}

// Only stage 0 starts active; from stage 1 on, both operations are Disable.
uint32_t DefaultTextureStageState(uint32_t stage, TextureStageState state) {
    switch (state) {
        case TextureStageState::ColorOp:
            return uint32_t(stage == 0 ? TextureOp::Modulate : TextureOp::Disable);
        case TextureStageState::AlphaOp:
            return uint32_t(stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        case TextureStageState::ColorArg1:
        case TextureStageState::AlphaArg1: return uint32_t(TextureArg::Texture);
        default: return uint32_t(TextureArg::Current);
    }
}

Matrix Matrix::Identity() {
    Matrix m{};
    // The diagonal of a 4 by 4 matrix lies 5 elements apart, whether it is stored by rows or by
    // columns.
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// A call named Draw with the arguments 3 and 0 reads "Draw(3, 0)"; without arguments it reads
// "Draw()".
std::string DeviceCall::Text() const {
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(args[i]);
    }
    return text + ")";
}

}  // namespace gpu
