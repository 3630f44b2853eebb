// Plane geometry shared by the collision built-ins and vector shapes.
#pragma once

// Whether the point lies in the triangle, by barycentric coordinates in
// single precision: the edges from the first corner count as inside, the
// far edge (u + v = 1) does not.
inline bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float e0x = x3 - x1, e0y = y3 - y1, e1x = x2 - x1, e1y = y2 - y1, qx = px - x1, qy = py - y1;
    const float d00 = e0x * e0x + e0y * e0y, d01 = e0x * e1x + e0y * e1y, d11 = e1x * e1x + e1y * e1y;
    const float d02 = e0x * qx + e0y * qy, d12 = e1x * qx + e1y * qy;
    const float inv = 1.0f / (d00 * d11 - d01 * d01);
    const float u = (d11 * d02 - d01 * d12) * inv, v = (d00 * d12 - d01 * d02) * inv;
    return u >= 0 && v >= 0 && u + v < 1;
}
