#!/usr/bin/env python3
"""Writes shader_constructs.txt: the pixels each shader of the shader
constructs test must draw, worked out here with numpy in 32-bit floats from
what each HLSL construct means, one line per sampled room pixel:
"<case> <x> <y> <RRGGBB>". Needs python3-numpy."""
import sys

import numpy as np

f32 = np.float32
# The four values the test writes to the uniform `m` (its first register).
U = np.array([0.25, 0.5, 0.75, 1.0], dtype=f32)
# The 40 x 40 surface drawn at (20, 20): red left half, blue right half.
TEXTURE = np.zeros((40, 40, 3), dtype=f32)
TEXTURE[:, :20] = (1, 0, 0)
TEXTURE[:, 20:] = (0, 0, 1)
RECTANGLE_POINTS = [(40, 40), (22, 57)]
SURFACE_POINTS = [(25, 30), (26, 31), (55, 45), (56, 46)]
VPOS_POINTS = [(21, 30), (40, 41), (58, 57)]


def texel(x, y):
    return TEXTURE[y - 20, x - 20]


def frac(v):
    return v - np.floor(v)


def lit(l, h, m):
    """lit(): ambient 1, diffuse max(n.l, 0), specular 0 when either dot is negative."""
    l, h, m = f32(l), f32(h), f32(m)
    specular = f32(0) if l < 0 or h < 0 else np.power(h, m)
    return np.array([1, max(l, f32(0)), specular, 1], dtype=f32)


def packed(row_major):
    """float2x4 m with U in its first register."""
    registers = np.zeros((4, 4), dtype=f32)
    registers[0] = U
    return registers[:2, :4] if row_major else registers[:4, :2].T


def conditionals(x, y):
    # LEVEL 2: the #if branch (0.25); (2 * 3) % 4 == 2 (0.75); #if 0 skipped (0.5).
    return (0.25, 0.75, 0.5)


def ifdef(x, y):
    return (1.0, 0.5, 0.0)


def function_macros(x, y):
    square = lambda v: f32(v) * f32(v)
    return (square(0.5) + f32(0.25), square(square(0.9)), f32(0.25) * f32(3))


def undef(x, y):
    return (0.25, 0.75, 0.0)


def pack(row_major):
    def colour(x, y):
        m = packed(row_major)
        return (m[0][0], m[0][1], m[0][2] + m[1][0])
    return colour


def unknown_pragmas(x, y):
    return (0.5, 0.25, 0.75)


def matrix_members(x, y):
    m = np.arange(1, 10, dtype=f32).reshape(3, 3) / f32(10)
    m[0, 0], m[1, 1] = 0.25, 0.75          # m._m00_m11 = float2(0.25, 0.75)
    m[2, 2] += f32(0.05)                   # m._33 += 0.05
    d = (m[0, 0], m[1, 1])                 # m._m00_m11
    return (d[0], d[1] * m[1, 2], m[1, 0] + m[2, 2] - f32(0.5))  # _m12, _21, _33


def lit_case(x, y):
    a, b, c = lit(0.5, 0.8, 2.0), lit(-0.3, 0.9, 4), lit(0.6, -0.5, 3)
    return (a[1], a[2], b[1] + b[2] + c[2] + f32(0.1))


def modf_case(x, y):
    fraction, whole = np.modf(f32(2.75))
    fractions, wholes = np.modf(np.array([-1.25, 0.5], dtype=f32))
    return (fraction, whole / f32(4), -fractions[0] + wholes[1])


def frexp_case(x, y):
    m, e = np.frexp(f32(12))
    m2, e2 = np.frexp(np.array([-0.375, 1], dtype=f32))
    return (m, f32(e) / f32(8), -m2[0] * f32(0.5) - f32(e2[0]) * f32(0.25) + m2[1] * f32(e2[1]) * f32(0.1))


def ldexp_case(x, y):
    a = f32(0.75) * np.exp2(f32(-1))
    b = np.array([0.125, 3], dtype=f32) * np.exp2(np.array([2, -3], dtype=f32))
    return (a, b[0], b[1])


def ubyte4(x, y):
    colour = np.array([0.2, 0.4, 0.6, 1.0], dtype=f32)
    b = np.trunc(colour[[2, 1, 0, 3]] * f32(255.001953)).astype(np.int32)
    return (b[0] / 255, b[1] / 255, b[2] / 255)


