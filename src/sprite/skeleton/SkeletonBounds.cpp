// The bounding polygons of a pose: containment by the even-odd rule and
// segments that cross an edge.
#include <algorithm>

#include "sprite/skeleton/Skeleton.h"

namespace skel {

// Follows a horizontal ray to the right of the point and flips inside at each edge it meets. For
// the square (0,0) (10,0) (10,10) (0,10) and the point (5,5), the right edge flips it once and the
// left edge fails 5 < 0, so the result is true.
bool PolygonContainsPoint(const std::vector<float>& polygon, float x, float y) {
    const size_t n = polygon.size() / 2;
    bool inside = false;
    // j trails i by one vertex and starts at the last, which closes the polygon. With no vertices
    // n - 1 wraps round, but the loop body does not run.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = polygon[i * 2], yi = polygon[i * 2 + 1];
        const float xj = polygon[j * 2], yj = polygon[j * 2 + 1];
        // The two y comparisons differ only when yi and yj differ, so the division by yj - yi
        // cannot be by zero.
        if ((yi < y) != (yj < y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

namespace {

bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    const float rx = bx - ax, ry = by - ay, sx = dx - cx, sy = dy - cy;
    const float denominator = rx * sy - ry * sx;
    // Parallel segments count as not crossing, also when they lie on the same line.
    if (denominator == 0) return false;
    const float t = ((cx - ax) * sy - (cy - ay) * sx) / denominator;
    const float u = ((cx - ax) * ry - (cy - ay) * rx) / denominator;
    // t and u are the positions of the meeting point along the two segments. Both ends count, so
    // touching at an end point is a crossing.
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

}  // namespace

bool PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2) {
    const size_t n = polygon.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        if (SegmentsCross(x1, y1, x2, y2, polygon[j * 2], polygon[j * 2 + 1], polygon[i * 2], polygon[i * 2 + 1]))
            return true;
    return false;
}

// Expects the bones' world transforms to be up to date, since the vertices are computed from them.
void SkeletonBounds::Update(const Skeleton& skeleton, bool withBox) {
    polygons.clear();
    for (const auto& slot : skeleton.slots) {
        if (!slot->attachment || slot->attachment->type != AttachmentType::BoundingBox) continue;
        const auto& box = static_cast<const BoundingBoxAttachment&>(*slot->attachment);
        BoundsPolygon polygon{&box, std::vector<float>((size_t)std::max(box.worldVerticesLength, 0))};
        box.ComputeWorldVertices(skeleton, *slot, polygon.vertices.data());
        // Boxes without a full point are left out, so an index into polygons is not a slot index.
        if (polygon.vertices.size() >= 2) polygons.push_back(std::move(polygon));
    }
    // Without withBox the four limits keep their values from an earlier call.
    if (!withBox) return;
    minX = minY = maxX = maxY = 0;
    // The first point replaces the zeros. Otherwise a polygon spanning 100 to 120 would get a minX
    // of 0.
    bool first = true;
    for (const BoundsPolygon& polygon : polygons)
        for (size_t i = 0; i + 1 < polygon.vertices.size(); i += 2) {
            const float x = polygon.vertices[i], y = polygon.vertices[i + 1];
            minX = first ? x : std::min(minX, x), maxX = first ? x : std::max(maxX, x);
            minY = first ? y : std::min(minY, y), maxY = first ? y : std::max(maxY, y);
            first = false;
        }
}

bool SkeletonBounds::ContainsPoint(float x, float y) const {
    for (const BoundsPolygon& polygon : polygons)
        if (PolygonContainsPoint(polygon.vertices, x, y)) return true;
    return false;
}

bool SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (const BoundsPolygon& polygon : polygons)
        if (PolygonIntersectsSegment(polygon.vertices, x1, y1, x2, y2)) return true;
    return false;
}

}  // namespace skel
