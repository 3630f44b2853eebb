// A path: points with speeds joined by straight lines or a smooth curve,
// open or closed, and the polyline computed from them that instances follow.
#pragma once
#include <cstdint>
#include <vector>

struct PathPoint {
    float x, y, speed;
};

struct PathComputedPoint {
    float x, y, speed;
    float distance;  // along the polyline from its first point
};

class CPath {
public:
    // Appends a point; returns its index.
    int32_t AddPoint(float x, float y, float speed);
    void Clear();
    // 0 straight lines, 1 smooth curve; any other value is 0.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Subdivision depth of the curve, 0 to 8.
    void SetPrecision(int32_t precision);

    // (x, y, speed) at fraction t of the length.
    PathPoint GetPosition(float t) const;
    float Length() const { return m_length; }
    float TimedLength() const { return m_timedLength; }
    int32_t PointCount() const { return (int32_t)m_points.size(); }
    int32_t Kind() const { return m_kind; }
    bool Closed() const { return m_closed; }
    int32_t Precision() const { return m_precision; }

private:
    void Recompute();
    void SmoothCorner(int32_t depth, PathPoint p1, PathPoint p2, PathPoint p3);
    void Append(const PathPoint& p) { m_computed.push_back({p.x, p.y, p.speed, 0}); }

    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    std::vector<PathPoint> m_points;
    std::vector<PathComputedPoint> m_computed;
    float m_length = 0;
    float m_timedLength = 0;
};
