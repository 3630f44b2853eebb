// The vector sprite payload, field by field in the order it is read.
#include <cstring>

#include "ImageWriter.h"

namespace {

// Growing buffer for the payload. Integers go out lowest byte first whatever the host's byte
// order, and each method leaves the size a multiple of 4, which Padded relies on.
class PayloadOut {
public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v) {
        uint32_t bits;
        // Copies the float's bit pattern without converting its value: 1.0f becomes 0x3F800000 and
        // is stored as 00 00 80 3F.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // Stores red, green, blue, alpha, so 0x80FF4020 becomes FF 40 20 80. U32 would swap red and
    // blue.
    void Colour(uint32_t argb) {
        bytes.push_back(uint8_t(argb >> 16));
        bytes.push_back(uint8_t(argb >> 8));
        bytes.push_back(uint8_t(argb));
        bytes.push_back(uint8_t(argb >> 24));
    }
    // Raw bytes, then zeros to a multiple of 4 from where they began.
    void Padded(const std::vector<uint8_t>& data) {
        // The loop below pads the whole buffer, not just this data. The two agree because every
        // other write adds exactly 4 bytes, so data starts on a multiple of 4.
        bytes.insert(bytes.end(), data.begin(), data.end());
        while (bytes.size() % 4) bytes.push_back(0);
    }
    void Floats(const std::vector<float>& values) {
        for (float v : values) F32(v);
    }
    void Words(const std::vector<uint32_t>& values) {
        for (uint32_t v : values) U32(v);
    }
    std::vector<uint8_t> bytes;
};

// The kind word decides which fields follow. A kind other than 1, 2 or 3 writes that word and
// nothing more.
void WriteFill(PayloadOut& out, const VectorFillRecord& fill, uint32_t version) {
    out.U32(fill.kind);
    if (fill.kind == 1) {
        out.Colour(fill.colour);
    } else if (fill.kind == 2) {
        out.U32(fill.gradientKind);
        if (version >= 8) out.I32(fill.pageEntryIndex);
        for (float m : fill.matrix) out.F32(m);
        out.U32(uint32_t(fill.stops.size()));
        for (const auto& [ratio, colour] : fill.stops) {
            out.U32(ratio);
            out.Colour(colour);
        }
    } else if (fill.kind == 3) {
        out.U32(fill.bitmapKind);
        out.U32(fill.bitmapId);
        for (float m : fill.matrix) out.F32(m);
    }
}

// All counts come first, then the arrays in the same order. Counts are in pairs or triples, not
// elements: 6 floats in points give a count of 3. Array lengths must therefore be exact multiples,
// or the leftover values would be written without being counted.
void WriteMesh(PayloadOut& out, const VectorMeshRecord& mesh, uint32_t version) {
    out.U32(0);
    out.I32(mesh.fillIndex);
    out.I32(mesh.lineIndex);
    out.U32(uint32_t(mesh.points.size() / 2));
    out.U32(uint32_t(mesh.edges.size() / 2));
    out.U32(uint32_t(mesh.triangles.size() / 3));
    out.U32(uint32_t(mesh.linePoints.size() / 2));
    out.U32(uint32_t(mesh.lineTriangles.size() / 3));
    if (version >= 5) {
        out.U32(uint32_t(mesh.fringeEdges.size() / 2));
        out.U32(uint32_t(mesh.fringeOffsets.size() / 2));
    }
    if (version >= 6) {
        out.U32(uint32_t(mesh.lineFringeEdges.size() / 2));
        out.U32(uint32_t(mesh.lineFringeOffsets.size() / 2));
    }
    out.Floats(mesh.points);
    out.Words(mesh.edges);
    out.Words(mesh.triangles);
    out.Floats(mesh.linePoints);
    out.Words(mesh.lineTriangles);
    // These version tests must match the ones around the counts above, or counts and arrays would
    // disagree.
    if (version >= 5) {
        out.Words(mesh.fringeEdges);
        out.Floats(mesh.fringeOffsets);
    }
    if (version >= 6) {
        out.Words(mesh.lineFringeEdges);
        out.Floats(mesh.lineFringeOffsets);
    }
}

void WriteItem(PayloadOut& out, const VectorItemRecord& item, uint32_t version) {
    out.U32(item.kind);
    out.U32(item.id);
    if (item.kind == 1) {
        for (float b : item.bounds) out.F32(b);
        out.U32(uint32_t(item.subshapes.size()));
        for (const VectorSubshapeRecord& subshape : item.subshapes) {
            out.U32(uint32_t(subshape.fills.size()));
            out.U32(uint32_t(subshape.lineColours.size()));
            out.U32(uint32_t(subshape.meshes.size()));
            for (const VectorFillRecord& fill : subshape.fills) WriteFill(out, fill, version);
            for (uint32_t colour : subshape.lineColours) out.Colour(colour);
            for (const VectorMeshRecord& mesh : subshape.meshes) WriteMesh(out, mesh, version);
        }
    } else if (item.kind == 2) {
        out.U32(item.format);
        out.U32(item.width);
        out.U32(item.height);
        // From version 8 the item ends with its page entry index, with no sizes or pixel bytes
        // after it.
        if (version >= 8) {
            out.I32(item.pageEntryIndex);
            return;
        }
        out.U32(uint32_t(item.image.size()));
        out.U32(uint32_t(item.alpha.size()));
        out.U32(uint32_t(item.table.size()));
        // Joined before padding so that zeros come only after the last part. Sizes 5, 2 and 0 give
        // 7 bytes and one zero, and the three sizes above mark where each part ends.
        std::vector<uint8_t> all = item.image;
        all.insert(all.end(), item.alpha.begin(), item.alpha.end());
        all.insert(all.end(), item.table.begin(), item.table.end());
        out.Padded(all);
    }
}

}  // namespace