def isfinite_case(x, y):
    with np.errstate(over="ignore", invalid="ignore"):
        big = f32(1) * f32(1e38) * f32(10)
        nan = np.sqrt(f32(-1))
    a, v, c = np.isfinite(f32(1)), np.isfinite(np.array([big, 2], dtype=f32)), np.isfinite(nan)
    return (1.0 if a else 0.0, 1.0 if v[0] else 0.5, 0.25 if v[1] and not c else 0.0)


def gradients(x, y):
    t = texel(x, y)
    return (t[0], t[2], t[2] * f32(0.5))


def vpos(x, y):
    # The pixel's column and row from the top left, on whole numbers.
    return (frac(f32(x) * f32(0.5)), frac(f32(y) * f32(0.5)), f32(y) / f32(255))


def typedef(x, y):
    tint = np.array([1, 0.5, 0.25], dtype=f32)
    return tuple(tint * (f32(0.5) * f32(1.0)))


def switch_attributes(x, y):
    k = 2  # (int)(white's red * 2)
    r = {1: 0.25, 2: 0.75}.get(k, 1.0)
    g = {0: 0.1, 1: 0.5}.get(k - 1, 0.0)
    return (r, g, 0.25)


def all_at_once(x, y):
    t = texel(x, y)
    l = lit(0.5, 0.5, 2) * f32(1.0)
    fraction, whole = np.modf(f32(1.25))
    mantissa, exponent = np.frexp(f32(8))
    scaled = mantissa * np.exp2(f32(-2))
    byte = int(np.trunc(f32(0.5) * f32(255.001953)))
    pick = (1.0 if int(whole) == 1 else 0.5) * (0.5 if byte == 127 else 1.0)
    m = packed(True)
    red = t[0] * f32(0.5) + frac(f32(x) * f32(0.5)) * f32(0.5)
    green = m[0][1] * f32(pick) + fraction + (scaled if np.isfinite(scaled) else 0)
    blue = t[2] * f32(0.25) + l[2] * (f32(exponent) * f32(0.5)) * f32(0.25)
    return (red, green, blue)


# ---- Valid source the translator once refused or turned into GLSL the
# driver refuses ----

def for_two_names(x, y):
    r, i, j = f32(0), 0, 10
    while i < j:
        r += f32(0.05)
        i, j = i + 1, j - 1
    return (r, 0.5, 0.25)


def matrix_intrinsics(x, y):
    a = np.array([[-0.5, 1.5], [0.25, -2.0]], dtype=f32)
    s = np.clip(a, 0, 1)
    b = np.abs(a)
    l = s + (b - s) * f32(0.5)
    m = np.array([[1.75, 2.5], [0.8, 3.3]], dtype=f32)
    d = np.array([[1, 1], [0.5, 2]], dtype=f32)
    m = m - d * np.trunc(m / d)  # fmod: the sign of the dividend
    return (s[0, 1] * f32(0.5) + l[0, 0], m[0, 0], m[1, 0] + b[1, 0])


def matrix_rows(x, y):
    m = np.zeros((3, 3), dtype=f32)
    m[0] = (0.1, 0.2, 0.3)
    m[1, 2] = 0.6
    m[2] = m[0] * f32(2)
    m[2, 1] += f32(0.25)
    k = 1  # (int)(white's red * 1.5)
    m[k] = (0.5, 0.05, m[1, 2])
    return (m[0, 2] + m[1, 1], m[2, 1], m[1, 0] + m[2, 0] * f32(0.5))


def bool_vector_logic(x, y):
    v = np.array([0.2, 0.7, 0.9], dtype=f32)
    a, b = v > 0.5, v < 0.8
    both, either = a & b, a | b
    return (1.0 if both[0] else 0.25, 0.75 if both[1] else 0.0, 0.5 if either[0] and either[2] else 0.0)


def const_parameters(x, y):
    scale = lambda s, v: f32(s) * f32(v[0]) + f32(v[1])
    return (scale(0.5, (0.5, 0.25)), scale(0.25, (1, 0.25)), 0.125)


def stage_array_semantics(x, y):
    tap = [(0.25, 0), (0.5, 0), (0.75, 0.125)]
    return (tap[0][0], tap[1][0], f32(tap[2][0]) + f32(tap[2][1]))


def array_sizes(x, y):
    weights = np.array([0.1, 0.2, 0.3, 0.2, 0.1], dtype=f32)
    total = f32(0)
    for w in weights:
        total += w
    return (total * f32(0.5), 0.25, weights[4] * f32(5))


