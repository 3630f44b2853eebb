/*
 * Turns a path's control points into a polyline and finds positions along it by fraction of its
 * length. Every change to the points or settings runs Recompute, which rebuilds the polyline and
 * both lengths from scratch. GetPosition therefore only reads, and is never behind the settings.
 */
#include "object/Path_Class.h"

#include <cmath>

namespace {

PathPoint Mid(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

float SquaredDistance(const PathPoint& a, const PathPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

constexpr float kSmoothStep = 16;  // squared: segments over 4 pixels are split

}  // namespace

int32_t CPath::AddPoint(float x, float y, float speed) {
    m_points.push_back({x, y, speed});
    Recompute();
    return (int32_t)m_points.size() - 1;
}

void CPath::Clear() {
    m_points.clear();
    Recompute();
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
    m_precision = precision < 0 ? 0 : precision > 8 ? 8 : precision;
    Recompute();
}

// Halves a quadratic curve from p1 to p3 that is pulled towards p2. The first half is done by
// recursion and the second by the loop, so points are appended in order; p1 and p3 themselves are
// not. For (0,0), (8,0), (8,8) the middle point is (6,2).
void CPath::SmoothCorner(int32_t depth, PathPoint p1, PathPoint p2, PathPoint p3) {
    while (depth > 0) {
        const PathPoint m{(p1.x + 2 * p2.x + p3.x) / 4, (p1.y + 2 * p2.y + p3.y) / 4,
                          (p1.speed + 2 * p2.speed + p3.speed) / 4};
        if (SquaredDistance(p1, p2) > kSmoothStep) SmoothCorner(depth - 1, p1, Mid(p1, p2), m);
        Append(m);
        if (!(SquaredDistance(p2, p3) > kSmoothStep)) break;
        p1 = m;
        p2 = Mid(p2, p3);
        --depth;
    }
}

void CPath::Recompute() {
    m_computed.clear();
    const size_t n = m_points.size();
    if (m_kind == 1) {
        if (n > 0) {
            if (!m_closed) Append(m_points[0]);
            // An open curve rounds only its inner points, 1 to n-2. A closed one runs to n, where
            // i % n brings in point 0 last.
            const size_t first = 1, last = m_closed ? n : (n >= 2 ? n - 2 : 0);
            for (size_t i = first; i <= last && (m_closed || n >= 3); ++i) {
                const PathPoint& corner = m_points[i % n];
                const PathPoint& a = m_points[(i + n - 1) % n];
                const PathPoint& b = m_points[(i + 1) % n];
                SmoothCorner(m_precision, Mid(a, corner), corner, Mid(corner, b));
            }
            // At precision 0 no corner adds a point, so a closed curve can be empty here and have
            // no front to repeat.
            if (m_closed && !m_computed.empty()) m_computed.push_back(m_computed.front());
            else if (!m_closed) Append(m_points[n - 1]);
        }
    } else {
        for (const PathPoint& p : m_points) Append(p);
        if (m_closed && n > 0) Append(m_points[0]);
    }
    m_length = m_timedLength = 0;
    for (size_t k = 1; k < m_computed.size(); ++k) {
        PathComputedPoint& c = m_computed[k];
        const PathComputedPoint& b = m_computed[k - 1];
        const float seg = std::sqrt((c.x - b.x) * (c.x - b.x) + (c.y - b.y) * (c.y - b.y));
        m_length += seg;
        c.distance = m_length;
        // Speeds are percentages: 50 pixels between speeds 100 and 50 average 75 and count as
        // about 66.7.
        m_timedLength += seg / ((b.speed + c.speed) / 2 / 100);
    }
}

PathPoint CPath::GetPosition(float t) const {
    const size_t m = m_computed.size();
    if (m == 0) return {0, 0, 100};
    auto point = [](const PathComputedPoint& c) { return PathPoint{c.x, c.y, c.speed}; };
    // An open curve of one point stores it twice, which gives two points but no length.
    if (m == 1 || m_length == 0 || t <= 0) return point(m_computed[0]);
    if (t >= 1) return point(m_computed[m - 1]);
    const float d = t * m_length;
    // The last segment is the default, used when d is not below any earlier point's distance.
    size_t i = m - 2;
    for (size_t k = 0; k + 2 < m; ++k) {
        if (d < m_computed[k + 1].distance) {
            i = k;
            break;
        }
    }
    const PathComputedPoint& a = m_computed[i];
    const PathComputedPoint& b = m_computed[i + 1];
    // Two points in the same place would otherwise divide by zero.
    if (b.distance == a.distance) return point(a);
    const float f = (d - a.distance) / (b.distance - a.distance);
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.speed + f * (b.speed - a.speed)};
}
