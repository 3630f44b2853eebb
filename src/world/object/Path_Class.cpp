/*
 * Turns a list of control points into a polyline with running distances, then answers positions
 * along it by fraction of its length. Edits of the points or settings end in Recompute, which
 * rebuilds the polyline as straight segments or a smoothed curve and then measures it. GetPosition
 * and Draw read only that result, so an edit that bypassed Recompute would leave them on the old
 * shape. Mirroring, flipping, turning and scaling share one helper that works relative to the
 * middle of the control points.
 */
#include "world/object/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/Graphics_Primitive.h"
#include "graphics/VertexBatch.h"

namespace {

PathPoint Mid(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

float SquaredDistance(const PathPoint& a, const PathPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

constexpr float kSmoothStep = 16;  // squared: segments over 4 pixels are split
constexpr int32_t kMaxPrecision = 8;
constexpr int64_t kNoTexture = -1;
constexpr float kDrawPieceLength = 4;
constexpr float kPi = 3.1415927410125732f;

int32_t ClampPrecision(int32_t precision) { return std::clamp(precision, 0, kMaxPrecision); }

// Copied bytewise, since p need not be aligned for a float.
float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

void CPath::Load(const uint8_t* entry) {
    m_kind = ReadI32(entry + 4) == 1 ? 1 : 0;
    m_closed = ReadI32(entry + 8) != 0;
    // Held to the range the setter allows: a larger depth from a damaged
    // image would make the subdivision grow without bound.
    m_precision = ClampPrecision(ReadI32(entry + 12));
    const uint32_t count = (uint32_t)ReadI32(entry + 16);
    m_points.resize(count);
    const uint8_t* p = entry + 20;
    // Point i starts at entry + 20 + 12 * i, so point 2 is at byte 44. Nothing here bounds the
    // count; that rests on the caller's check.
    for (uint32_t i = 0; i < count; ++i, p += 12) m_points[i] = {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
    Recompute();
}

void CPath::Assign(const CPath& other) {
    if (&other == this) return;
    m_kind = other.m_kind;
    m_closed = other.m_closed;
    m_precision = other.m_precision;
    m_points = other.m_points;
    Recompute();
}

void CPath::Clear() {
    m_points.clear();
    Recompute();
}

void CPath::SetStraightOpen(std::vector<PathPoint> points) {
    m_kind = 0;
    m_closed = false;
    m_points = std::move(points);
    Recompute();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
    m_points.push_back({x, y, speed});
    Recompute();
    return (int32_t)m_points.size() - 1;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index > PointCount()) return;
    m_points.insert(m_points.begin() + index, PathPoint{x, y, speed});
    Recompute();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= PointCount()) return;
    m_points[(size_t)index] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t index) {
    if (index < 0 || index >= PointCount()) return;
    m_points.erase(m_points.begin() + index);
    Recompute();
}

// The reference leads into m_points, so it holds only until the points next change.
const PathPoint& CPath::GetPoint(int32_t index) const {
    static const PathPoint none{0, 0, 1};
    if (index < 0 || index >= PointCount()) return none;
    return m_points[(size_t)index];
}

void CPath::SetKind(int32_t kind) {
    m_kind = kind == 1 ? 1 : 0;
    Recompute();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision) {
    m_precision = ClampPrecision(precision);
    Recompute();
}

void CPath::Reverse() {
    if (m_points.size() < 2) return;
    std::reverse(m_points.begin(), m_points.end());
    Recompute();
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
    Recompute();
}

// Measures the control points, not the computed curve, which may cover less. Without points the
// limits keep their starting values, whose middle is (0, 0).
PathPoint CPath::Center() const {
    float minX = 1e8f, maxX = -1e8f, minY = 1e8f, maxY = -1e8f;
    for (const PathPoint& p : m_points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {(minX + maxX) / 2, (minY + maxY) / 2, 0};
}

template <typename F>
void CPath::TransformAboutCenter(F f) {
    // Taken once, before any point moves: a centre measured again inside the loop would drift with
    // the points already changed.
    const PathPoint c = Center();
    for (PathPoint& p : m_points) {
        float x = p.x - c.x, y = p.y - c.y;
        f(x, y);
        p.x = x + c.x;
        p.y = y + c.y;
    }
    Recompute();
}

void CPath::Mirror() {
    TransformAboutCenter([](float& x, float&) { x = -x; });
}

void CPath::Flip() {
    TransformAboutCenter([](float&, float& y) { y = -y; });
}

// With y growing downwards, 90 degrees gives c = 0 and s = 1, so an offset of (1, 0) becomes (0,
// -1): from right of the centre to above it.
void CPath::Rotate(float angle) {
    const float r = angle * kPi / 180.0f, c = std::cos(r), s = std::sin(r);
    TransformAboutCenter([c, s](float& x, float& y) {
        const float rx = c * x + s * y, ry = c * y - s * x;
        x = rx;
        y = ry;
    });
}

void CPath::Rescale(float sx, float sy) {
    TransformAboutCenter([sx, sy](float& x, float& y) {
        x *= sx;
        y *= sy;
    });
}

void CPath::Append(const CPath* other) {
    if (!other || other->m_points.empty()) return;
    // A copy first: a path may be appended to itself.
    const std::vector<PathPoint> added = other->m_points;
    m_points.insert(m_points.end(), added.begin(), added.end());
    Recompute();
}

// Halves the quadratic curve from p1 to p3 with control point p2. Its middle m is appended between
// the two halves, so points come out in travel order: the left half by recursion, the right half
// by the next turn of the loop. For (0, 0), (8, 0), (8, 8) m is (6, 2). A half stops when its
// control leg is 4 pixels or shorter, or at depth 0, so a corner adds at most 2^depth - 1 points,
// 255 at depth 8. The ends p1 and p3 are not appended.
void CPath::SmoothCorner(int32_t depth, PathPoint p1, PathPoint p2, PathPoint p3) {
    while (depth > 0) {
        const PathPoint m{(p1.x + 2 * p2.x + p3.x) / 4, (p1.y + 2 * p2.y + p3.y) / 4,
                          (p1.speed + 2 * p2.speed + p3.speed) / 4};
        if (SquaredDistance(p1, p2) > kSmoothStep) SmoothCorner(depth - 1, p1, Mid(p1, p2), m);
        AppendComputed(m);
        if (!(SquaredDistance(p2, p3) > kSmoothStep)) break;
        p1 = m;
        p2 = Mid(p2, p3);
        --depth;
    }
}

void CPath::ComputeStraight() {
    for (const PathPoint& p : m_points) AppendComputed(p);
    if (m_closed && !m_points.empty()) AppendComputed(m_points[0]);
}

// Each corner is rounded between the midpoints of its two sides, so the curve passes near a corner
// point rather than through it; an open path still starts and ends exactly on its outer points. At
// precision 0 corners add nothing: an open curve becomes the line from first to last point, a
// closed one has no polyline at all. Closing repeats the first computed point, not control point
// 0.
void CPath::ComputeCurve() {
    const size_t n = m_points.size();
    if (n == 0) return;
    if (!m_closed) AppendComputed(m_points[0]);
    // Closed: every point is a corner, point 0 last; open: the inner points.
    const size_t corners = m_closed ? n : (n >= 2 ? n - 2 : 0);
    for (size_t k = 1; k <= corners; ++k) {
        const PathPoint& corner = m_points[k % n];
        const PathPoint& before = m_points[(k - 1) % n];
        const PathPoint& after = m_points[(k + 1) % n];
        SmoothCorner(m_precision, Mid(before, corner), corner, Mid(corner, after));
    }
    if (!m_closed) AppendComputed(m_points[n - 1]);
    else if (!m_computed.empty()) m_computed.push_back(m_computed.front());
}

// The timed length weights each segment by the mean speed of its ends: 100 pixels between speeds
// 100 and 50 count as 100 / 0.75, about 133.3. Distances never fall along the polyline, which the
// search in GetPosition relies on.
void CPath::ComputeLengths() {
    m_length = m_timedLength = 0;
    if (!m_computed.empty()) m_computed[0].distance = 0;
    for (size_t k = 1; k < m_computed.size(); ++k) {
        PathComputedPoint& c = m_computed[k];
        const PathComputedPoint& b = m_computed[k - 1];
        const float seg = std::sqrt((c.x - b.x) * (c.x - b.x) + (c.y - b.y) * (c.y - b.y));
        m_length += seg;
        c.distance = m_length;
        m_timedLength += seg / ((b.speed + c.speed) / 2 / 100);
    }
}

// Lengths come last because they are measured on the finished polyline.
void CPath::Recompute() {
    m_computed.clear();
    if (m_kind == 1) ComputeCurve();
    else ComputeStraight();
    ComputeLengths();
}

PathPoint CPath::GetPosition(float t) const {
    const size_t m = m_computed.size();
    if (m == 0) return {0, 0, 100};
    auto point = [](const PathComputedPoint& c) { return PathPoint{c.x, c.y, c.speed}; };
    if (m == 1 || m_length == 0 || t <= 0) return point(m_computed[0]);
    if (t >= 1) return point(m_computed[m - 1]);
    const float d = t * m_length;
    // Starts at the last segment, so a distance that rounding pushes to the very end still finds
    // one. With distances 0, 10, 30 and t = 0.5, d is 15: the first segment ends too early, the
    // last is kept, and f = (15 - 10) / 20 = 0.25.
    size_t i = m - 2;
    for (size_t k = 0; k + 2 < m; ++k) {
        if (d < m_computed[k + 1].distance) {
            i = k;
            break;
        }
    }
    const PathComputedPoint& a = m_computed[i];
    const PathComputedPoint& b = m_computed[i + 1];
    // A segment without length would divide by zero below.
    if (b.distance == a.distance) return point(a);
    const float f = (d - a.distance) / (b.distance - a.distance);
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.speed + f * (b.speed - a.speed)};
}

void CPath::Draw(float x, float y, bool absolute) const {
    const float pieces = std::nearbyint(m_length / kDrawPieceLength);
    // The builder keeps 1001 vertices; more pieces than that are not drawn.
    if (!(pieces >= 1)) return;
    // Only the number of pieces drawn is capped. The fraction below still divides by the full
    // number, so a very long path keeps its 4 pixel spacing and is cut off instead of being drawn
    // coarser. A length of 40 gives 10 pieces and 11 positions.
    const int32_t k = pieces > (float)PRIMITIVE_MAX_VERTICES ? PRIMITIVE_MAX_VERTICES : (int32_t)pieces;
    float dx = x, dy = y;
    if (!absolute) {
        const PathPoint start = GetPosition(0);
        dx = x - start.x;
        dy = y - start.y;
    }
    GR_Primitive_Begin(PRIMITIVE_LINESTRIP, kNoTexture);
    for (int32_t j = 0; j <= k; ++j) {
        const PathPoint at = GetPosition((float)j / pieces);
        GR_Primitive_Vertex(at.x + dx, at.y + dy);
    }
    GR_Primitive_End();
}