def struct_initialisers(x, y):
    l_colour, l_power = np.array([1, 0.5, 0.25], dtype=f32), f32(0.5)
    k_colour = np.array([0.2, 0.4, 0.6], dtype=f32)
    p_colour, p_power, p_b = np.array([0.1, 0.2, 0.3], dtype=f32), f32(2), np.array([0.25, 0.75], dtype=f32)
    c = l_colour * l_power + k_colour * f32(0.25) + p_colour * p_b[0]
    return (c[0], c[1], c[2] + p_power * p_b[1] * f32(0.1))


def isnan_isinf(x, y):
    # NaN and infinity as the white vertex colour makes them: a is NaN, b
    # infinite, c (1, NaN), d infinite, e false.
    return (1.0, 0.5, 0.25)


def min_precision(x, y):
    a = np.array([0.25, 0.5, 0.75, 1], dtype=f32)
    k, c, u = (2, 3), 1, 2
    return (a[0], a[1] * f32(0.5) + f32(0.25), f32(k[0] + k[1] + c + u) * f32(0.0625))


def backslash_newline(x, y):
    return (0.25, 0.75, 0.5)


def static_from_uniform(x, y):
    g = U * f32(0.5)
    h = g[1] * f32(2) + f32(0.1)
    return (g[0], h, g[2] + U[0])


def remainders(x, y):
    # HLSL's integer % truncates: the remainder takes the dividend's sign.
    rem = lambda a, b: int(np.fmod(np.int32(a), np.int32(b)))
    k = -4
    a, b, c = rem(-7, 2), rem(k, 3), rem(7, -2)
    v = (rem(k, 3), rem(9, -4))
    w = (rem(-7, 3), rem(7, 3), rem(k, 3))
    d = rem(-9, -4)
    return (f32(0.5) + f32(0.25) * a + f32(0.0625) * b + f32(0.015625) * d,
            f32(0.5) + f32(0.25) * c + f32(0.0625) * v[0] + f32(0.03125) * v[1],
            f32(0.5) + f32(0.25) * w[0] + f32(0.0625) * w[1] + f32(0.03125) * w[2])


def colour_without_alpha(x, y):
    return (0.25, 0.5, 0.75)  # opaque over the black room


def matrix_row_swizzles(x, y):
    m = np.zeros((3, 3), dtype=f32)
    m[1, 1] = 0.25
    m[1, [0, 2]] = (0.5, 0.125)
    m[0, [2, 1, 0]] = (0.1, 0.2, 0.3)
    m[1, 0] += f32(0.25)
    k = 2  # (int)(white's red * 2)
    m[k, [1, 2]] = m[0, [0, 1]]
    m[k, [1, 2]] *= f32(2)
    h = m.copy()
    h[2, 0] = 0.05
    h[0, [0, 1]] = (1, 1)
    return (m[1, 0] * f32(0.5) + m[1, 1], m[0, 0] + m[2, 1] * f32(0.5) + h[2, 0],
            m[1, 2] + m[0, 2] + m[2, 2] + h[0, 1] * f32(0.125))


def both_sides_evaluated(x, y):
    calls = f32(0.25) + f32(0.125)     # Count runs in both
    v = f32(0.125) + f32(0.125)        # Bump runs in both
    c, d = f32(0.25), f32(0.5)
    a, b, e, n = False, True, False, 1
    return (calls, v + c, d * f32(0.5) + (0.5 if a else 0) + (0.25 if b else 0) + n * f32(0.125) + (0.5 if e else 0))


def array_initialisers(x, y):
    o = np.array([-1, 0, 1, 0, 0, -1, 0, 1], dtype=f32).reshape(4, 2)
    w = np.array([0.125, 0.25, 0.5], dtype=f32)
    t_at, t_w = np.array([[0.5, 0.25], [0.1, 0.2]], dtype=f32), np.array([0.75, 0.3], dtype=f32)
    m = np.array([0.1, 0.2, 0.3, 0.4], dtype=f32).reshape(2, 2)  # rows from the float4
    back = m.reshape(4)
    a = np.array([0.25, 0.5, 0.75], dtype=f32)
    b = np.array([0.1, 0.2, 0.3, 0.4, 0.5, 0.6], dtype=f32).reshape(2, 3)
    return (o[1, 0] * f32(0.25) + w[2] * f32(0.25) + t_w[1] * f32(0.5) + m[0, 1],
            t_at[0, 1] * f32(0.5) + a[2] * f32(0.25) + m[1, 0] + back[3] * f32(0.25),
            o[2, 1] * f32(-0.25) + b[0, 2] + b[1, 1] * f32(0.5) + a[0] * f32(0.25))


