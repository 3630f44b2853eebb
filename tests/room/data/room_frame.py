#!/usr/bin/env python3
"""Writes room_frame.png: the picture the room frame test expects, worked
out here pixel by pixel from the scene the test writes into its image."""
import struct
import sys
import zlib

SIDE = 64
ROOM = (0x60, 0x40, 0x20)           # room colour 0x204060 (blue, green, red)
ORANGE, TEAL = (255, 128, 0), (0, 128, 128)
WHITE, MAGENTA = (255, 255, 255), (255, 0, 255)


def tile(u, v):
    """The 8 x 8 background: two opaque quadrants, the rest clear."""
    if u < 4 and v < 4:
        return ORANGE
    if u >= 4 and v >= 4:
        return TEAL
    return None


def sprite(u, v):
    """The 12 x 12 sprite: white with a magenta top-left 4 x 4 corner."""
    return MAGENTA if u < 4 and v < 4 else WHITE


def blend(colour, tint):
    return tuple(c * t // 255 for c, t in zip(colour, tint))


# Deep to shallow: (x, y, x scale, tint).
INSTANCES = [(8, 8, 1, WHITE), (14, 14, 1, (0, 255, 0)), (30, 30, 2, WHITE)]
BACKGROUND_AT = (3, 5)


def pixel(x, y):
    colour = ROOM
    over = tile((x - BACKGROUND_AT[0]) % 8, (y - BACKGROUND_AT[1]) % 8)
    if over:
        colour = over
    for ix, iy, scale, tint in INSTANCES:
        u, v = (x - ix) // scale, y - iy
        if 0 <= u < 12 and 0 <= v < 12:
            colour = blend(sprite(u, v), tint)
    return colour


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(v for p in row for v in (*p, 255)) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "room_frame.png"
    with open(out, "wb") as f:
        f.write(png(SIDE, SIDE, [[pixel(x, y) for x in range(SIDE)] for y in range(SIDE)]))
