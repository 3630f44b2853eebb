// A path: points with speeds joined by straight lines or a smooth curve,
// open or closed, and the polyline computed from them that instances follow.
// Every change of points, kind, closed or precision recomputes the polyline
// and both lengths at once, so readers never see stale values.
#pragma once
#include <cstdint>
#include <vector>

struct PathPoint {
    float x, y, speed;  // speed in percent: 100 keeps the path speed
};

struct PathComputedPoint {
    float x, y, speed;
    float distance;  // along the polyline from its first point
};

class CPath {
public:
    // Kind, closed, precision and points from a path entry of the image
    // (20 bytes of head, then the points); the caller has checked that the
    // entry and all its points lie in the image.
    void Load(const uint8_t* entry);
    // Copies kind, closed, precision and the points.
    void Assign(const CPath& other);
    // Drops every point.
    void Clear();
    // Straight and open through these points, computed once (a long planned
    // way would otherwise be recomputed at every point added).
    void SetStraightOpen(std::vector<PathPoint> points);
    // Appends a point; returns its index.
    int32_t AddPoint(float x, float y, float speed);
    // Each does nothing for an index out of range (insertion takes 0..count).
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    // The point, or a shared {0, 0, 1} for an index out of range.
    const PathPoint& GetPoint(int32_t index) const;

    // 0 straight lines, 1 smooth curve; any other value is 0.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Subdivision depth of the curve, held to 0..8.
    void SetPrecision(int32_t precision);

    // Point order reversed.
    void Reverse();
    void Shift(float dx, float dy);
    // Middle of the points' extent (no recompute).
    PathPoint Center() const;
    // Mirrored left to right, flipped top to bottom, turned counter-clockwise
    // by degrees, scaled: each about the centre.
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Rescale(float sx, float sy);
    // Appends the other path's points; nothing for none.
    void Append(const CPath* other);

    // (x, y, speed) at fraction t of the length.
    PathPoint GetPosition(float t) const;
    float GetX(float t) const { return GetPosition(t).x; }
    float GetY(float t) const { return GetPosition(t).y; }
    float GetSpeed(float t) const { return GetPosition(t).speed; }

    float Length() const { return m_length; }
    float TimedLength() const { return m_timedLength; }
    int32_t PointCount() const { return (int32_t)m_points.size(); }
    int32_t Kind() const { return m_kind; }
    bool Closed() const { return m_closed; }
    int32_t Precision() const { return m_precision; }
    const std::vector<PathComputedPoint>& Computed() const { return m_computed; }

    // A line strip in the current colour through the positions every 4
    // pixels or so: at the path's own coordinates when absolute, else moved
    // so that it starts at (x, y).
    void Draw(float x, float y, bool absolute) const;

private:
    void Recompute();
    void ComputeStraight();
    void ComputeCurve();
    void ComputeLengths();
    void SmoothCorner(int32_t depth, PathPoint p1, PathPoint p2, PathPoint p3);
    void AppendComputed(const PathPoint& p) { m_computed.push_back({p.x, p.y, p.speed, 0}); }
    // Moves every point by f (relative to the centre) and recomputes.
    template <typename F>
    void TransformAboutCenter(F f);

    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    std::vector<PathPoint> m_points;
    std::vector<PathComputedPoint> m_computed;
    float m_length = 0;
    float m_timedLength = 0;
};
