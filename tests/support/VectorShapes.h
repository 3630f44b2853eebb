// Vector sprite payloads for tests and benchmarks: rectangles and triangles
// in pixels, turned into shape items (20 payload units a pixel) with
// optional anti-aliasing fringes, and frames of display objects.
#pragma once
#include <cstdint>
#include <vector>

#include "imagewriter/ImageWriter.h"

namespace vectors {

constexpr float kUnits = 20.0f;  // payload units per pixel

// A solid fill of the colour (ARGB) over a convex polygon of pixel corners
// (x, y pairs, clockwise on screen), fanned into triangles; with fringe,
// every outline edge gets a fringe and every corner an offset of one unit
// away from the polygon's centre.
inline VectorMeshRecord Polygon(const std::vector<float>& corners, bool fringe = false) {
    VectorMeshRecord mesh;
    const uint32_t n = uint32_t(corners.size() / 2);
    float cx = 0, cy = 0;
    for (uint32_t i = 0; i < n; ++i) cx += corners[2 * i] / float(n), cy += corners[2 * i + 1] / float(n);
    for (uint32_t i = 0; i < n; ++i) {
        mesh.points.push_back(corners[2 * i] * kUnits);
        mesh.points.push_back(corners[2 * i + 1] * kUnits);
        if (i >= 2) mesh.triangles.insert(mesh.triangles.end(), {0, i - 1, i});
        if (!fringe) continue;
        mesh.fringeEdges.insert(mesh.fringeEdges.end(), {i, (i + 1) % n});
        const float dx = corners[2 * i] - cx, dy = corners[2 * i + 1] - cy;
        // Corners of an axis-aligned rectangle move one unit on each axis.
        mesh.fringeOffsets.push_back(dx > 0 ? 1.0f : dx < 0 ? -1.0f : 0.0f);
        mesh.fringeOffsets.push_back(dy > 0 ? 1.0f : dy < 0 ? -1.0f : 0.0f);
    }
    return mesh;
}

inline std::vector<float> Rectangle(float left, float top, float right, float bottom) {
    return {left, top, right, top, right, bottom, left, bottom};
}

// A shape item of one subshape with one fill and the meshes given.
inline VectorItemRecord Shape(uint32_t id, const VectorFillRecord& fill, std::vector<VectorMeshRecord> meshes) {
    VectorItemRecord item;
    item.kind = 1;
    item.id = id;
    VectorSubshapeRecord subshape;
    subshape.fills = {fill};
    subshape.meshes = std::move(meshes);
    item.subshapes = {subshape};
    return item;
}

inline VectorFillRecord Solid(uint32_t argb) {
    VectorFillRecord fill;
    fill.kind = 1;
    fill.colour = argb;
    return fill;
}

inline VectorObjectRecord Object(uint32_t item, int32_t depth, int32_t clipDepth = 0) {
    VectorObjectRecord object;
    object.itemIndex = item;
    object.depth = depth;
    object.clipDepth = clipDepth;
    return object;
}

// A payload of the items shown by one frame, bounds (pixels) as given.
inline VectorPayloadRecord OneFrame(std::vector<VectorItemRecord> items, std::vector<VectorObjectRecord> objects,
                                    float width, float height) {
    VectorPayloadRecord payload;
    payload.items = std::move(items);
    VectorFrameRecord frame;
    frame.objects = std::move(objects);
    frame.bounds[1] = width * kUnits;
    frame.bounds[3] = height * kUnits;
    payload.frames = {frame};
    payload.bounds[1] = width * kUnits;
    payload.bounds[3] = height * kUnits;
    return payload;
}

}  // namespace vectors