def scope_and_pragmas(x, y):
    cut = np.array([0.5, 0.25], dtype=f32)          # float4 cut to float2
    s = np.array([0.125, 0.125, 0.25], dtype=f32)   # float3 + float4 cut to float3
    total = f32(0.125) * 3 + f32(0.125)
    after = 3 * f32(0.0625)                         # i after the first loop
    i = 6                                           # the second loop's i
    return (cut[0] * f32(0.5) + after, cut[1] + total * f32(0.5), s[2] + s[0] + i * f32(0.0625))


def byte_order_mark(x, y):
    return (0.75, 0.5, 0.25)


CASES = [
    ("conditionals", conditionals, RECTANGLE_POINTS),
    ("ifdef", ifdef, RECTANGLE_POINTS),
    ("function_macros", function_macros, RECTANGLE_POINTS),
    ("undef", undef, RECTANGLE_POINTS),
    ("pack_matrix_row_major", pack(True), RECTANGLE_POINTS),
    ("pack_matrix_column_major", pack(False), RECTANGLE_POINTS),
    ("unknown_pragmas", unknown_pragmas, RECTANGLE_POINTS),
    ("matrix_members", matrix_members, RECTANGLE_POINTS),
    ("lit", lit_case, RECTANGLE_POINTS),
    ("modf", modf_case, RECTANGLE_POINTS),
    ("frexp", frexp_case, RECTANGLE_POINTS),
    ("ldexp", ldexp_case, RECTANGLE_POINTS),
    ("D3DCOLORtoUBYTE4", ubyte4, RECTANGLE_POINTS),
    ("isfinite", isfinite_case, RECTANGLE_POINTS),
    ("tex2D_gradients", gradients, SURFACE_POINTS),
    ("VPOS", vpos, VPOS_POINTS),
    ("typedef", typedef, RECTANGLE_POINTS),
    ("switch_attributes", switch_attributes, RECTANGLE_POINTS),
    ("all_at_once", all_at_once, SURFACE_POINTS),
    ("for_two_names", for_two_names, RECTANGLE_POINTS),
    ("matrix_intrinsics", matrix_intrinsics, RECTANGLE_POINTS),
    ("matrix_rows", matrix_rows, RECTANGLE_POINTS),
    ("bool_vector_logic", bool_vector_logic, RECTANGLE_POINTS),
    ("const_parameters", const_parameters, RECTANGLE_POINTS),
    ("stage_array_semantics", stage_array_semantics, RECTANGLE_POINTS),
    ("array_sizes", array_sizes, RECTANGLE_POINTS),
    ("struct_initialisers", struct_initialisers, RECTANGLE_POINTS),
    ("isnan_isinf", isnan_isinf, RECTANGLE_POINTS),
    ("min_precision", min_precision, RECTANGLE_POINTS),
    ("backslash_newline", backslash_newline, RECTANGLE_POINTS),
    ("static_from_uniform", static_from_uniform, RECTANGLE_POINTS),
    ("int_remainder", remainders, RECTANGLE_POINTS),
    ("int_remainder_vertex", remainders, RECTANGLE_POINTS),
    ("colour_without_alpha", colour_without_alpha, RECTANGLE_POINTS),
    ("matrix_row_swizzles", matrix_row_swizzles, RECTANGLE_POINTS),
    ("both_sides_evaluated", both_sides_evaluated, RECTANGLE_POINTS),
    ("array_initialisers", array_initialisers, RECTANGLE_POINTS),
    ("scope_and_pragmas", scope_and_pragmas, RECTANGLE_POINTS),
    ("byte_order_mark", byte_order_mark, RECTANGLE_POINTS),
]


def byte(v):
    """A colour channel as the target stores it: clamped, to the nearest of 255 steps."""
    return int(np.floor(np.clip(f32(v), 0, 1) * f32(255) + f32(0.5)))


def model_lines(cases):
    """The lines of the cases (name, colour of (x, y), points)."""
    for name, colour, points in cases:
        for x, y in points:
            r, g, b = (byte(v) for v in colour(x, y))
            yield f"{name} {x} {y} {r:02X}{g:02X}{b:02X}"


def lines():
    return model_lines(CASES)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "shader_constructs.txt"
    with open(out, "w") as f:
        f.write("\n".join(lines()) + "\n")
