#!/usr/bin/env python3
"""Writes shader_language.txt: the pixels each shader of the shader language
test (ShaderLanguage_GL_test.cpp) must draw, worked out here with numpy in
32-bit floats from what each HLSL construct means, one line per sampled
room pixel: "<case> <x> <y> <RRGGBB>". Needs python3-numpy."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shader_constructs import model_lines  # noqa: E402

f32 = np.float32
RED, GREEN, BLUE, WHITE, BLACK = ((1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 1), (0, 0, 0))
# The 40 x 40 surface: red left half, blue right half; the 2 x 1 row:
# green, then white.
SURF = np.zeros((40, 40, 3), dtype=f32)
SURF[:, :20] = RED
SURF[:, 20:] = BLUE
ROW = np.array([GREEN, WHITE], dtype=f32)
# Quads cover (20, 20)-(59, 59); pixel centres sit on whole coordinates,
# so pixel (x, y) reads the texture at ((x - 20 + 0.5) / 40, ...).
QUAD_POINTS = [(25, 30), (26, 31), (55, 45), (56, 46)]
FILTER_POINTS = [(22, 30), (30, 30), (38, 50), (45, 25), (52, 40)]


def uv(x, y):
    return f32((x - 20 + 0.5) / 40), f32((y - 20 + 0.5) / 40)


def point(texture, u):
    """Point sampling of a row of texels."""
    return texture[min(int(np.floor(f32(u) * len(texture))), len(texture) - 1)]


def mirror(i, n):
    m = i % (2 * n)
    return m if m < n else 2 * n - 1 - m


def linear_mirrored(texture, u):
    """Linear filtering with mirrored addressing, texel by texel as the device does."""
    n = len(texture)
    t = f32(u) * f32(n) - f32(0.5)
    i0 = int(np.floor(t))
    a = t - f32(i0)
    return (f32(1) - a) * texture[mirror(i0, n)] + a * texture[mirror(i0 + 1, n)]


def tex1d(x, y):
    u, v = uv(x, y)
    r = point(ROW, u)
    b = SURF[y - 20, x - 20]
    return (r[0] * f32(0.5) + b[0] * f32(0.5), r[1] * f32(0.75), r[2] * f32(0.5) + b[2] * f32(0.5))


def tex3d_cube(x, y):
    # The runtime makes 2D textures only: a 3D or cube lookup reads a stage
    # without a texture of its kind, which gives (0, 0, 0, 1).
    return (0.25, 0.5, 5 / 5)


def sampler_state(x, y):
    u, v = uv(x, y)
    halves = SURF[20, 30]  # the two-colour surface at (0.75, 0.5)
    return tuple(linear_mirrored(ROW, u * f32(2) - f32(0.5)) * f32(0.5) + halves * f32(0.5))


def sampler_array(x, y):
    u, v = uv(x, y)
    layer0 = point(ROW, u)
    layer1 = RED  # layers[1] at (0.25, 0.5)
    base = SURF[y - 20, x - 20]
    return tuple(layer0 * f32(0.5) + np.array(layer1, dtype=f32) * f32(0.25) + base * f32(0.25))


def functions(x, y):
    calls = f32(1) / f32(8)
    counts = []
    for _ in range(3):  # the static local doubles on each call
        calls *= f32(2)
        counts.append(calls * f32(4))
    n = counts[-1]
    t = np.array([0.5, 0.25, 1, 1], dtype=f32) * f32(0.5) + f32(0.25)  # defaults 0.5 and 0.25
    u = np.array(WHITE + (1,), dtype=f32) * f32(0.25) + f32(0.25)       # scale given, add default
    counted = f32(0) + f32(1) + f32(0.5) + f32(0)                         # zero without a value
    return (n / f32(8), t[1] + u[2] * f32(0.5), counted * f32(0.25))


def uniform_parameters(x, y):
    tint, gain = np.array([0.5, 1, 0.25], dtype=f32), f32(0.5)
    return tuple(tint * gain)


def types(x, y):
    mask = np.array([1, 0, 1]) != 0                                # written (1, 0, 1)
    m = np.where(mask, f32(0.5), f32(0))
    counts = np.array([[1, 2], [0, 0]], dtype=f32).T               # registers hold columns: the first written
    c = (counts[1][0] - counts[0][0]) * f32(0.25)
    spin = np.array([[0.5, 0.25], [0, 0]], dtype=f32).T
    turned = np.array([1, 1], dtype=f32) @ spin
    return (m[0] * f32(0.5) + turned[0] * f32(0.5), c + m[1], m[2] * f32(0.5) + turned[1])


def syntax(x, y):
    a, b = np.array([0, 0.5, 0.25, 0], dtype=f32), np.array([0, 0.5, 0, 0.75], dtype=f32)
    d = np.array([1, a[1] * b[1], a[2], b[3]], dtype=f32)          # dst
    n, i, ng = np.array([0, 0, 0.5], dtype=f32), np.array([0, 0, 1], dtype=f32), np.array([0, 0, 1], dtype=f32)
    f = -n * np.sign(np.dot(i, ng))                                  # faceforward
    gain = np.array([1, 0.5], dtype=f32)
    return (d[1] * gain[0], d[2] - f[2] * f32(0.5), d[3] * gain[1])


# Two triangles over the quad: A (20, 20), (60, 20), (20, 60), clockwise on
# the screen; B (60, 20), (20, 60), (60, 60), counter-clockwise. Points well
# inside each.
A_POINTS = [(25, 25), (30, 35), (40, 24)]
B_POINTS = [(55, 55), (50, 45), (44, 56)]


def interpolation(x, y):
    # A's vertices: (1, 0.5, 0), then (0, 0.5, 1) twice; B's: (0, 0.25, 1),
    # then (1, 0.25, 0) twice. Flat takes the first vertex; green is the same
    # at every vertex of a triangle, however it is interpolated.
    return (1, 0.5, 0) if x + y < 80 else (0, 0.25, 1)


def vface(x, y):
    return (1, 0, 0.5) if x + y < 80 else (0, 1, 0.5)


def vface_culled(x, y):
    return BLACK if x + y < 80 else (0, 1, 0.5)


# Points of size 9 at (30, 30), white, and (50, 48), green; room pixels
# beyond half the size stay black.
POINT_CENTRES = [((30, 30), WHITE), ((50, 48), GREEN)]
PSIZE_POINTS = [(cx + dx, cy + dy) for (cx, cy), _ in POINT_CENTRES for dx, dy in
                [(0, 0), (3, 3), (-3, -3), (-3, 3), (7, 0), (0, -7)]]


def psize(x, y):
    for (cx, cy), colour in POINT_CENTRES:
        if abs(x - cx) <= 3 and abs(y - cy) <= 3:
            return colour
    return BLACK


# Colour outputs: COLOR0 to the target of stage 0, COLOR1 and COLOR2 to the
# surfaces set on stages 1 and 2; the three surfaces are drawn at x = 20, 70
# and 120.
MRT_POINTS = [(30, 30), (80, 40), (130, 50)]


def colour_outputs(x, y):
    return {30: (0.25, 0, 0), 80: (0, 0.5, 0), 130: (0, 0, 0.75)}[x]


def bool_uniforms(x, y):
    # Every writer sets its bool; `both` and `shared` reach both stages'
    # copies: the vertex colour carries (0.25, 0.5 * 0.25).
    shared = np.array([0.25, 0.5, 0.75, 1], dtype=f32)
    col = (f32(0.25), shared[1] * f32(0.25))
    return (f32(0.5) + f32(0.25), f32(0.5) + f32(0.25) + shared[3] * f32(0.125), f32(0.5) + col[0] + col[1])


EMPTY = np.array([0, 0, 0, 1], dtype=f32)  # what a stage without a texture reads


def samplers_s8_s15(x, y):
    h = SURF[y - 20, x - 20]
    e = EMPTY * 7
    return (h[0] * f32(0.5) + e[0], h[2] * f32(0.5) + e[1], e[3] / f32(14) + e[2])


def empty_stages(x, y):
    a = b = c = EMPTY
    return (a[0] + b[0] + c[0] + f32(0.25), (a[3] + b[3] + c[3]) / f32(6), a[1] + b[2] + c[1])


CASES = [
    ("tex1D", tex1d, QUAD_POINTS),
    ("tex3D_texCUBE", tex3d_cube, QUAD_POINTS),
    ("sampler_state", sampler_state, FILTER_POINTS),
    ("sampler_array", sampler_array, QUAD_POINTS),
    ("functions", functions, QUAD_POINTS),
    ("uniform_parameters", uniform_parameters, QUAD_POINTS),
    ("types", types, QUAD_POINTS),
    ("syntax", syntax, QUAD_POINTS),
    ("interpolation", interpolation, A_POINTS + B_POINTS),
    ("VFACE", vface, A_POINTS + B_POINTS),
    ("VFACE_culled", vface_culled, A_POINTS + B_POINTS),
    ("PSIZE", psize, PSIZE_POINTS),
    ("colour_outputs", colour_outputs, MRT_POINTS),
    ("bool_uniforms", bool_uniforms, QUAD_POINTS),
    ("samplers_s8_s15", samplers_s8_s15, QUAD_POINTS),
    ("empty_stages", empty_stages, A_POINTS + B_POINTS),
]


def lines():
    return model_lines(CASES)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "shader_language.txt"
    with open(out, "w") as f:
        f.write("\n".join(lines()) + "\n")
