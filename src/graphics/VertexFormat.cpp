/*
 * Lets scripts build vertex layouts element by element and keeps the finished ones by id. The
 * begin function opens a single format under construction, the add functions append to it, and the
 * end function gives it an id, stores it in the map and creates its device declaration. The vertex
 * batch later turns ids back into layouts through VertexFormat_Find. The state sits in s_run,
 * which VertexFormat_FreeAll empties between games.
 */
#include "graphics/VertexFormat.h"

#include <string>

#include "base/Console.h"
#include "base/Error.h"
#include "base/Hash.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "graphics/BuiltinTables.h"
#include "graphics/GR_Device.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/Device.h"

namespace {

constexpr int32_t kFormatBuckets = 128;

// The formats the running game made, the next id, and the format under
// construction with the bit its next element gets (0 once it holds 32).
struct VertexFormatRun {
    Hash<VertexFormat>* map = nullptr;
    // The last search's result, which may be null. It must be cleared when its format is deleted,
    // which ForgetFormat does.
    VertexFormat* lastFound = nullptr;
    uint32_t sequence = 0;
    VertexFormat* building = nullptr;
    uint32_t nextBit = 0;
};
VertexFormatRun s_run;

// Made on first use, which also covers the first use after VertexFormat_FreeAll has deleted the
// map.
Hash<VertexFormat>& FormatMap() {
    if (!s_run.map) s_run.map = new Hash<VertexFormat>(kFormatBuckets);
    return *s_run.map;
}

// Relies on the script's type constants running in the same order as gpu::DeclType, with FLOAT1 as
// its zero.
gpu::DeclType DeclTypeOf(uint32_t type) { return gpu::DeclType(type - VERTEX_TYPE_FLOAT1); }

gpu::DeclUsage DeclUsageOf(uint32_t usage) {
    using gpu::DeclUsage;
    // Ordered as the VERTEX_USAGE constants and indexed without a range check, so usages from
    // scripts are tested in F_VertexFormatAddCustom first.
    static const DeclUsage kUsages[] = {
        DeclUsage::Position,   DeclUsage::Color,     DeclUsage::Normal,       DeclUsage::TexCoord,
        DeclUsage::BlendWeight, DeclUsage::BlendIndices, DeclUsage::PointSize, DeclUsage::Tangent,
        DeclUsage::Binormal,   DeclUsage::TessFactor, DeclUsage::PositionT,   DeclUsage::Fog,
        DeclUsage::Depth,      DeclUsage::Sample,
    };
    return kUsages[usage - VERTEX_USAGE_POSITION];
}

// The stride so far is the new element's offset. A 3D position, a colour and a texture coordinate
// land at 0, 12 and 16, leaving a stride of 24.
void AddElement(VertexFormat& format, uint32_t type, uint32_t usage, uint32_t bit) {
    const uint32_t offset = format.stride;
    format.elements.push_back(VertexElement{offset, type, usage, bit});
    format.elementMask |= bit;
    format.stride = offset + VertexElementTypeBytes(type);
    format.usageSet |= 1u << usage;
}

// Usage indices count the earlier elements of the same usage, so a second
// texture coordinate is index 1 whatever lies between.
void CreateDeclaration(VertexFormat& format) {
    std::vector<gpu::VertexElement> declared;
    uint32_t seen[VERTEX_USAGE_SAMPLE + 1] = {};
    for (const VertexElement& e : format.elements)
        declared.push_back(gpu::VertexElement{0, uint16_t(e.offset), DeclTypeOf(e.type), DeclUsageOf(e.usage),
                                              uint8_t(seen[e.usage]++)});
    gpu::Device* device = g_pD3DDevice;
    if (!device || gpu::Failed(device->CreateVertexDeclaration(declared.data(), uint32_t(declared.size()),
                                                               &format.declaration))) {
        // The format stays registered without a declaration, and its id is still returned to the
        // script.
        format.declaration = nullptr;
        g_ReleaseConsole->Output("Could not create native vertex format\n");
    }
}

void ForgetFormat(VertexFormat* format) {
    // Without this, VertexFormat_Find could hand out the deleted format from its cache. The map
    // entry is the caller's to remove.
    if (s_run.lastFound == format) s_run.lastFound = nullptr;
    if (format->declaration) format->declaration->Release();
    delete format;
}

// One add operation on the format under construction; the name heads its
// messages.
void AddToBuilding(const char* name, uint32_t type, uint32_t usage) {
    if (!s_run.building) {
        ShowRuntimeError((std::string(name) + "(): haven't started a new format.").c_str(), false);
        return;
    }
    if (s_run.nextBit == 0) {
        ShowRuntimeError((std::string(name) + "(): Too many elements").c_str(), false);
        return;
    }
    AddElement(*s_run.building, type, usage, s_run.nextBit);
    // The bit goes from 1 up to 1 << 31 for the 32nd element; the next shift gives 0, which the
    // test above takes as full.
    s_run.nextBit <<= 1;
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    // The result stays -1 on success as well, since the id is only assigned by vertex_format_end.
    SetReal(result, -1);
    if (argc != 0) {
        ShowRuntimeError("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    if (s_run.building) {
        ShowRuntimeError("vertex_format_begin(): Can't start a new format, still creating another one.", false);
        return;
    }
    s_run.building = new VertexFormat{};
    s_run.nextBit = 1;
}

void F_VertexFormatAddPosition(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddToBuilding("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
}
void F_VertexFormatAddPosition3d(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddToBuilding("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}
void F_VertexFormatAddNormal(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddToBuilding("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
}
void F_VertexFormatAddColour(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddToBuilding("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
}
void F_VertexFormatAddTexcoord(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddToBuilding("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

void F_VertexFormatAddCustom(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t type = ArgInt32(argc, args, 0), usage = ArgInt32(argc, args, 1);
    // Compared as signed numbers, so negative arguments are refused before the casts below would
    // turn them into large unsigned ones.
    if (type < int32_t(VERTEX_TYPE_FLOAT1) || type > int32_t(VERTEX_TYPE_UBYTE4)) {
        ShowRuntimeError("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (usage < int32_t(VERTEX_USAGE_POSITION) || usage > int32_t(VERTEX_USAGE_SAMPLE)) {
        ShowRuntimeError("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    AddToBuilding("vertex_format_add_custom", uint32_t(type), uint32_t(usage));
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!s_run.building) {
        ShowRuntimeError("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    VertexFormat* format = s_run.building;
    // The sequence number is combined with the id bit, and it moves on with each finished format,
    // so a deleted format's id is not handed out again during the run.
    format->id = VERTEX_FORMAT_ID_BIT | s_run.sequence++;
    FormatMap().Insert(int32_t(format->id), format);
    CreateDeclaration(*format);
    s_run.building = nullptr;
    s_run.nextBit = 0;
    SetReal(result, double(format->id));
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // A pending draw may still use this format, and the flush looks it up by id, so it has to run
    // before the format is gone.
    GraphicsFlush();
    const uint32_t id = ArgUint32(argc, args, 0);
    VertexFormat* format = VertexFormat_Find(id);
    if (!format) return;
    // The map lets go of the entry but keeps the value, because ForgetFormat deletes it along with
    // its declaration.
    FormatMap().Delete(int32_t(id), HASH_KEEP_VALUE);
    ForgetFormat(format);
}

}  // namespace

uint32_t VertexElementTypeBytes(uint32_t type) {
    // Indexed by the type constant itself; types above UBYTE4 count as 0 bytes.
    static const uint32_t kBytes[] = {0, 4, 8, 12, 16, 4, 4};
    return type <= VERTEX_TYPE_UBYTE4 ? kBytes[type] : 0;
}

// Repeated searches for one id, as when many draws share a layout, are answered without the map.
// An unknown id gives null.
VertexFormat* VertexFormat_Find(uint32_t id) {
    if (s_run.lastFound && s_run.lastFound->id == id) return s_run.lastFound;
    s_run.lastFound = IsVertexFormatId(id) ? FormatMap().Find(int32_t(id)) : nullptr;
    return s_run.lastFound;
}

void VertexFormat_FreeAll() {
    HashIterator<VertexFormat> it;
    FormatMap().GetIterator(&it);
    // The formats are deleted first, then the map is cleared without touching its values, so none
    // is deleted twice.
    for (HashNode<VertexFormat>* n = it.current; n; it.Next(), n = it.current) ForgetFormat(n->value);
    FormatMap().Clear(HASH_KEEP_VALUE);
    delete s_run.map;
    // An unfinished format has no declaration yet, so a plain delete is enough.
    delete s_run.building;
    // Resetting the state also starts the ids over, so ids kept from the previous game must not be
    // used again.
    s_run = VertexFormatRun{};
}

std::span<const BuiltinRow> VertexFormatBuiltinRows() {
    // Both spellings of colour and of texcoord lead to the same function, so an error message may
    // name the other spelling.
    static const BuiltinRow rows[] = {
        {"vertex_format_begin", F_VertexFormatBegin, 0, 0},
        {"vertex_format_add_position", F_VertexFormatAddPosition, 0, 0},
        {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0, 0},
        {"vertex_format_add_normal", F_VertexFormatAddNormal, 0, 0},
        {"vertex_format_add_colour", F_VertexFormatAddColour, 0, 0},
        {"vertex_format_add_color", F_VertexFormatAddColour, 0, 0},
        {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, 0},
        {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, 0},
        {"vertex_format_add_custom", F_VertexFormatAddCustom, 2, 0},
        {"vertex_format_end", F_VertexFormatEnd, 0, 0},
        {"vertex_format_delete", F_VertexFormatDelete, 1, 0},
    };
    return rows;
}