std::vector<uint8_t> WriteVectorPayload(const VectorPayloadRecord& p) {
    PayloadOut out;
    const uint32_t tables = uint32_t(p.jpegTables.size());
    // Version 4 has no version word. Other versions set the top bit of the table size to show that
    // one follows: 16 table bytes give 0x80000010, then the version. The size must stay below
    // 0x80000000 to leave that bit free.
    if (p.version == 4) {
        out.U32(tables);
    } else {
        out.U32(tables | 0x80000000u);
        out.U32(p.version);
    }
    out.Padded(p.jpegTables);
    out.U32(uint32_t(p.items.size()));
    for (const VectorItemRecord& item : p.items) WriteItem(out, item, p.version);
    out.U32(0);
    out.U32(uint32_t(p.frames.size()));
    for (float b : p.bounds) out.F32(b);
    // Only the number of mask runs goes here; their bytes come after all the frames.
    out.U32(uint32_t(p.maskRuns.size()));
    out.U32(p.maskWidth);
    out.U32(p.maskHeight);
    for (const VectorFrameRecord& frame : p.frames) {
        out.U32(uint32_t(frame.objects.size()));
        for (float b : frame.bounds) out.F32(b);
        for (const VectorObjectRecord& o : frame.objects) {
            out.U32(o.visible);
            out.U32(o.itemIndex);
            out.I32(o.depth);
            out.I32(o.clipDepth);
            for (int32_t m : o.multiply) out.I32(m);
            for (int32_t a : o.add) out.I32(a);
            for (float b : o.bounds) out.F32(b);
            for (float m : o.matrix) out.F32(m);
        }
    }
    for (const std::vector<uint8_t>& runs : p.maskRuns) {
        // The length excludes padding: 5 bytes are stored as length 5 followed by 8 bytes.
        out.U32(uint32_t(runs.size()));
        out.Padded(runs);
    }
    return out.bytes;
}
